// The page's own pieces of the emscripten runtime.
mergeInto(LibraryManager.library, {
  // SDL sizes the canvas at this ratio of device pixels to CSS pixels. The page may choose a lower
  // one than the screen's when frames run slow (Module.qbPixelRatio, see shell.html).
  emscripten_get_device_pixel_ratio: function () {
    return Module.qbPixelRatio || (typeof devicePixelRatio === "number" && devicePixelRatio) || 1.0;
  },
});
