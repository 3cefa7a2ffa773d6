// The browser edition's service worker: a visited title keeps working offline. It keeps the
// page's own files (the page, its scripts, title.json, and what the page asks it to keep:
// its own address and the ?script it ran) and serves them from the browser's cache when the
// network fails; the newest copy whenever the network answers. The title's and the
// program's files are not its concern: the page keeps those in the browser's cache under
// their hashes (tavro-files.js), the video's blocks too, and never asks twice.
"use strict";
const kCacheName = "tavro-page";
const kOwn = ["./", "index.html", "tavro-files.js", "tavro-local.js", "tavro-page.js", "tavro-speech.js", "title.json"];
// Only these are kept: never a range, never a large file.
const kKept = /(\/|\.html|\.js|\.json|\.txt)$/;

self.addEventListener("install", e => {
  // Each on its own: a page without a title has no title.json, and the rest is still kept.
  e.waitUntil(caches.open(kCacheName).then(c => Promise.all(kOwn.map(u => c.add(u).catch(() => {}))))
                .then(() => self.skipWaiting()));
});

self.addEventListener("activate", e => e.waitUntil(self.clients.claim()));

self.addEventListener("message", e => {
  const keep = e.data && Array.isArray(e.data.keep) ? e.data.keep : [];
  const same = keep.map(u => new URL(u, self.registration.scope)).filter(u => u.origin === self.location.origin);
  if (same.length) e.waitUntil(caches.open(kCacheName).then(c => c.addAll(same.map(String))).catch(() => {}));
});

self.addEventListener("fetch", e => {
  const req = e.request;
  if (req.method !== "GET" || req.headers.has("range")) return;
  const at = new URL(req.url);
  if (at.origin !== self.location.origin || !(req.mode === "navigate" || kKept.test(at.pathname))) return;
  e.respondWith((async () => {
    const cache = await caches.open(kCacheName);
    try {
      const r = await fetch(req);
      if (r.ok) await cache.put(req, r.clone()).catch(() => {});
      return r;
    } catch (err) {
      // Offline: the kept copy (a page by its address, or by its folder whatever its query).
      const hit = await cache.match(req) || (req.mode === "navigate" ? await cache.match(req, {ignoreSearch: true}) || await cache.match("./") : undefined);
      return hit || Response.error();
    }
  })());
});
