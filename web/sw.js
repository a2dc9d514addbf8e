// The page's service worker: keeps one version of the page and its files, so the page starts and
// plays offline after one visit. finish-page.py writes the version and the list of files.
//
// Files carry their content's hash in their names, so a cached file never meets a newer one. A new
// version downloads in the background (install) and waits; the page lets it take over at its next
// start (message "skip-waiting"), and the old version's files are then dropped.
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "quillaby-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })))),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("quillaby-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("message", (event) => {
  if (event.data === "skip-waiting") self.skipWaiting();
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // Any page of the scope is the page of this version.
  const key = request.mode === "navigate" ? "index.html" : request;
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(key, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)),
  );
});
