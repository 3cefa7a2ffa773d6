// Reading the PNG files tavro writes (8-bit RGB or RGBA, any filter) into RGB pixels.
"use strict";
const zlib = require("zlib");

function decodePng(buf) {
  if (buf.length < 8 || buf.toString("latin1", 1, 4) !== "PNG") throw new Error("not a PNG");
  let pos = 8, width = 0, height = 0, depth = 0, type = 0;
  const idat = [];
  while (pos + 8 <= buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString("latin1", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4); depth = data[8]; type = data[9];
    } else if (kind === "IDAT") {
      idat.push(data);
    } else if (kind === "IEND") {
      break;
    }
    pos += 12 + len;
  }
  if (depth !== 8 || (type !== 2 && type !== 6)) throw new Error("PNG of depth " + depth + " type " + type);
  const bpp = type === 2 ? 3 : 4, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rgb = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let p;
      switch (f) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: { const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
                  p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; break; }
        default: throw new Error("PNG filter " + f);
      }
      cur[i] = (line[i] + p) & 0xff;
    }
    for (let x = 0; x < width; ++x) cur.copy(rgb, (y * width + x) * 3, x * bpp, x * bpp + 3);
    [prev, cur] = [cur, prev];
  }
  return {width, height, rgb};
}

// A 24-bit bottom-up BMP (the title's pictures) into RGB pixels.
function decodeBmp(buf) {
  const offset = buf.readUInt32LE(10), width = buf.readInt32LE(18), h = buf.readInt32LE(22), bits = buf.readUInt16LE(28);
  if (bits !== 24) throw new Error("BMP of " + bits + " bits");
  const height = Math.abs(h), stride = (width * 3 + 3) & ~3, rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = offset + (h > 0 ? height - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      rgb[(y * width + x) * 3] = buf[row + 3 * x + 2];
      rgb[(y * width + x) * 3 + 1] = buf[row + 3 * x + 1];
      rgb[(y * width + x) * 3 + 2] = buf[row + 3 * x];
    }
  }
  return {width, height, rgb};
}

module.exports = {decodePng, decodeBmp};
