// The page's service worker: its files are kept at install, and each later visit asks the server first (so
// a new build reaches the player at once; index.html and this file are never cached by the server) and
// falls back to what is kept only when the server cannot be reached. Nothing else (the rooms' WebSocket,
// /healthz, /metrics) passes through it.
const KEPT = 'pellandry-page';
const FILES = ['./', 'index.html', 'pellandry.js', 'pellandry.wasm', 'offline.js',
               'house-banners.json', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
               'icon-maskable-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(KEPT).then(function (cache) {
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'no-cache' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

// The first visit's page plays offline too, from the next reload on, without waiting for its tab to close.
self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

function kept(url) {
  if (url.origin !== self.location.origin) return null;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length);
  return FILES.indexOf(name === '' ? './' : name) >= 0 ? (name === '' ? './' : name) : null;
}

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = kept(new URL(request.url));
  if (name === null) return;
  event.respondWith(caches.open(KEPT).then(function (cache) {
    return fetch(request).then(function (response) {
      if (response.ok) cache.put(name, response.clone());
      return response;
    }).catch(function () {
      return cache.match(name).then(function (found) {
        return found || Response.error();
      });
    });
  }));
});
