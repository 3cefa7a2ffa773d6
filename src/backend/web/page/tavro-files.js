// The title's files for the page, on demand: title.json lists every file with its size and
// hash; each is an empty placeholder in the program's file system (so that the title's
// case-blind lookup sees every name) until the title first opens it, when the program asks
// Module.tavroProvide(path) and waits. A file comes from the browser's cache (keyed by its
// hash) or is fetched. The large ones (the video, a disc image) come in blocks by range
// requests as the program reads them, and on ahead through the segment under way. A wait of
// more than 200 ms shows a progress bar.
"use strict";
window.tavroFiles = (function () {
  const kCacheName = "tavro-files";
  // Files at least this large come in blocks (and stay out of the browser's cache: a copy of
  // hundreds of megabytes would double the page's memory while it is made).
  const kLargeFile = 32 << 20;
  const kShowProgressAfterMs = 200;
  const kBlock = 1 << 20;  // a large file's blocks
  const kBlocksPerRequest = 2;  // a read-ahead request fetches up to this many missing blocks
  const kParallelRequests = 2;
  let smallPending = 0;  // small files on their way

  const entries = new Map();  // the program's path -> entry
  let FS = null;
  // What the bench reads: bytes and requests fetched, and files taken from the cache.
  const stats = window.tavroFileStats = {fetchedBytes: 0, requests: 0, cached: 0, cachedBytes: 0, rangeBytes: 0, waits: 0};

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

  // Where an entry's bytes come from: the site (load, fetchRun), unless it has a source of
  // its own (tavro-local.js: the visitor's files), whose whole() and range(from, to) give
  // promises of the bytes. Those are not counted as fetched, nor kept in the cache.
  async function whole(entry) {
    const bytes = await entry.source.whole();
    if (bytes.length !== entry.size) throw new Error(entry.path + " is not the size it was when it was given");
    entry.received = bytes.length;
    return bytes;
  }
  async function range(entry, from, to) {
    const block = await entry.source.range(from, to);
    if (block.length !== to - from) throw new Error(entry.path + " came short at " + from);
    entry.bytes.set(block, from);
  }

  // The bytes of `entry`: from the cache when it holds this hash, else from the site.
  async function load(entry) {
    if (entry.source) return whole(entry);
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

  // A large file (the video, a disc image) is a buffer of its size in the file system from
  // the start, filled in blocks of kBlock bytes by range requests as the program reads it:
  // what it asks for first, then on through the segment under way (entry.ahead).
  function openInBlocks(entry) {
    entry.bytes = new Uint8Array(entry.size);
    FS.writeFile(entry.file, entry.bytes, {canOwn: true});
    entry.blocks = new Uint8Array(Math.ceil(entry.size / kBlock));  // 0 missing, 1 coming, 2 there
    entry.urgent = [];
    entry.waiters = [];
    entry.running = 0;
    entry.urgentRunning = 0;
    entry.ahead = null;
    entry.failed = false;
    entry.ready = true;
  }

  function haveIn(entry, from, to) {
    to = Math.min(to, entry.size);
    let n = 0;
    for (let b = Math.floor(from / kBlock); b * kBlock < to; ++b)
      if (entry.blocks[b] === 2) n += Math.min(to, (b + 1) * kBlock) - Math.max(from, b * kBlock);
    return n;
  }

  // True when the blocks of [from, to) are there; if not and `ask`, they are asked for first.
  function blocksReady(entry, from, to, ask) {
    to = Math.min(to, entry.size);
    let ready = true;
    for (let b = Math.floor(from / kBlock); b * kBlock < to; ++b) {
      if (entry.blocks[b] === 2) continue;
      ready = false;
      if (!ask) break;
      if (entry.blocks[b] === 0 && !entry.urgent.includes(b)) entry.urgent.push(b);
    }
    if (ask) {
      if (!ready) pump(entry);
      noteStall(entry, !ready);
    }
    return ready;
  }

  // A progress bar when the program has waited for a large file's bytes for a while.
  function noteStall(entry, stalled) {
    if (!stalled) {
      entry.stalledSince = null;
      if (entry.hideStall) { entry.hideStall(); entry.hideStall = null; }
      return;
    }
    const now = performance.now();
    if (entry.stalledSince == null) entry.stalledSince = now;
    if (!entry.hideStall && now - entry.stalledSince > kShowProgressAfterMs) {
      ++stats.waits;
      const next = entry.urgent.length ? entry.urgent[0] : 0;
      const want = {path: entry.path, size: kBlock, get received() { return entry.blocks[next] === 2 ? kBlock : 0; }};
      entry.hideStall = showProgress(want);
    }
  }

  // The next run of missing blocks to fetch (at most kBlocksPerRequest), or null.
  function nextRun(entry) {
    let first = -1;
    while (entry.urgent.length) {
      const b = entry.urgent.shift();
      if (entry.blocks[b] === 0) { first = b; break; }
    }
    // What the program waits for goes alone (with the blocks it also waits for right after):
    // a longer request would keep it waiting for the read-ahead too.
    if (first >= 0) {
      let last = first;
      while (entry.urgent[0] === last + 1 && entry.blocks[last + 1] === 0) last = entry.urgent.shift();
      return [first, last, true];
    }
    // The read-ahead waits while the program waits: it would share the line with that.
    if (first < 0 && entry.ahead !== null && smallPending === 0 && entry.urgentRunning === 0) {
      for (let b = Math.floor(entry.ahead.from / kBlock); b * kBlock < Math.min(entry.ahead.to, entry.size); ++b)
        if (entry.blocks[b] === 0) { first = b; break; }
    }
    if (first < 0) return null;
    let last = first;
    while (last + 1 < entry.blocks.length && last - first + 1 < kBlocksPerRequest && entry.blocks[last + 1] === 0) ++last;
    return [first, last, false];
  }

  // What the program waits for is fetched at once; the read-ahead keeps at most
  // kParallelRequests requests on the way.
  function pump(entry) {
    while (!entry.failed && (entry.running < kParallelRequests || entry.urgent.some(b => entry.blocks[b] === 0))) {
      const run = nextRun(entry);
      if (run === null) return;
      const [first, last, urgent] = run;
      for (let b = first; b <= last; ++b) entry.blocks[b] = 1;
      ++entry.running;
      if (urgent) ++entry.urgentRunning;
      fetchRun(entry, first, last).then(() => {
        for (let b = first; b <= last; ++b) entry.blocks[b] = 2;
      }, e => {
        for (let b = first; b <= last; ++b) entry.blocks[b] = 0;
        console.error("tavro: " + (e.message || e));
        entry.failed = true;
      }).finally(() => {
        --entry.running;
        if (urgent) --entry.urgentRunning;
        const waiters = entry.waiters;
        entry.waiters = [];
        for (const w of waiters) w();
        pump(entry);
      });
    }
  }

  async function fetchRun(entry, first, last) {
    const from = first * kBlock, to = Math.min(entry.size, (last + 1) * kBlock) - 1;
    if (entry.source) return range(entry, from, to + 1);
    ++stats.requests;
    const r = await fetch(url(entry.path), {headers: {Range: "bytes=" + from + "-" + to}});
    if (r.status !== 206 && !(r.status === 200 && from === 0 && to === entry.size - 1))
      throw new Error("cannot read " + entry.path + " at " + from + " (" + r.status + "; the server must answer range requests)");
    const block = new Uint8Array(await r.arrayBuffer());
    if (block.length !== to - from + 1) throw new Error(entry.path + " came short at " + from);
    entry.bytes.set(block, from);
    stats.fetchedBytes += block.length;
    stats.rangeBytes += block.length;
  }

  // Starts loading `entry` once; the promise puts it in place of its placeholder.
  function begin(entry) {
    if (entry.promise === null && entry.size >= kLargeFile) {
      openInBlocks(entry);
      entry.promise = Promise.resolve(true);
    }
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
        // The read-ahead that gave way to the small files goes on.
        if (small && --smallPending === 0) for (const e of entries.values()) if (e.blocks) pump(e);
      }
    },
    // The files in place so far, with their sizes (the bench's).
    ready() {
      return [...entries.values()].filter(e => e.ready)
        .map(e => ({path: e.path, size: e.blocks ? haveIn(e, 0, e.size) : e.size, blocks: !!e.blocks}));
    },
    // The program asks for a large file's bytes (system/files.cpp: BytesReady, PrepareBytes).
    bytesReady(path, from, to) {
      const entry = entries.get(path);
      return entry === undefined || !entry.blocks || blocksReady(entry, from, to, true);
    },
    async prepareBytes(path, from, to, ahead) {
      const entry = entries.get(path);
      if (entry === undefined || !entry.blocks) return true;
      entry.ahead = {from, to: Math.max(to, ahead)};
      if (blocksReady(entry, from, to, true)) return true;
      const want = {size: to - from, received: 0, path: entry.path};
      let hide = null;
      const timer = setTimeout(() => { ++stats.waits; hide = showProgress(want); }, kShowProgressAfterMs);
      try {
        while (!blocksReady(entry, from, to, false)) {
          if (entry.failed) return false;
          want.received = haveIn(entry, from, to);
          await new Promise(r => entry.waiters.push(r));
        }
        return true;
      } finally {
        clearTimeout(timer);
        if (hide !== null) hide();
      }
    },
  };
})();
