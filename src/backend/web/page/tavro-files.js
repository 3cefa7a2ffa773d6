// The title's files for the page, on demand: title.json lists every file with its size and
// hash; each is an empty placeholder in the program's file system (so that the title's
// case-blind lookup sees every name) until the title first opens it, when the program asks
// Module.tavroProvide(path) and waits. A file comes from the browser's cache (keyed by its
// hash) or is fetched; the large ones (the video) are fetched in the background once the
// title shows, so that opening the video waits for what is left of it only. A wait of more
// than 200 ms shows a progress bar.
"use strict";
window.tavroFiles = (function () {
  const kCacheName = "tavro-files";
  // Files at least this large are fetched in the background once the title runs, and not
  // copied into the browser's cache (a copy of hundreds of megabytes would double the
  // page's memory while it is made).
  const kLargeFile = 32 << 20;
  const kShowProgressAfterMs = 200;
  const kBlock = 4 << 20;  // the range requests' size for the large files
  let smallPending = 0;  // small files on their way

  const entries = new Map();  // the program's path -> entry
  let FS = null;
  // What the bench reads: bytes and requests fetched, and files taken from the cache.
  const stats = window.tavroFileStats = {fetchedBytes: 0, requests: 0, cached: 0, cachedBytes: 0, waits: 0};

  const url = p => p.split("/").map(encodeURIComponent).join("/");

  function progressBar() {
    let bar = document.getElementById("progress");
    if (bar === null) {
      bar = document.createElement("div");
      bar.id = "progress";
      bar.innerHTML = '<div class="label"></div><div class="track"><div class="fill"></div></div>';
      document.body.appendChild(bar);
    }
    return bar;
  }

  // Shows the bar while `entry` is on its way and the title waits for it.
  function showProgress(entry) {
    const bar = progressBar();
    const label = bar.querySelector(".label"), fill = bar.querySelector(".fill");
    const paint = () => {
      const f = entry.size > 0 ? Math.min(1, entry.received / entry.size) : 1;
      fill.style.width = (100 * f).toFixed(1) + "%";
      label.textContent = "Loading " + entry.path.split("/").pop() + ": " + (entry.received / 1048576).toFixed(1) +
                          " of " + (entry.size / 1048576).toFixed(1) + " MB";
    };
    paint();
    bar.style.display = "block";
    const timer = setInterval(paint, 100);
    return () => { clearInterval(timer); bar.style.display = "none"; };
  }

  async function openCache() {
    try { return "caches" in window ? await caches.open(kCacheName) : null; } catch (e) { return null; }
  }

  // The bytes of `entry`: from the cache when it holds this hash, else from the site.
  async function load(entry) {
    // Keyed by the hash alone: files of the same content are one entry.
    const key = "tavro-cache/sha256/" + entry.sha256;
    const cache = entry.sha256 && entry.size < kLargeFile ? await openCache() : null;
    if (cache !== null) {
      const hit = await cache.match(key).catch(() => undefined);
      if (hit) {
        const bytes = new Uint8Array(await hit.arrayBuffer());
        if (bytes.length === entry.size) {
          ++stats.cached;
          stats.cachedBytes += bytes.length;
          entry.received = entry.size;
          return bytes;
        }
      }
    }
    if (entry.size >= kLargeFile) return loadInBlocks(entry);
    ++stats.requests;
    const r = await fetch(url(entry.path));
    if (!r.ok) throw new Error("cannot read " + entry.path + " (" + r.status + ")");
    let bytes;
    if (r.body && entry.size > 0) {
      // Read as it arrives, into one buffer of the listed size: the bar shows real progress.
      bytes = new Uint8Array(entry.size);
      const reader = r.body.getReader();
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        if (entry.received + value.length > bytes.length) throw new Error(entry.path + " is larger than its listing");
        bytes.set(value, entry.received);
        entry.received += value.length;
        stats.fetchedBytes += value.length;
      }
      if (entry.received !== entry.size) throw new Error(entry.path + " is shorter than its listing");
    } else {
      bytes = new Uint8Array(await r.arrayBuffer());
      entry.received = bytes.length;
      stats.fetchedBytes += bytes.length;
    }
    if (cache !== null) cache.put(key, new Response(bytes.slice())).catch(() => {});
    return bytes;
  }

  // A large file by range requests of kBlock bytes, one after the other; between two blocks
  // it lets the small files the title waits for go first (a picture must not queue behind
  // hundreds of megabytes of video). A server without ranges sends it whole.
  async function loadInBlocks(entry) {
    const bytes = new Uint8Array(entry.size);
    while (entry.received < entry.size) {
      while (smallPending > 0 && !entry.wanted) await new Promise(r => setTimeout(r, 50));
      const from = entry.received, to = Math.min(entry.size, from + kBlock) - 1;
      ++stats.requests;
      const r = await fetch(url(entry.path), {headers: {Range: "bytes=" + from + "-" + to}});
      if (r.status === 200 && from === 0) {
        const whole = new Uint8Array(await r.arrayBuffer());
        if (whole.length !== entry.size) throw new Error(entry.path + " does not match its listing");
        stats.fetchedBytes += whole.length;
        entry.received = whole.length;
        return whole;
      }
      if (r.status !== 206) throw new Error("cannot read " + entry.path + " (" + r.status + ")");
      const block = new Uint8Array(await r.arrayBuffer());
      if (block.length !== to - from + 1) throw new Error(entry.path + " came short at " + from);
      bytes.set(block, from);
      entry.received += block.length;
      stats.fetchedBytes += block.length;
    }
    return bytes;
  }

  // Starts loading `entry` once; the promise puts it in place of its placeholder.
  function begin(entry) {
    if (entry.promise === null) {
      entry.promise = load(entry).then(bytes => {
        // The file system keeps these bytes themselves (the video is hundreds of megabytes).
        FS.writeFile(entry.file, bytes, {canOwn: true});
        entry.ready = true;
        return true;
      }, e => {
        console.error("tavro: " + (e.message || e));
        entry.promise = null;  // a later open tries again
        entry.received = 0;
        return false;
      });
    }
    return entry.promise;
  }

  return {
    // The manifest's files as placeholders under `dir` (called in the program's preRun).
    install(fileSystem, dir, manifest) {
      FS = fileSystem;
      try { FS.mkdir(dir); } catch (e) { /* there already */ }
      for (const item of manifest.files) {
        const entry = typeof item === "string" ? {path: item, size: -1, sha256: ""} : item;
        const parts = entry.path.split("/").filter(s => s.length);
        let at = dir;
        for (let i = 0; i < parts.length - 1; ++i) {
          at += "/" + parts[i];
          try { FS.mkdir(at); } catch (e) { /* there already */ }
        }
        const file = dir + "/" + parts.join("/");
        FS.writeFile(file, new Uint8Array(0));
        entries.set(file, Object.assign({}, entry, {file, received: 0, ready: false, wanted: false, promise: null}));
      }
    },
    // What the program calls before it opens a file (system/files.cpp): true once the file
    // is in place; paths that are not the manifest's are the program's own.
    async provide(path) {
      const entry = entries.get(path);
      if (entry === undefined || entry.ready) return true;
      // Waited for: a large file no longer gives way to others.
      entry.wanted = true;
      const small = entry.size < kLargeFile && entry.promise === null;
      if (small) ++smallPending;
      const promise = begin(entry);
      let hide = null;
      const timer = setTimeout(() => { ++stats.waits; hide = showProgress(entry); }, kShowProgressAfterMs);
      try {
        return await promise;
      } finally {
        clearTimeout(timer);
        if (hide !== null) hide();
        if (small) --smallPending;
      }
    },
    // The files in place so far, with their sizes (the bench's).
    ready() {
      return [...entries.values()].filter(e => e.ready).map(e => ({path: e.path, size: e.size}));
    },
    // The large files, fetched one after the other while the title runs.
    async prefetchLarge() {
      for (const entry of entries.values())
        if (entry.size >= kLargeFile && !entry.ready) await begin(entry);
    },
  };
})();
