// The hosted title's own cases (web_test.js runs them): a second visit offline, a slow file's
// progress bar, damaged compressed copies, and the page's memory over a long walk.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const {serve} = require("./serve.js");

const sleep = ms => new Promise(r => setTimeout(r, ms));
const commandsOf = trace => trace.filter(l => l.startsWith("command ")).map(l => l.slice(8));
const kTimeoutMs = 120000;

// A tab on `url` (navigated once `prepare(page)` has run), its trace and the page's own
// "tavro:" and exception lines apart.
async function openPage(browser, url, prepare = null) {
  const tab = {trace: [], complaints: []};
  tab.page = await browser.open("about:blank", line => {
    if (line.startsWith("trace: ")) tab.trace.push(line.slice(7));
    else if (/^(tavro:|exception:)/.test(line)) tab.complaints.push(line);
  });
  if (prepare) await prepare(tab.page);
  await tab.page.send("Page.navigate", {url});
  return tab;
}

// Polls until the title has ended (or failed); `each` runs at every poll.
async function untilEnded(tab, each = null, timeout = kTimeoutMs) {
  const start = Date.now();
  for (;;) {
    await sleep(50);
    if (each) await each();
    const state = await tab.page.eval("window.tavroPage ? {ended: tavroPage.ended, error: tavroPage.error} : null").catch(() => null);
    if (state && (state.ended !== null || state.error)) return state;
    if (Date.now() - start > timeout) return {ended: null, error: "the page did not end within " + timeout + " ms"};
  }
}

function checkWalk(problems, tab, state, want) {
  if (state.error) problems.push(state.error);
  else if (state.ended !== 0) problems.push("the title ended with " + state.ended);
  if (JSON.stringify(commandsOf(tab.trace)) !== JSON.stringify(want))
    problems.push("commands " + commandsOf(tab.trace).join(" ") + ", expected " + want.join(" "));
}

function report(name, problems) {
  console.log(problems.length ? "FAIL " + name + "\n  " + problems.join("\n  ") : "ok   " + name);
  return problems.length ? {passed: 0, failed: 1} : {passed: 1, failed: 0};
}

// A second visit with the server gone (and DevTools offline too): the service worker gives
// the page, the browser's cache the program, the title's files and the video's blocks; the
// walk is the desktop's again.
async function offlineSecondVisit(browser, site, walk) {
  const problems = [];
  const server = await serve(site, 0, "127.0.0.1", {"/hosted-walk.txt": walk.script});
  const url = "http://127.0.0.1:" + server.address().port + "/?script=hosted-walk.txt";
  try {
    const first = await openPage(browser, url);
    checkWalk(problems, first, await untilEnded(first), walk.commands);
    problems.push(...first.complaints.map(c => "first visit: " + c));
    // The service worker has kept the page's files, the blocks have gone into the cache.
    let kept = 0;
    for (let k = 0; k < 100 && kept < 7; ++k) {
      await sleep(100);
      kept = await first.page.eval("caches.open('tavro-page').then(c => c.keys()).then(k => k.length)").catch(() => 0);
    }
    if (kept < 7) problems.push("the service worker kept " + kept + " of the page's files");
    await sleep(500);
    await first.page.close();
  } finally {
    server.closeAllConnections();
    await new Promise(r => server.close(r));
  }
  if (problems.length) return report("offline: a second visit with the server gone walks as the desktop", problems);
  const second = await openPage(browser, url, async page => {
    await page.send("Network.enable");
    await page.send("Network.emulateNetworkConditions", {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  });
  try {
    const state = await untilEnded(second);
    checkWalk(problems, second, state, walk.commands);
    problems.push(...second.complaints);
    const stats = await second.page.eval("tavroFileStats").catch(() => null);
    if (!stats || stats.cached === 0 || stats.cachedBytes === 0) problems.push("nothing came from the browser's cache: " + JSON.stringify(stats));
  } finally {
    await second.page.close().catch(() => {});
  }
  return report("offline: a second visit with the server gone walks as the desktop", problems);
}

// A slow file (the main menu's picture, answered 1.5 s late): the progress bar shows, names
// it, and is gone once it has come.
async function slowFileBar(browser, site, walk) {
  const problems = [];
  const server = await serve(site, 0, "127.0.0.1", {"/hosted-walk.txt": walk.script},
                             {delay: {"/finl_ims/m.bmp.gz": 1500, "/finl_ims/m.bmp": 1500}});
  const tab = await openPage(browser, "http://127.0.0.1:" + server.address().port + "/?script=hosted-walk.txt");
  try {
    const seen = new Set();
    const state = await untilEnded(tab, async () => {
      const bar = await tab.page.eval("(b => b && getComputedStyle(b).display !== 'none' ? b.textContent : null)(document.getElementById('progress'))").catch(() => null);
      if (bar) seen.add(bar.replace(/[\d.]+ of [\d.]+ MB/, "N of N MB"));
    });
    checkWalk(problems, tab, state, walk.commands);
    problems.push(...tab.complaints);
    if (![...seen].some(l => /^Loading m\.bmp: N of N MB$/.test(l))) problems.push("no progress bar for m.bmp; seen: " + JSON.stringify([...seen]));
    const after = await tab.page.eval("(b => b && getComputedStyle(b).display)(document.getElementById('progress'))").catch(e => String(e));
    if (after !== "none") problems.push("the progress bar is still " + after + " at the end");
  } finally {
    await tab.page.close().catch(() => {});
    server.close();
  }
  return report("a slow file: the progress bar names it while the title waits, and goes", problems);
}

// Damaged compressed copies: one whose deflate stream is broken (the first screen's
// picture) and one that is a good gzip of other bytes of the same size (the program). The
// page says so for each, reads the originals, and holds the listed bytes.
async function damagedCopies(browser, site, work, walk) {
  const problems = [];
  const copy = path.join(work, "damaged-gz-site");
  fs.mkdirSync(path.join(copy, "finl_ims"), {recursive: true});
  for (const e of fs.readdirSync(site)) if (e !== "finl_ims" && e !== "tavro.wasm.gz") fs.symlinkSync(path.join(site, e), path.join(copy, e));
  for (const e of fs.readdirSync(path.join(site, "finl_ims")))
    if (e !== "Splash.bmp.gz") fs.symlinkSync(path.join(site, "finl_ims", e), path.join(copy, "finl_ims", e));
  const splash = fs.readFileSync(path.join(site, "finl_ims", "Splash.bmp.gz"));
  for (let i = splash.length >> 2; i < (splash.length >> 2) + 64; ++i) splash[i] ^= 0x5a;
  fs.writeFileSync(path.join(copy, "finl_ims", "Splash.bmp.gz"), splash);
  const wasm = Buffer.from(fs.readFileSync(path.join(site, "tavro.wasm")));
  wasm[wasm.length - 100] ^= 1;
  fs.writeFileSync(path.join(copy, "tavro.wasm.gz"), zlib.gzipSync(wasm));
  const title = JSON.parse(fs.readFileSync(path.join(site, "title.json"), "utf8"));
  const listed = title.files.find(f => f.path === "finl_ims/Splash.bmp");
  if (!listed || !listed.gz || !title.program.find(f => f.path === "tavro.wasm" && f.gz)) problems.push("the site lists no compressed Splash.bmp or tavro.wasm");
  const server = await serve(copy, 0, "127.0.0.1", {"/hosted-walk.txt": walk.script});
  const tab = await openPage(browser, "http://127.0.0.1:" + server.address().port + "/?script=hosted-walk.txt");
  try {
    checkWalk(problems, tab, await untilEnded(tab), walk.commands);
    const want = [/^tavro: finl_ims\/Splash\.bmp\.gz: .+: reading finl_ims\/Splash\.bmp itself$/,
                  /^tavro: tavro\.wasm\.gz is not the listed file \(its SHA-256 differs\): reading tavro\.wasm itself$/];
    for (const w of want) if (!tab.complaints.some(c => w.test(c))) problems.push("the page did not say " + w);
    const other = tab.complaints.filter(c => !want.some(w => w.test(c)));
    if (other.length) problems.push(...other);
    const held = await tab.page.eval("(async () => { const d = Module.FS.readFile('/title/finl_ims/Splash.bmp'); " +
      "const h = new Uint8Array(await crypto.subtle.digest('SHA-256', d)); return [d.length, Array.from(h, b => b.toString(16).padStart(2, '0')).join('')]; })()")
      .catch(e => [0, String(e)]);
    if (listed && (held[0] !== listed.size || held[1] !== listed.sha256))
      problems.push("the page holds " + held[0] + " bytes of Splash.bmp with SHA-256 " + held[1] + ", listed " + listed.size + " " + listed.sha256);
  } finally {
    await tab.page.close().catch(() => {});
    server.close();
  }
  return report("damaged compressed copies: the page says so and reads the originals, the listed bytes", problems);
}

// The page's memory over a long walk: 300 actions (index, a row, its page, its first
// segment, M back to the main menu, again and again down the index), measured after the
// 30th and the 300th, each time once the title waits and the garbage is collected: the JS
// heap, the array buffers behind it (the title's files, the video's blocks) and the
// program's memory. The later must be within 10 % of the earlier.
function longWalk(actions, marks) {
  let s = "wait 300\nkey M\n";
  let n = 0;
  for (let k = 0; n < actions; ++k) {
    s += "click 300 350\nrow " + (k % 41 + 1) + "\nclick 240 450\nclick 160 450\nkey M\n";
    n += 5;
    if (marks.includes(n)) s += "shot mark-" + n + ".png\nwait 4000\n";
  }
  return s + "quit\n";
}

const kLongWalkTimeoutMs = 400000;

async function memoryOverALongWalk(browser, site, root, runNative, dir) {
  const problems = [];
  const script = longWalk(300, [30, 300]);
  const server = await serve(site, 0, "127.0.0.1", {"/long-walk.txt": script});
  const tab = await openPage(browser, "http://127.0.0.1:" + server.address().port + "/?script=long-walk.txt", async page => {
    await page.send("Performance.enable");
  });
  const desk = runNative(script, dir, root, false, false, [], kLongWalkTimeoutMs);
  const measured = {};
  const measure = async mark => {
    await tab.page.send("HeapProfiler.collectGarbage").catch(() => {});
    const heap = await tab.page.send("Runtime.getHeapUsage");
    const metrics = await tab.page.send("Performance.getMetrics");
    const jsHeap = (metrics.metrics.find(m => m.name === "JSHeapUsedSize") || {}).value;
    const page = await tab.page.eval("({wasm: Module.HEAP8.length, held: tavroFiles.held()})");
    // The heap's objects, the array buffers behind them (the title's files and the video's
    // blocks among them: held says how much) and the program's memory, which is none of those.
    const buffers = heap.backingStorageSize ?? page.held.blocks + page.held.small;
    measured[mark] = {total: heap.usedSize + buffers + page.wasm, jsHeap, heapUsed: heap.usedSize,
                      backing: heap.backingStorageSize, wasm: page.wasm, blocks: page.held.blocks, small: page.held.small};
  };
  try {
    const state = await untilEnded(tab, async () => {
      for (const mark of [30, 300]) {
        if (measured[mark]) continue;
        const there = await tab.page.eval("!!(window.Module && Module.FS && Module.FS.readdir('/shots').includes('mark-" + mark + ".png'))").catch(() => false);
        if (there) await measure(mark);
      }
    }, kLongWalkTimeoutMs);
    const native = await desk;
    if (native.status !== 0) problems.push("the desktop program ended with " + native.status);
    checkWalk(problems, tab, state, commandsOf(native.trace));
    problems.push(...tab.complaints);
    const a = measured[30], b = measured[300];
    if (!a || !b) {
      problems.push("the walk's marks were not both measured: " + JSON.stringify(measured));
    } else {
      const ratio = b.total / a.total;
      console.log("# memory after 30 actions " + JSON.stringify(a) + ", after 300 " + JSON.stringify(b) + ": " + ratio.toFixed(3));
      if (Math.abs(ratio - 1) > 0.1) problems.push("the page's memory after 300 actions is " + ratio.toFixed(3) + " times that after 30");
      // Nor is the video held whole (it is hundreds of megabytes; its blocks are bounded).
      const video = JSON.parse(fs.readFileSync(path.join(site, "title.json"), "utf8")).files.reduce((n, f) => Math.max(n, f.size), 0);
      if (b.total > video) problems.push("the page holds " + b.total + " bytes, more than the video's " + video);
    }
  } finally {
    await tab.page.close().catch(() => {});
    server.close();
  }
  return report("memory: the page after 300 actions within 10 % of after 30", problems);
}

async function runHosted(browser, {site, root, work, runNative, walk, only}) {
  const cases = {
    offline: () => offlineSecondVisit(browser, site, walk),
    slow: () => slowFileBar(browser, site, walk),
    gz: () => damagedCopies(browser, site, work, walk),
    memory: () => {
      const dir = path.join(work, "long-walk");
      fs.mkdirSync(dir, {recursive: true});
      return memoryOverALongWalk(browser, site, root, runNative, dir);
    },
  };
  let passed = 0, failed = 0;
  for (const [name, run] of Object.entries(cases)) {
    if (only && !only.includes(name)) continue;
    const r = await run();
    passed += r.passed;
    failed += r.failed;
  }
  return {passed, failed};
}

module.exports = {runHosted, longWalk};
