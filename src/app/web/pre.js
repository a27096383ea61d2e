// Runs before the game's main: the private data directory is an
// IndexedDB-backed folder, read back in full before main opens the store,
// and written back whenever the store is flushed.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/data';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('tarnwell-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('cannot read the saved data: ' + err);
    removeRunDependency('tarnwell-data');
  });

  // One write-back at a time: IndexedDB would otherwise see two
  // interleaved copies. A request during a write-back starts one more
  // after it, so the last flush always reaches the disk.
  var writing = false, again = false;
  Module.tarnwellSyncData = function () {
    if (writing) { again = true; return; }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) console.error('cannot save the data: ' + err);
      if (again) { again = false; Module.tarnwellSyncData(); }
    });
  };

  // A hidden page may be closed or discarded without another word: the
  // game flushes what it has, as an app going to the background does.
  function background() { if (Module._tarnwell_background) Module._tarnwell_background(); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') background();
  });
  window.addEventListener('pagehide', background);
});
