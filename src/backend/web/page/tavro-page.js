// The page of the browser edition: mounts the title's files (title.json lists them, its
// video among them; tavro-files.js fetches each when the title opens it) at /title, or, where
// the page hosts no title (or with ?open), the visitor's own copy that the start screen of
// tavro-local.js was given (under /own), takes ?script=URL (and
// ?trace without a script; ?bench times the first picture; ?videoshots), writes the trace
// to the console as "trace: " lines, fits the canvas to the window (fit()) and starts tavro.js.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const params = new URLSearchParams(location.search);
  // Times in milliseconds from the page's navigation (the bench reads them; firstFrame only
  // with ?bench).
  const page = window.tavroPage = {filesLoaded: null, mainStarted: null, firstFrame: null, ended: null, error: null,
                                   unlockSound: () => unlockSound()};

  // The canvas's size on the screen. The largest whole scale of 640 x 480 in device pixels
  // that fits the window, crisp pixels, as a desktop's window is sized by its user; on a
  // touch screen (a phone or tablet, coarse pointer) or where no whole scale fits, the
  // largest scale of any size that fits, still 4:3. A fractional scale is drawn smooth
  // rather than pixelated: the title is photographs and video, where unevenly doubled
  // columns of pixels shimmer as the picture moves.
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const most = Math.min(innerWidth * dpr / 640, innerHeight * dpr / 480);
    const whole = Math.floor(most);
    const touch = window.matchMedia && matchMedia("(pointer: coarse)").matches;
    const k = whole >= 1 && (!touch || whole === most) ? whole : most;
    canvas.style.width = (640 * k / dpr) + "px";
    canvas.style.height = (480 * k / dpr) + "px";
    canvas.classList.toggle("smooth", k !== Math.floor(k));
  }
  addEventListener("resize", fit);
  fit();
  // The title is landscape: asked for where the browser allows it (most only in full
  // screen, which F11 or Alt+Enter enters), silently refused elsewhere.
  function askForLandscape() {
    const o = screen.orientation;
    if (o && o.lock) o.lock("landscape").catch(() => {});
  }
  document.addEventListener("fullscreenchange", () => { if (document.fullscreenElement) askForLandscape(); });
  askForLandscape();
  canvas.addEventListener("contextmenu", e => e.preventDefault());

  function fail(message) {
    page.error = message;
    status.textContent = message;
    console.error("tavro: " + message);
  }

  async function get(url, kind) {
    const r = await fetch(url);
    if (!r.ok) throw new Error("cannot read " + url + " (" + r.status + ")");
    return kind === "text" ? r.text() : new Uint8Array(await r.arrayBuffer());
  }

  // `title`: the hosted title's manifest; null with `own`, the visitor's own copy (the
  // places tavro-local.js was given, the title's first).
  async function start(title, own) {
    // The program, its fonts and metrics, compressed where the site has them so, all on their
    // way at once, with the parts of the video that its open reads (tavro-files.js).
    const site = title || {files: []};
    const files = window.tavroFiles;
    if (!params.has("videotest")) files.prefetch(site);
    const program = files.programFile(site, "tavro.wasm");
    const glue = files.programFile(site, "tavro.js");
    const metricsFile = files.programFile(site, "font-metrics.json");
    program.catch(() => {});
    glue.catch(() => {});
    metricsFile.catch(() => {});
    const fonts = files.loadFonts(site);
    // The title's files come when it opens them (tavro-files.js).
    const manifest = params.has("videotest") || own ? {files: []} : title;
    const script = params.get("script") ? await get(params.get("script"), "text") : null;
    // The desktop's text metrics (without them the page measures text itself).
    const metrics = await metricsFile.then(b => JSON.parse(new TextDecoder().decode(b))).catch(() => null);
    await fonts;
    page.filesLoaded = performance.now();
    // ?videotest=URL: that video alone, played whole by the video library (the tests').
    const videotest = params.get("videotest") ? await get(params.get("videotest")) : null;
    const args = videotest !== null ? ["--video-test", "/videotest.avi"] : ["--root", "/title"];
    if (script !== null) args.push("--script", "/script.txt");
    if (script !== null || params.has("trace")) args.push("--trace", "-");
    // ?videoshots: the first and last picture of every segment into /shots (the tests').
    if (params.has("videoshots")) args.push("--video-shots", "/shots");
    // ?speech: speaking from the start (tavro-speech.js; F2 switches it at any time).
    if (params.has("speech")) args.push("--speech");
    window.Module = {
      canvas: canvas,
      tavroFontMetrics: metrics,
      tavroSpeech: window.tavroSpeech,
      arguments: args,
      print: line => console.log("trace: " + line),
      printErr: line => console.error(line),
      preRun: [() => {
        const FS = Module.FS;
        const put = (path, data) => {
          const parts = path.split("/").filter(s => s.length);
          let dir = "";
          for (let i = 0; i < parts.length - 1; ++i) {
            dir += "/" + parts[i];
            try { FS.mkdir(dir); } catch (e) { /* there already */ }
          }
          // The file system keeps the fetched bytes themselves: the video is hundreds of
          // megabytes.
          FS.writeFile(path, data, {canOwn: true});
        };
        window.tavroFiles.install(FS, "/title", manifest);
        if (own) {
          Module.tavroOwnCopy = window.tavroLocal.mount(FS, own, why => { page.ownCopyRefused = why; });
        }
        Module.tavroProvide = path => window.tavroFiles.provide(path);
        Module.tavroBytesReady = (path, from, to) => window.tavroFiles.bytesReady(path, from, to);
        Module.tavroPrepareBytes = (path, from, to, ahead) => window.tavroFiles.prepareBytes(path, from, to, ahead);
        if (script !== null) put("/script.txt", script);
        if (videotest !== null) put("/videotest.avi", videotest);
        // Screenshots named by a script land in /shots (tests read them from there).
        FS.mkdir("/shots");
        FS.chdir("/shots");
      }],
      onRuntimeInitialized: () => {
        page.mainStarted = performance.now();
      },
      onTitleEnded: code => {
        // The visitor's copy could not be played: why, and the start screen again on reload.
        if (page.ownCopyRefused) {
          page.error = page.ownCopyRefused;
          page.ended = code;
          status.textContent = page.ownCopyRefused + ". ";
          const again = document.createElement("a");
          again.href = "";
          again.textContent = "Start again";
          status.appendChild(again);
          return;
        }
        page.ended = code;
        // The desktop's window closes; the page goes black.
        canvas.getContext("2d").fillRect(0, 0, canvas.width, canvas.height);
        status.innerHTML = 'The title has ended. <a href="">Start again</a>';
      },
      onAbort: what => fail("stopped: " + what),
      // The WebAssembly as fetched above (decompressed and checked), not fetched again.
      instantiateWasm: (imports, done) => {
        program.then(bytes => WebAssembly.instantiate(bytes, imports))
          .then(r => done(r.instance, r.module), e => fail("cannot start tavro.wasm: " + (e.message || e)));
        return {};
      },
    };
    // With ?bench: when the first picture that is not all black reaches the canvas (the
    // bench reads it). The public page draws without the check.
    if (params.has("bench")) {
      const ctx = canvas.getContext("2d", {alpha: false});
      const put = ctx.putImageData.bind(ctx);
      ctx.putImageData = function (image, dx, dy, x, y, w, h) {
        if (page.firstFrame === null) {
          const d = image.data;
          for (let row = y; row < y + h && page.firstFrame === null; ++row) {
            for (let i = 4 * (row * image.width + x), end = i + 4 * w; i < end; i += 4) {
              if (d[i] | d[i + 1] | d[i + 2]) {
                page.firstFrame = performance.now();
                page.filesAtFirstFrame = window.tavroFiles.ready();
                page.bytesAtFirstFrame = window.tavroFileStats.fetchedBytes + window.tavroFileStats.cachedBytes;
                break;
              }
            }
          }
        }
        return put(image, dx, dy, x, y, w, h);
      };
    }
    status.textContent = "";
    const s = document.createElement("script");
    try {
      s.textContent = new TextDecoder().decode(await glue);
    } catch (e) {
      s.src = "tavro.js";
      s.onerror = () => fail("cannot load tavro.js");
    }
    document.body.appendChild(s);
    canvas.focus();
    // A visited title keeps working offline (where service workers run: https, localhost):
    // tavro-sw.js keeps the page's own files, this address and its script among them.
    if ("serviceWorker" in navigator && window.isSecureContext) {
      navigator.serviceWorker.register("tavro-sw.js").then(() => navigator.serviceWorker.ready)
        .then(r => r.active && r.active.postMessage({keep: [location.href].concat(params.get("script") ? [params.get("script")] : [])}))
        .catch(() => {});
    }
  }

  // Opened as a file, the browser lets the page read none of the title's files: say what it
  // needs rather than fail on the first read.
  function openedAsAFile() {
    if (location.protocol !== "file:") return false;
    const folder = decodeURIComponent(location.pathname.replace(/[^/]*$/, ""));
    fail("This page needs a web server: opened as a file, the browser lets it read none of the title's files. " +
         "Serve its folder with a server that answers range requests (the video is read in parts), " +
         "for example with Node.js: npx http-server " + folder + " -p 8000, " +
         "then open http://localhost:8000/");
    return true;
  }

  // Where the browser lets sound play only after a gesture (iOS, Safari, Chrome without one
  // yet), a click-to-start screen comes first: the click itself unlocks sound (a silent
  // buffer played inside the gesture, which is what iOS wants) and then starts the title,
  // so that its first click sound is heard. ?clicktostart shows it anyway (the tests').
  function soundLocked() {
    if (params.has("clicktostart")) return true;
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return false;
    try {
      const ctx = new AC();
      const locked = ctx.state === "suspended";
      ctx.close().catch(() => {});
      return locked;
    } catch (e) {
      return false;
    }
  }

  // Inside a gesture: a silent buffer played unlocks sound (what iOS wants).
  function unlockSound() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC || window.tavroUnlockedAudio) return;
    try {
      const ctx = new AC();
      const source = ctx.createBufferSource();
      source.buffer = ctx.createBuffer(1, 1, 22050);
      source.connect(ctx.destination);
      source.start(0);
      ctx.resume().catch(() => {});
      window.tavroUnlockedAudio = ctx;
    } catch (e) { /* the title then plays without sound */ }
  }

  function clickToStart(go) {
    const screen = document.createElement("button");
    screen.id = "clicktostart";
    screen.textContent = "Click to start";
    document.body.appendChild(screen);
    const begin = () => {
      screen.remove();
      unlockSound();
      page.startClicked = performance.now();
      go();
      canvas.focus();
    };
    screen.addEventListener("click", begin, {once: true});
    screen.focus();
  }

  // The hosted title's manifest, or null where the page hosts none.
  async function hostedTitle() {
    const r = await fetch("title.json").catch(e => { throw new Error("cannot read title.json (" + (e.message || e) + ")"); });
    if (r.status === 404) return null;
    if (!r.ok) throw new Error("cannot read title.json (" + r.status + ")");
    return JSON.parse(await r.text());
  }

  // The start screen for the visitor's own copy (tavro-local.js, loaded only then): its Start
  // button is the gesture that unlocks sound, as the click-to-start screen's click is.
  function loadLocal() {
    if (window.tavroLocal) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const s = document.createElement("script");
      s.src = "tavro-local.js";
      s.onload = resolve;
      s.onerror = () => reject(new Error("cannot load tavro-local.js"));
      document.head.appendChild(s);
    });
  }

  if (!openedAsAFile()) {
    hostedTitle().then(title => {
      // A page without a title, or ?open: the visitor's own copy. A hosted title starts at
      // once: its first screen waits for no choice.
      if (title === null || params.has("open")) {
        return loadLocal().then(() => window.tavroLocal.choose()).then(own => {
          status.textContent = "";
          page.startClicked = performance.now();
          return start(null, own);
        });
      }
      const go = () => start(title, null);
      if (soundLocked()) clickToStart(() => go().catch(e => fail(e.message || String(e))));
      else return go();
    }).catch(e => fail(e.message || String(e)));
  }
})();
