// The visitor's own copy of the title: the start screen of a page that hosts no title (or
// with ?open) takes the title's folder or a disc image of it, by a picker, a file input or
// a drop, and a second folder or image for the disc where the title's video is apart from
// it. Nothing is uploaded: each file is a placeholder in the program's file system (so the
// title's case-blind lookup sees every name) whose bytes are read from the visitor's disk
// when the title first opens it, large ones in blocks (tavro-files.js, with a source that
// slices the visitor's file). A disc image is listed by the program's own ISO 9660 reader
// (app/web_own_copy.cpp), which reads slices of it here. Where the browser gives handles
// (the pickers, a drop in Chromium), the choice is kept in IndexedDB for the next visit.
"use strict";
window.tavroLocal = (function () {
  // A folder the visitor gives may be the wrong one (a home folder): the walk stops here.
  const kMaxFiles = 20000;
  const kMaxDepth = 16;
  const kMounts = ["/own/title", "/own/disc"];
  const kDb = "tavro-own-copy", kStore = "choices", kKey = "last";

  // A source for tavro-files.js: the bytes [offset, offset + length) of a File; whole() all
  // of them, range(from, to) those from `from` to `to` inclusive (as an HTTP range).
  function sliceSource(file, offset, length) {
    const read = async (from, n, what) => {
      const bytes = new Uint8Array(await file.slice(offset + from, offset + from + n).arrayBuffer());
      // A file changed on the disk since it was given: no short or shifted bytes.
      if (bytes.length !== n) throw new Error(file.name + " is not the size it was when it was given (" + what + ")");
      return bytes;
    };
    return {
      whole: () => read(0, length, "read whole"),
      range: (from, to) => read(from, to - from + 1, "at " + from),
    };
  }

  function tooMany(name) {
    return new Error(name + " holds more than " + kMaxFiles + " files: give the title's own folder");
  }

  // A place: {name, image: File} or {name, files: [{path, file}]}; `handle` when the
  // browser gave one (it can be remembered).
  function folderFromList(list) {
    const files = [];
    let name = "";
    for (const f of list) {
      const parts = (f.webkitRelativePath || f.name).split("/");
      name = parts.length > 1 ? parts[0] : name;
      files.push({path: parts.length > 1 ? parts.slice(1).join("/") : parts[0], file: f});
      if (files.length > kMaxFiles) throw tooMany(name);
    }
    return {name: name || "the folder", files};
  }

  async function folderFromHandle(handle) {
    const files = [];
    const walk = async (dir, prefix, depth) => {
      if (depth > kMaxDepth) return;
      for await (const entry of dir.values()) {
        if (entry.kind === "directory") {
          await walk(entry, prefix + entry.name + "/", depth + 1);
        } else {
          files.push({path: prefix + entry.name, file: await entry.getFile()});
          if (files.length > kMaxFiles) throw tooMany(handle.name);
        }
      }
    };
    await walk(handle, "", 0);
    return {name: handle.name, files, handle};
  }

  // A dropped folder where the browser gives no handle (webkitGetAsEntry).
  async function folderFromEntry(top) {
    const files = [];
    const readAll = dir => new Promise((resolve, reject) => {
      const reader = dir.createReader(), all = [];
      const more = () => reader.readEntries(batch => {
        if (!batch.length) return resolve(all);
        all.push(...batch);
        more();
      }, reject);
      more();
    });
    const walk = async (dir, prefix, depth) => {
      if (depth > kMaxDepth) return;
      for (const entry of await readAll(dir)) {
        if (entry.isDirectory) {
          await walk(entry, prefix + entry.name + "/", depth + 1);
        } else {
          files.push({path: prefix + entry.name, file: await new Promise((res, rej) => entry.file(res, rej))});
          if (files.length > kMaxFiles) throw tooMany(top.name);
        }
      }
    };
    await walk(top, "", 0);
    return {name: top.name, files};
  }

  async function placeFromHandle(handle) {
    if (handle.kind === "directory") return folderFromHandle(handle);
    const file = await handle.getFile();
    return {name: file.name, image: file, handle};
  }

  // ----- Remembering the choice (handles only; nothing but the handles is kept).
  function db() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) return reject(new Error("no IndexedDB"));
      const open = indexedDB.open(kDb, 1);
      open.onupgradeneeded = () => open.result.createObjectStore(kStore);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }
  async function remember(places) {
    const handles = places.map(p => p.handle);
    if (!handles.every(h => h)) return;
    try {
      const d = await db();
      d.transaction(kStore, "readwrite").objectStore(kStore).put({handles, names: places.map(p => p.name)}, kKey);
    } catch (e) { /* not kept: the next visit asks again */ }
  }
  async function remembered() {
    try {
      const d = await db();
      return await new Promise(resolve => {
        const get = d.transaction(kStore, "readonly").objectStore(kStore).get(kKey);
        get.onsuccess = () => resolve(get.result || null);
        get.onerror = () => resolve(null);
      });
    } catch (e) {
      return null;
    }
  }

  // ----- The start screen.
  const kStyle = `#owncopy { position: fixed; inset: 0; display: flex; flex-direction: column; align-items: center;
      justify-content: center; gap: 14px; background: #000; color: #ccc; font: 15px "TavroSans", sans-serif; }
    #owncopy .row { display: flex; gap: 10px; flex-wrap: wrap; justify-content: center; }
    #owncopy button { font: inherit; padding: 8px 14px; background: #222; color: #eee; border: 1px solid #777; cursor: pointer; }
    #owncopy button:disabled { color: #666; cursor: default; }
    #owncopy .note { max-width: 560px; text-align: center; color: #999; font-size: 13px; }
    #owncopy .reason { color: #f99; max-width: 560px; text-align: center; }
    #owncopy.dragging { outline: 3px dashed #888; outline-offset: -12px; }
    #owncopy input { display: none; }`;

  // Shows the start screen until the visitor has given the title and pressed Start (or
  // picked "Open again"); resolves to the places given, the title's first. `reason`: why
  // the last choice could not be played.
  function choose(reason) {
    return new Promise(resolve => {
      if (!document.getElementById("owncopy-style")) {
        const style = document.createElement("style");
        style.id = "owncopy-style";
        style.textContent = kStyle;
        document.head.appendChild(style);
      }
      const screen = document.createElement("div");
      screen.id = "owncopy";
      screen.innerHTML = `
        <div class="note">Play your own copy of the title: its files are read from your disk as the title opens them,
          and nothing is uploaded. Give its folder or a disc image, or drop one onto the page.</div>
        <div class="reason" role="alert"></div>
        <div class="row again"></div>
        <div class="row"><button id="own-folder">Open the title's folder</button><button id="own-image">Open a disc image</button></div>
        <div class="note">Where the title's video is on a disc of its own: that disc's folder or image too.</div>
        <div class="row"><button id="own-disc-folder">Open the disc's folder</button><button id="own-disc-image">Open the disc's image</button></div>
        <div class="chosen note"></div>
        <div class="row"><button id="own-start" disabled>Start</button></div>
        <input type="file" id="own-folder-input" webkitdirectory multiple>
        <input type="file" id="own-image-input" accept=".iso,application/x-iso9660-image">
        <input type="file" id="own-disc-folder-input" webkitdirectory multiple>
        <input type="file" id="own-disc-image-input" accept=".iso,application/x-iso9660-image">`;
      document.body.appendChild(screen);
      const $ = id => screen.querySelector(id);
      const places = [null, null];
      const say = text => { $(".reason").textContent = text || ""; };
      say(reason);
      // Folders are walked and drops read meanwhile: Start waits for them. A drop's place
      // (title or disc) is decided when it is dropped, not when it has been read.
      let busy = 0;
      const taken = [false, false];
      const show = () => {
        $(".chosen").textContent = (places[0] ? "Title: " + places[0].name : "") +
                                   (places[1] ? (places[0] ? "; " : "") + "disc: " + places[1].name : "");
        $("#own-start").disabled = !places[0] || busy > 0;
      };
      const give = (k, place) => { places[k] = place; taken[k] = true; say(""); show(); };
      const reading = promise => {
        ++busy;
        show();
        return promise.finally(() => { --busy; show(); });
      };
      const done = list => { screen.remove(); resolve(list); };
      const failed = e => { if (e && e.name !== "AbortError") say(e.message || String(e)); };

      // A picker where the browser has one (its handle can be remembered), else the input.
      const folderButton = (k, button, input) => {
        $(button).addEventListener("click", () => {
          if (window.showDirectoryPicker) {
            reading(showDirectoryPicker({id: "tavro-" + k}).then(folderFromHandle).then(p => give(k, p), failed));
          } else {
            $(input).click();
          }
        });
        $(input).addEventListener("change", () => {
          try { if ($(input).files.length) give(k, folderFromList($(input).files)); } catch (e) { failed(e); }
        });
      };
      const imageButton = (k, button, input) => {
        $(button).addEventListener("click", () => {
          if (window.showOpenFilePicker) {
            reading(showOpenFilePicker({id: "tavro-image-" + k, types: [{description: "Disc images", accept: {"application/x-iso9660-image": [".iso"]}}]})
              .then(([h]) => placeFromHandle(h)).then(p => give(k, p), failed));
          } else {
            $(input).click();
          }
        });
        $(input).addEventListener("change", () => {
          const f = $(input).files[0];
          if (f) give(k, {name: f.name, image: f});
        });
      };
      folderButton(0, "#own-folder", "#own-folder-input");
      imageButton(0, "#own-image", "#own-image-input");
      folderButton(1, "#own-disc-folder", "#own-disc-folder-input");
      imageButton(1, "#own-disc-image", "#own-disc-image-input");
      // Start and "Open again" are the gestures that may unlock sound (tavro-page.js).
      const unlock = () => window.tavroPage && window.tavroPage.unlockSound && window.tavroPage.unlockSound();
      $("#own-start").addEventListener("click", () => {
        if (!places[0]) return;
        unlock();
        const given = places[1] ? places : [places[0]];
        remember(given);
        done(given);
      });

      // A drop: the first item the title (or the disc, when the title is given), a second
      // the disc.
      screen.addEventListener("dragover", e => { e.preventDefault(); screen.classList.add("dragging"); });
      screen.addEventListener("dragleave", () => screen.classList.remove("dragging"));
      screen.addEventListener("drop", e => {
        e.preventDefault();
        screen.classList.remove("dragging");
        const items = [...e.dataTransfer.items].filter(i => i.kind === "file").slice(0, 2);
        // Taken now: the items are gone once the event is over.
        const pending = items.map(i => {
          const handle = i.getAsFileSystemHandle ? i.getAsFileSystemHandle() : null;
          const entry = i.webkitGetAsEntry ? i.webkitGetAsEntry() : null, file = i.getAsFile();
          const fallback = () => entry && entry.isDirectory ? folderFromEntry(entry) : file && {name: file.name, image: file};
          return handle ? handle.then(h => h ? placeFromHandle(h) : fallback(), fallback) : Promise.resolve(fallback());
        });
        const slots = pending.length === 2 ? [0, 1] : [taken[0] ? 1 : 0];
        for (const k of slots) taken[k] = true;
        reading(Promise.all(pending).then(got => got.forEach((p, i) => { if (p) give(slots[i], p); }), failed)
          .finally(() => { for (const k of slots) taken[k] = !!places[k]; }));
      });

      // The last choice, where handles were kept: the click asks for permission again.
      remembered().then(last => {
        if (!last || !last.handles || !last.handles.length) return;
        const again = document.createElement("button");
        again.id = "own-again";
        again.textContent = "Open again: " + last.names.join(" + ");
        $(".again").appendChild(again);
        again.addEventListener("click", async () => {
          unlock();
          try {
            for (const h of last.handles) {
              const mode = {mode: "read"};
              if ((await h.queryPermission(mode)) !== "granted" && (await h.requestPermission(mode)) !== "granted")
                throw new Error("the browser was not allowed to read " + h.name);
            }
            done(await Promise.all(last.handles.map(placeFromHandle)));
          } catch (e) {
            failed(e);
          }
        });
      });
    });
  }

  // ----- The program's side of the places (Module.tavroOwnCopy, app/web_own_copy.cpp).
  // Makes the places the program's: a folder's files as placeholders now (in preRun), a
  // disc image's once the program has listed it. `refused(why)` when an image cannot be read
  // or no title is found.
  function mount(FS, places, refused) {
    try { FS.mkdir("/own"); } catch (e) { /* there already */ }
    const listed = places.map(() => ({folders: [], files: []}));
    places.forEach((p, k) => {
      if (p.files) {
        window.tavroFiles.install(FS, kMounts[k], {files: p.files.map(f =>
          ({path: f.path, size: f.file.size, sha256: "", source: sliceSource(f.file, 0, f.file.size)}))});
      } else {
        try { FS.mkdir(kMounts[k]); } catch (e) { /* there already */ }
      }
    });
    return {
      places: places.map(p => ({image: !!p.image, size: p.image ? p.image.size : 0})),
      read: async (k, offset, n) => new Uint8Array(await places[k].image.slice(offset, offset + n).arrayBuffer()),
      entry: (k, path, offset, length, folder) => {
        if (folder) listed[k].folders.push(path);
        else listed[k].files.push({path, size: length, sha256: "", source: sliceSource(places[k].image, offset, length)});
      },
      listed: k => {
        for (const f of listed[k].folders) {
          let at = kMounts[k];
          for (const part of f.split("/")) {
            at += "/" + part;
            try { FS.mkdir(at); } catch (e) { /* there already */ }
          }
        }
        window.tavroFiles.install(FS, kMounts[k], listed[k]);
      },
      refused: (k, why) => refused(places[k].name + ": " + why),
    };
  }

  return {choose, mount};
})();
