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
  var busy = false, again = false;
  // One copy in flight at a time; writes made meanwhile go in one more copy after it.
  Module.qbPersist = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn("quillaby: saved data could not be written: " + err);
      if (again) { again = false; Module.qbPersist(); }
    });
  };
  function flushIfHidden() {
    if (document.visibilityState === "hidden" && typeof FS !== "undefined" && Module.calledRun) Module.qbPersist();
  }
  document.addEventListener("visibilitychange", flushIfHidden);
  window.addEventListener("pagehide", function () { if (Module.calledRun) Module.qbPersist(); });
})();
