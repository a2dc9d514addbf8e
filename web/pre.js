// Runs before the game's main(): the data folder and the page's life cycle.
//
// The data folder /data is an in-memory file system mirrored to the page's IndexedDB. main() waits
// until the saved copy is loaded; qbPersist() copies changes back after each committed write and
// when the page is hidden (the last moment a phone's browser is sure to give us).
Module.arguments = Module.arguments || ["--data-dir", "/data"];
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("qb-data-folder");
  FS.syncfs(true, function (err) {
    // No IndexedDB (a private window, a full disk): play on with settings for this visit only.
    if (err) console.warn("quillaby: saved data could not be read: " + err);
    removeRunDependency("qb-data-folder");
  });
});

(function () {
  var queued = false, busy = false, again = false;
  function copy() {
    queued = false;
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn("quillaby: saved data could not be written: " + err);
      if (again) { again = false; copy(); }
    });
  }
  // Asked for from inside SQLite's commit: the copy starts once the game's call has returned and the
  // commit is in the file. One copy in flight at a time; writes made meanwhile go in one more copy.
  Module.qbPersist = function () {
    if (queued) return;
    queued = true;
    setTimeout(copy, 0);
  };
  // Hiding may be the page's last moment: copy at once, not after a timer.
  function flushNow() { if (Module.calledRun) copy(); }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") flushNow();
  });
  window.addEventListener("pagehide", flushNow);
})();
