// Headless Chromium driven over its DevTools protocol on a pipe (--remote-debugging-pipe:
// requests on fd 3, answers on fd 4, NUL-separated JSON), so no client library is needed.
"use strict";
const {spawn} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ["/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"])
    if (fs.existsSync(p)) return p;
  throw new Error("no Chromium found (install Debian's chromium, or set CHROMIUM)");
}

class Browser {
  static async launch() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tavro-chromium-"));
    const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-extensions", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
                  "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
                  "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=640,480", "about:blank"];
    // Chromium's sandbox refuses to start as root.
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    const proc = spawn(chromiumPath(), args, {stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"]});
    proc.stderr.on("data", () => {});
    const b = new Browser(proc, profile);
    await b.send("Target.setDiscoverTargets", {discover: true});
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    this.closed = false;
    let buf = "";
    proc.stdio[4].on("data", chunk => {
      buf += chunk.toString("utf8");
      let i;
      while ((i = buf.indexOf("\0")) >= 0) {
        const msg = JSON.parse(buf.slice(0, i));
        buf = buf.slice(i + 1);
        if (msg.id && this.pending.has(msg.id)) {
          const {resolve, reject} = this.pending.get(msg.id);
          this.pending.delete(msg.id);
          if (msg.error) reject(new Error(msg.error.message)); else resolve(msg.result);
        } else if (msg.method) {
          for (const l of this.listeners) l(msg);
        }
      }
    });
    proc.on("exit", () => {
      this.closed = true;
      for (const {reject} of this.pending.values()) reject(new Error("Chromium has gone"));
      this.pending.clear();
    });
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(new Error("Chromium has gone"));
    const id = this.next++;
    const msg = {id, method, params};
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject});
      this.proc.stdio[3].write(JSON.stringify(msg) + "\0");
    });
  }

  // A new tab at `url`; console lines go to onConsole(text) from the start. `beforeLoad`:
  // a script the page runs before its own.
  async open(url, onConsole, beforeLoad = null) {
    const {targetId} = await this.send("Target.createTarget", {url: "about:blank"});
    const {sessionId} = await this.send("Target.attachToTarget", {targetId, flatten: true});
    const page = {
      targetId, sessionId,
      send: (m, p) => this.send(m, p, sessionId),
      eval: async expr => {
        const r = await this.send("Runtime.evaluate", {expression: expr, returnByValue: true, awaitPromise: true}, sessionId);
        if (r.exceptionDetails) throw new Error("in the page: " + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
        return r.result.value;
      },
      close: () => this.send("Target.closeTarget", {targetId}),
    };
    this.listeners.push(msg => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === "Runtime.consoleAPICalled") {
        onConsole(msg.params.args.map(a => a.value !== undefined ? String(a.value) : a.description || "").join(" "));
      } else if (msg.method === "Runtime.exceptionThrown") {
        onConsole("exception: " + (msg.params.exceptionDetails.exception?.description || msg.params.exceptionDetails.text));
      }
    });
    await page.send("Runtime.enable");
    await page.send("Page.enable");
    await page.send("Emulation.setDeviceMetricsOverride", {width: 640, height: 480, deviceScaleFactor: 1, mobile: false});
    if (beforeLoad) await page.send("Page.addScriptToEvaluateOnNewDocument", {source: beforeLoad});
    await page.send("Page.navigate", {url});
    return page;
  }

  async close() {
    if (!this.closed) {
      try { await this.send("Browser.close"); } catch (e) { /* gone already */ }
      await new Promise(r => { if (this.closed) r(); else this.proc.on("exit", r); setTimeout(r, 3000); });
      if (!this.closed) this.proc.kill("SIGKILL");
    }
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

module.exports = {Browser};
