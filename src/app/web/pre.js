// Runs before the game's main: once this tab owns the game (see the page),
// the private data directory, an IndexedDB-backed folder, is read back in
// full before main opens the store, and written back whenever the store
// has been written.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/data';
  FS.mkdir(dir);
  // Without IndexedDB (a browser that lacks it, storage refused for the
  // site) the folder stays in memory: the game plays, and the page says
  // once that nothing will be kept.
  var kept = true;
  function refused(err) {
    if (!kept) return;
    kept = false;
    console.log('the saved data cannot be kept: ' + err);
    if (typeof tarnwellToast === 'function') tarnwellToast('nostore', 6);
  }
  addRunDependency('tarnwell-data');
  (Module.tarnwellOwner || Promise.resolve()).then(function () {
    // IDBFS gives up the whole page when there is no IndexedDB at all.
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      refused('this browser has no IndexedDB');
      removeRunDependency('tarnwell-data');
      return;
    }
    FS.mount(IDBFS, {}, dir);
    FS.syncfs(true, function (err) {
      if (err) refused(err);
      removeRunDependency('tarnwell-data');
    });
  });

  // One write-back at a time: IndexedDB would otherwise see two
  // interleaved copies. A request during a write-back starts one more
  // after it, so the last write always reaches the disk. A tab that has
  // handed the game to another writes nothing more after its last.
  var writing = false, again = false, stopped = false, waiting = [];
  function start() {
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) refused(err);
      if (again) {
        again = false;
        start();
        return;
      }
      var w = waiting;
      waiting = [];
      w.forEach(function (f) { f(); });
    });
  }
  Module.tarnwellSyncData = function () {
    if (!kept || stopped) return;
    if (writing) again = true;
    else start();
  };
  // Writes back what the game has, then nothing more; `done` runs once it
  // is in IndexedDB (or cannot be).
  Module.tarnwellFinishWriting = function (done) {
    if (Module._tarnwell_background) Module._tarnwell_background();
    stopped = true;
    if (writing) waiting.push(done);
    else done();
  };

  // A hidden page may be closed or discarded without another word: the
  // game makes what it has durable, as an app going to the background does.
  function background() { if (Module._tarnwell_background) Module._tarnwell_background(); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') background();
  });
  window.addEventListener('pagehide', background);
});
