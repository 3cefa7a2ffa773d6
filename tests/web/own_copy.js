// The visitor's own copy on the page that hosts no title: the start screen given a copy of
// the demo title through its folder input, an .iso of it (genisoimage -J -R) through its
// image input, an image of a whole disc (the video on top, the title in a folder), the
// title's folder with its disc as a second image, and drops; each plays a walk
// through segments to an item page with the trace the desktop program gives on the same
// files (a disc image through --cd, as the page's disc). A damaged image is refused with
// the reader's own reason, the desktop's, on the page.
"use strict";
const {execFile, execFileSync} = require("child_process");
const fs = require("fs");
const path = require("path");
const {serve} = require("./serve.js");

const kTimeoutMs = 120000;
const kWalk = "wait 300\nkey M\nclick 300 350\nrow 2\nclick 240 450\nclick 160 450\nkey N\nkey N\nkey N\nkey N\nquit\n";
const kWalkCommands = ["1", "2", "3", "10", "156", "13", "163", "164", "165", "166", "10", "157"];

// `from` copied to `to` with its files linked (the video is hundreds of megabytes), without
// the entries `leaveOut` names.
function linkTree(from, to, leaveOut = []) {
  fs.mkdirSync(to, {recursive: true});
  for (const e of fs.readdirSync(from, {withFileTypes: true})) {
    if (leaveOut.includes(e.name.toLowerCase())) continue;
    const a = path.join(from, e.name), b = path.join(to, e.name);
    if (e.isDirectory()) linkTree(a, b);
    else {
      try { fs.linkSync(a, b); } catch (err) { fs.copyFileSync(a, b); }
    }
  }
}

function makeIso(folder, image) {
  execFileSync("genisoimage", ["-quiet", "-J", "-R", "-o", image, folder]);
}

async function until(page, expr, ms = 20000) {
  const start = Date.now();
  for (;;) {
    const v = await page.eval(expr).catch(() => null);
    if (v) return v;
    if (Date.now() - start > ms) throw new Error("the page never showed " + expr);
    await new Promise(r => setTimeout(r, 50));
  }
}

// Drops the files or folders at `paths` onto the start screen, as from a file manager.
async function drop(page, paths) {
  const data = {items: [], files: paths, dragOperationsMask: 1};
  for (const type of ["dragEnter", "dragOver", "drop"])
    await page.send("Input.dispatchDragEvent", {type, x: 320, y: 40, data});
}

// Opens the player at `url`, gives the start screen's inputs their files (DevTools sets them
// as a picker would; `drop` drops them instead), presses Start with a real click and waits
// for the title to end. `ready`: the title's files the page read, with how much of each.
// Steps may also click a button by its id, or run a script in the page; `start` names the
// button that starts the title, `beforeLoad` a script the page runs before its own.
async function clickOn(page, id) {
  const box = await until(page, `(() => { const b = document.getElementById('${id}');
    if (!b || b.disabled) return null; const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  for (const type of ["mousePressed", "mouseReleased"])
    await page.send("Input.dispatchMouseEvent", {type, x: box[0], y: box[1], button: "left", clickCount: 1});
}

async function runOwnPage(browser, url, given, {start: startId = "own-start", beforeLoad = null} = {}) {
  const trace = [], errors = [];
  const page = await browser.open(url, line => {
    if (line.startsWith("trace: ")) trace.push(line.slice(7));
    else if (/^(tavro:|exception:|stopped:)/.test(line)) errors.push(line);
  }, beforeLoad);
  let state = null, status = "", ready = [];
  try {
    await until(page, "!!document.getElementById('own-start')");
    for (const g of given) {
      if (g.drop) {
        await drop(page, g.drop);
        continue;
      }
      if (g.click) {
        await clickOn(page, g.click);
        continue;
      }
      if (g.eval) {
        await page.eval(g.eval);
        continue;
      }
      const r = await page.send("Runtime.evaluate", {expression: "document.getElementById('" + g.input + "')"});
      await page.send("DOM.setFileInputFiles", {files: [g.path], objectId: r.result.objectId});
    }
    await clickOn(page, startId);
    const start = Date.now();
    while (Date.now() - start < kTimeoutMs) {
      await new Promise(r => setTimeout(r, 100));
      state = await page.eval("({ended: tavroPage.ended, error: tavroPage.error})").catch(() => null);
      if (state && state.ended !== null) break;
    }
    if (!state || state.ended === null) errors.push("the page did not end within " + kTimeoutMs + " ms");
    status = await page.eval("document.getElementById('status').textContent").catch(() => "");
    ready = await page.eval("tavroFiles.ready()").catch(() => []);
  } catch (e) {
    errors.push(String(e.message || e));
  } finally {
    await page.close().catch(() => {});
  }
  return {trace, errors, state: state || {}, status, ready};
}

function compareTraces(page, desk) {
  const kept = l => !l.startsWith("disc ");
  const a = page.filter(kept), b = desk.filter(kept);
  for (let k = 0; k < Math.max(a.length, b.length); ++k)
    if (a[k] !== b[k]) return "traces differ at line " + (k + 1) + ": page '" + a[k] + "', desktop '" + b[k] + "'";
  return null;
}

function commandsOf(trace) { return trace.filter(l => l.startsWith("command ")).map(l => l.slice(8)); }

async function run({browser, opts, work, runNative, player}) {
  let passed = 0, failed = 0;
  const dir = path.join(work, "own-copy");
  const title = path.join(dir, "Demo Title");            // with its disc folder, drives/d
  const bare = path.join(dir, "Bare Title");             // without it
  const discFolder = path.join(dir, "disc");
  linkTree(opts.root, title);
  linkTree(opts.root, bare, ["drives"]);
  linkTree(path.join(opts.root, "drives", "d"), discFolder);
  const titleIso = path.join(dir, "demo.iso"), discIso = path.join(dir, "disc.iso"), damaged = path.join(dir, "damaged.iso");
  makeIso(title, titleIso);
  makeIso(discFolder, discIso);
  // A whole disc: the video on top, the title in a folder of its own.
  const whole = path.join(dir, "whole"), wholeIso = path.join(dir, "whole.iso");
  linkTree(discFolder, whole);
  linkTree(bare, path.join(whole, "Velmor"));
  makeIso(whole, wholeIso);
  // Logical blocks of 512 bytes in the primary volume descriptor (both byte orders).
  makeIso(bare, damaged);
  const fd = fs.openSync(damaged, "r+");
  fs.writeSync(fd, Buffer.from([0x00, 0x02, 0x02, 0x00]), 0, 4, 16 * 2048 + 128);
  fs.closeSync(fd);

  const countFiles = d => fs.readdirSync(d, {withFileTypes: true}).reduce((n, e) => n + (e.isDirectory() ? countFiles(path.join(d, e.name)) : 1), 0);
  const titleFiles = countFiles(title), videoSize = fs.statSync(path.join(title, "drives", "d", "intro.avi")).size;

  // The page without a title, and beside it the title's files for filling the origin's
  // private file system.
  const site = path.join(dir, "player");
  fs.mkdirSync(site);
  for (const e of fs.readdirSync(player)) fs.symlinkSync(path.join(player, e), path.join(site, e));
  fs.symlinkSync(bare, path.join(site, "fixture"));
  const server = await serve(site, 0, "127.0.0.1", {"/walk.txt": kWalk, "/discless.txt": "answer OK\nanswer Cancel\nanswer OK\n"});
  const base = "http://127.0.0.1:" + server.address().port + "/?script=walk.txt";
  const cases = [
    {name: "own copy: the title's folder through the folder input", given: [{input: "own-folder-input", path: title}],
     native: ["--root", title], disc: "/own/title/drives/d"},
    {name: "own copy: a disc image of the title through the image input", given: [{input: "own-image-input", path: titleIso}],
     native: ["--root", title], disc: "/own/title/drives/d"},
    {name: "own copy: the title's folder, and its disc as a second image", given: [
       {input: "own-folder-input", path: bare}, {input: "own-disc-image-input", path: discIso}],
     native: ["--root", bare, "--cd", discIso], disc: "/own/disc"},
    {name: "own copy: an image of the whole disc, the title in a folder of it", given: [{input: "own-image-input", path: wholeIso}],
     native: ["--root", bare, "--cd", discIso], disc: "/own/title"},
    {name: "own copy: the title's image, then the disc's folder, dropped onto the page", given: [
       {drop: [titleIso]}, {drop: [discFolder]}],
     native: ["--root", title, "--cd", discFolder], disc: "/own/disc"},
    {name: "own copy: the title's folder and the disc's image dropped together", given: [{drop: [bare, discIso]}],
     native: ["--root", bare, "--cd", discIso], disc: "/own/disc"},
  ];
  try {
    for (const c of cases) {
      const k = cases.indexOf(c), nativeDir = path.join(dir, "run-" + k);
      fs.mkdirSync(nativeDir);
      const [web, native] = await Promise.all([runOwnPage(browser, base, c.given),
                                               runNative(kWalk, nativeDir, c.native[1], false, false, c.native.slice(2))]);
      const problems = [...web.errors];
      if (native.status !== 0) problems.push("the desktop program ended with " + native.status + ": " + native.stderr.trim());
      if (web.state.ended !== 0) problems.push("the page's title ended with " + web.state.ended + " (" + web.status + ")");
      if (JSON.stringify(commandsOf(native.trace)) !== JSON.stringify(kWalkCommands))
        problems.push("desktop commands " + commandsOf(native.trace).join(" "));
      // The disc is the place given for it (a disc image's files laid out as a folder).
      const disc = web.trace.find(l => l.startsWith("disc "));
      if (disc !== "disc " + c.disc) problems.push("the page's " + disc + ", expected disc " + c.disc);
      const differ = compareTraces(web.trace, native.trace);
      if (differ) problems.push(differ);
      if (!web.trace.some(l => l.startsWith("play "))) problems.push("the page played no segment");
      // Only what the title opened was read, and of the video only blocks around what played.
      const video = web.ready.find(f => f.blocks);
      if (web.ready.length >= titleFiles) problems.push("all " + web.ready.length + " files were read");
      if (!video || video.size > videoSize / 4) problems.push("the page read " + (video ? video.size : "none") + " bytes of the video");
      fs.writeFileSync(path.join(nativeDir, "web-trace.txt"), web.trace.join("\n") + "\n");
      if (problems.length) { ++failed; console.log("FAIL " + c.name + " (see " + nativeDir + ")\n  " + problems.join("\n  ")); }
      else { ++passed; console.log("ok   " + c.name + " (" + web.trace.length + " trace lines)"); }
    }

    // Remembered for the next visit: a folder the picker gave (here one in the origin's
    // private file system, as the browser lets no test answer its dialog), then on a new
    // page "Open again" with its name, which plays it without being given it again. The
    // title has no disc, so the walk is the disc check's message boxes.
    {
      const name = "own copy: a picked folder remembered, played again on the next visit";
      const problems = [];
      const rel = [];
      const walk = (d, prefix) => fs.readdirSync(d, {withFileTypes: true}).forEach(e =>
        e.isDirectory() ? walk(path.join(d, e.name), prefix + e.name + "/") : rel.push(prefix + e.name));
      walk(bare, "");
      const fill = `(async () => {
        const root = await navigator.storage.getDirectory();
        const top = await root.getDirectoryHandle("Bare Title", {create: true});
        for (const rel of ${JSON.stringify(rel)}) {
          const parts = rel.split("/");
          let dir = top;
          for (const p of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(p, {create: true});
          const w = await (await dir.getFileHandle(parts[parts.length - 1], {create: true})).createWritable();
          await w.write(await (await fetch("fixture/" + rel.split("/").map(encodeURIComponent).join("/"))).blob());
          await w.close();
        }
        return true;
      })()`;
      const picker = `window.showDirectoryPicker = async () =>
        (await navigator.storage.getDirectory()).getDirectoryHandle("Bare Title");`;
      const script = "answer OK\nanswer Cancel\nanswer OK\n";
      const url = "http://127.0.0.1:" + server.address().port + "/?script=discless.txt";
      const nativeDir = path.join(dir, "run-again");
      fs.mkdirSync(nativeDir);
      const native = await runNative(script, nativeDir, bare, false, false);
      const first = await runOwnPage(browser, url, [{eval: fill}, {click: "own-folder"}], {beforeLoad: picker});
      const again = await runOwnPage(browser, url, [], {start: "own-again"});
      const label = await (async () => {
        const page = await browser.open(url, () => {});
        try { return await until(page, "(document.getElementById('own-again') || {}).textContent"); }
        catch (e) { return String(e.message); }
        finally { await page.close().catch(() => {}); }
      })();
      if (label !== "Open again: Bare Title") problems.push("the button says '" + label + "'");
      for (const [what, web] of [["first", first], ["again", again]]) {
        problems.push(...web.errors.map(e => what + ": " + e));
        if (web.state.ended !== 0) problems.push(what + ": the title ended with " + web.state.ended + " (" + web.status + ")");
        const differ = compareTraces(web.trace, native.trace);
        if (differ) problems.push(what + ": " + differ);
      }
      if (JSON.stringify(commandsOf(native.trace)) !== JSON.stringify(["157", "1"]))
        problems.push("desktop commands " + commandsOf(native.trace).join(" "));
      if (problems.length) { ++failed; console.log("FAIL " + name + "\n  " + problems.join("\n  ")); }
      else { ++passed; console.log("ok   " + name + " (" + again.trace.length + " trace lines)"); }
    }

    // The damaged image: the desktop's reason for it as --cd, and the page's for it as the
    // title, are the reader's own.
    const reason = "not a readable disc image (logical blocks of 512 bytes)";
    const check = await new Promise(resolve => execFile(opts.tavro, ["--check", "--root", bare, "--cd", damaged],
                                                        (err, stdout, stderr) => resolve(stdout + stderr)));
    const web = await runOwnPage(browser, base, [{input: "own-image-input", path: damaged}]);
    const problems = web.errors.filter(l => !l.includes(reason));
    if (!check.includes(reason)) problems.push("the desktop's check says: " + check.trim());
    const want = "damaged.iso: " + reason + ". Start again";
    if (web.status !== want) problems.push("the page says '" + web.status + "', expected '" + want + "'");
    if (web.state.ended !== 2 || web.state.error !== "damaged.iso: " + reason)
      problems.push("the page ended with " + JSON.stringify(web.state));
    if (web.trace.some(l => l.startsWith("command "))) problems.push("the title ran: " + web.trace.join(", "));
    const name = "own copy: a damaged disc image is refused with the reader's reason";
    if (problems.length) { ++failed; console.log("FAIL " + name + "\n  " + problems.join("\n  ")); }
    else { ++passed; console.log("ok   " + name); }
  } finally {
    server.close();
  }
  return {passed, failed};
}

module.exports = {run};
