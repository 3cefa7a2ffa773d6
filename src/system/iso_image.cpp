#include "system/iso_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <set>

namespace tavro::platform {
namespace {

constexpr uint64_t kSector = 2048;
// The volume descriptor set starts after the 16 sectors of the system area.
constexpr uint64_t kFirstDescriptor = 16;
// A real set holds a handful; the terminator may be missing from a damaged one.
constexpr int kMaxDescriptors = 64;
// A CD's largest folders hold a few thousand names in well under a MiB.
constexpr uint64_t kMaxFolderBytes = uint64_t{16} << 20;
// Rock Ridge continuation areas read for the records of one folder (a real folder needs one
// for each name too long for its record, if that), and per record: a chain that points back
// into itself ends there.
constexpr int kMaxContinuationsPerFolder = 65536;
constexpr int kMaxContinuationsPerRecord = 16;
// Rock Ridge names are at most 255 bytes on every system that writes them.
constexpr size_t kMaxNameBytes = 1024;
// A file larger than 4 GiB comes in pieces of at most 4 GiB: a CD's or DVD's file has a few.
constexpr size_t kMaxPieces = 64;
constexpr size_t kMinRecord = 34;  // 33 bytes of fixed fields and a name of at least one

// What makes an image unreadable, thrown from deep inside a lookup to its top.
struct Unreadable {
  std::string what;
};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::string AtSector(uint64_t offset) { return " at sector " + std::to_string(offset / kSector); }

// Every read of a lookup, checked against the image's end before it is made.
class Reader {
 public:
  explicit Reader(ImageBytes& image) : image_(image), size_(image.Size()) {}

  uint64_t Size() const { return size_; }
  bool Holds(uint64_t offset, uint64_t n) const { return offset <= size_ && n <= size_ - offset; }

  // Reads `n` bytes at `offset`, or throws what was being read.
  void Read(uint64_t offset, uint8_t* out, size_t n, const char* what) {
    if (!Holds(offset, n)) throw Unreadable{std::string(what) + AtSector(offset) + " lies past the image's end"};
    if (!image_.ReadAt(offset, out, n)) throw Unreadable{std::string(what) + AtSector(offset) + " cannot be read"};
  }

 private:
  ImageBytes& image_;
  uint64_t size_;
};

enum class Names { Plain, Joliet, RockRidge };

// The tree a lookup walks: its root folder, and how its names are written.
struct Tree {
  Names names = Names::Plain;
  uint64_t root_offset = 0;
  uint64_t root_length = 0;
  // Bytes to skip at the start of every System Use area (the SP entry's LEN_SKP).
  size_t skip = 0;
};

// One directory record, its lengths checked.
struct Record {
  std::string ident;  // the record's own identifier, the same in every piece of a file
  std::string raw;    // the name as the tree spells it (UTF-8 for Joliet)
  std::string match;  // the name compared: plain and Joliet names without their version
  uint64_t offset = 0;
  uint64_t length = 0;
  bool folder = false;
  bool more = false;  // not the last piece of its file
  bool associated = false;
  bool interleaved = false;
  bool self_or_parent = false;
};

// Plain names carry a version (";1") and, when they have no extension, a lone dot before it.
std::string WithoutVersion(std::string name) {
  const size_t semi = name.rfind(';');
  if (semi != std::string::npos) name.resize(semi);
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Joliet names are big-endian UCS-2; pairs of surrogates are taken as UTF-16 writes them,
// a lone one becomes U+FFFD. An odd last byte is no character.
std::string FromUcs2(const uint8_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint32_t c = static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
      const uint32_t low = static_cast<uint32_t>(p[i + 2] << 8 | p[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The folders of one tree, read record by record.
class Folders {
 public:
  Folders(Reader& reader, const Tree& tree) : reader_(reader), tree_(tree) {}

  // Calls visit(record) for every record of the folder at `offset` of `length` bytes, in
  // order ("." and ".." included), until visit returns false.
  template <class Visit>
  void Each(uint64_t offset, uint64_t length, Visit visit) {
    if (length > kMaxFolderBytes) {
      throw Unreadable{"a folder of " + std::to_string(length) + " bytes" + AtSector(offset) + " is too large"};
    }
    if (!reader_.Holds(offset, length)) throw Unreadable{"the folder" + AtSector(offset) + " lies past the image's end"};
    continuations_left_ = kMaxContinuationsPerFolder;
    std::array<uint8_t, kSector> sector{};
    for (uint64_t start = 0; start < length; start += kSector) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kSector, length - start));
      reader_.Read(offset + start, sector.data(), n, "the folder");
      // A record never crosses a sector: a zero length pads the rest of the sector.
      for (size_t pos = 0; pos < n && sector[pos] != 0;) {
        const size_t len = sector[pos];
        const std::string where = AtSector(offset + start) + ", byte " + std::to_string(pos);
        if (len < kMinRecord) throw Unreadable{"a folder record of " + std::to_string(len) + " bytes" + where};
        if (pos + len > n) {
          throw Unreadable{"a folder record" + where + (n == kSector ? " runs past its sector" : " runs past its folder's end")};
        }
        if (!visit(Parse(sector.data() + pos, len, where))) return;
        pos += len;
      }
    }
  }

 private:
  Record Parse(const uint8_t* r, size_t len, const std::string& where) {
    const size_t name_len = r[32];
    if (name_len == 0) throw Unreadable{"a folder record with no name" + where};
    if (33 + name_len > len) throw Unreadable{"the name of a folder record" + where + " runs past the record"};
    Record rec;
    const uint8_t flags = r[25];
    rec.folder = flags & 0x02;
    rec.associated = flags & 0x04;
    rec.more = flags & 0x80;
    rec.interleaved = r[26] != 0 || r[27] != 0;
    // The extent starts with the extended attribute record, as many blocks as r[1] says.
    rec.offset = (uint64_t{Le32(r + 2)} + r[1]) * kSector;
    rec.length = Le32(r + 10);
    const uint8_t* name = r + 33;
    rec.ident.assign(reinterpret_cast<const char*>(name), name_len);
    if (name_len == 1 && (name[0] == 0 || name[0] == 1)) {
      rec.self_or_parent = true;
      return rec;
    }
    if (tree_.names == Names::Joliet) {
      rec.raw = FromUcs2(name, name_len);
      rec.match = WithoutVersion(rec.raw);
      return rec;
    }
    rec.raw = rec.ident;
    rec.match = WithoutVersion(rec.raw);
    if (tree_.names == Names::RockRidge) {
      // The System Use area follows the name and the pad byte that makes its length even.
      const size_t su = 33 + name_len + (name_len % 2 == 0 ? 1 : 0) + tree_.skip;
      if (su < len) {
        if (auto nm = RockRidgeName(r + su, len - su, where)) {
          rec.raw = *nm;
          rec.match = *nm;
        }
      }
    }
    return rec;
  }

  // The name the NM entries of a System Use area give (following its continuation areas),
  // if any.
  std::optional<std::string> RockRidgeName(const uint8_t* su, size_t n, const std::string& where) {
    std::optional<std::string> name;
    std::vector<uint8_t> area(su, su + n);
    for (int continuations = 0;; ++continuations) {
      std::optional<std::array<uint32_t, 3>> next;  // block, offset, length
      for (size_t p = 0; p + 4 <= area.size();) {
        const uint8_t* e = area.data() + p;
        const size_t len = e[2];
        if (e[0] == 0 && e[1] == 0) break;  // zero padding ends the entries
        if (len < 4 || p + len > area.size()) throw Unreadable{"a Rock Ridge entry" + where + " runs past its area"};
        if (e[0] == 'S' && e[1] == 'T') break;
        if (e[0] == 'C' && e[1] == 'E' && len >= 28) next = std::array<uint32_t, 3>{Le32(e + 4), Le32(e + 12), Le32(e + 20)};
        // NM: flags, then a piece of the name; "." and ".." (flags 2 and 4) are no names.
        if (e[0] == 'N' && e[1] == 'M' && len >= 5 && (e[4] & 0x06) == 0) {
          if (!name) name.emplace();
          name->append(reinterpret_cast<const char*>(e + 5), len - 5);
          if (name->size() > kMaxNameBytes) throw Unreadable{"a Rock Ridge name" + where + " is too long"};
        }
        p += len;
      }
      if (!next) return name;
      const auto [block, offset, length] = *next;
      if (continuations == kMaxContinuationsPerRecord) {
        throw Unreadable{"the Rock Ridge continuation areas of a record" + where + " go on without end"};
      }
      if (offset >= kSector || length > kSector - offset) {
        throw Unreadable{"a Rock Ridge continuation area" + where + " runs past its block"};
      }
      if (continuations_left_-- == 0) {
        throw Unreadable{"the Rock Ridge continuation areas of the folder" + where + " are too many"};
      }
      area.resize(length);
      reader_.Read(uint64_t{block} * kSector + offset, area.data(), length, "a Rock Ridge continuation area");
    }
  }

  Reader& reader_;
  const Tree& tree_;
  int continuations_left_ = 0;
};

// The root folder of a volume descriptor (its record at byte 156).
void RootOf(const uint8_t* descriptor, uint64_t at, Tree& tree) {
  const uint8_t* r = descriptor + 156;
  if (r[0] < kMinRecord || r[32] != 1) throw Unreadable{"the root folder's record" + AtSector(at) + " is damaged"};
  tree.root_offset = (uint64_t{Le32(r + 2)} + r[1]) * kSector;
  tree.root_length = Le32(r + 10);
}

// The tree to walk: Rock Ridge names on the primary volume when it has them, else the
// Joliet volume's, else the primary's plain names. nullopt when there is no ISO 9660 volume.
std::optional<Tree> OpenTree(Reader& reader) {
  std::array<uint8_t, kSector> d{};
  std::optional<Tree> primary, joliet;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    const uint64_t at = (kFirstDescriptor + i) * kSector;
    if (!reader.Holds(at, kSector)) break;
    reader.Read(at, d.data(), kSector, "a volume descriptor");
    if (std::memcmp(d.data() + 1, "CD001", 5) != 0) break;
    if (d[0] == 255) break;
    if (d[0] == 1 && !primary) {
      if (Le16(d.data() + 128) != kSector) {
        throw Unreadable{"logical blocks of " + std::to_string(Le16(d.data() + 128)) + " bytes"};
      }
      RootOf(d.data(), at, primary.emplace());
    } else if (d[0] == 2 && !joliet && d[88] == '%' && d[89] == '/' && (d[90] == '@' || d[90] == 'C' || d[90] == 'E')) {
      if (Le16(d.data() + 128) != kSector) continue;
      RootOf(d.data(), at, joliet.emplace());
      joliet->names = Names::Joliet;
    }
  }
  if (!primary) return std::nullopt;
  if (!reader.Holds(primary->root_offset, primary->root_length)) {
    throw Unreadable{"the root folder" + AtSector(primary->root_offset) + " lies past the image's end"};
  }
  // Rock Ridge announces itself with an SP entry at the start of the System Use area of the
  // root folder's first record (".", whose name is one byte: the area starts at byte 34).
  if (primary->root_length >= kMinRecord) {
    std::array<uint8_t, 256> first{};
    reader.Read(primary->root_offset, first.data(), kMinRecord, "the root folder");
    const size_t len = first[0];
    if (len >= kMinRecord + 7 && len <= primary->root_length) {
      reader.Read(primary->root_offset, first.data(), len, "the root folder");
      const uint8_t* sp = first.data() + kMinRecord;
      if (sp[0] == 'S' && sp[1] == 'P' && sp[2] == 7 && sp[4] == 0xBE && sp[5] == 0xEF) {
        primary->names = Names::RockRidge;
        primary->skip = sp[6];
        return primary;
      }
    }
  }
  if (joliet) return joliet;
  return primary;
}

// A file's pieces as one stretch of the image.
std::optional<IsoFile> Joined(const std::vector<Record>& pieces, const std::string& shown, const Reader& reader,
                              std::string& why) {
  IsoFile file{pieces.front().offset, 0, shown};
  for (const Record& r : pieces) {
    if (r.interleaved) {
      why = shown + " is interleaved in the image, which is not read";
      return std::nullopt;
    }
    if (r.offset != file.offset + file.length) {
      why = shown + " lies in pieces apart in the image, which is not read";
      return std::nullopt;
    }
    file.length += r.length;
  }
  if (!reader.Holds(file.offset, file.length)) {
    why = "the image ends before the end of " + shown;
    return std::nullopt;
  }
  return file;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    pos = next + 1;
  }
  return parts;
}

// Calls visit(pieces) for every file or folder of the folder at `offset` (its records that
// `keep` takes, "." and ".." and associated files left out), with all its pieces, until visit
// returns false. A file's pieces follow one another under one name: a piece that does not
// end a file and is followed by another name, or by nothing, leaves the folder damaged.
template <class Keep, class Visit>
void EachEntry(Folders& folders, uint64_t offset, uint64_t length, Keep keep, Visit visit) {
  std::vector<Record> pieces;
  folders.Each(offset, length, [&](Record r) {
    if (!pieces.empty() && (r.self_or_parent || r.ident != pieces.front().ident)) {
      throw Unreadable{"the last piece of " + pieces.front().raw + " is missing"};
    }
    if (r.self_or_parent || r.associated || !keep(r)) return true;
    pieces.push_back(std::move(r));
    if (pieces.size() > kMaxPieces) throw Unreadable{pieces.front().raw + " comes in too many pieces"};
    if (pieces.back().more) return true;
    const bool go_on = visit(pieces);
    pieces.clear();
    return go_on;
  });
  if (!pieces.empty()) throw Unreadable{"the last piece of " + pieces.front().raw + " is missing"};
}

std::optional<IsoFile> Find(Reader& reader, const std::string& path, std::string& why) {
  const std::optional<Tree> tree = OpenTree(reader);
  if (!tree) {
    why = "not an ISO 9660 image";
    return std::nullopt;
  }
  const std::vector<std::string> parts = Components(path);
  if (parts.empty()) {
    why = "no file named in the image";
    return std::nullopt;
  }
  Folders folders(reader, *tree);
  uint64_t offset = tree->root_offset, length = tree->root_length;
  std::string shown;  // the path so far, as the image spells it
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& want = parts[i];
    const bool last = i + 1 == parts.size();
    // The first exact match wins, else the first without regard to case; a file's pieces
    // follow one another under one name.
    std::vector<Record> exact, blind;
    EachEntry(
        folders, offset, length, [&](const Record& r) { return r.folder != last; },
        [&](std::vector<Record>& pieces) {
          const Record& head = pieces.front();
          if (head.match == want || head.raw == want) {
            exact = std::move(pieces);
            return false;
          }
          if (blind.empty() && (EqualNoCase(head.match, want) || EqualNoCase(head.raw, want))) blind = pieces;
          return true;
        });
    std::vector<Record>& found = exact.empty() ? blind : exact;
    if (found.empty()) {
      why = "no " + want + " in the image's " + (shown.empty() ? "root folder" : "folder " + shown);
      return std::nullopt;
    }
    shown += (shown.empty() ? "" : "/") + found.front().raw;
    if (last) return Joined(found, shown, reader, why);
    offset = found.front().offset;
    length = found.front().length;
  }
  return std::nullopt;  // not reached: the last component returns above
}

// A name a file system can hold as one component: not empty, no '/' or NUL (a hostile Rock
// Ridge name may carry them), not "." or "..".
bool NameFits(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Every folder and file under one folder, depth first, each folder before what it holds.
class Lister {
 public:
  Lister(Reader& reader, const Tree& tree, const IsoListLimits& limits, IsoListing& out)
      : reader_(reader), folders_(reader, tree), limits_(limits), out_(out) {}

  // False with `why` when a file cannot be read as one stretch of the image; throws
  // Unreadable for damage and for what is past the limits.
  bool Walk(uint64_t offset, uint64_t length, const std::string& path, int depth, std::string& why) {
    if (depth > limits_.depth) throw Unreadable{"folders nested more than " + std::to_string(limits_.depth) + " deep"};
    // A folder that holds itself or a folder it is in would go on without end.
    for (uint64_t above : open_) {
      if (above == offset) throw Unreadable{"the folder " + path + AtSector(offset) + " is one of the folders it is in"};
    }
    if (length > limits_.folder_bytes - std::min(limits_.folder_bytes, folder_bytes_)) {
      throw Unreadable{"its folders hold more than " + std::to_string(limits_.folder_bytes) + " bytes"};
    }
    folder_bytes_ += length;
    struct Sub {
      std::string path;
      uint64_t offset, length;
    };
    std::vector<Sub> subs;
    std::set<std::string> seen;  // names taken in this folder: the first of a name wins, as in a lookup
    bool ok = true;
    EachEntry(
        folders_, offset, length, [](const Record&) { return true; },
        [&](std::vector<Record>& pieces) {
          const Record& head = pieces.front();
          if (!NameFits(head.match) || !seen.insert(head.match).second) return true;
          if (out_.folders.size() + out_.files.size() >= limits_.entries) {
            throw Unreadable{"it holds more than " + std::to_string(limits_.entries) + " files and folders"};
          }
          const std::string at = path.empty() ? head.match : path + "/" + head.match;
          if (head.folder) {
            out_.folders.push_back(at);
            subs.push_back(Sub{at, head.offset, head.length});
            return true;
          }
          auto file = Joined(pieces, at, reader_, why);
          if (!file) {
            ok = false;
            return false;
          }
          out_.files.push_back(std::move(*file));
          return true;
        });
    if (!ok) return false;
    open_.push_back(offset);
    for (const Sub& sub : subs) {
      if (!Walk(sub.offset, sub.length, sub.path, depth + 1, why)) return false;
    }
    open_.pop_back();
    return true;
  }

 private:
  Reader& reader_;
  Folders folders_;
  const IsoListLimits& limits_;
  IsoListing& out_;
  std::vector<uint64_t> open_;  // the folders being walked, from the root down
  uint64_t folder_bytes_ = 0;
};

}  // namespace

bool ImageInMemory::ReadAt(uint64_t offset, uint8_t* out, size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  std::copy_n(bytes_.data() + offset, n, out);
  return true;
}

std::optional<IsoFile> FindInIsoImage(ImageBytes& image, const std::string& path, std::string& why) {
  Reader reader(image);
  try {
    return Find(reader, path, why);
  } catch (const Unreadable& e) {
    why = "not a readable disc image (" + e.what + ")";
    return std::nullopt;
  }
}

std::optional<IsoListing> ListIsoImage(ImageBytes& image, std::string& why, const IsoListLimits& limits) {
  Reader reader(image);
  try {
    const std::optional<Tree> tree = OpenTree(reader);
    if (!tree) {
      why = "not an ISO 9660 image";
      return std::nullopt;
    }
    IsoListing listing;
    Lister lister(reader, *tree, limits, listing);
    if (!lister.Walk(tree->root_offset, tree->root_length, "", 0, why)) return std::nullopt;
    return listing;
  } catch (const Unreadable& e) {
    why = "not a readable disc image (" + e.what + ")";
    return std::nullopt;
  }
}

bool HasIsoVolume(ImageBytes& image) {
  Reader reader(image);
  try {
    return OpenTree(reader).has_value();
  } catch (const Unreadable&) {
    return false;
  }
}

}  // namespace tavro::platform
