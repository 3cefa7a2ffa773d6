// Fingers, game controllers and screen sizes for the browser tests: a finger's taps and
// drags through DevTools' Input.dispatchTouchEvent, a standard-mapping controller faked in
// the page (navigator.getGamepads), the canvas's grabbed pixels, and the canvas's fit to
// the window at a phone's and a desktop's sizes.
"use strict";

// Run in the page before its own scripts: one controller with the standard mapping, which
// the test plugs in, presses and pulls out; `samples` counts the page's looks at it.
const kFakePad = `(() => {
  const index = {A: 0, B: 1, X: 2, Y: 3, LeftShoulder: 4, RightShoulder: 5, Back: 8, Start: 9,
                 DPadUp: 12, DPadDown: 13, DPadLeft: 14, DPadRight: 15};
  const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
  const axes = [0, 0, 0, 0];
  let plugged = false, stamp = 0;
  const fake = window.tavroFakePad = {samples: 0, missed: 0};
  const pad = connected => ({id: "tavro test pad (STANDARD GAMEPAD)", index: 0, connected, mapping: "standard",
                             timestamp: ++stamp, axes: axes.slice(), buttons: buttons.map(b => Object.assign({}, b))});
  Object.defineProperty(Navigator.prototype, "getGamepads", {configurable: true, writable: true,
    value: () => { ++fake.samples; return [plugged ? pad(true) : null, null, null, null]; }});
  const announce = (type, connected) => { const e = new Event(type); e.gamepad = pad(connected); dispatchEvent(e); };
  // Held until the page has looked at the controller twice (and at least 50 ms, a quick
  // press of a person's): a press nobody saw would prove nothing.
  const seen = async () => {
    const from = fake.samples, t = performance.now();
    while (fake.samples < from + 2 || performance.now() - t < 50) {
      if (performance.now() - t > 5000) { ++fake.missed; return; }
      await new Promise(r => setTimeout(r, 5));
    }
  };
  fake.plug = () => { plugged = true; announce("gamepadconnected", true); };
  fake.unplug = () => { plugged = false; announce("gamepaddisconnected", false); };
  fake.press = async name => {
    const b = buttons[index[name]];
    b.pressed = true; b.value = 1; await seen();
    b.pressed = false; b.value = 0; await seen();
  };
  fake.stick = async (axis, value, hold = 0) => {
    axes[axis] = value; await seen(); await new Promise(r => setTimeout(r, hold));
    axes[axis] = 0; await seen();
  };
})();`;

// The canvas's pixels as RGB, base64 (what the title last put there).
const kCanvasRgb = `(() => {
  const c = Module.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  let s = "";
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return btoa(s);
})()`;

// The canvas's pixels once they have stayed the same for 300 ms (a promise).
const kSettledCanvasRgb = `(async () => {
  let last = ${kCanvasRgb};
  for (let k = 0; k < 50; ++k) {
    await new Promise(r => setTimeout(r, 300));
    const now = ${kCanvasRgb};
    if (now === last) return now;
    last = now;
  }
  return last;
})()`;

const wait = ms => new Promise(r => setTimeout(r, ms));

// One step of a finger, a controller or a check (false for a step of another kind).
// `grabs` receives the canvas pictures named by {grab}; `problems` what a check found.
async function send(page, what, grabs, problems) {
  const touch = (type, points) => page.send("Input.dispatchTouchEvent",
                                            {type, touchPoints: points.map(([x, y]) => ({x, y}))});
  if (what.touch) {
    // A finger along the points: down at the first, moved through the rest, lifted.
    const [first, ...rest] = what.touch;
    await touch("touchStart", [first]);
    for (const p of rest) await touch("touchMove", [p]);
    await touch("touchEnd", []);
    // What a phone's browser then makes up for pages that know only the mouse (Chromium
    // makes none for DevTools' touches): the title must not take them for a second click.
    if (what.compat) await page.eval(`(() => {
      const [x, y] = ${JSON.stringify(rest.length ? rest[rest.length - 1] : first)};
      const at = document.elementFromPoint(x, y) || document.body;
      for (const type of ["mousemove", "mousedown", "mouseup", "click"])
        at.dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true, view: window, clientX: x, clientY: y,
                                               button: 0, buttons: type === "mousedown" ? 1 : 0}));
    })()`);
  } else if (what.touchDown) {
    // Once the screen has come whole (its wipe ended).
    await page.eval("(async () => { window.tavroBeforeTouch = await " + kSettledCanvasRgb + "; })()");
    await touch("touchStart", [what.touchDown]);
  } else if (what.touchUp) {
    await touch("touchEnd", []);
  } else if (what.grab) {
    // Once the title has drawn the press (the canvas changed since the finger came down,
    // and stays so).
    const rgb = await page.eval(`(async () => {
      for (let k = 0; k < 300 && ${kCanvasRgb} === window.tavroBeforeTouch; ++k) await new Promise(r => setTimeout(r, 10));
      return await ${kSettledCanvasRgb};
    })()`);
    grabs[what.grab] = Buffer.from(rgb, "base64");
  } else if (what.plug) {
    await page.eval("tavroFakePad.plug()");
  } else if (what.unplug) {
    await page.eval("tavroFakePad.unplug()");
  } else if (what.pad) {
    await page.eval("tavroFakePad.press(" + JSON.stringify(what.pad) + ")");
  } else if (what.stick) {
    await page.eval("tavroFakePad.stick(" + what.stick.join(", ") + ")");
  } else if (what.check) {
    const got = await page.eval(what.check).catch(e => String(e));
    if (got !== true) problems.push(what.why + " (" + what.check + " gave " + JSON.stringify(got) + ")");
  } else if (what.idle) {
    await wait(what.idle);
  } else {
    return false;
  }
  return true;
}

// The canvas at a window of `width` x `height` CSS pixels and `dpr` device pixels each, as
// a phone (touch screen) or a desktop shows it: its size, and how it is drawn.
async function canvasAt(browser, url, {width, height, dpr, phone}) {
  const page = await browser.open(url, () => {});
  try {
    await page.send("Emulation.setDeviceMetricsOverride", {width, height, deviceScaleFactor: dpr, mobile: phone,
      screenOrientation: width > height ? {type: "landscapePrimary", angle: 90} : {type: "portraitPrimary", angle: 0}});
    await page.send("Emulation.setTouchEmulationEnabled", {enabled: phone, maxTouchPoints: phone ? 5 : 1});
    await page.send("Page.reload");
    let got = null;
    for (let k = 0; k < 100; ++k) {
      await wait(50);
      got = await page.eval(`(() => {
        const c = document.getElementById("canvas");
        if (!c || !c.style.width) return null;
        const r = c.getBoundingClientRect();
        return {w: r.width, h: r.height, left: r.left, top: r.top, innerWidth, innerHeight,
                rendering: getComputedStyle(c).imageRendering, touchAction: getComputedStyle(c).touchAction};
      })()`).catch(() => null);
      if (got && got.innerWidth === width) break;
    }
    return got;
  } finally {
    await page.close().catch(() => {});
  }
}

// Phones fill their height (landscape) with a fractional scale, smooth; desktops keep the
// largest whole scale, crisp, where one fits; all 4:3, centred.
const kFits = [
  {name: "a phone in landscape, 844 x 390 at 3 device pixels", width: 844, height: 390, dpr: 3, phone: true,
   expect: {h: 390, w: 520, fractional: true}},
  {name: "a touch screen where a whole scale fills the height, 1280 x 960 at 1", width: 1280, height: 960, dpr: 1,
   phone: true, expect: {h: 960, w: 1280, fractional: false}},
  {name: "a desktop window, 1400 x 1000 at 1", width: 1400, height: 1000, dpr: 1, phone: false,
   expect: {h: 960, w: 1280, fractional: false}},
  {name: "a desktop window, 1000 x 700 at 1.5", width: 1000, height: 700, dpr: 1.5, phone: false,
   expect: {h: 640, w: 640 * 4 / 3, fractional: false}},
  // Smaller than the picture: shrunk to fit rather than cut off.
  {name: "a desktop window smaller than the picture, 500 x 400 at 1", width: 500, height: 400, dpr: 1, phone: false,
   expect: {h: 375, w: 500, fractional: true}},
];

async function runFits(browser, base) {
  let passed = 0, failed = 0;
  for (const f of kFits) {
    const got = await canvasAt(browser, base + "?trace", f);
    const problems = [];
    if (!got) {
      problems.push("the page did not size its canvas");
    } else {
      if (Math.abs(got.h - f.expect.h) > 0.5 || Math.abs(got.w - f.expect.w) > 0.5)
        problems.push("the canvas is " + got.w + " x " + got.h + ", expected " + f.expect.w + " x " + f.expect.h);
      if (Math.abs(got.w / got.h - 4 / 3) > 0.005) problems.push("the canvas is not 4:3: " + got.w + " x " + got.h);
      const scale = got.h * f.dpr / 480;
      if (f.expect.fractional !== (Math.abs(scale - Math.round(scale)) > 1e-6))
        problems.push("scale " + scale + ", expected a " + (f.expect.fractional ? "fractional" : "whole") + " one");
      // Whole scales crisp; fractional ones smooth.
      const crisp = got.rendering === "pixelated" || got.rendering === "crisp-edges";
      if (crisp === f.expect.fractional) problems.push("drawn " + got.rendering + " at scale " + scale);
      if (Math.abs(got.left - (got.innerWidth - got.w) / 2) > 1 || Math.abs(got.top - (got.innerHeight - got.h) / 2) > 1)
        problems.push("not centred: at " + got.left + ", " + got.top);
      if (got.touchAction !== "none") problems.push("touch-action " + got.touchAction + " on the canvas");
    }
    const name = "the canvas fitted to " + f.name;
    if (problems.length) {
      ++failed;
      console.log("FAIL " + name + "\n  " + problems.join("\n  "));
    } else {
      ++passed;
      console.log("ok   " + name + " (" + got.w + " x " + got.h + ", " + got.rendering + ")");
    }
  }
  return {passed, failed};
}

module.exports = {kFakePad, send, runFits};
