// ISO 9660 images built byte by byte, for the image reader's tests and the fuzz seeds: every
// descriptor and record where the caller puts it, so that a test can bend any one of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::test {

inline constexpr size_t kIsoSector = 2048;

// A directory record for the extent at `lba` of `size` bytes. `flags`: 2 a folder, 0x80 more
// pieces of the file follow. `system_use` follows the name (and its pad byte).
inline std::string IsoRecord(std::string_view name, uint32_t lba, uint32_t size, uint8_t flags = 0,
                             std::string_view system_use = {}) {
  std::string r(33, '\0');
  auto both32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      r[at + i] = static_cast<char>(v >> (8 * i));
      r[at + 7 - i] = static_cast<char>(v >> (8 * i));
    }
  };
  both32(2, lba);
  both32(10, size);
  r[25] = static_cast<char>(flags);
  r[28] = r[31] = 1;  // volume sequence number
  r[32] = static_cast<char>(name.size());
  r += name;
  if (name.size() % 2 == 0) r += '\0';
  r += system_use;
  r[0] = static_cast<char>(r.size());
  return r;
}

// A System Use entry (Rock Ridge / SUSP): signature, length, version 1, data.
inline std::string SuspEntry(std::string_view sig, std::string_view data) {
  std::string e(sig);
  e += static_cast<char>(4 + data.size());
  e += '\1';
  e += data;
  return e;
}

inline std::string Both32(uint32_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 4; ++i) s[i] = s[7 - i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A continuation entry: the rest of the System Use area is `length` bytes at `offset` in
// block `lba`.
inline std::string SuspContinuation(uint32_t lba, uint32_t offset, uint32_t length) {
  return SuspEntry("CE", Both32(lba) + Both32(offset) + Both32(length));
}

class IsoBuilder {
 public:
  explicit IsoBuilder(size_t sectors) : bytes_(sectors * kIsoSector, '\0') {}

  std::string& Bytes() { return bytes_; }
  std::vector<uint8_t> Data() const { return {bytes_.begin(), bytes_.end()}; }

  void Put(size_t offset, std::string_view b) {
    if (offset + b.size() > bytes_.size()) bytes_.resize(offset + b.size(), '\0');
    bytes_.replace(offset, b.size(), b);
  }
  void PutSector(uint32_t lba, size_t byte, std::string_view b) { Put(lba * kIsoSector + byte, b); }

  // A volume descriptor: 1 primary, 2 supplementary (Joliet with `escape` "%/E"), 255 the
  // set's terminator. Logical blocks of `block` bytes.
  void Descriptor(uint32_t sector, uint8_t type, uint32_t root_lba = 0, uint32_t root_size = 0,
                  std::string_view escape = {}, uint16_t block = kIsoSector) {
    std::string d(kIsoSector, '\0');
    d[0] = static_cast<char>(type);
    d.replace(1, 5, "CD001");
    d[6] = 1;
    if (type != 255) {
      d.replace(88, escape.size(), escape);
      d[128] = d[131] = static_cast<char>(block & 0xFF);
      d[129] = d[130] = static_cast<char>(block >> 8);
      const std::string root = IsoRecord(std::string_view("\0", 1), root_lba, root_size, 2);
      d.replace(156, root.size(), root);
    }
    PutSector(sector, 0, d);
  }

  // A folder at `lba` of `size` bytes: "." (with `self_use` as its System Use area), "..",
  // then `records`, each moved on to the next sector when it does not fit in this one.
  void Folder(uint32_t lba, uint32_t size, uint32_t parent, const std::vector<std::string>& records,
              std::string_view self_use = {}) {
    std::vector<std::string> all{IsoRecord(std::string_view("\0", 1), lba, size, 2, self_use),
                                 IsoRecord(std::string_view("\1", 1), parent, kIsoSector, 2)};
    all.insert(all.end(), records.begin(), records.end());
    Put(lba * kIsoSector, std::string((size + kIsoSector - 1) / kIsoSector * kIsoSector, '\0'));
    size_t at = 0;
    for (const std::string& r : all) {
      if (at % kIsoSector + r.size() > kIsoSector) at = (at / kIsoSector + 1) * kIsoSector;
      Put(lba * kIsoSector + at, r);
      at += r.size();
    }
  }

 private:
  std::string bytes_;
};

// A small image: the primary volume at sector 16 (its root folder at 18), the terminator at
// 17; the root holds INTRO.AVI;1 (5000 bytes of 'v' at sector 20) and the folder SUB (at 19),
// which holds DEEP.TXT;1 ("deep", at sector 23). 24 sectors in all.
inline IsoBuilder SmallIso(std::string_view root_use = {}, std::string_view intro_use = {}) {
  IsoBuilder iso(24);
  iso.Descriptor(16, 1, 18, kIsoSector);
  iso.Descriptor(17, 255);
  iso.Folder(18, kIsoSector, 18, {IsoRecord("INTRO.AVI;1", 20, 5000, 0, intro_use), IsoRecord("SUB", 19, kIsoSector, 2)},
             root_use);
  iso.Folder(19, kIsoSector, 18, {IsoRecord("DEEP.TXT;1", 23, 4)});
  iso.PutSector(20, 0, std::string(5000, 'v'));
  iso.PutSector(23, 0, "deep");
  return iso;
}

// The byte where the root folder of SmallIso puts INTRO.AVI;1's record: after "." and "..".
inline constexpr size_t kSmallIsoIntroRecord = 18 * kIsoSector + 68;

// Records of `n` bytes in all (at least 34), to fill a folder's sector up to a chosen byte.
inline std::string IsoPadding(size_t n) {
  std::string out;
  while (n > 0) {
    const size_t len = n <= 254 ? n : (n - 254 >= 34 ? 254 : n - 34);
    out += IsoRecord("X", 21, 1, 0, std::string(len - 34, '\0'));
    n -= len;
  }
  return out;
}

}  // namespace tavro::test
