// The browser edition's start: from the page's navigation to the first picture that is not
// all black on the canvas (the splash screen being wiped in), in headless Chromium on the
// exported site served from 127.0.0.1, cache off. Prints the median of a few loads.
//   node first_screen.js SITE [LOADS]
"use strict";
const path = require("path");
const {serve} = require(path.join(__dirname, "../../tests/web/serve.js"));
const {Browser} = require(path.join(__dirname, "../../tests/web/chromium.js"));

(async () => {
  const site = process.argv[2];
  const loads = +(process.argv[3] || 5);
  const server = await serve(site, 0);
  const url = "http://127.0.0.1:" + server.address().port + "/";
  const browser = await Browser.launch();
  const times = [], parts = [];
  try {
    for (let i = 0; i < loads; ++i) {
      const page = await browser.open("about:blank", () => {});
      await page.send("Network.enable");
      await page.send("Network.setCacheDisabled", {cacheDisabled: true});
      await page.send("Page.navigate", {url});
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
  } finally {
    await browser.close();
    server.close();
  }
  for (const p of parts) console.log("# load: " + p + " ms");
  times.sort((a, b) => a - b);
  console.log("# web.first_screen_ms: page navigation to the splash screen's first picture on the canvas, median of " +
              loads + " uncached loads of the exported demo title (" + times.map(x => x.toFixed(0)).join(", ") + ")");
  console.log("web.first_screen_ms: " + times[times.length >> 1].toFixed(0));
})().catch(e => { console.error(e.stack || String(e)); process.exit(1); });
