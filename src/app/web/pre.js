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
    if (typeof tarnwellStorageRefused === 'function') tarnwellStorageRefused(err);
  }
  addRunDependency('tarnwell-data');
  (Module.tarnwellOwner || Promise.resolve()).then(function () {
    // IDBFS gives up the whole page when there is no IndexedDB at all, and
    // merely reading the name throws where the site's storage is refused.
    var idb = null;
    try { idb = typeof indexedDB === 'undefined' ? null : indexedDB; } catch (e) { /* refused */ }
    if (!idb) {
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
  // Each write-back tells the store which of its flushes are in.
  var writing = false, again = false, stopped = false, finished = false, waiting = [], asked = 0;
  function start() {
    writing = true;
    var flushes = asked;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) refused(err);
      else if (Module._tarnwell_data_kept) Module._tarnwell_data_kept(flushes);
      if (again) {
        again = false;
        start();
        return;
      }
      if (stopped) finished = true;
      var w = waiting;
      waiting = [];
      w.forEach(function (f) { f(); });
    });
  }
  Module.tarnwellSyncData = function (flushes) {
    if (!kept || stopped) return;
    asked = flushes;
    if (writing) again = true;
    else start();
  };
  // Writes back what the game has, then nothing more; `done` runs once it
  // is in IndexedDB (or cannot be).
  Module.tarnwellFinishWriting = function (done) {
    if (Module._tarnwell_background) Module._tarnwell_background();
    stopped = true;
    if (writing) {
      waiting.push(done);
    } else {
      finished = true;
      done();
    }
  };

  // The store's journal of writes not yet written back (see WebStore):
  // written at once, so a win survives the tab being killed a moment later.
  // The tab that has handed the game over leaves it to the new owner.
  var journal = 'tarnwell-journal';
  Module.tarnwellJournal = function (text) {
    if (!kept || finished) return;
    try {
      if (text) localStorage.setItem(journal, text);
      else localStorage.removeItem(journal);
    } catch (e) { /* refused: the write-back alone keeps it */ }
  };
  Module.tarnwellReadJournal = function () {
    try { return localStorage.getItem(journal) || ''; } catch (e) { return ''; }
  };

  // A hidden page may be closed or discarded without another word: the
  // game makes what it has durable, as an app going to the background does.
  function background() { if (Module._tarnwell_background) Module._tarnwell_background(); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') background();
  });
  window.addEventListener('pagehide', background);
});
