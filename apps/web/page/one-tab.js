// One tab at a time on the page's preferences and statistics, as one desktop game at a time on a profile: a
// second tab would keep its own copy of them and save it over the first one's. The game starts only in the
// tab that holds the lock "pellandry-profile"; the browser lets it go as the tab closes, however it closes,
// and a tab that waits then starts (reading what the first one saved). Taken into the page's script by
// emscripten (--pre-js): the run waits on it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  const locks = navigator.locks;
  if (!locks) {
    // Only on an origin that is not secure (a plain http address other than localhost) or an old browser.
    console.warn('pellandry: this browser cannot tell whether the game is open in another tab');
    return;
  }
  addRunDependency('pellandry-profile');
  const notice = document.getElementById('elsewhere');
  const start = function () {
    if (notice) notice.hidden = true;
    removeRunDependency('pellandry-profile');
    return new Promise(function () {});  // held for as long as the page is open
  };
  locks.request('pellandry-profile', { ifAvailable: true }, function (lock) {
    if (lock) return start();
    if (notice) notice.hidden = false;
    console.warn('pellandry: the game is open in another tab');
    locks.request('pellandry-profile', start);
    return null;
  });
});
