// The page's address for the game (linked by emscripten, --js-library): the relay that served it, the one
// ?server= names instead, the fragment an invitation link carries, the address links are made from; and the
// system's share sheet where the browser has one.
mergeInto(LibraryManager.library, {
  $pellandryAddress: {
    // A new copy of `text` in the program's memory, which the program frees; long input is cut, and the
    // program checks what it reads.
    copy: function (text) {
      text = String(text).slice(0, 512);
      const bytes = lengthBytesUTF8(text) + 1;
      const where = _malloc(bytes);
      stringToUTF8(text, where, bytes);
      return where;
    },
  },

  // "ws://HOST:PORT" of the relay that served the page ("wss://" when the page came over https).
  pellandry_page_relay__deps: ['$pellandryAddress'],
  pellandry_page_relay: function () {
    const secure = location.protocol === 'https:';
    const port = location.port || (secure ? '443' : '80');
    return pellandryAddress.copy((secure ? 'wss://' : 'ws://') + location.hostname + ':' + port);
  },
  // What ?server= says (HOST:PORT, or a ws:// or wss:// address), or empty.
  pellandry_page_server_asked__deps: ['$pellandryAddress'],
  pellandry_page_server_asked: function () {
    return pellandryAddress.copy(new URLSearchParams(location.search).get('server') || '');
  },
  pellandry_page_secure: function () { return location.protocol === 'https:' ? 1 : 0; },
  pellandry_page_fragment__deps: ['$pellandryAddress'],
  pellandry_page_fragment: function () { return pellandryAddress.copy(location.hash); },
  // The page's address without its fragment, for invitation links: a ?server= the page was given goes with
  // them, so that the friend's page plays on the same relay.
  pellandry_page_invitation_base__deps: ['$pellandryAddress'],
  pellandry_page_invitation_base: function () {
    const server = new URLSearchParams(location.search).get('server');
    return pellandryAddress.copy(location.origin + location.pathname + (server ? '?server=' + encodeURIComponent(server) : ''));
  },
  pellandry_page_watch_fragment: function (device) {
    window.addEventListener('hashchange', () => Module._pellandry_web_fragment_changed(device));
  },
  // Followed once: a reload of the page does not join again.
  pellandry_page_forget_fragment: function () {
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
  },

  pellandry_page_has_share_sheet: function () { return navigator.share ? 1 : 0; },
  // Opens the share sheet; the outcome (0 shared, 1 cancelled, 2 failed) goes to the sheet's report.
  pellandry_page_share: function (sheet, text) {
    const done = (result) => Module._pellandry_share_finished(sheet, result);
    try {
      navigator.share({ text: UTF8ToString(text) }).then(() => done(0), (error) => done(error && error.name === 'AbortError' ? 1 : 2));
    } catch (refused) {
      done(2);
    }
  },
});
