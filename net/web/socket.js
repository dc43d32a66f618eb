// The page's side of net/web/BrowserRoomConnection: the browser's WebSockets, numbered, each reporting what
// happens to it (opened 0, a message 1, closed 2) to the connection that opened it. Linked into the page's
// script by emscripten (--js-library).
//
// The browser knows before any socket does when the device loses its network: then every open socket is
// taken for broken at once (as a network that fails would leave it, with no close from either end), and when
// the network comes back each connection hears so and tries again without waiting out its pause.
mergeInto(LibraryManager.library, {
  $pellandrySockets: {
    next: 1,
    open: {},           // link -> {socket, owner}
    owners: null,       // a Set of the connections that opened sockets and still live, once there is one
    // Copies the text into the program's memory for the report, and frees it after.
    report: function (owner, link, kind, code, text) {
      const bytes = lengthBytesUTF8(text);
      const where = _malloc(bytes + 1);
      stringToUTF8(text, where, bytes + 1);
      try { Module._pellandry_socket_report(owner, link, kind, code, where, bytes); } finally { _free(where); }
    },
    // Each open socket ends now, as broken; what it still had on its way is lost, as on a failing network.
    cutAll: function () {
      const sockets = pellandrySockets;
      const links = Object.keys(sockets.open);
      for (let i = 0; i < links.length; ++i) {
        const entry = sockets.open[links[i]];
        delete sockets.open[links[i]];
        entry.socket.onopen = entry.socket.onmessage = entry.socket.onclose = null;
        try { entry.socket.close(); } catch (ignored) { /* closing already */ }
        sockets.report(entry.owner, Number(links[i]), 2, 1006, '');
      }
      return links.length;
    },
    watch: function () {
      const sockets = pellandrySockets;
      if (sockets.owners) return;
      sockets.owners = new Set();
      window.addEventListener('offline', () => sockets.cutAll());
      window.addEventListener('online', () => sockets.owners.forEach((owner) => Module._pellandry_socket_network_back(owner)));
    },
  },

  pellandry_socket_open__deps: ['$pellandrySockets'],
  pellandry_socket_open: function (owner, url) {
    const sockets = pellandrySockets;
    sockets.watch();
    sockets.owners.add(owner);
    const link = sockets.next++;
    let socket;
    try {
      socket = new WebSocket(UTF8ToString(url));
    } catch (refused) {
      // Reported as a link that never opened, from the page's next turn so that the caller has its number.
      setTimeout(() => sockets.report(owner, link, 2, 1006, ''), 0);
      return link;
    }
    sockets.open[link] = { socket: socket, owner: owner };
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
    const entry = pellandrySockets.open[link];
    if (entry && entry.socket.readyState === WebSocket.OPEN) entry.socket.send(UTF8ToString(text));
  },

  // Closed by the program: nothing more of it is reported.
  pellandry_socket_close__deps: ['$pellandrySockets'],
  pellandry_socket_close: function (link, code) {
    const entry = pellandrySockets.open[link];
    if (!entry) return;
    delete pellandrySockets.open[link];
    entry.socket.onopen = entry.socket.onmessage = entry.socket.onclose = null;
    try { entry.socket.close(code); } catch (ignored) { entry.socket.close(); }
  },

  // The connection is going: nothing more is reported to it.
  pellandry_socket_forget__deps: ['$pellandrySockets'],
  pellandry_socket_forget: function (owner) { if (pellandrySockets.owners) pellandrySockets.owners.delete(owner); },

  pellandry_socket_online: function () { return navigator.onLine === false ? 0 : 1; },
});
