// Runs before the game's main(): the data folder and the page's life cycle.
//
// The data folder /data is an in-memory file system mirrored to the page's IndexedDB. main() waits
// until the saved copy is loaded; qbPersist() copies changes back after each committed write and
// when the page is hidden (the last moment a phone's browser is sure to give us). A failure to read
// or write the copy is told to the page (qbStorageFailed), which tells the player once.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("qb-data-folder");
  try {
    FS.syncfs(true, function (err) {
      // No IndexedDB (a private window, a full disk): play on with settings for this visit only.
      if (err) storageFailed("saved data could not be read: " + err);
      removeRunDependency("qb-data-folder");
    });
  } catch (e) {
    storageFailed("saved data could not be read: " + e);
    removeRunDependency("qb-data-folder");
  }
});

function storageFailed(why) {
  if (Module.qbStorageFailed) Module.qbStorageFailed(why);
  else console.warn("quillaby: " + why);
}

(function () {
  var queued = false, busy = false, again = false, waiting = [];
  function copy() {
    queued = false;
    if (busy) { again = true; return; }
    busy = true;
    var finish = function (err) {
      busy = false;
      if (err) storageFailed("saved data could not be written: " + err);
      if (again) { again = false; copy(); return; }
      var done = waiting;
      waiting = [];
      done.forEach(function (f) { f(err); });
    };
    try { FS.syncfs(false, finish); } catch (e) { finish(e); }
  }
  // Asked for from inside SQLite's commit: the copy starts once the game's call has returned and the
  // commit is in the file. One copy in flight at a time; writes made meanwhile go in one more copy.
  // A tab that has handed the game to another tab copies nothing more.
  Module.qbPersist = function () {
    if (queued || Module.qbStopped) return;
    queued = true;
    setTimeout(copy, 0);
  };
  // The last copy of a tab that stops: done(err) once everything written so far is in IndexedDB.
  Module.qbFinalSave = function (done) {
    if (!Module.calledRun) { done(null); return; }
    waiting.push(done);
    if (busy) { again = true; return; }
    copy();
  };
  // Hiding may be the page's last moment: copy at once, not after a timer.
  function flushNow() { if (Module.calledRun && !Module.qbStopped) copy(); }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") flushNow();
  });
  window.addEventListener("pagehide", flushNow);
})();
