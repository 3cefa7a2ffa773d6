// The few zlib calls the core makes, for the browser build (Debian's emscripten ships no
// zlib). crc32 is computed here; compress2 hands the data to the browser's deflate
// (CompressionStream "deflate", which writes the zlib format), waiting for it through
// ASYNCIFY. Same names and types as zlib's, so the core compiles unchanged.
#pragma once

#include <cstddef>

using Bytef = unsigned char;
using uInt = unsigned int;
using uLong = unsigned long;
using uLongf = uLong;

inline constexpr int Z_OK = 0;
inline constexpr int Z_MEM_ERROR = -4;
inline constexpr int Z_BUF_ERROR = -5;

uLong crc32(uLong crc, const Bytef* buf, uInt len);
// The largest zlib stream that sourceLen bytes can give (stored blocks and the wrapper).
uLong compressBound(uLong sourceLen);
// The level is the browser's choice; Z_BUF_ERROR when dest is too small.
int compress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int level);
