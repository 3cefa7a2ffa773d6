// A static file server for the browser edition's tests and bench: serves one folder on
// 127.0.0.1, with byte ranges. Prints the port.
//   node serve.js DIR [PORT]      (PORT 0 or none: any free port)
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".json": "application/json", ".ttf": "font/ttf", ".avi": "video/x-msvideo", ".txt": "text/plain; charset=windows-1252",
  ".bmp": "image/bmp", ".wav": "audio/wav", ".png": "image/png", ".gz": "application/gzip",
};

// extra: URL path -> text served beside the folder's files (the tests' scripts).
// options.delay: URL path -> milliseconds the answer to it waits (a slow file, for the tests).
function serve(root, port, host = "127.0.0.1", extra = {}, options = {}) {
  root = path.resolve(root);
  const delay = options.delay || {};
  const server = http.createServer((req, res) => {
    let rel;
    try { rel = decodeURIComponent(new URL(req.url, "http://x").pathname); } catch (e) { rel = null; }
    if (rel !== null && Object.prototype.hasOwnProperty.call(delay, rel)) setTimeout(() => answer(req, res), delay[rel]);
    else answer(req, res);
  });
  function answer(req, res) {
    let rel;
    try { rel = decodeURIComponent(new URL(req.url, "http://x").pathname); } catch (e) { res.writeHead(400); res.end(); return; }
    if (Object.prototype.hasOwnProperty.call(extra, rel)) {
      res.writeHead(200, {"Content-Type": "text/plain; charset=utf-8", "Cache-Control": "no-cache"});
      res.end(extra[rel]);
      return;
    }
    if (rel.endsWith("/")) rel += "index.html";
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep) && file !== root) { res.writeHead(403); res.end(); return; }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404); res.end(); return; }
      const headers = {"Content-Type": types[path.extname(file).toLowerCase()] || "application/octet-stream",
                       "Accept-Ranges": "bytes", "Cache-Control": "no-cache",
                       // Cross-origin isolation, as a site with threads would need; the page
                       // must work under it (it loads nothing from elsewhere).
                       "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"};
      let start = 0, end = st.size - 1, code = 200;
      const m = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range || "");
      if (m && (m[1] || m[2])) {
        if (m[1]) { start = +m[1]; if (m[2]) end = Math.min(+m[2], end); } else { start = Math.max(0, st.size - +m[2]); }
        if (start > end) { res.writeHead(416, {"Content-Range": "bytes */" + st.size}); res.end(); return; }
        code = 206;
        headers["Content-Range"] = "bytes " + start + "-" + end + "/" + st.size;
      }
      headers["Content-Length"] = end - start + 1;
      res.writeHead(code, headers);
      if (req.method === "HEAD") { res.end(); return; }
      fs.createReadStream(file, {start: start, end: end}).pipe(res);
    });
  }
  return new Promise(resolve => server.listen(port, host, () => resolve(server)));
}

module.exports = {serve};

if (require.main === module) {
  serve(process.argv[2] || ".", +(process.argv[3] || 0)).then(s => console.log(s.address().port));
}
