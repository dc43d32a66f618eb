// The house banners' list (house-banners.json, served beside the page as the desktop's lies beside its
// binary), put where the game's ad service reads it before the game starts. Without it the game plays on
// with no banner, as the desktop does. Taken into the page's script by emscripten (--pre-js).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  addRunDependency('pellandry-banners');
  fetch('house-banners.json', { cache: 'no-cache' }).then(function (response) {
    if (!response.ok) throw new Error('the page\'s server answers ' + response.status);
    return response.text();
  }).then(function (text) {
    FS.mkdirTree('/ads');
    FS.writeFile('/ads/house-banners.json', text);
  }).catch(function (error) {
    console.warn('pellandry: no house banners: ' + error.message);
  }).then(function () {
    removeRunDependency('pellandry-banners');
  });
});
