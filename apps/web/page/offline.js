// The page's service worker (sw.js) keeps its files, so that once it has been opened the game against the
// computer and pass-and-play open without a network. Browsers allow one only on a secure origin (https, or
// localhost); elsewhere the page simply needs its server each time.
if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('pellandry: the page cannot be kept for offline play: ' + error.message);
    });
  });
}
