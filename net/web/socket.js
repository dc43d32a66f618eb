// The page's side of net/web/BrowserRoomConnection: the browser's WebSockets, numbered, each reporting what
// happens to it (opened 0, a message 1, closed 2) to the connection that opened it. Linked into the page's
// script by emscripten (--js-library).
mergeInto(LibraryManager.library, {
  $pellandrySockets: {
    next: 1,
    open: {},
    // Copies the text into the program's memory for the report, and frees it after.
    report: function (owner, link, kind, code, text) {
      const bytes = lengthBytesUTF8(text);
      const where = _malloc(bytes + 1);
      stringToUTF8(text, where, bytes + 1);
      try { Module._pellandry_socket_report(owner, link, kind, code, where, bytes); } finally { _free(where); }
    },
  },

  pellandry_socket_open__deps: ['$pellandrySockets'],
  pellandry_socket_open: function (owner, url) {
    // Tests cut the page's connections as a network that fails would, with no close from either end.
    if (!window.pellandryCutConnections) {
      window.pellandryCutConnections = () => {
        const open = pellandrySockets.open;
        const links = Object.keys(open);
        for (let i = 0; i < links.length; ++i) {
          const socket = open[links[i]];
          socket.onopen = socket.onmessage = null;
          socket.onclose = null;
          socket.close();
          delete open[links[i]];
          socket.pellandryCut();
        }
        return links.length;
      };
    }
    const sockets = pellandrySockets;
    const link = sockets.next++;
    let socket;
    try {
      socket = new WebSocket(UTF8ToString(url));
    } catch (refused) {
      sockets.report(owner, link, 2, 1006, '');
      return link;
    }
    sockets.open[link] = socket;
    socket.pellandryCut = () => sockets.report(owner, link, 2, 1006, '');
    socket.onopen = () => sockets.report(owner, link, 0, 0, '');
    // The relay speaks text only; anything else is unreadable, which the connection says.
    socket.onmessage = (event) => sockets.report(owner, link, 1, 0, typeof event.data === 'string' ? event.data : '');
    socket.onclose = (event) => {
      delete sockets.open[link];
      sockets.report(owner, link, 2, event.code, '');
    };
    return link;
  },

  pellandry_socket_send__deps: ['$pellandrySockets'],
  pellandry_socket_send: function (link, text) {
    const socket = pellandrySockets.open[link];
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(UTF8ToString(text));
  },

  // Closed by the program: nothing more of it is reported.
  pellandry_socket_close__deps: ['$pellandrySockets'],
  pellandry_socket_close: function (link, code) {
    const socket = pellandrySockets.open[link];
    if (!socket) return;
    delete pellandrySockets.open[link];
    socket.onopen = socket.onmessage = socket.onclose = null;
    try { socket.close(code); } catch (ignored) { socket.close(); }
  },
});
