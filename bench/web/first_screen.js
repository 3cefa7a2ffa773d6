// The browser edition's start: from the page's navigation to the first picture that is not
// all black on the canvas (the splash screen being wiped in), in headless Chromium on the
// exported site served from 127.0.0.1, cache off (the median of a few loads); and how busy
// the page is while the title waits on the main menu.
//   node first_screen.js SITE [LOADS]
"use strict";
const path = require("path");
const {serve} = require(path.join(__dirname, "../../tests/web/serve.js"));
const {Browser} = require(path.join(__dirname, "../../tests/web/chromium.js"));

(async () => {
  const site = process.argv[2];
  const loads = +(process.argv[3] || 5);
  const server = await serve(site, 0, "127.0.0.1", {"/bench-idle.txt": "wait 300\nkey M\n"});
  const url = "http://127.0.0.1:" + server.address().port + "/";
  const browser = await Browser.launch();
  const times = [], parts = [];
  let idle = null;
  try {
    for (let i = 0; i < loads; ++i) {
      const page = await browser.open("about:blank", () => {});
      await page.send("Network.enable");
      await page.send("Network.setCacheDisabled", {cacheDisabled: true});
      // ?bench: the page notes when its first picture is drawn.
      await page.send("Page.navigate", {url: url + "?bench"});
      const start = Date.now();
      let t = null;
      while (t === null && Date.now() - start < 30000) {
        await new Promise(r => setTimeout(r, 20));
        t = await page.eval("window.tavroPage && window.tavroPage.firstFrame !== null ? Object.assign({}, window.tavroPage) : null").catch(() => null);
      }
      await page.close();
      if (t === null) throw new Error("no picture within 30 s");
      times.push(t.firstFrame);
      parts.push("files " + t.filesLoaded.toFixed(0) + ", program " + t.mainStarted.toFixed(0) + ", picture " + t.firstFrame.toFixed(0));
    }
    // Then the title waiting on the main menu: the page's main thread should sleep.
    const page = await browser.open(url + "?script=bench-idle.txt", () => {});
    await page.send("Performance.enable");
    await new Promise(r => setTimeout(r, 3000));
    const busy = async () => (await page.send("Performance.getMetrics")).metrics.find(m => m.name === "TaskDuration").value;
    const t0 = await busy(), w0 = Date.now();
    await new Promise(r => setTimeout(r, 5000));
    const t1 = await busy(), w1 = Date.now();
    idle = 100 * (t1 - t0) / ((w1 - w0) / 1000);
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
  for (const p of parts) console.log("# load: " + p + " ms");
  times.sort((a, b) => a - b);
  console.log("# web.first_screen_ms: page navigation to the splash screen's first picture on the canvas, median of " +
              loads + " uncached loads of the exported demo title (" + times.map(x => x.toFixed(0)).join(", ") + ")");
  console.log("web.first_screen_ms: " + times[times.length >> 1].toFixed(0));
  console.log("# web.idle_cpu_percent: the page's main thread busy while the title waits on the main menu, 5 s, " +
              "as a percentage of one core (Chromium's TaskDuration)");
  console.log("web.idle_cpu_percent: " + idle.toFixed(2));
})().catch(e => { console.error(e.stack || String(e)); process.exit(1); });
