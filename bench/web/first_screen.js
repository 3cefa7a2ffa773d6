// The browser edition's start and idle, in headless Chromium on the exported site served
// from 127.0.0.1, cache off:
// - from the page's navigation to the first picture that is not all black on the canvas (the
//   splash screen being wiped in), against a reference page that fetches the very requests
//   the title's page made before that picture (the same bytes, all at once, the compressed
//   ones decompressed and every one hashed as that page does) and then puts one
//   picture on a canvas; both under DevTools network throttling (20 Mbit/s 20 ms, 4 Mbit/s
//   80 ms), and both on the bare loopback; medians of alternating loads;
// - the bytes over the wire and the requests before that picture, against the bytes it
//   needs (the program, the fonts and the title's files opened by then), at their own sizes
//   and as the site sends them (compressed where the export made a .gz);
// - the CPU time and wake-ups of every thread of every Chromium process while the title
//   waits on the main menu, against the same with an idle static page instead.
//   node first_screen.js SITE [LOADS]
"use strict";
const fs = require("fs");
const path = require("path");
const {serve} = require(path.join(__dirname, "../../tests/web/serve.js"));
const {Browser} = require(path.join(__dirname, "../../tests/web/chromium.js"));

// The lines the page is timed on (DevTools network emulation), and the bare loopback.
const kLines = [
  {name: "", text: "throttled by DevTools to 20 Mbit/s down, 5 up, 20 ms latency",
   conditions: {offline: false, latency: 20, downloadThroughput: 20e6 / 8, uploadThroughput: 5e6 / 8}},
  {name: "_4mbit", text: "throttled by DevTools to 4 Mbit/s down, 1 up, 80 ms latency",
   conditions: {offline: false, latency: 80, downloadThroughput: 4e6 / 8, uploadThroughput: 1e6 / 8}},
  {name: "_loopback", text: "on the bare loopback", conditions: null},
];

// Fetches the requests given in the URL's fragment (URL and Range header), the compressed
// ones (.gz) decompressed as the title's page does (DecompressionStream) and every body's
// SHA-256 taken as that page checks it, then draws one grey picture; notes the time in
// window.benchDone.
const kReferencePage = `<!doctype html>
<html><body style="margin:0;background:#000"><canvas id="c" width="640" height="480"></canvas><script>
"use strict";
(async () => {
  const requests = JSON.parse(decodeURIComponent(location.hash.slice(1)));
  await Promise.all(requests.map(async ([url, range]) => {
    const r = await fetch(url, range ? {headers: {Range: range}} : {});
    const body = /\\.gz$/.test(new URL(url).pathname) ? new Response(r.body.pipeThrough(new DecompressionStream("gzip"))) : r;
    const bytes = new Uint8Array(await body.arrayBuffer());
    await crypto.subtle.digest("SHA-256", bytes);
    return bytes;
  }));
  const ctx = document.getElementById("c").getContext("2d", {alpha: false});
  const image = ctx.createImageData(640, 480);
  image.data.fill(128);
  ctx.putImageData(image, 0, 0);
  window.benchDone = performance.now();
})();
</script></body></html>`;
const kStaticPage = `<!doctype html>
<html><body style="margin:0;background:#000"><canvas width="640" height="480"></canvas></body></html>`;

const sleep = ms => new Promise(r => setTimeout(r, ms));

// Every process whose ancestors include `root`, and root itself.
function processTree(root) {
  const parent = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync("/proc/" + name + "/stat", "utf8");
      parent.set(+name, +stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    } catch (e) { /* gone */ }
  }
  return [...parent.keys()].filter(p => {
    for (let q = p, n = 0; q > 1 && n < 64; q = parent.get(q), ++n) if (q === root) return true;
    return false;
  });
}

// Per thread of the tree: CPU nanoseconds (schedstat) and context switches.
function snapshot(root) {
  const threads = new Map();
  for (const pid of processTree(root)) {
    let tasks = [];
    try { tasks = fs.readdirSync("/proc/" + pid + "/task"); } catch (e) { continue; }
    for (const t of tasks) {
      try {
        const dir = "/proc/" + pid + "/task/" + t;
        const ns = +fs.readFileSync(dir + "/schedstat", "utf8").split(" ")[0];
        const status = fs.readFileSync(dir + "/status", "utf8");
        const cs = [...status.matchAll(/^(?:voluntary|nonvoluntary)_ctxt_switches:\s+(\d+)/mg)].reduce((s, m) => s + +m[1], 0);
        threads.set(pid + "/" + t, {ns, cs});
      } catch (e) { /* gone */ }
    }
  }
  return threads;
}

// CPU in % of one core and wake-ups per second of every Chromium thread over `ms`, counting
// the threads alive at both ends and those that started meanwhile.
async function idle(root, ms) {
  const a = snapshot(root), t0 = Date.now();
  await sleep(ms);
  const b = snapshot(root), s = (Date.now() - t0) / 1000;
  let ns = 0, cs = 0;
  for (const [k, v] of b) {
    const w = a.get(k) || {ns: 0, cs: 0};
    ns += v.ns - w.ns;
    cs += v.cs - w.cs;
  }
  return {cpu: 100 * ns / 1e9 / s, wakeups: cs / s, threads: b.size, processes: processTree(root).length};
}

const median = v => { const s = [...v].sort((x, y) => x - y); return s[s.length >> 1]; };

(async () => {
  const site = process.argv[2];
  const loads = +(process.argv[3] || 5);
  const server = await serve(site, 0, "127.0.0.1", {"/bench-idle.txt": "wait 300\nkey M\n"});
  // The two pages of the bench's own, as HTML, beside the site's files.
  const siteHandler = server.listeners("request")[0];
  server.removeAllListeners("request");
  server.on("request", (req, res) => {
    const p = new URL(req.url, "http://x").pathname;
    const page = p === "/bench-reference.html" ? kReferencePage : p === "/bench-static.html" ? kStaticPage : null;
    if (page === null) return siteHandler(req, res);
    res.writeHead(200, {"Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-cache"});
    res.end(page);
  });
  const url = "http://127.0.0.1:" + server.address().port + "/";
  const browser = await Browser.launch();
  const out = [];
  try {
    // A browser of its own (a closed tab's streams and connections stay out of the next
    // load), the cache off and, when asked, the line throttled; resolves to the time (ms from
    // navigation) that `ready` gives, and the requests made until then.
    // Now and then a throttled load in headless Chromium stalls before its first byte
    // arrives and never goes on: such a load is counted, and made again (three times at most).
    let stalls = 0;
    const load = async (target, ready, throttle) => {
      for (let attempt = 0; ; ++attempt) {
        const own = await Browser.launch();
        try {
          return await loadIn(own, target, ready, throttle);
        } catch (e) {
          if (!/^stalled/.test(e.message) || attempt === 2) throw e;
          ++stalls;
        } finally {
          await own.close();
        }
      }
    };
    const loadIn = async (browser, target, ready, throttle) => {
      const page = await browser.open("about:blank", () => {});
      const requests = [];
      let done = false, wireBytes = 0;
      browser.listeners.push(msg => {
        // What came over the wire (headers and bodies, as sent) until the first picture.
        if (!done && msg.sessionId === page.sessionId && msg.method === "Network.loadingFinished")
          wireBytes += msg.params.encodedDataLength;
        if (done || msg.sessionId !== page.sessionId || msg.method !== "Network.requestWillBeSent") return;
        const r = msg.params.request;
        // The video element streams its file as it plays: not part of the first screen.
        if (msg.params.type !== "Document" && msg.params.type !== "Media") requests.push([r.url, r.headers.Range || r.headers.range || null]);
      });
      await page.send("Network.enable");
      await page.send("Network.setCacheDisabled", {cacheDisabled: true});
      if (throttle) await page.send("Network.emulateNetworkConditions", throttle);
      await page.send("Page.navigate", {url: target});
      const start = Date.now();
      let t = null;
      while (t === null && Date.now() - start < 30000) {
        await sleep(20);
        t = await page.eval(ready).catch(() => null);
      }
      done = true;
      const opened = t === null ? null : await page.eval("window.tavroPage && window.tavroPage.filesAtFirstFrame || null").catch(() => null);
      const state = t === null ? await page.eval("[window.tavroPage, document.getElementById('status') && document.getElementById('status').textContent]").catch(e => String(e)) : null;
      await page.close();
      if (process.env.BENCH_WEB_DEBUG) console.error("load", target.slice(0, 60), throttle, t, (Date.now() - start));
      if (t === null) throw new Error("stalled: nothing shown within 30 s: " + target.slice(0, 80) + " " + JSON.stringify(state));
      return {t, requests, wireBytes, opened};
    };
    const ours = "window.tavroPage && window.tavroPage.firstFrame !== null ? window.tavroPage.firstFrame : null";
    const theirs = "window.benchDone === undefined ? null : window.benchDone";
    // ?bench: the page notes when its first picture is drawn.
    const first = await load(url + "?bench", ours, false);
    const bytes = first.requests;
    if (process.env.BENCH_WEB_DEBUG) console.error(JSON.stringify(bytes.map(([u, r]) => [u.replace(url, ""), r])));
    // What the first screen needs: the program and the fonts, and the title's files it had
    // opened by then (its configuration, pictures and sound), at their own sizes.
    const needed = ["tavro.js", "tavro.wasm", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"]
      .reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0) +
      (first.opened || []).reduce((n, f) => n + f.size, 0);
    out.push("# web.first_screen_bytes: bytes over the wire (DevTools encodedDataLength: headers and bodies) from the page's navigation to its first picture, " +
             first.requests.length + " requests besides the page itself, on the bare loopback, cache off");
    out.push("web.first_screen_bytes: " + first.wireBytes);
    out.push("web.first_screen_requests: " + (first.requests.length + 1));
    out.push("# web.first_screen_bytes_vs_needed: the same over what that picture needs (" + needed +
             " bytes: tavro.js, tavro.wasm, the two fonts and the title's files opened by then: " +
             (first.opened || []).map(f => f.path).join(", ") + ")");
    out.push("web.first_screen_bytes_vs_needed: " + (first.wireBytes / needed).toFixed(3));
    // The same as the site sends it: the compressed copy where the export made one (the
    // video's open: its compressed parts when that is what was in place), else the file.
    const manifest = JSON.parse(fs.readFileSync(path.join(site, "title.json"), "utf8"));
    const sent = (list, name, size) => {
      const f = (list || []).find(x => x.path === name);
      if (f && f.open && size === f.open.size) return f.open.gz;
      return f && f.gz && size === f.size ? f.gz : size;
    };
    const neededSent = ["tavro.js", "tavro.wasm", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"]
      .reduce((n, f) => n + sent(manifest.program, f, fs.statSync(path.join(site, f)).size), 0) +
      (first.opened || []).reduce((n, f) => n + sent(manifest.files, f.path, f.size), 0);
    out.push("# web.first_screen_bytes_vs_needed_as_sent: the same over what that picture needs as the site sends it (" + neededSent +
             " bytes: each of those files' compressed copy where the export made one, the video's open parts compressed)");
    out.push("web.first_screen_bytes_vs_needed_as_sent: " + (first.wireBytes / neededSent).toFixed(3));
    const reference = url + "bench-reference.html#" + encodeURIComponent(JSON.stringify(bytes));
    for (const line of kLines) {
      const a = [], b = [];
      for (let i = 0; i < loads; ++i) {
        a.push((await load(url + "?bench", ours, line.conditions)).t);
        b.push((await load(reference, theirs, line.conditions)).t);
      }
      const list = v => v.map(x => x.toFixed(0)).join(", ");
      out.push("# web.first_screen_ms" + line.name + ": page navigation to the splash screen's first picture on the canvas, " + line.text +
               ", cache off, median of " + loads + " loads of the exported demo title (" + list(a) + ")");
      out.push("web.first_screen_ms" + line.name + ": " + median(a).toFixed(0));
      const name = "web.first_screen_vs_same_bytes" + line.name;
      out.push("# " + name + ": the same over a reference page that fetches the " + bytes.length +
               " requests the title's page made before its first picture (the same bytes, all at once) and then puts one picture on a canvas (" +
               list(b) + " ms), " + line.text + "; medians of " + loads + " alternating loads");
      out.push(name + ": " + (median(a) / median(b)).toFixed(3));
    }
    if (stalls) out.push("# web: " + stalls + " throttled load(s) stalled in Chromium and were made again");
    out.push("# web: the title's page includes, before its first picture, the start of the program (compiling the WebAssembly, opening the video) " +
             "and the title's own wipe of its still empty background (630 steps of 794 us: 500 ms), which the reference page has not");

    // Idle: the title on the main menu, then an idle static page, each alone in the browser.
    const measure = async (target, settle) => {
      const page = await browser.open(target, () => {});
      await sleep(settle);
      const r = await idle(browser.proc.pid, 10000);
      await page.close();
      await sleep(1000);
      return r;
    };
    const title = await measure(url + "?script=bench-idle.txt", 4000);
    const still = await measure(url + "bench-static.html", 4000);
    out.push("# web.idle_cpu_percent: CPU time of every thread of every Chromium process (" + title.processes + " processes, " +
             title.threads + " threads; schedstat ns) while the title waits on the main menu, 10 s, in % of one core");
    out.push("web.idle_cpu_percent: " + title.cpu.toFixed(2));
    out.push("# web.idle_cpu_percent_static_page: the same with an idle static page (a black canvas, no script) in the title's place (" +
             still.threads + " threads)");
    out.push("web.idle_cpu_percent_static_page: " + still.cpu.toFixed(2));
    out.push("# web.idle_wakeups_per_s: context switches (voluntary + involuntary) of the same threads over the same 10 s, per second, the title on the main menu");
    out.push("web.idle_wakeups_per_s: " + title.wakeups.toFixed(1));
    out.push("# web.idle_wakeups_per_s_static_page: the same with the idle static page");
    out.push("web.idle_wakeups_per_s_static_page: " + still.wakeups.toFixed(1));
  } finally {
    await browser.close();
    server.close();
  }
  for (const l of out) console.log(l);
})().catch(e => { console.error(e.stack || String(e)); process.exit(1); });
