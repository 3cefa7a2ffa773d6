// The browser edition's video, in headless Chromium on the exported site served from
// 127.0.0.1: from the page's navigation to the opening's first picture (cache off, the
// title's files and its video fetched first; the median of a few loads), and the video
// library's own time per picture in its decoder and in converting it into a layer, during
// the opening's first seconds (the page plays them on its one thread, between pictures).
// Prints the page's figures as "name: value" lines, with a "# name: ..." line before each.
//   node video.js SITE [LOADS]
"use strict";
const path = require("path");
const {serve} = require(path.join(__dirname, "../../tests/web/serve.js"));
const {Browser} = require(path.join(__dirname, "../../tests/web/chromium.js"));

const kOpening = 38342;
const kPlayMs = 10000;

(async () => {
  const site = process.argv[2];
  const loads = +(process.argv[3] || 3);
  const server = await serve(site, 0, "127.0.0.1", {"/bench-opening.txt": "wait " + kPlayMs + "\nkey M\nquit\n"});
  const url = "http://127.0.0.1:" + server.address().port + "/?script=bench-opening.txt";
  const browser = await Browser.launch();
  const first = [], decode = [], convert = [], parts = [];
  let dropped = 0, shown = 0;
  try {
    for (let i = 0; i < loads; ++i) {
      const page = await browser.open("about:blank", () => {});
      await page.send("Network.enable");
      await page.send("Network.setCacheDisabled", {cacheDisabled: true});
      await page.send("Page.navigate", {url});
      const start = Date.now();
      let seg = null, t = null;
      while (seg === null && Date.now() - start < 120000) {
        await new Promise(r => setTimeout(r, 100));
        [seg, t] = await page.eval(`[(window.Module && Module.tavroVideoLog || []).find(s => s.first === ${kOpening}) || null,
                                      window.tavroPage && Object.assign({}, window.tavroPage)]`).catch(() => [null, null]);
      }
      await page.close();
      if (seg === null || seg.firstPresentMs < 0 || !seg.converted) throw new Error("the opening showed no picture within 120 s");
      first.push(seg.firstPresentMs);
      decode.push(seg.decodeUs / seg.converted);
      convert.push(seg.convertUs / seg.converted);
      shown += seg.shown;
      dropped += seg.dropped;
      parts.push("files " + t.filesLoaded.toFixed(0) + ", program " + t.mainStarted.toFixed(0) + ", opening's first picture " +
                 seg.firstPresentMs.toFixed(0) + " ms; " + seg.converted + " pictures, " + (seg.decodeUs / seg.converted).toFixed(0) +
                 " us decoding and " + (seg.convertUs / seg.converted).toFixed(0) + " us converting each; " + seg.shown + " shown, " +
                 seg.dropped + " dropped");
    }
  } finally {
    await browser.close();
    server.close();
  }
  const median = v => v.slice().sort((a, b) => a - b)[v.length >> 1];
  for (const p of parts) console.log("# load: " + p);
  console.log("# web.opening_first_picture_ms: page navigation to the opening video's first picture presented, median of " +
              loads + " uncached loads (the page fetches the title's files, its 270-MB video among them, before the program starts)");
  console.log("web.opening_first_picture_ms: " + median(first).toFixed(0));
  console.log("# web.decode_us_per_picture: the video library's time in its video decoder per picture, in the page, over the " +
              "opening's first " + kPlayMs / 1000 + " s, median of the loads");
  console.log("web.decode_us_per_picture: " + median(decode).toFixed(1));
  console.log("# web.convert_us_per_picture: its time converting a picture into the layer, the same way");
  console.log("web.convert_us_per_picture: " + median(convert).toFixed(1));
  console.log("# web.opening_dropped: pictures dropped for being late over all loads (" + shown + " shown); goal 0");
  console.log("web.opening_dropped: " + dropped);
})().catch(e => { console.error(e.stack || String(e)); process.exit(1); });
