// The browser edition against the desktop program: the same scripts on the demo title,
// run by headless Chromium on the exported site and by the native program; their traces
// must be equal, and their screenshots equal pixel for pixel where no text is drawn.
//   node web_test.js --site DIR --tavro PROGRAM --root TITLE [--player DIR] [--only CASES]
// (--player: the page without a title, by default DIR/../web, the browser build's folder)
// Prints one line per case and "N passed, N failed"; exit status 1 when one failed.
"use strict";
const {execFile} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const {serve} = require("./serve.js");
const {Browser} = require("./chromium.js");
const {decodePng, decodeBmp} = require("./png.js");
const ownCopy = require("./own_copy.js");
const hands = require("./hands.js");
const {runHosted} = require("./hosted_test.js");

const opts = {};
for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const k of ["site", "tavro", "root"]) {
  if (!opts[k]) { console.error("web_test.js: --" + k + " is needed"); process.exit(2); }
  opts[k] = path.resolve(opts[k]);
}
const only = opts.only ? opts.only.split(",") : null;
// The page without a title (the browser build's own folder), for the visitor's own copy.
opts.player = path.resolve(opts.player || path.join(opts.site, "..", "web"));

// The desktop program's end-to-end scripts; shots name what they compare: "all" the whole
// window, or "outside-text" everything but the box where the desktop drew text on the
// screen's picture (background named after `after` in the trace).
const scenarios = [
  {name: "opening ended by M, index, item page, closing screen",
   script: "wait 300\nkey M\nshot menu.png\npress 300 350\nshot lit.png\nrelease 300 350\nshot index.png\n" +
           "row 3\nclick 240 450\nshot page.png\nclick 480 450\nclick 560 450\nwait 3500\n",
   commands: ["1", "2", "3", "10", "156", "30", "3", "158", "157"],
   shots: [{file: "menu.png", compare: "all"}, {file: "lit.png", compare: "all"},
           {file: "page.png", compare: "outside-text", after: "command 30"}]},
  {name: "Q during the opening ends the title",
   script: "wait 300\nkey Q\n", commands: ["1", "2", "157"]},
  {name: "an item's segments stepped by N",
   script: "wait 300\nkey M\nclick 300 350\nrow 2\nclick 240 450\nclick 160 450\nkey N\nkey N\nkey N\nkey N\nquit\n",
   commands: ["1", "2", "3", "10", "156", "13", "163", "164", "165", "166", "10", "157"]},
  {name: "the longest N chain, eleven segments nested on the stack",
   script: "wait 300\nkey M\nclick 300 350\nrow 34\nclick 240 450\nclick 160 450\n" + "key N\n".repeat(11) + "quit\n",
   commands: ["1", "2", "3", "10", "156", "119", ...Array.from({length: 11}, (_, i) => String(224 + i)), "10", "157"]},
  {name: "a question chain to its end mark",
   script: "wait 300\nkey M\nclick 500 280\nrow 3\nclick 240 450\nkey N\nkey N\nquit\n",
   commands: ["1", "2", "3", "18", "19", "18", "157"]},
  {name: "a question played to its end shows its first to its last frame",
   script: "wait 300\nkey M\nclick 500 280\nrow 3\nclick 240 450\nwait 6000\nquit\n",
   commands: ["1", "2", "3", "18", "19", "18", "157"],
   segments: [{first: 38342, last: 40036}, {first: 20000, last: 20060, whole: true}]},
  // The pictures themselves: the first and last of every segment (--video-shots) equal the
  // desktop's pixel for pixel, wherever both showed the same frame: the first frames always,
  // the last where the segment played to its end or both left it at the same frame.
  {name: "the opening's and an N chain's first and last pictures are the desktop's",
   script: "wait 2000\nkey M\nclick 300 350\nrow 2\nclick 240 450\nclick 160 450\nwait 1500\nkey N\nwait 1500\nkey N\nquit\n",
   commands: ["1", "2", "3", "10", "156", "13", "163", "164", "165", "157"],
   videoShots: {segments: 3}, timedFrames: true},
  {name: "a question's first and last pictures are the desktop's",
   script: "wait 2000\nkey M\nclick 500 280\nrow 3\nclick 240 450\nwait 6000\nquit\n",
   commands: ["1", "2", "3", "18", "19", "18", "157"],
   videoShots: {segments: 2, whole: [20000]}, timedFrames: true},
  {name: "without the disc: the message boxes, then the end",
   discless: true,
   script: "answer OK\nanswer Cancel\nshot setup.png\nanswer OK\n",
   commands: ["157", "1"],
   shots: [{file: "setup.png", compare: "outside-box"}]},
  {name: "Escape ends a segment as its end does",
   script: "wait 300\nkey Escape\nshot menu.png\nclick 560 450\nwait 3500\n",
   commands: ["1", "2", "3", "158", "157"], shots: [{file: "menu.png", compare: "all"}]},
  {name: "Space and P pause the opening and resume it, M ends it while paused",
   script: "wait 1000\nkey Space\nshot paused.png\nwait 500\nshot still.png\nkey P\nwait 400\nkey Space\nwait 200\nkey M\n" +
           "click 560 450\nwait 3500\n",
   commands: ["1", "2", "3", "158", "157"],
   // Nothing moves while paused, and the resume goes on from the frame it stopped at.
   same: [["paused.png", "still.png"]],
   segments: [{first: 38342, last: 40036, pauses: 2}],
   // The pause comes after a wait of the script's, in real time: where the page and the
   // desktop start the segment a few milliseconds apart, one more or one fewer picture has
   // been shown by then.
   timedFrames: true},
  // Real input, not the script: the page gets the keys and clicks as a user's, through
  // Chromium's own input (DevTools Input.dispatchKeyEvent), each step once the trace shows
  // the line named; the desktop program runs a script doing the same.
  // Tab visits the main menu's buttons in reading order, the video's first: Shift+Tab
  // from there wraps round to the last and Tab comes back.
  {name: "real keys: M, then Tab, Tab, Shift+Tab, Shift+Tab, Tab, Enter on the main menu, then Q",
   script: "wait 300\nkey M\nkey Tab\nkey Tab\nkey shift+tab\nkey shift+tab\nkey Tab\nkey Enter\nwait 1000\nkey Q\n",
   input: [{after: "play 38342 40036", send: ["m"]},
           {after: "highlight m_h", send: ["Tab", "Tab", "Shift+Tab", "Shift+Tab", "Tab", "Enter"]},
           {after: "play 54 38342", send: ["q"]}],
   commands: ["1", "2", "3", "8", "157"]},
  // The search box by the page's own keys: Ctrl+F, characters typed one by one (each a
  // search, as on the desktop), Backspace, Enter on the first hit; then back and out.
  {name: "real keys: Ctrl+F, a word typed and mended, Enter on the first hit",
   script: "wait 300\nkey M\nkey Ctrl+F\ntype v\ntype i\ntype s\ntype i\ntype t\ntype o\ntype r\ntype x\nkey Backspace\ntype s\nkey Enter\n" +
           "click 480 450\nclick 560 450\nwait 3500\n",
   input: [{after: "play 38342 40036", send: ["m"]},
           {after: "highlight m_h", send: ["Ctrl+F", "v", "i", "s", "i", "t", "o", "r", "x", "Backspace", "s", "Enter"]},
           {after: "text i0", send: [{click: [480, 450]}, {click: [560, 450]}]}],
   commands: ["1", "2", "3", "41", "3", "158", "157"]},
  {name: "real keys: the index's rows moved by End, Home, Down, PageDown, Up",
   script: "wait 300\nkey M\nclick 300 350\nkey End\nkey Home\nkey Down\nkey Down\nkey Down\nkey PageDown\nkey Up\n" +
           "click 240 450\nclick 480 450\nclick 560 450\nwait 3500\n",
   input: [{after: "play 38342 40036", send: ["m"]}, {after: "highlight m_h", send: [{click: [300, 350]}]},
           {after: "text index2.txt", send: ["End", "Home", "Down", "Down", "Down", "PageDown", "Up", {click: [240, 450]}]},
           {after: "text i0", send: [{click: [480, 450]}, {click: [560, 450]}]}],
   commands: ["1", "2", "3", "10", "156", "12", "3", "158", "157"]},
  // Speech: the page speaks what the desktop says ("say" lines of the trace are equal, as
  // every line is), through speechSynthesis (`calls`: its speak and cancel, in order) and
  // into the page's live region, which ends holding the last utterance. A screen's name
  // and its panel queue (no cancel between them); everything else interrupts.
  {name: "?speech: the main menu's buttons, the index and its rows spoken, Ctrl silences",
   speech: true,
   script: "wait 300\nkey M\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Down\nkey Down\nkey ctrl\nquit\n",
   commands: ["1", "2", "3", "10", "157"],
   calls: ["cancel", "speak splash screen", "cancel", "speak main menu", "cancel", "speak video, 1 of 8",
           "cancel", "speak map list screen, 2 of 8", "cancel", "speak questions screen, 3 of 8",
           "cancel", "speak index screen, 4 of 8", "cancel", "speak index screen", "speak Amber Bridge. Bell Tower. Blue Heron",
           "cancel", "speak Amber Bridge", "cancel", "speak Bell Tower", "cancel"]},
  {name: "?speech without speechSynthesis: the live region alone",
   speech: true, noSynthesis: true,
   script: "wait 300\nkey M\nkey Tab\nkey Tab\nquit\n",
   commands: ["1", "2", "3", "157"],
   calls: []},
  {name: "real keys: F2 turns speech on, Ctrl silences it, F2 again says speech off",
   script: "wait 300\nkey M\nkey f2\nkey Tab\nkey ctrl\nkey shift+tab\nkey f2\nkey Enter\nwait 3500\n",
   input: [{after: "play 38342 40036", send: ["m"]},
           {after: "highlight m_h", send: ["F2", "Tab"]},
           {after: "say video, 1 of 8", send: ["Ctrl", "Shift+Tab", "F2", "Enter"]}],
   commands: ["1", "2", "3", "158", "157"],
   // Ctrl's cancel, then the next utterance's own; Enter with speech off says nothing.
   calls: ["cancel", "speak speech on", "cancel", "speak video, 1 of 8", "cancel",
           "cancel", "speak exit, 8 of 8", "cancel", "speak speech off"]},
  // Fingers, through Chromium's own touch input (DevTools Input.dispatchTouchEvent), where
  // the desktop taps and drags natively: a finger held on a button lights it as a mouse
  // press does (the canvas while the finger is down against the desktop's picture under a
  // pressed mouse, once the screen's wipe has ended), a drag in the index's list scrolls it (the row tapped after it is
  // another: without the drag the tap picks item 57), a tap is a click and only one (the
  // mouse events a phone's browser makes up after it are not a second); no pointer after a
  // finger, and no look at game controllers on a page that has none.
  {name: "real fingers: a press shown while down, a drag scrolling the index, taps as clicks",
   pad: true,
   script: "wait 300\nkey M\nwait 1000\npress 300 350\nshot lit.png\nrelease 300 350\ndrag 300 380 300 200\ntap 300 300\ntap 241 449\n" +
           "click 480 450\nclick 560 450\nwait 3500\n",
   input: [{after: "play 38342 40036", send: ["m"]},
           {after: "highlight m_h", send: [{touchDown: [300, 350]}, {grab: "lit.png"}, {touchUp: true}]},
           {after: "text index2.txt",
            send: [{touch: [[300, 380], [300, 335], [300, 290], [300, 245], [300, 200]]}, {touch: [[300, 300]], compat: true},
                   {touch: [[241, 449]], compat: true}]},
           {after: "text i023.txt",
            send: [{check: "document.getElementById('canvas').style.cursor === 'none'", why: "the pointer shows after a finger"},
                   {click: [480, 450]}]},
           {after: "highlight m_h",
            send: [{click: [560, 450]},
                   {check: "tavroFakePad.samples <= 1", why: "the page looked at game controllers while none was connected"}]}],
   commands: ["1", "2", "3", "10", "156", "81", "3", "158", "157"],
   grabs: ["lit.png"]},
  // A standard-mapping controller faked in the page (navigator.getGamepads), plugged in
  // during the opening, its buttons pressed as a person would; the desktop's script presses
  // the same buttons (`pad`). The left stick stands in for the direction pad twice. Pulled
  // out at the end, the page stops looking at it.
  {name: "a game controller (Gamepad API): Start pauses, the pad and the left stick move by place, A, B, X",
   pad: true,
   script: "wait 300\npad Start\nwait 200\npad Start\npad B\npad DPadDown\npad DPadDown\npad A\n" +
           "pad DPadUp\npad DPadUp\npad DPadDown\npad DPadDown\npad DPadDown\npad DPadLeft\npad A\n" +
           "pad DPadUp\npad A\npad X\npad B\npad DPadDown\npad DPadDown\npad DPadDown\npad A\n" +
           "pad DPadDown\npad DPadRight\npad DPadDown\npad A\nwait 3500\n",
   input: [{after: "play 38342 40036",
            send: [{check: "tavroFakePad.samples <= 1", why: "the page looked at game controllers while none was connected"},
                   {plug: true}, {pad: "Start"}]},
           {after: "pause", send: [{pad: "Start"}]},
           {after: "resume", send: [{pad: "B"}]},
           {after: "highlight m_h", send: [{stick: [1, 1]}, {pad: "DPadDown"}, {pad: "A"}]},
           {after: "text index2.txt",
            send: ["DPadUp", "DPadUp", "DPadDown", "DPadDown", "DPadDown", "DPadLeft", "A"].map(pad => ({pad}))},
           {after: "text i003.txt", send: [{pad: "DPadUp"}, {pad: "A"}]},
           {after: "play 19556 20849", send: [{pad: "X"}]},
           {after: "play 20850 22009", send: [{pad: "B"}]},
           {after: "highlight m2s0b_h", send: ["DPadDown", "DPadDown", "DPadDown", "A"].map(pad => ({pad}))},
           {after: "highlight m_h", send: [{pad: "DPadDown"}, {stick: [0, 1]}, {pad: "DPadDown"}, {pad: "A"}]},
           {after: "command 158",
            send: [{unplug: true}, {idle: 200},
                   {check: "(async () => { const a = tavroFakePad.samples; await new Promise(r => setTimeout(r, 500)); return tavroFakePad.samples === a; })()",
                    why: "the page went on looking at game controllers after the last was pulled out"},
                   {check: "tavroFakePad.missed === 0", why: "the page never looked at some of the presses"}]}],
   commands: ["1", "2", "3", "10", "156", "13", "163", "164", "15", "3", "158", "157"]},
  // The page's address says what the desktop's settings file does: A and B exchanged. The
  // right stick moves the pointer, which the page draws (it cannot move the mouse's), until
  // the mouse moves.
  {name: "?controller_swap_ab=true: the controller's B activates and A goes back; the right stick's pointer",
   pad: true, query: "&controller_swap_ab=true",
   script: "wait 300\npad B\npad DPadDown\npad DPadDown\npad A\nclick 400 450\nclick 560 450\nwait 3500\n",
   input: [{after: "play 38342 40036", send: [{plug: true}, {pad: "A"}]},
           {after: "highlight m_h",
            send: [{stick: [2, 1, 300]},
                   {check: `(() => { const p = document.getElementById("stickpointer"), r = Module.canvas.getBoundingClientRect();
                              return !!p && p.style.display === "block" && parseFloat(p.style.left) - r.left > 50 &&
                                     Module.canvas.style.cursor === "none"; })()`,
                    why: "the right stick pushed right for 300 ms drew no pointer 50 pixels or more to the right"},
                   {pad: "DPadDown"}, {pad: "DPadDown"}, {pad: "B"}]},
           {after: "text index2.txt",
            send: [{click: [400, 450]},
                   {check: `(() => { const p = document.getElementById("stickpointer"); return p.style.display === "none"; })()`,
                    why: "the right stick's pointer stays after the mouse moved"}]},
           {after: "highlight m_h", send: [{click: [560, 450]}]}],
   commands: ["1", "2", "3", "10", "3", "158", "157"]},
];

const kPageTimeoutMs = 120000;

// Run in the page before its own scripts: records what the page asks of speechSynthesis.
const kWatchSpeech = `window.tavroSpeechCalls = [];
  if (window.speechSynthesis) {
    const s = window.speechSynthesis, speak = s.speak.bind(s), cancel = s.cancel.bind(s);
    s.speak = u => { tavroSpeechCalls.push("speak " + u.text); speak(u); };
    s.cancel = () => { tavroSpeechCalls.push("cancel"); cancel(); };
  }`;
// A browser without the Web Speech API.
const kNoSynthesis = `Object.defineProperty(window, "speechSynthesis", {value: undefined, configurable: true});
  delete window.SpeechSynthesisUtterance;`;

// The DevTools description of a key by the name used in `input`.
function devToolsKey(name) {
  const shift = name.startsWith("Shift+");
  const key = shift ? name.slice(6) : name;
  const named = {Tab: ["Tab", 9], Enter: ["Enter", 13, "\r"], Escape: ["Escape", 27], Space: [" ", 32, " "],
                 Up: ["ArrowUp", 38], Down: ["ArrowDown", 40], PageUp: ["PageUp", 33], PageDown: ["PageDown", 34],
                 Home: ["Home", 36], End: ["End", 35], F2: ["F2", 113], Ctrl: ["Control", 17],
                 Backspace: ["Backspace", 8]};
  if (name === "Ctrl+F") return {key: "f", code: "KeyF", windowsVirtualKeyCode: 70, modifiers: 2};
  let d;
  if (named[key]) {
    const [k, vk, text] = named[key];
    d = {key: k, code: key === "Space" ? "Space" : key === "Ctrl" ? "ControlLeft" : k, windowsVirtualKeyCode: vk, text};
    if (key === "Ctrl") d.modifiers = 2;
  } else {
    d = {key: shift ? key.toUpperCase() : key, code: "Key" + key.toUpperCase(), windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0), text: key};
  }
  if (shift) d.modifiers = 8;
  return d;
}

// Sends one step of real input to the page; keys also note whether the page kept them
// from the browser (no scrolling, no focus moved off the canvas).
async function sendInput(page, what, grabs, problems) {
  if (await hands.send(page, what, grabs, problems)) return;
  if (what.click) {
    const [x, y] = what.click;
    await page.send("Input.dispatchMouseEvent", {type: "mouseMoved", x, y});
    await page.send("Input.dispatchMouseEvent", {type: "mousePressed", x, y, button: "left", clickCount: 1});
    await page.send("Input.dispatchMouseEvent", {type: "mouseReleased", x, y, button: "left", clickCount: 1});
    return;
  }
  const d = devToolsKey(what);
  await page.send("Input.dispatchKeyEvent", Object.assign({type: d.text ? "keyDown" : "rawKeyDown"}, d));
  await page.send("Input.dispatchKeyEvent", Object.assign({}, d, {type: "keyUp", text: undefined}));
}

function runNative(script, dir, root, videoShots, speech, extraArgs = [], timeout = kPageTimeoutMs) {
  fs.writeFileSync(path.join(dir, "script.txt"), script);
  // No speech server: the desktop says so once and goes on, its trace as with one.
  const env = Object.assign({}, process.env, {SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy",
                                              SPEECHD_ADDRESS: "unix_socket:" + path.join(dir, "no-speechd.sock")});
  const args = ["--root", root, "--script", "script.txt", "--trace", "trace.txt"];
  if (speech) args.push("--speech");
  args.push(...extraArgs);
  if (videoShots) {
    fs.mkdirSync(path.join(dir, "video-shots"));
    args.push("--video-shots", "video-shots");
  }
  return new Promise(resolve => {
    execFile(opts.tavro, args,
             {cwd: dir, env, timeout}, (err, stdout, stderr) => {
      const trace = fs.existsSync(path.join(dir, "trace.txt"))
          ? fs.readFileSync(path.join(dir, "trace.txt"), "utf8").split("\n").filter(l => l.length) : [];
      resolve({status: err ? (err.code ?? "killed") : 0, trace, stderr});
    });
  });
}

async function runPage(browser, url, input = [], beforeLoad = null) {
  const trace = [], errors = [], grabs = {};
  const page = await browser.open(url, line => {
    if (line.startsWith("trace: ")) trace.push(line.slice(7));
    else if (/^(tavro:|exception:)/.test(line)) errors.push(line);
  }, beforeLoad);
  const start = Date.now();
  let state = null, step = 0, seen = 0;
  for (;;) {
    await new Promise(r => setTimeout(r, 100));
    // The next step of real input, once its line is in the trace (after the last step's).
    while (step < input.length) {
      const at = trace.findIndex((l, k) => k >= seen && l.startsWith(input[step].after));
      if (at < 0) break;
      seen = at + 1;
      // Installed now that the program listens: a listener after its own sees its verdict.
      if (step === 0) {
        await page.eval(`window.tavroKeysLeftToBrowser = [];
          addEventListener("keydown", e => { if (!e.defaultPrevented) tavroKeysLeftToBrowser.push(e.key); })`);
      }
      for (const what of input[step].send) await sendInput(page, what, grabs, errors);
      ++step;
    }
    state = await page.eval("window.tavroPage && {ended: window.tavroPage.ended, error: window.tavroPage.error}").catch(() => null);
    if (state && (state.ended !== null || state.error)) break;
    if (Date.now() - start > kPageTimeoutMs) { errors.push("the page did not end within " + kPageTimeoutMs + " ms"); break; }
  }
  const shots = await page.eval(`(() => {
    const out = {};
    if (!window.Module || !Module.FS) return out;
    for (const n of Module.FS.readdir("/shots")) {
      if (n === "." || n === "..") continue;
      const d = Module.FS.readFile("/shots/" + n);
      let s = "";
      for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
      out[n] = btoa(s);
    }
    return out;
  })()`).catch(e => { errors.push(String(e)); return {}; });
  const segments = await page.eval("window.Module && Module.tavroVideoLog || []").catch(() => []);
  // The speech output's live region, as a screen reader finds it, and the speechSynthesis
  // calls seen (null without the watch).
  const speech = await page.eval(`(() => {
    const r = document.querySelector("[aria-live]"), style = r && getComputedStyle(r), box = r && r.getBoundingClientRect();
    return {calls: window.tavroSpeechCalls || null,
            region: r && {role: r.getAttribute("role"), live: r.getAttribute("aria-live"),
                          lines: [...r.children].map(e => e.textContent),
                          shown: style.display !== "none" && style.visibility !== "hidden",
                          tiny: box.width <= 1 && box.height <= 1}};
  })()`).catch(e => { errors.push(String(e)); return {calls: null, region: null}; });
  // The program's memory as it ends: what it grew to.
  const memory = await page.eval("window.Module && Module.HEAP8 ? Module.HEAP8.length : null").catch(() => null);
  if (input.length) {
    if (step < input.length) errors.push("the trace never showed '" + input[step].after + "' for the next input");
    const left = await page.eval("[...tavroKeysLeftToBrowser, document.activeElement && document.activeElement.id]").catch(e => [String(e)]);
    if (left.length !== 1 || left[0] !== "canvas")
      errors.push("keys the page left to the browser, and the element with focus: " + JSON.stringify(left));
  }
  await page.close().catch(() => {});
  if (state && state.error) errors.push(state.error);
  const decoded = {};
  for (const [n, b64] of Object.entries(shots)) decoded[n] = Buffer.from(b64, "base64");
  return {trace, errors, shots: decoded, grabs, segments, memory, speech, ended: state ? state.ended : null};
}

// The bounding box of the pixels where `shot` differs from the picture `background`.
function textBox(shot, background) {
  let l = shot.width, t = shot.height, r = -1, b = -1;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const i = (y * shot.width + x) * 3;
      if (shot.rgb[i] !== background.rgb[i] || shot.rgb[i + 1] !== background.rgb[i + 1] || shot.rgb[i + 2] !== background.rgb[i + 2]) {
        l = Math.min(l, x); t = Math.min(t, y); r = Math.max(r, x); b = Math.max(b, y);
      }
    }
  }
  return r < 0 ? null : {l, t, r, b};
}

function compareShots(want, web, native, nativeTrace, root) {
  if (!web) return want.file + ": the page saved no such screenshot";
  if (!native) return want.file + ": the desktop program saved no such screenshot";
  const a = decodePng(web), n = decodePng(native);
  if (a.width !== 640 || a.height !== 480 || n.width !== 640 || n.height !== 480)
    return want.file + ": sizes " + a.width + "x" + a.height + " and " + n.width + "x" + n.height;
  let box = null;
  if (want.compare === "outside-box") {
    // A message box on black: its text is drawn, the rest must be equal.
    box = textBox(n, {rgb: Buffer.alloc(640 * 480 * 3)});
    if (!box) return want.file + ": the desktop showed no box";
  } else if (want.compare === "outside-text") {
    const at = nativeTrace.indexOf(want.after);
    const bg = nativeTrace.slice(at).find(l => l.startsWith("background "));
    if (at < 0 || !bg) return want.file + ": no background after '" + want.after + "' in the trace";
    const dir = fs.readdirSync(path.join(root, "finl_ims"));
    const name = dir.find(f => f.toLowerCase() === bg.slice(11).toLowerCase() + ".bmp");
    box = textBox(n, decodeBmp(fs.readFileSync(path.join(root, "finl_ims", name))));
    if (!box) return want.file + ": the desktop drew no text on it";
    if ((box.r - box.l + 1) * (box.b - box.t + 1) > 0.8 * 640 * 480) return want.file + ": the text panel covers nearly the whole window";
  }
  let differ = 0, first = null;
  for (let y = 0; y < 480; ++y) {
    for (let x = 0; x < 640; ++x) {
      if (box && x >= box.l && x <= box.r && y >= box.t && y <= box.b) continue;
      const i = (y * 640 + x) * 3;
      if (a.rgb[i] !== n.rgb[i] || a.rgb[i + 1] !== n.rgb[i + 1] || a.rgb[i + 2] !== n.rgb[i + 2]) {
        if (!first) first = [x, y];
        ++differ;
      }
    }
  }
  return differ ? want.file + ": " + differ + " pixels differ, the first at " + first : null;
}

// The page's first and last pictures of its segments against the desktop's of the same
// frames. Every segment's first picture must be compared, and its last where it played to
// its end (want.whole names those by their first frame).
function compareVideoShots(want, web, deskDir) {
  const problems = [];
  const shown = web.segments.filter(g => g.shown > 0);
  if (shown.length !== want.segments) problems.push("the page showed pictures in " + shown.length + " segments, expected " + want.segments);
  const compare = (frame, required) => {
    const name = "frame-" + frame + ".png", file = path.join(deskDir, name);
    if (!web.shots[name]) return problems.push("the page saved no " + name);
    fs.writeFileSync(path.join(deskDir, "web-" + name), web.shots[name]);
    if (!fs.existsSync(file)) {
      if (required) problems.push("the desktop saved no " + name);
      return;
    }
    const a = decodePng(web.shots[name]), n = decodePng(fs.readFileSync(file));
    if (a.width !== n.width || a.height !== n.height) return problems.push(name + ": sizes " + a.width + "x" + a.height + " and " + n.width + "x" + n.height);
    let differ = 0;
    for (let k = 0; k < a.rgb.length; k += 3)
      if (a.rgb[k] !== n.rgb[k] || a.rgb[k + 1] !== n.rgb[k + 1] || a.rgb[k + 2] !== n.rgb[k + 2]) ++differ;
    if (differ) problems.push(name + ": " + differ + " pixels differ from the desktop's");
  };
  for (const g of shown) {
    compare(g.firstShown, true);
    compare(g.lastShown, (want.whole || []).includes(g.first));
  }
  return problems;
}

// The page's speech against the desktop's "say" lines: the same utterances, in order, the
// last of them in the live region, and speechSynthesis asked as the scenario expects.
function compareSpeech(want, web, deskTrace) {
  const problems = [];
  const said = t => t.filter(l => l.startsWith("say ")).map(l => l.slice(4));
  const desk = said(deskTrace), page = said(web.trace);
  if (!desk.length) problems.push("the desktop said nothing");
  if (JSON.stringify(page) !== JSON.stringify(desk))
    problems.push("the page said " + JSON.stringify(page) + ", the desktop " + JSON.stringify(desk));
  const r = web.speech.region;
  if (!r) return problems.concat("the page has no live region");
  if (r.role !== "status" || r.live !== "polite") problems.push("the live region is role " + r.role + ", aria-live " + r.live);
  if (!r.shown || !r.tiny) problems.push("the live region is " + (r.shown ? "visible" : "hidden from screen readers too"));
  if (r.lines[r.lines.length - 1] !== desk[desk.length - 1])
    problems.push("the live region ends with '" + r.lines[r.lines.length - 1] + "', the last utterance was '" + desk[desk.length - 1] + "'");
  if (JSON.stringify(web.speech.calls) !== JSON.stringify(want.calls))
    problems.push("speechSynthesis calls " + JSON.stringify(web.speech.calls) + ", expected " + JSON.stringify(want.calls));
  return problems;
}

function commandsOf(trace) { return trace.filter(l => l.startsWith("command ")).map(l => l.slice(8)); }

// The demo title without its disc, and its site (the browser build taken from the site).
function makeDiscless(work) {
  const root = path.join(work, "discless-title"), site = path.join(work, "discless-site");
  fs.mkdirSync(root);
  for (const e of fs.readdirSync(opts.root))
    if (e.toLowerCase() !== "drives") fs.cpSync(path.join(opts.root, e), path.join(root, e), {recursive: true});
  return new Promise((resolve, reject) => {
    execFile(opts.tavro, ["--export-web", site, "--root", root], {env: Object.assign({}, process.env, {TAVRO_WEB_FILES: opts.site})},
             (err, stdout, stderr) => err ? reject(new Error("export without the disc: " + stderr)) : resolve({root, site}));
  });
}

// The damaged videos of the video library's tests and the fuzz seeds, each played whole by
// the page's video library (?videotest): it must end within the page's time limit, with a
// "frames" line, and its memory stay bounded.
const kDamagedMemoryLimit = 256 << 20;
function damagedVideos() {
  const top = path.join(__dirname, "../..");
  const out = [];
  for (const dir of ["tests/video/data", "fuzz/seeds/video"]) {
    const d = path.join(top, dir);
    if (!fs.existsSync(d)) continue;
    for (const f of fs.readdirSync(d).sort()) if (f.toLowerCase().endsWith(".avi")) out.push(path.join(d, f));
  }
  return out;
}

async function runDamaged(browser, work) {
  let passed = 0, failed = 0;
  // The site's own files, and the videos beside them.
  const site = path.join(work, "damaged-site");
  fs.mkdirSync(path.join(site, "videos"), {recursive: true});
  for (const e of fs.readdirSync(opts.site)) fs.symlinkSync(path.join(opts.site, e), path.join(site, e));
  const server = await serve(site, 0, "127.0.0.1");
  try {
    for (const file of damagedVideos()) {
      fs.copyFileSync(file, path.join(site, "videos", path.basename(file)));
      const started = Date.now();
      const web = await runPage(browser, "http://127.0.0.1:" + server.address().port + "/?videotest=videos/" +
                                encodeURIComponent(path.basename(file)));
      const problems = [...web.errors];
      if (web.ended !== 0) problems.push("the page ended with " + web.ended);
      if (!web.trace.some(l => /^(frames \d+ \d+|open failed)$/.test(l))) problems.push("no frames line: " + JSON.stringify(web.trace));
      if (web.memory === null || web.memory > kDamagedMemoryLimit)
        problems.push("the page's memory grew to " + web.memory + " bytes (limit " + kDamagedMemoryLimit + ")");
      const name = "damaged video " + path.basename(file) + " in the page";
      if (problems.length) {
        ++failed;
        console.log("FAIL " + name + "\n  " + problems.join("\n  "));
      } else {
        ++passed;
        console.log("ok   " + name + " (" + web.trace.join(", ") + "; " + ((Date.now() - started) / 1000).toFixed(1) +
                    " s, memory " + (web.memory >> 20) + " MiB)");
      }
    }
  } finally {
    server.close();
  }
  return {passed, failed};
}

// A hosted title on demand: the page shows its click-to-start screen and starts nothing
// before the click; then the first walk runs as the desktop's, its first picture shown
// before the video's first byte came and with only some of the title's files fetched.
async function runOnDemand(browser, base) {
  const problems = [];
  const trace = [];
  const page = await browser.open(base + "?bench&clicktostart&script=test-scripts/0.txt", line => {
    if (line.startsWith("trace: ")) trace.push(line.slice(7));
    else if (/^(tavro:|exception:)/.test(line)) problems.push(line);
  });
  try {
    let shown = false;
    for (let k = 0; k < 200 && !shown; ++k) {
      await new Promise(r => setTimeout(r, 50));
      shown = await page.eval("!!document.getElementById('clicktostart')").catch(() => false);
    }
    if (!shown) problems.push("no click-to-start screen");
    await new Promise(r => setTimeout(r, 300));
    if (await page.eval("window.tavroPage.mainStarted !== null || !!window.Module")) problems.push("the title started before the click");
    for (const type of ["mousePressed", "mouseReleased"])
      await page.send("Input.dispatchMouseEvent", {type, x: 100, y: 100, button: "left", clickCount: 1});
    const start = Date.now();
    let state = null;
    while (Date.now() - start < kPageTimeoutMs) {
      await new Promise(r => setTimeout(r, 100));
      state = await page.eval("({ended: tavroPage.ended, error: tavroPage.error, first: tavroPage.filesAtFirstFrame, " +
                              "clicked: tavroPage.startClicked, bytes: tavroPage.bytesAtFirstFrame})").catch(() => null);
      if (state && (state.ended !== null || state.error)) break;
    }
    if (!state || state.ended !== 0) problems.push("the title ended with " + (state && (state.error || state.ended)));
    const want = scenarios[0].commands;
    if (JSON.stringify(commandsOf(trace)) !== JSON.stringify(want))
      problems.push("commands " + commandsOf(trace).join(" ") + ", expected " + want.join(" "));
    const first = (state && state.first) || [];
    const title = JSON.parse(fs.readFileSync(path.join(opts.site, "title.json"), "utf8"));
    if (!first.length) problems.push("no title file was in place at the first picture");
    // The title opens its video before its first screen: of the video only what the open
    // reads (its header and index) may have come by then.
    const video = first.filter(f => f.blocks).reduce((n, f) => n + f.size, 0);
    if (video > (8 << 20)) problems.push(video + " bytes of the video were fetched before the first picture");
    if (first.length >= title.files.length - 1) problems.push("all " + first.length + " files were fetched before the first picture");
    // Nothing but those files came (from the site or the browser's cache): no part of the video.
    const sum = first.reduce((n, f) => n + f.size, 0);
    if (state && state.bytes !== sum) problems.push("the page had " + (state && state.bytes) + " bytes of the title's files at the first picture, its files in place " + sum);
    if (state && !(state.clicked > 0)) problems.push("the click did not start the title");
  } finally {
    await page.close().catch(() => {});
  }
  const name = "on demand: click to start, the first picture before the video, the first walk as the desktop's";
  console.log(problems.length ? "FAIL " + name + "\n  " + problems.join("\n  ") : "ok   " + name);
  return problems.length ? {passed: 0, failed: 1} : {passed: 1, failed: 0};
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "tavro-web-test-"));
  const discless = await makeDiscless(work);
  const scripts = {};
  scenarios.forEach((s, i) => { scripts["/test-scripts/" + i + ".txt"] = s.script; });
  const server = await serve(opts.site, 0, "127.0.0.1", scripts);
  const base = "http://127.0.0.1:" + server.address().port + "/";
  const server2 = await serve(discless.site, 0, "127.0.0.1", scripts);
  const base2 = "http://127.0.0.1:" + server2.address().port + "/";
  const browser = await Browser.launch();
  let passed = 0, failed = 0;
  try {
    for (let i = 0; i < scenarios.length; ++i) {
      const s = scenarios[i];
      if (only && !only.includes(String(i))) continue;
      const dir = path.join(work, String(i));
      fs.mkdirSync(dir);
      const root = s.discless ? discless.root : opts.root;
      const [web, native] = await Promise.all([
        runPage(browser, (s.discless ? base2 : base) + (s.input ? "?trace" : "?script=test-scripts/" + i + ".txt") +
                (s.videoShots ? "&videoshots" : "") + (s.speech ? "&speech" : "") + (s.query || ""), s.input,
                (s.calls ? (s.noSynthesis ? kNoSynthesis : "") + kWatchSpeech : "") + (s.pad ? hands.kFakePad : "") || null),
        runNative(s.script, dir, root, s.videoShots, s.speech)]);
      const problems = [...web.errors];
      if (native.status !== 0) problems.push("the desktop program ended with " + native.status + ": " + native.stderr.trim());
      if (web.ended !== 0) problems.push("the page's title ended with " + web.ended);
      if (JSON.stringify(commandsOf(native.trace)) !== JSON.stringify(s.commands))
        problems.push("desktop commands " + commandsOf(native.trace).join(" ") + ", expected " + s.commands.join(" "));
      // The disc line names a folder of each machine's own (the page's is inside the page).
      // Both play with the same video library, so their "frames SHOWN DROPPED" lines are
      // compared too; but not where the page gets real input, which comes when the browser
      // delivers it, a frame or two later than the desktop's script delivers its own.
      const kept = l => !l.startsWith("disc ") && !(s.input && l.startsWith("frames "));
      const page = web.trace.filter(kept);
      const desk = native.trace.filter(kept);
      const n = Math.max(page.length, desk.length);
      const sameFrames = (a, b) => {
        const m = /^frames (\d+) (\d+)$/.exec(a || ""), d = /^frames (\d+) (\d+)$/.exec(b || "");
        return m && d && m[2] === d[2] && Math.abs(m[1] - d[1]) <= 1;
      };
      for (let k = 0; k < n; ++k) {
        if (page[k] !== desk[k] && !(s.timedFrames && sameFrames(page[k], desk[k]))) {
          problems.push("traces differ at line " + (k + 1) + ": page '" + page[k] + "', desktop '" + desk[k] + "'");
          break;
        }
      }
      // A segment played to its end shows every frame from StartPos to EndPos.
      (s.segments || []).forEach((want, k) => {
        const got = web.segments[k];
        if (!got || got.first !== want.first || got.last !== want.last) {
          problems.push("segment " + k + ": played " + JSON.stringify(got) + ", expected " + want.first + " to " + want.last);
        } else if (want.whole && (got.firstShown !== want.first || got.lastShown !== want.last || !got.ended)) {
          problems.push("segment " + k + " showed frames " + got.firstShown + " to " + got.lastShown + (got.ended ? "" : " and did not end"));
        } else if (want.whole && got.shown !== want.last - want.first + 1) {
          problems.push("segment " + k + " showed " + got.shown + " of its " + (want.last - want.first + 1) + " frames");
        } else if (want.pauses !== undefined) {
          const pauses = got.pauses || [];
          if (pauses.length !== want.pauses) problems.push("segment " + k + " paused " + pauses.length + " times, expected " + want.pauses);
          // Resumed, the picture goes on at the next frame, not where the paused time would have taken it.
          pauses.forEach((p, j) => {
            if (p.at < want.first) problems.push("segment " + k + " pause " + j + " came before its first frame");
            else if (p.next !== null && (p.next <= p.at || p.next > p.at + 2))
              problems.push("segment " + k + " pause " + j + ": paused at frame " + p.at + ", went on at " + p.next);
          });
          if (pauses.length && pauses[0].next === null) problems.push("segment " + k + " did not go on after its first pause");
        }
      });
      if (s.calls) problems.push(...compareSpeech(s, web, native.trace));
      if (s.videoShots) problems.push(...compareVideoShots(s.videoShots, web, path.join(dir, "video-shots")));
      // Screenshots of the page that must be equal pixel for pixel.
      for (const [a, b] of s.same || []) {
        if (!web.shots[a] || !web.shots[b]) { problems.push("the page saved no " + (web.shots[a] ? b : a)); continue; }
        const pa = decodePng(web.shots[a]), pb = decodePng(web.shots[b]);
        if (!pa.rgb.equals(pb.rgb)) problems.push(a + " and " + b + " differ");
      }
      // The canvas grabbed in the page against the desktop's screenshot of the same name.
      for (const name of s.grabs || []) {
        const file = path.join(dir, name);
        if (!web.grabs[name]) { problems.push("the page's canvas was not grabbed for " + name); continue; }
        if (!fs.existsSync(file)) { problems.push("the desktop program saved no " + name); continue; }
        const n = decodePng(fs.readFileSync(file));
        const g = web.grabs[name];
        fs.writeFileSync(path.join(dir, "web-" + name.replace(/\.png$/, ".rgb")), g);
        let differ = 0, first = null;
        for (let k = 0; k < n.rgb.length; k += 3) {
          if (n.rgb[k] === g[k] && n.rgb[k + 1] === g[k + 1] && n.rgb[k + 2] === g[k + 2]) continue;
          if (!first) first = [(k / 3) % 640, Math.floor(k / 3 / 640)];
          ++differ;
        }
        if (n.rgb.length !== g.length || differ)
          problems.push("the canvas differs from the desktop's " + name + " in " + differ + " pixels, the first at " + first);
      }
      for (const want of s.shots || []) {
        const native_shot = fs.existsSync(path.join(dir, want.file)) ? fs.readFileSync(path.join(dir, want.file)) : null;
        if (web.shots[want.file]) fs.writeFileSync(path.join(dir, "web-" + want.file), web.shots[want.file]);
        const p = compareShots(want, web.shots[want.file], native_shot, native.trace, root);
        if (p) problems.push(p);
      }
      fs.writeFileSync(path.join(dir, "web-trace.txt"), web.trace.join("\n") + "\n");
      if (problems.length) {
        ++failed;
        console.log("FAIL " + s.name + " (see " + dir + ")\n  " + problems.join("\n  "));
      } else {
        ++passed;
        console.log("ok   " + s.name + " (" + web.trace.length + " trace lines)");
      }
    }
    const o = only && !only.includes("demand") ? {passed: 0, failed: 0} : await runOnDemand(browser, base);
    passed += o.passed;
    failed += o.failed;
    const f = only && !only.includes("fit") ? {passed: 0, failed: 0} : await hands.runFits(browser, base);
    passed += f.passed;
    failed += f.failed;
    // The hosted title: offline on a second visit, a slow file's bar, damaged compressed
    // copies, the memory over a long walk (hosted_test.js).
    const h = await runHosted(browser, {site: opts.site, root: opts.root, work, runNative, only,
                                        walk: {script: scenarios[0].script, commands: scenarios[0].commands}});
    passed += h.passed;
    failed += h.failed;
    const d = only && !only.includes("damaged") ? {passed: 0, failed: 0} : await runDamaged(browser, work);
    passed += d.passed;
    failed += d.failed;
    const own = only && !only.includes("own") ? {passed: 0, failed: 0}
        : await ownCopy.run({browser, opts, work, runNative, player: opts.player});
    passed += own.passed;
    failed += own.failed;
    // Opened as a file, the page can read none of the title's files: it says it needs a web
    // server, and which folder to serve.
    if (!only) {
      const page = await browser.open("file://" + path.resolve(opts.site) + "/index.html", () => {});
      let status = "";
      for (let k = 0; k < 100 && !/web server/.test(status); ++k) {
        await new Promise(r => setTimeout(r, 50));
        status = await page.eval("document.getElementById('status').textContent").catch(() => "");
      }
      await page.close();
      if (/needs a web server/.test(status) && status.includes(path.resolve(opts.site))) {
        ++passed;
        console.log("ok   opened as a file, the page asks for a web server");
      } else {
        ++failed;
        console.log("FAIL opened as a file, the page says: " + status);
      }
    }
  } finally {
    await browser.close();
    server.close();
    server2.close();
  }
  if (!failed && !process.env.TAVRO_WEB_TEST_KEEP) fs.rmSync(work, {recursive: true, force: true});
  else console.log("# the runs are in " + work);
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed ? 1 : 0);
}

main().catch(e => { console.error(e.stack || String(e)); console.log("0 passed, 1 failed"); process.exit(1); });
