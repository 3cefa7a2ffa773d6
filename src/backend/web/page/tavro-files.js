// The title's files for the page, on demand: title.json lists every file with its size and
// hash; each is an empty placeholder in the program's file system (so that the title's
// case-blind lookup sees every name) until the title first opens it, when the program asks
// Module.tavroProvide(path) and waits. A file comes from the browser's cache (keyed by its
// hash) or is fetched. The large ones (the video, a disc image) come in blocks by range
// requests as the program reads them, and on ahead through the segment under way, kept in
// a bounded number of blocks (the least recently used given back), not in one buffer of the
// file's size. A wait of more than 200 ms shows a progress bar.
// Files the export compressed (NAME.gz beside NAME, "gz" in the manifest) are fetched so and
// decompressed here (DecompressionStream), which works on any static server; what comes is
// checked against the listed size and hash, and a damaged copy gives way to the original.
// The program, its fonts and the font metrics come the same way (the manifest's "program").
"use strict";
window.tavroFiles = (function () {
  const kCacheName = "tavro-files";
  // Files at least this large come in blocks (and stay out of the browser's cache: a copy of
  // hundreds of megabytes would double the page's memory while it is made).
  const kLargeFile = 32 << 20;
  const kShowProgressAfterMs = 200;
  const kBlock = 1 << 20;  // a large file's blocks: what one request asks for at least
  const kPiece = 64 << 10;  // what is known to be there is kept by pieces of a block
  const kPiecesPerBlock = kBlock / kPiece;
  // A large file's blocks kept at most (the least recently used beyond are given back), and
  // how far the read-ahead may run past what the program has read.
  const kKeptBytes = 24 << 20;
  const kAheadBytes = 8 << 20;
  const kAheadRetryMs = 2000;
  // The video's blocks kept in the browser's cache (keyed by the file's hash and the block's
  // number, so that a visited title plays offline): at most this much, and at most half of
  // what the browser says is left of its quota.
  const kCachedBlocksMax = 1 << 30;
  // The small files kept in the program's file system once the browser's cache holds them
  // too: beyond this, the least recently opened are given back (and taken from the cache
  // again when the title opens them again).
  const kKeptSmallBytes = 8 << 20;
  const kBlocksPerRequest = 2;  // a read-ahead request fetches up to this many missing blocks
  const kParallelRequests = 2;
  let smallPending = 0;  // small files on their way
  // The program's own files taken from the site and from the browser's cache.
  const programStats = window.tavroProgramStats = {fetchedBytes: 0, cached: 0, cachedBytes: 0};

  const entries = new Map();  // the program's path -> entry
  let FS = null;
  // What the bench reads: bytes and requests fetched, and files taken from the cache.
  // fetchedBytes counts the files' own bytes that came, wireBytes what came over the wire
  // for them (compressed where the site had it so).
  const stats = window.tavroFileStats = {fetchedBytes: 0, wireBytes: 0, requests: 0, cached: 0, cachedBytes: 0, rangeBytes: 0,
                                         waits: 0, damaged: 0, released: 0};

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

  // The SHA-256 of `bytes` in hex; null where the browser has no digest (a page not served
  // over https or from localhost), where only the size is checked.
  async function sha256(bytes) {
    if (!(window.crypto && crypto.subtle)) return null;
    const d = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
    return Array.from(d, b => b.toString(16).padStart(2, "0")).join("");
  }

  // `bytes` when they are the listed file (its size, and its hash where the browser has a
  // digest); else an error naming `what`.
  async function check(entry, bytes, what) {
    if (bytes.length !== entry.size) throw new Error(what + " gave " + bytes.length + " bytes, not the listed " + entry.size);
    const hash = entry.sha256 ? await sha256(bytes) : null;
    if (hash !== null && hash !== entry.sha256) throw new Error(what + " is not the listed file (its SHA-256 differs)");
    return bytes;
  }

  // A decompression's own errors say nothing of the file: named here.
  const named = (what, e) => (e && e.message && e.message.startsWith(what) ? e : new Error(what + ": " + (e && e.message || e)));

  // Reads a response's body into one buffer of `size` bytes (`through`: a transform of the
  // body, the decompression), counting into entry.received as it comes for the bar.
  async function readBody(r, entry, size, through, what) {
    let body = r.body;
    if (through) body = body.pipeThrough(through);
    const bytes = new Uint8Array(size);
    const reader = body.getReader();
    let at = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (at + value.length > size) {
        reader.cancel().catch(() => {});
        throw new Error(what + " is larger than its listing");
      }
      bytes.set(value, at);
      at += value.length;
      entry.received = Math.max(entry.received, at);
    }
    return at === size ? bytes : bytes.subarray(0, at);
  }

  // The site's bytes of `entry`: whole() the file (from NAME.gz where listed, else as it
  // is), range(from, to) its bytes [from, to] by a range request. Another source (a
  // visitor's own files) has the same two.
  function siteSource(entry) {
    const name = url(entry.path);
    async function plain() {
      ++stats.requests;
      const r = await fetch(name);
      if (!r.ok) throw new Error("cannot read " + entry.path + " (" + r.status + ")");
      const bytes = r.body && entry.size >= 0 ? await readBody(r, entry, entry.size, null, entry.path) : new Uint8Array(await r.arrayBuffer());
      stats.wireBytes += bytes.length;
      return entry.size >= 0 ? check(entry, bytes, entry.path) : bytes;
    }
    async function compressed() {
      ++stats.requests;
      const r = await fetch(name + ".gz");
      if (!r.ok) throw new Error("cannot read " + entry.path + ".gz (" + r.status + ")");
      // A server that sends .gz files with Content-Encoding: gzip has the browser undo it
      // already: the body then is the file itself.
      const packed = new Uint8Array(await r.arrayBuffer());
      stats.wireBytes += packed.length;
      const bytes = packed[0] === 0x1f && packed[1] === 0x8b
          ? await readBody(new Response(packed), entry, entry.size, new DecompressionStream("gzip"), entry.path + ".gz")
              .catch(e => { throw named(entry.path + ".gz", e); })
          : packed;
      return check(entry, bytes, entry.path + ".gz");
    }
    return {
      async whole() {
        if (entry.gz > 0 && typeof DecompressionStream === "function") {
          try {
            return await compressed();
          } catch (e) {
            ++stats.damaged;
            entry.received = 0;
            console.error("tavro: " + (e.message || e) + ": reading " + entry.path + " itself");
          }
        }
        return plain();
      },
      async range(from, to) {
        ++stats.requests;
        const r = await fetch(name, {headers: {Range: "bytes=" + from + "-" + to}});
        if (r.status !== 206 && !(r.status === 200 && from === 0 && to === entry.size - 1))
          throw new Error("cannot read " + entry.path + " at " + from + " (" + r.status + "; the server must answer range requests)");
        const block = new Uint8Array(await r.arrayBuffer());
        if (block.length !== to - from + 1) throw new Error(entry.path + " came short at " + from);
        stats.wireBytes += block.length;
        return block;
      },
    };
  }

  async function openCache() {
    try { return "caches" in window ? await caches.open(kCacheName) : null; } catch (e) { return null; }
  }

  // The bytes of `entry`: from the cache when it holds this hash, else from the site.
  async function load(entry, tally = stats) {
    // Keyed by the hash alone: files of the same content are one entry.
    const key = "tavro-cache/sha256/" + entry.sha256;
    const cache = entry.sha256 && entry.size < kLargeFile ? await openCache() : null;
    if (cache !== null) {
      const hit = await cache.match(key).catch(() => undefined);
      if (hit) {
        const bytes = new Uint8Array(await hit.arrayBuffer());
        if (bytes.length === entry.size) {
          entry.cached = true;
          ++tally.cached;
          tally.cachedBytes += bytes.length;
          entry.received = entry.size;
          return bytes;
        }
      }
    }
    const bytes = await entry.source.whole();
    tally.fetchedBytes += bytes.length;
    if (cache !== null) cache.put(key, new Response(bytes.slice())).then(() => { entry.cached = true; }, () => {});
    return bytes;
  }

  // A large file (the video, a disc image) is a file of its size in the file system from
  // the start whose reads come from the blocks fetched so far (blockStore): filled by range
  // requests of kBlock bytes and more as the program reads it, what it asks for first, then
  // on through the segment under way (entry.ahead). What the export listed as the parts its
  // open reads come first, in one compressed file (prefetch), before the program asks.
  function openInBlocks(entry, parts) {
    entry.pieces = new Uint8Array(Math.ceil(entry.size / kPiece));  // 0 missing, 1 coming, 2 there
    entry.blocks = true;
    entry.store = new Map();  // block number -> {bytes, used}
    entry.clock = 0;
    entry.lastRead = 0;
    entry.urgent = [];  // block numbers
    entry.waiters = [];
    entry.running = 0;
    entry.urgentRunning = 0;
    entry.ahead = null;
    entry.failed = false;
    entry.aheadAgainAt = 0;
    entry.cachedBlocks = new Set();
    entry.cachedBlockBytes = 0;
    entry.cacheBudget = null;
    blockFile(entry);
    for (const [from, bytes] of parts || []) put(entry, from, bytes);
    entry.ready = true;
  }

  // Puts bytes at `from` (a piece's start) into the file's blocks; the pieces they fill
  // whole (or to the end of the file) are there from now on.
  function put(entry, from, bytes) {
    for (let at = 0; at < bytes.length;) {
      const b = Math.floor((from + at) / kBlock), off = (from + at) - b * kBlock;
      let blk = entry.store.get(b);
      if (!blk) {
        blk = {bytes: new Uint8Array(Math.min(kBlock, entry.size - b * kBlock)), used: 0};
        entry.store.set(b, blk);
      }
      const n = Math.min(bytes.length - at, blk.bytes.length - off);
      blk.bytes.set(bytes.subarray(at, at + n), off);
      blk.used = ++entry.clock;
      at += n;
    }
    const end = from + bytes.length;
    for (let p = Math.floor(from / kPiece); p * kPiece < end; ++p)
      if ((p + 1) * kPiece <= end || end === entry.size) entry.pieces[p] = 2;
    release(entry);
  }

  // Gives back the least recently used blocks beyond kKeptBytes, but none the program reads
  // now or is about to, and none whose bytes are on their way.
  function release(entry) {
    if (entry.store.size * kBlock <= kKeptBytes) return;
    const near = Math.floor(entry.lastRead / kBlock), far = near + Math.ceil(kAheadBytes / kBlock) + kBlocksPerRequest;
    const old = [...entry.store.entries()].filter(([b]) => b < near || b > far).sort((x, y) => x[1].used - y[1].used);
    for (const [b] of old) {
      if (entry.store.size * kBlock <= kKeptBytes) break;
      const p0 = b * kPiecesPerBlock, p1 = Math.min(entry.pieces.length, p0 + kPiecesPerBlock);
      let coming = false;
      for (let p = p0; p < p1; ++p) coming = coming || entry.pieces[p] === 1;
      if (coming) continue;
      entry.store.delete(b);
      entry.pieces.fill(0, p0, p1);
      ++stats.released;
    }
  }

  // The file's node in the program's file system reads from the blocks (its size is the
  // file's; nothing else of it is kept). The program reads only bytes it was told are there
  // (bytesReady); any other read is an I/O error, never wrong bytes.
  function blockFile(entry) {
    const node = FS.lookupPath(entry.file).node;
    node.contents = null;
    Object.defineProperty(node, "usedBytes", {get: () => entry.size, configurable: true});
    const ops = Object.assign({}, node.stream_ops);
    ops.read = (stream, buffer, offset, length, position) => {
      if (position >= entry.size) return 0;
      const n = Math.min(length, entry.size - position);
      for (let at = 0; at < n;) {
        const pos = position + at, b = Math.floor(pos / kBlock), blk = entry.store.get(b);
        const p = Math.floor(pos / kPiece);
        if (!blk || entry.pieces[p] !== 2) throw new FS.ErrnoError(29);  // EIO
        const off = pos - b * kBlock, k = Math.min(n - at, blk.bytes.length - off, (p + 1) * kPiece - pos);
        buffer.set(blk.bytes.subarray(off, off + k), offset + at);
        blk.used = ++entry.clock;
        at += k;
      }
      entry.lastRead = position + n;
      return n;
    };
    ops.write = () => { throw new FS.ErrnoError(63); };  // EPERM: the title's files are read only
    node.stream_ops = ops;
  }

  function haveIn(entry, from, to) {
    to = Math.min(to, entry.size);
    let n = 0;
    for (let p = Math.floor(from / kPiece); p * kPiece < to; ++p)
      if (entry.pieces[p] === 2) n += Math.min(to, (p + 1) * kPiece) - Math.max(from, p * kPiece);
    return n;
  }

  // True when the bytes [from, to) are there; if not and `ask`, their blocks are asked for first.
  function blocksReady(entry, from, to, ask) {
    to = Math.min(to, entry.size);
    let ready = true;
    for (let p = Math.floor(from / kPiece); p * kPiece < to; ++p) {
      if (entry.pieces[p] === 2) continue;
      ready = false;
      if (!ask) break;
      const b = Math.floor(p / kPiecesPerBlock);
      if (entry.pieces[p] === 0 && !entry.urgent.includes(b)) entry.urgent.push(b);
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
      const want = {path: entry.path, size: kBlock, get received() { return haveIn(entry, next * kBlock, (next + 1) * kBlock); }};
      entry.hideStall = showProgress(want);
    }
  }

  // The first missing piece of block b, or -1.
  function missingIn(entry, b) {
    for (let p = b * kPiecesPerBlock, end = Math.min(entry.pieces.length, p + kPiecesPerBlock); p < end; ++p)
      if (entry.pieces[p] === 0) return p;
    return -1;
  }

  // The next run of missing pieces to fetch, as [first, last, urgent], or null.
  function nextRun(entry) {
    let first = -1;
    while (entry.urgent.length) {
      const b = entry.urgent.shift();
      first = missingIn(entry, b);
      if (first >= 0) break;
    }
    // What the program waits for goes alone (with the blocks it also waits for right after):
    // a longer request would keep it waiting for the read-ahead too.
    if (first >= 0) {
      let last = first;
      let end = (Math.floor(first / kPiecesPerBlock) + 1) * kPiecesPerBlock;
      while (entry.urgent[0] === end / kPiecesPerBlock) end = (entry.urgent.shift() + 1) * kPiecesPerBlock;
      while (last + 1 < Math.min(end, entry.pieces.length) && entry.pieces[last + 1] === 0) ++last;
      return [first, last, true];
    }
    // The read-ahead waits while the program waits: it would share the line with that. It
    // runs no further than kAheadBytes past what the program has read.
    if (entry.ahead !== null && smallPending === 0 && entry.urgentRunning === 0 && !(performance.now() < entry.aheadAgainAt)) {
      const stop = Math.min(entry.ahead.to, entry.size, Math.max(entry.ahead.from, entry.lastRead) + kAheadBytes);
      for (let p = Math.floor(entry.ahead.from / kPiece); p * kPiece < stop; ++p)
        if (entry.pieces[p] === 0) { first = p; break; }
    }
    if (first < 0) return null;
    let last = first;
    while (last + 1 < entry.pieces.length && last - first + 1 < kBlocksPerRequest * kPiecesPerBlock && entry.pieces[last + 1] === 0) ++last;
    return [first, last, false];
  }

  function wake(entry) {
    const waiters = entry.waiters;
    entry.waiters = [];
    for (const w of waiters) w();
  }

  // What the program waits for is fetched at once; the read-ahead keeps at most
  // kParallelRequests requests on the way.
  function pump(entry) {
    while (!entry.failed && (entry.running < kParallelRequests || entry.urgent.some(b => missingIn(entry, b) >= 0))) {
      const run = nextRun(entry);
      if (run === null) return;
      const [first, last, urgent] = run;
      entry.pieces.fill(1, first, last + 1);
      ++entry.running;
      if (urgent) ++entry.urgentRunning;
      fetchRun(entry, first, last).catch(e => {
        for (let p = first; p <= last; ++p) if (entry.pieces[p] === 1) entry.pieces[p] = 0;
        if (urgent) {
          console.error("tavro: " + (e.message || e));
          entry.failed = true;
        } else {
          // Reading ahead may fail (offline, bytes never cached): it tries again later, and
          // only what the program waits for fails the file.
          entry.aheadAgainAt = performance.now() + kAheadRetryMs;
          setTimeout(() => pump(entry), kAheadRetryMs);
        }
      }).finally(() => {
        --entry.running;
        if (urgent) --entry.urgentRunning;
        wake(entry);
        pump(entry);
      });
    }
  }

  const blockKey = (entry, b) => "tavro-cache/sha256/" + entry.sha256 + "/block/" + b;

  // The bytes [from, to) from the blocks the browser's cache holds, or null when one of them
  // is not there.
  async function cachedRun(entry, from, to) {
    const cache = entry.sha256 ? await openCache() : null;
    if (cache === null) return null;
    const b0 = Math.floor(from / kBlock), b1 = Math.floor((to - 1) / kBlock);
    const out = new Uint8Array(to - from);
    for (let b = b0; b <= b1; ++b) {
      const hit = await cache.match(blockKey(entry, b)).catch(() => undefined);
      if (!hit) return null;
      const bytes = new Uint8Array(await hit.arrayBuffer());
      if (bytes.length !== Math.min(kBlock, entry.size - b * kBlock)) return null;
      const lo = Math.max(from, b * kBlock), hi = Math.min(to, b * kBlock + bytes.length);
      out.set(bytes.subarray(lo - b * kBlock, hi - b * kBlock), lo - from);
      entry.cachedBlocks.add(b);
    }
    return out;
  }

  // The whole blocks among [first, last] pieces go into the browser's cache, within the budget.
  async function keepBlocks(entry, first, last) {
    const cache = entry.sha256 ? await openCache() : null;
    if (cache === null) return;
    if (entry.cacheBudget === null) {
      entry.cacheBudget = 0;
      const e = navigator.storage && navigator.storage.estimate ? await navigator.storage.estimate().catch(() => null) : null;
      entry.cacheBudget = e && e.quota ? Math.min(kCachedBlocksMax, Math.max(0, (e.quota - (e.usage || 0)) / 2)) : 0;
    }
    for (let b = Math.floor(first / kPiecesPerBlock); b <= Math.floor(last / kPiecesPerBlock); ++b) {
      const blk = entry.store.get(b);
      if (!blk || entry.cachedBlocks.has(b) || missingIn(entry, b) >= 0 || entry.cachedBlockBytes + blk.bytes.length > entry.cacheBudget) continue;
      const p0 = b * kPiecesPerBlock, p1 = Math.min(entry.pieces.length, p0 + kPiecesPerBlock);
      if (entry.pieces.subarray(p0, p1).some(x => x !== 2)) continue;
      entry.cachedBlocks.add(b);
      entry.cachedBlockBytes += blk.bytes.length;
      cache.put(blockKey(entry, b), new Response(blk.bytes.slice())).catch(() => entry.cachedBlocks.delete(b));
    }
  }

  async function fetchRun(entry, first, last) {
    const from = first * kPiece, to = Math.min(entry.size, (last + 1) * kPiece) - 1;
    const cached = await cachedRun(entry, from, to + 1);
    const block = cached || await entry.source.range(from, to);
    put(entry, from, block);
    if (cached) {
      stats.cachedBytes += block.length;
    } else {
      stats.fetchedBytes += block.length;
      stats.rangeBytes += block.length;
      keepBlocks(entry, first, last).catch(() => {});
    }
  }

  // The parts of a large file that its open reads, fetched as soon as the manifest is
  // there (the program is still on its way): one compressed file of them, NAME.open.gz,
  // checked against its listed size and hash. Resolves to [[from, bytes], ...], or null
  // when it cannot be had (the open then fetches what it misses, as without it).
  const prefetched = new Map();  // path -> promise
  function prefetchOpen(entry) {
    const o = entry.open;
    if (!o || !(o.gz > 0) || typeof DecompressionStream !== "function" || !Array.isArray(o.ranges)) return;
    const list = {path: entry.path + ".open", size: o.size, sha256: o.sha256, gz: o.gz, received: 0};
    prefetched.set(entry.path, (async () => {
      let total = 0;
      for (const [from, to] of o.ranges) {
        if (from % kPiece !== 0 || (to % kPiece !== 0 && to !== entry.size) || to <= from || to > entry.size) throw new Error("an unusable list of its open's parts");
        total += to - from;
      }
      if (total !== o.size) throw new Error("its open's parts do not add up to their listed size");
      list.source = {
        async whole() {
          ++stats.requests;
          const r = await fetch(url(list.path) + ".gz");
          if (!r.ok) throw new Error("cannot read " + list.path + ".gz (" + r.status + ")");
          const packed = new Uint8Array(await r.arrayBuffer());
          stats.wireBytes += packed.length;
          const bytes = await readBody(new Response(packed), list, list.size, new DecompressionStream("gzip"), list.path + ".gz")
            .catch(e => { throw named(list.path + ".gz", e); });
          return check(list, bytes, list.path + ".gz");
        },
      };
      const bytes = await load(list);
      const parts = [];
      let at = 0;
      for (const [from, to] of o.ranges) { parts.push([from, bytes.subarray(at, at + to - from)]); at += to - from; }
      return parts;
    })().catch(e => {
      ++stats.damaged;
      console.error("tavro: " + entry.path + ": " + (e.message || e) + "; its open reads the file itself");
      return null;
    }));
  }

  // Small files in the program's file system, least recently opened first: beyond
  // kKeptSmallBytes, those the browser's cache holds too and that no stream has open are
  // given back to placeholders (the title reads each picture whole, then closes it).
  const kept = new Set();
  function keepSmall(entry) {
    kept.delete(entry);
    kept.add(entry);
    let bytes = 0;
    for (const e of kept) bytes += e.size;
    for (const e of kept) {
      if (bytes <= kKeptSmallBytes) break;
      if (e === entry || !e.cached) continue;
      const node = FS.lookupPath(e.file).node;
      if (FS.streams.some(st => st && st.node === node)) continue;
      FS.writeFile(e.file, new Uint8Array(0));
      kept.delete(e);
      bytes -= e.size;
      e.ready = false;
      e.promise = null;
      e.received = 0;
      ++stats.released;
    }
  }

  // Starts loading `entry` once; the promise puts it in place of its placeholder.
  function begin(entry) {
    if (entry.promise === null && entry.size >= kLargeFile) {
      // With the parts its open reads, when they are on their way already.
      entry.promise = (prefetched.get(entry.path) || Promise.resolve(null)).then(parts => {
        openInBlocks(entry, parts);
        return true;
      });
    }
    if (entry.promise === null) {
      entry.promise = load(entry).then(bytes => {
        // The file system keeps these bytes themselves (the video is hundreds of megabytes).
        FS.writeFile(entry.file, bytes, {canOwn: true});
        entry.ready = true;
        keepSmall(entry);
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
        const e = Object.assign({}, entry, {file, received: 0, ready: false, wanted: false, promise: null});
        e.source = e.source || siteSource(e);
        entries.set(file, e);
      }
    },
    // Called as soon as the manifest is there: what the large files' opens read starts
    // coming while the program itself does.
    prefetch(manifest) {
      for (const item of manifest.files || []) if (item && item.open && item.size >= kLargeFile) prefetchOpen(item);
    },
    // A file of the program's own (the manifest's "program": the WebAssembly, the fonts, the
    // font metrics), decompressed and checked where listed, kept in the browser's cache by
    // its hash; one not listed is fetched as it is.
    async programFile(manifest, name) {
      const item = (manifest.program || []).find(f => f.path === name);
      if (!item) {
        const r = await fetch(url(name));
        if (!r.ok) throw new Error("cannot read " + name + " (" + r.status + ")");
        return new Uint8Array(await r.arrayBuffer());
      }
      const entry = Object.assign({}, item, {received: 0});
      entry.source = siteSource(entry);
      return load(entry, programStats);
    },
    // The two faces of the page's font, from the program's files (index.html names none).
    async loadFonts(manifest) {
      const faces = [["DejaVuSans.ttf", "normal"], ["DejaVuSans-Bold.ttf", "bold"]];
      // Without a face the title still runs, its text in the browser's own sans-serif.
      await Promise.all(faces.map(async ([file, weight]) => {
        const face = new FontFace("TavroSans", await this.programFile(manifest, file), {weight});
        document.fonts.add(face);
        await face.load();
      }).map(p => p.catch(e => console.error("tavro: no font: " + (e.message || e)))));
    },
    // What the program calls before it opens a file (system/files.cpp): true once the file
    // is in place; paths that are not the manifest's are the program's own.
    async provide(path) {
      const entry = entries.get(path);
      if (entry !== undefined && entry.ready && !entry.blocks) keepSmall(entry);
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
    // What the page holds of the title's files: the large files' blocks and the small files
    // in the program's file system, in bytes (the tests').
    held() {
      let blocks = 0, small = 0;
      for (const e of entries.values()) {
        if (e.blocks) for (const blk of e.store.values()) blocks += blk.bytes.length;
        else if (e.ready) small += e.size;
      }
      return {blocks, small};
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
