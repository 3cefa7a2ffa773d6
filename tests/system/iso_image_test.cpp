// The ISO 9660 reader on images that bend one record or descriptor each, and on images
// genisoimage writes with folders, long names and every kind of name.
#include "system/iso_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <variant>

#include "../support/temp_dir.h"
#include "iso_builder.h"
#include "make_iso.h"

namespace fs = std::filesystem;
using namespace tavro::platform;
using namespace tavro::test;

namespace {

// The length 3 is given because the data ends in a zero byte, which a plain literal conversion
// would drop. The whole entry is 7 bytes: 4 of header and these 3.
const std::string kSp = SuspEntry("SP", std::string("\xBE\xEF\0", 3));

// The flags byte comes before the name, so an entry takes 5 bytes more than its name: 14 for
// "intro.avi". Flag 1 says that the name goes on in a later NM entry.
std::string Nm(std::string_view name, uint8_t flags = 0) { return SuspEntry("NM", std::string(1, static_cast<char>(flags)) + std::string(name)); }

// An image that counts its reads and refuses any past its end: the reader must check
// before it asks.
class CheckedImage final : public ImageBytes {
 public:
  // Takes the image by value and moves it in, so later changes to the builder do not reach the
  // reader under test.
  explicit CheckedImage(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
  uint64_t Size() const override { return inner_.Size(); }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override {
    ++reads;
    // Written as a subtraction so that a huge offset cannot wrap the sum round to a small number.
    // Size() - offset is worked out only once offset is known to be no larger than Size(). A read
    // of 0 bytes exactly at the end is allowed.
    if (offset > Size() || n > Size() - offset) {
      ADD_FAILURE() << "a read of " << n << " bytes at " << offset << " past the image's end (" << Size() << ")";
      return false;
    }
    return inner_.ReadAt(offset, out, n);
  }
  // Counts refused reads too, since it goes up before the range check. The tests compare it with a
  // ceiling to catch a lookup that loops or reads far more than it needs.
  int reads = 0;

 private:
  ImageInMemory inner_;
};

// `offset` and `length` are in bytes from the start of the image, while the builder works in
// sectors: sector 20 is 20 * 2048 = 40960. `name` is the whole path as the image spells it, with
// its version if the tree has one.
struct Expect {
  uint64_t offset;
  uint64_t length;
  std::string name;
};

// One lookup: `bend` changes a small image, `path` is then asked for, and the alternative held in
// `result` decides whether a file or an exact reason is expected. The reasons are wrapped in
// std::string in the tables because a bare literal is not a std::string for the variant to hold.
struct Case {
  const char* what;
  std::function<void(IsoBuilder&)> bend;
  std::string path;
  std::variant<Expect, std::string> result;  // the file found, or why not
};

// Takes the image by value, so a bend never leaks into the next case and may even replace the
// image whole. The ASSERT below leaves only this function, and the caller's loop goes on with its
// next case.
void Look(const Case& c, IsoBuilder iso) {
  SCOPED_TRACE(c.what);
  c.bend(iso);
  CheckedImage image(iso.Data());
  std::string why;
  auto found = FindInIsoImage(image, c.path, why);
  if (const auto* e = std::get_if<Expect>(&c.result)) {
    ASSERT_TRUE(found) << why;
    EXPECT_EQ(found->offset, e->offset);
    EXPECT_EQ(found->length, e->length);
    EXPECT_EQ(found->name, e->name);
  } else {
    // found->name is evaluated only when the expectation fails, which is just when `found` holds a
    // value.
    EXPECT_FALSE(found) << found->name;
    EXPECT_EQ(why, std::get<std::string>(c.result));
  }
  EXPECT_LT(image.reads, 200) << "reads bounded by what the lookup needs";
}

void Nothing(IsoBuilder&) {}

// The bracket stays open here: each expected text adds its detail and the closing bracket. Reasons
// without this prefix are for files that are absent or cannot be used in an image that is
// otherwise readable.
const std::string kDamaged = "not a readable disc image (";

TEST(IsoImageTest, PlainNamesAndFoldersAreFoundCaseBlind) {
  const Case cases[] = {
      {"exact name with its version", Nothing, "INTRO.AVI;1", Expect{20 * 2048, 5000, "INTRO.AVI;1"}},
      {"any case, no version", Nothing, "intro.avi", Expect{20 * 2048, 5000, "INTRO.AVI;1"}},
      {"in a folder", Nothing, "sub/Deep.Txt", Expect{23 * 2048, 4, "SUB/DEEP.TXT;1"}},
      {"leading, doubled and dot components", Nothing, "/./SUB//deep.txt", Expect{23 * 2048, 4, "SUB/DEEP.TXT;1"}},
      {"a folder is no file", Nothing, "sub", std::string("no sub in the image's root folder")},
      {"a file is no folder", Nothing, "intro.avi/x", std::string("no intro.avi in the image's root folder")},
      {"missing in a folder", Nothing, "sub/intro.avi", std::string("no intro.avi in the image's folder SUB")},
      {"no name", Nothing, "/", std::string("no file named in the image")},
      {"an exact match wins over an earlier case-blind one",
       [](IsoBuilder& iso) {
         // Both records match when case and version are ignored. Only the second equals the asked
         // name byte for byte, so the reader has to look beyond the first match before it settles.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 5000), IsoRecord("intro.avi", 21, 7)});
       },
       "intro.avi", Expect{21 * 2048, 7, "intro.avi"}},
      {"the extended attribute record is skipped",
       [](IsoBuilder& iso) { iso.Put(kSmallIsoIntroRecord + 1, "\x01"); }, "intro.avi",
       Expect{21 * 2048, 5000, "INTRO.AVI;1"}},
      {"associated files are passed over",
       [](IsoBuilder& iso) {
         // The associated file comes first and has the same name, so a reader that ignored flag
         // 0x04 would answer with sector 21 and 9 bytes.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 21, 9, 0x04), IsoRecord("INTRO.AVI;1", 20, 5000)});
       },
       "intro.avi", Expect{20 * 2048, 5000, "INTRO.AVI;1"}},
  };
  for (const Case& c : cases) Look(c, SmallIso());
}

TEST(IsoImageTest, HostileRecordsMakeTheImageUnreadableWithoutAReadOutside) {
  const Case cases[] = {
      // The record that made libiso9660 copy 200 bytes past its sector: the last one of the
      // sector, 34 bytes long, whose name claims 200.
      {"name past its record at the sector's end",
       [](IsoBuilder& iso) {
         // The records of SmallIso's root end at byte 148: 34 for ".", 34 for "..", 44 for
         // INTRO.AVI;1 and 36 for SUB. Padding fills up to 2014, and 2014 + 34 = 2048 puts the
         // bent record flush with the sector's end. The intact INTRO.AVI;1 before it does not save
         // the lookup: damage later in the folder still makes it fail.
         iso.PutSector(18, 148, IsoPadding(2014 - 148) + IsoRecord("A", 20, 1).replace(32, 1, 1, '\xC8'));
       },
       "intro.avi",
       kDamaged + "the name of a folder record at sector 18, byte 2014 runs past the record)"},
      {"name past its record",
       [](IsoBuilder& iso) { iso.Put(kSmallIsoIntroRecord + 32, "\x30"); }, "intro.avi",
       kDamaged + "the name of a folder record at sector 18, byte 68 runs past the record)"},
      {"record past its sector",
       [](IsoBuilder& iso) {
         // The record is 33 + 14 + 1 + 30 = 78 bytes long, so from byte 2000 it would end at 2078,
         // 30 bytes beyond the sector. PutSector writes that tail into sector 19, over the start
         // of SUB, which this lookup does not get to.
         iso.PutSector(18, 148, IsoPadding(2000 - 148) + IsoRecord("LONGNAME.TXT;1", 21, 1, 0, std::string(30, 'x')));
       },
       "intro.avi", kDamaged + "a folder record at sector 18, byte 2000 runs past its sector)"},
      {"record past its folder's end",
       [](IsoBuilder& iso) { iso.Descriptor(16, 1, 18, 100); }, "intro.avi",
       kDamaged + "a folder record at sector 18, byte 68 runs past its folder's end)"},
      {"record shorter than its fixed fields",
       [](IsoBuilder& iso) { iso.Put(kSmallIsoIntroRecord, "\x14"); }, "intro.avi",
       kDamaged + "a folder record of 20 bytes at sector 18, byte 68)"},
      {"record without a name",
       [](IsoBuilder& iso) { iso.Put(kSmallIsoIntroRecord + 32, std::string(1, '\0')); }, "intro.avi",
       kDamaged + "a folder record with no name at sector 18, byte 68)"},
      {"root folder past the image's end",
       [](IsoBuilder& iso) { iso.Descriptor(16, 1, 5000, 2048); }, "intro.avi",
       kDamaged + "the root folder at sector 5000 lies past the image's end)"},
      {"root folder's record damaged",
       [](IsoBuilder& iso) { iso.Put(16 * 2048 + 156, "\x05"); }, "intro.avi",
       kDamaged + "the root folder's record at sector 16 is damaged)"},
      {"folder past the image's end",
       [](IsoBuilder& iso) { iso.Folder(18, 2048, 18, {IsoRecord("SUB", 0xFFFFFFF0u, 2048, 2)}); }, "sub/deep.txt",
       kDamaged + "the folder at sector 4294967280 lies past the image's end)"},
      {"huge folder",
       [](IsoBuilder& iso) { iso.Folder(18, 2048, 18, {IsoRecord("SUB", 19, 0xFFFFFFFFu, 2)}); }, "sub/deep.txt",
       kDamaged + "a folder of 4294967295 bytes at sector 19 is too large)"},
      {"huge file", [](IsoBuilder& iso) { iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 0xFFFFFFFFu)}); },
       "intro.avi", std::string("the image ends before the end of INTRO.AVI;1")},
      {"file at the last sector number and a long attribute record",
       [](IsoBuilder& iso) {
         // The start is this sector number plus the attribute record's 255 blocks: 4294967295 +
         // 255 = 4294967550, which no longer fits 32 bits. The sum and the byte offset made from
         // it need 64 bits, or the start would wrap to a low sector.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 0xFFFFFFFFu, 0xFFFFFFFFu)});
         // Byte 1 of a record is the length of its extended attribute record in blocks. It is
         // patched after Folder, which rewrites the sector.
         iso.Put(kSmallIsoIntroRecord + 1, "\xFF");
       },
       "intro.avi", std::string("the image ends before the end of INTRO.AVI;1")},
      {"logical blocks of 512 bytes", [](IsoBuilder& iso) { iso.Descriptor(16, 1, 18, 2048, {}, 512); }, "intro.avi",
       kDamaged + "logical blocks of 512 bytes)"},
      {"a file's last piece missing",
       [](IsoBuilder& iso) { iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 2048, 0x80)}); }, "intro.avi",
       kDamaged + "the last piece of INTRO.AVI;1 is missing)"},
      {"a file's pieces under two names",
       [](IsoBuilder& iso) {
         // Flag 0x80 promises another piece under the same name. The next record has a different
         // one, so the file is left without an end, just as when no record follows.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 2048, 0x80), IsoRecord("OTHER.AVI;1", 21, 10)});
       },
       "intro.avi", kDamaged + "the last piece of INTRO.AVI;1 is missing)"},
  };
  for (const Case& c : cases) Look(c, SmallIso());
}

TEST(IsoImageTest, ZeroLengthsLoopsAndPiecesEndAsTheyShould) {
  const Case cases[] = {
      {"zero length pads the rest of a sector",
       [](IsoBuilder& iso) {
         // The root now spans sectors 18 and 19. Sector 18 holds only "." and "..", then zeros, so
         // the reader must take a zero length as a jump to the next sector and not as the folder's
         // end.
         iso.Descriptor(16, 1, 18, 4096);
         iso.Folder(18, 4096, 18, {});
         // This has to come after Folder, which clears both sectors. It also takes the place of
         // the folder SUB, which no longer exists in this case.
         iso.PutSector(19, 0, IsoRecord("INTRO.AVI;1", 20, 5000));
       },
       "intro.avi", Expect{20 * 2048, 5000, "INTRO.AVI;1"}},
      {"a folder of zeros holds nothing", [](IsoBuilder& iso) { iso.PutSector(18, 0, std::string(2048, '\0')); },
       "intro.avi", std::string("no intro.avi in the image's root folder")},
      {"an empty root", [](IsoBuilder& iso) { iso.Descriptor(16, 1, 18, 0); }, "intro.avi",
       std::string("no intro.avi in the image's root folder")},
      {"a folder that holds itself",
       [](IsoBuilder& iso) { iso.Folder(19, 2048, 18, {IsoRecord("SUB", 19, 2048, 2), IsoRecord("DEEP.TXT;1", 23, 4)}); },
       "sub/sub/sub/sub/deep.txt", Expect{23 * 2048, 4, "SUB/SUB/SUB/SUB/DEEP.TXT;1"}},
      {"a folder that holds its parent",
       [](IsoBuilder& iso) { iso.Folder(19, 2048, 18, {IsoRecord("UP", 18, 2048, 2)}); }, "sub/up/sub/up/nothing",
       std::string("no nothing in the image's folder SUB/UP/SUB/UP")},
      {"pieces that follow one another are one stretch",
       [](IsoBuilder& iso) {
         // The first two pieces fill their sectors exactly, so each ends where the next begins.
         // The result is one stretch of 2048 + 2048 + 100 = 4196 bytes from sector 20.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 2048, 0x80), IsoRecord("INTRO.AVI;1", 21, 2048, 0x80),
                                   IsoRecord("INTRO.AVI;1", 22, 100)});
       },
       "intro.avi", Expect{20 * 2048, 4196, "INTRO.AVI;1"}},
      {"pieces apart",
       [](IsoBuilder& iso) {
         // The first piece ends at the start of sector 21 and the second begins at 22. A single
         // offset and length cannot describe that gap.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 2048, 0x80), IsoRecord("INTRO.AVI;1", 22, 100)});
       },
       "intro.avi", std::string("INTRO.AVI;1 lies in pieces apart in the image, which is not read")},
      {"interleaved", [](IsoBuilder& iso) { iso.Put(kSmallIsoIntroRecord + 26, "\x01\x01"); }, "intro.avi",
       std::string("INTRO.AVI;1 is interleaved in the image, which is not read")},
  };
  for (const Case& c : cases) Look(c, SmallIso());
}

TEST(IsoImageTest, RockRidgeAndJolietNamesAreReadWithTheirLengthsChecked) {
  // SP takes 7 bytes and RR 5, so this area is 12 bytes long. It goes into the "." record of the
  // root folder, where the reader looks for SP before it uses any Rock Ridge name.
  const std::string sp_root = kSp + SuspEntry("RR", "\x89");
  // With SP and RR in "."'s System Use area, INTRO.AVI;1's record starts at this byte of
  // its sector; its NM entry follows its 11-byte name.
  const size_t intro = 34 + sp_root.size() + 34;
  // With the 12 bytes above this is 34 + 12 + 34 = 80, against 68 in the plain small image. The
  // errors below name the record's start, not the byte of the entry at fault.
  const std::string at = " at sector 18, byte " + std::to_string(intro);
  // Joliet names are 16-bit units, high byte first: "av" becomes 00 61 00 76. This covers plain
  // ASCII only; the cases with other letters add their bytes by hand.
  auto ucs2 = [](std::string_view s) {
    std::string out;
    for (char c : s) out += std::string{'\0', c};
    return out;
  };
  // A Joliet descriptor after the primary one, its root at 24 holding `name`. The set ends
  // where the sectors stop being descriptors.
  auto with_joliet = [](IsoBuilder& iso, const std::string& name) {
    // The small image ends with sector 23, so it grows by one sector for the Joliet root at 24.
    // The new descriptor at 17 replaces the terminator, and both roots point at the same file
    // data.
    iso.Bytes().resize(25 * 2048, '\0');
    iso.Descriptor(17, 2, 24, 2048, "%/E");
    iso.Folder(24, 2048, 24, {IsoRecord(name, 20, 5000)});
  };
  const Case cases[] = {
      {"Rock Ridge name", [&](IsoBuilder& iso) { iso = SmallIso(sp_root, Nm("intro.avi")); }, "intro.avi",
       Expect{20 * 2048, 5000, "intro.avi"}},
      {"Rock Ridge name in two pieces, the second in a continuation area",
       [&](IsoBuilder& iso) {
         // Flag 1 leaves the name open after "Intro". The continuation is 11 bytes: 9 for the NM
         // entry holding ".avi" and 2 zeros, which must be taken as filling and not as a broken
         // entry.
         iso = SmallIso(sp_root, Nm("Intro", 1) + SuspContinuation(21, 100, 11));
         // Sector 21 lies inside the data of INTRO.AVI;1, which runs from 20 into 22. Writing over
         // it does no harm here, because only the offset, length and name are compared.
         iso.PutSector(21, 100, Nm(".avi") + std::string(2, '\0'));
       },
       "INTRO.AVI", Expect{20 * 2048, 5000, "Intro.avi"}},
      {"no Rock Ridge without SP: the System Use area is not read",
       [&](IsoBuilder& iso) { iso = SmallIso({}, Nm("other.avi")); }, "intro.avi",
       Expect{20 * 2048, 5000, "INTRO.AVI;1"}},
      {"entry past its area",
       [&](IsoBuilder& iso) {
         iso = SmallIso(sp_root, Nm("intro.avi"));
         // The System Use area starts after the 33 fixed bytes and the 11-byte name, which needs
         // no pad byte, and the length follows the two letters of the signature. The entry then
         // claims 240 bytes where it has 14.
         iso.PutSector(18, intro + 33 + 11 + 2, "\xF0");  // the NM entry's length
       },
       "intro.avi", kDamaged + "a Rock Ridge entry" + at + " runs past its area)"},
      {"continuation area that leads back to itself",
       [&](IsoBuilder& iso) {
         // A CE entry is 4 + 24 = 28 bytes, so the area at sector 21 holds exactly one, and that
         // one points back at the area. Every step is valid by itself; only a limit on the number
         // of steps ends the walk.
         iso = SmallIso(sp_root, SuspContinuation(21, 0, 28));
         iso.PutSector(21, 0, SuspContinuation(21, 0, 28));
       },
       "intro.avi", kDamaged + "the Rock Ridge continuation areas of a record" + at + " go on without end)"},
      {"continuation area past its block",
       [&](IsoBuilder& iso) { iso = SmallIso(sp_root, SuspContinuation(21, 2000, 100)); }, "intro.avi",
       kDamaged + "a Rock Ridge continuation area" + at + " runs past its block)"},
      {"continuation area past the image's end",
       [&](IsoBuilder& iso) { iso = SmallIso(sp_root, SuspContinuation(9000, 0, 100)); }, "intro.avi",
       kDamaged + "a Rock Ridge continuation area at sector 9000 lies past the image's end)"},
      {"Joliet name", [&](IsoBuilder& iso) { with_joliet(iso, ucs2("intro.avi")); }, "Intro.Avi",
       Expect{20 * 2048, 5000, "intro.avi"}},
      {"Joliet name with a version and letters beyond ASCII",
       [&](IsoBuilder& iso) { with_joliet(iso, ucs2("v") + std::string("\x00\xE9\xD8\x3D\xDE\x00", 6) + ucs2("o.avi;1")); },
       "v\xC3\xA9\xF0\x9F\x98\x80o.avi", Expect{20 * 2048, 5000, "v\xC3\xA9\xF0\x9F\x98\x80o.avi;1"}},
      {"Joliet's lone surrogate and odd byte", [&](IsoBuilder& iso) { with_joliet(iso, "\xD8\x3D" + ucs2("a") + "b"); },
       "\xEF\xBF\xBD" "a", Expect{20 * 2048, 5000, "\xEF\xBF\xBD" "a"}},
      {"Rock Ridge is preferred to Joliet",
       [&](IsoBuilder& iso) {
         // The assignment replaces the whole image, so it has to come before the Joliet tree is
         // added.
         iso = SmallIso(sp_root, Nm("rr.avi"));
         with_joliet(iso, ucs2("joliet.avi"));
       },
       "rr.avi", Expect{20 * 2048, 5000, "rr.avi"}},
  };
  for (const Case& c : cases) Look(c, SmallIso());

  // Each record of a large folder sends the reader down the longest chain of continuation
  // areas a record may have: the folder as a whole is refused before the reads pile up.
  IsoBuilder big(200);
  big.Descriptor(16, 1, 18, 150 * 2048);
  big.Descriptor(17, 255);
  // Each area holds one 28-byte CE entry that leads to the next, 28 bytes on. The last one, at 14
  // * 28, points to byte 420, which is still zero, so the chain ends after 16 areas.
  for (uint32_t area = 0; area < 15; ++area) big.PutSector(199, area * 28, SuspContinuation(199, (area + 1) * 28, 28));
  // Each record takes 33 + 3 + 28 = 64 bytes, so 32 fit in a sector and the 4400 stay within the
  // 150 sectors. "." carries SP, without which the chains would not be followed.
  big.Folder(18, 150 * 2048, 18, std::vector<std::string>(4400, IsoRecord("F;1", 199, 1, 0, SuspContinuation(199, 0, 28))),
             sp_root);
  CheckedImage image(big.Data());
  std::string why;
  EXPECT_FALSE(FindInIsoImage(image, "intro.avi", why));
  // rfind with position 0 asks whether the text starts with this prefix. The sector number between
  // the two checked parts is left open.
  EXPECT_EQ(why.rfind(kDamaged + "the Rock Ridge continuation areas of the folder at sector ", 0), 0u) << why;
  EXPECT_NE(why.find(" are too many)"), std::string::npos) << why;
  // Following all the chains to the end would visit 4400 * 16 = 70400 areas, more than this
  // ceiling.
  EXPECT_LT(image.reads, 70000);
}

TEST(IsoImageTest, GenisoimageFoldersAndLongNamesAreFoundInEveryTree) {
  const tavro::testing::TempDir dir("tavro_iso");
  // 200 characters: genisoimage puts the Rock Ridge name in a continuation area.
  std::string long_name;
  for (int i = 0; i < 50; ++i) long_name += "Long";
  long_name += ".avi";
  dir.Write("src/Sub/Deeper/File.txt", "deeper");
  dir.Write("src/" + long_name, "long");
  // Reads the bytes from the image file on disk and not through the reader, so it checks the
  // offset and length independently. The file is opened on each call because every pass of the
  // loop below writes a new disc.iso.
  auto contents = [&](const IsoFile& f) {
    std::ifstream in(dir.P("disc.iso"), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(f.offset));
    std::string got(f.length, '\0');
    in.read(got.data(), static_cast<std::streamsize>(got.size()));
    return got;
  };
  for (auto names : {IsoNames::Plain, IsoNames::Joliet, IsoNames::RockRidge}) {
    SCOPED_TRACE(Name(names));
    ASSERT_TRUE(MakeIso(dir / "src", dir / "disc.iso", names));
    std::ifstream in(dir.P("disc.iso"), std::ios::binary);
    CheckedImage image(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    std::string why;
    // No component has the letter case of the source folder, so all three kinds of names depend on
    // the case-blind match.
    auto deep = FindInIsoImage(image, "SUB/deeper/FILE.TXT", why);
    ASSERT_TRUE(deep) << why;
    EXPECT_EQ(contents(*deep), "deeper");
    EXPECT_EQ(deep->name, names == IsoNames::Plain ? "SUB/DEEPER/FILE.TXT;1" : "Sub/Deeper/File.txt");
    // Joliet keeps 64 characters of a name, plain ISO 9660 eight: only Rock Ridge has it whole.
    auto whole = FindInIsoImage(image, long_name, why);
    // A name that was cut short must not match the full one, so the plain and Joliet images answer
    // that there is no such file.
    EXPECT_EQ(whole.has_value(), names == IsoNames::RockRidge) << why;
    if (whole) {
      EXPECT_EQ(contents(*whole), "long");
    }
  }
}

TEST(IsoImageTest, OnlyARegularFileIsOpenedAsAnImage) {
  const tavro::testing::TempDir dir("tavro_iso");
  dir.Write("src/INTRO.AVI", "v");
  ASSERT_TRUE(MakeIso(dir / "src", dir / "disc.iso", IsoNames::Plain));
  // A FIFO would block the opening until a writer came: it is refused unopened.
  ASSERT_EQ(::mkfifo(dir.P("fifo.iso").c_str(), 0600), 0);
  // The link is judged by what it leads to, so it opens like the image itself.
  fs::create_symlink(dir / "disc.iso", dir / "link.iso");
  struct {
    std::string image;
    bool found;
    std::string why;
  } cases[] = {
      {dir.P("fifo.iso"), false, "not an ISO 9660 image"},
      {dir.P("src"), false, "not an ISO 9660 image"},
      {dir.P("missing.iso"), false, "not an ISO 9660 image"},
      {dir.P("link.iso"), true, ""},
  };
  for (const auto& c : cases) {
    // Fresh for each case: the empty text expected for the link shows that a successful lookup
    // leaves `why` alone.
    std::string why;
    EXPECT_EQ(FindFileInIsoImage(c.image, "intro.avi", why).has_value(), c.found) << c.image;
    EXPECT_EQ(why, c.why) << c.image;
    EXPECT_EQ(IsIsoImage(c.image), c.found) << c.image;
  }
}

// A listing as one line: folders with a trailing '/', files with their offset and length.
std::string Shown(const IsoListing& l) {
  // Folders come before files wherever their records stand, so the expected texts below begin with
  // "SUB/" although INTRO.AVI comes first on the disc.
  std::string out;
  for (const std::string& f : l.folders) out += (out.empty() ? "" : " ") + f + "/";
  for (const IsoFile& f : l.files) {
    out += (out.empty() ? "" : " ") + f.name + "@" + std::to_string(f.offset) + "+" + std::to_string(f.length);
  }
  return out;
}

TEST(IsoImageTest, AListingWalksEveryFolderWithTheLookupsChecksAndItsOwnBounds) {
  // Offsets are in bytes: sector 20 is 40960 and sector 23 is 47104. Names in a listing carry no
  // version, and the files of the root come before those of the folders in it.
  const std::string plain = "SUB/ INTRO.AVI@40960+5000 SUB/DEEP.TXT@47104+4";
  struct ListCase {
    const char* what;
    std::function<void(IsoBuilder&)> bend;
    // In order: files and folders in all, depth of nesting, and bytes of folders read. The small
    // image has 3 entries, one level below the root and 2 * 2048 = 4096 folder bytes, so limits of
    // 2, 0 and 3000 are each just too low for it. Empty braces take the defaults.
    IsoListLimits limits;
    std::string result;  // the listing, or why there is none
  };
  const ListCase cases[] = {
      {"the small image", Nothing, {}, plain},
      {"a second version and a name of a folder taken again: the first wins",
       [](IsoBuilder& iso) {
         // Without versions, INTRO.AVI;2 and the file SUB;1 repeat names already taken and are
         // dropped. The lower-case intro.avi stays, since a listing tells names apart by case
         // although a lookup does not. Its offset is 21 * 2048 = 43008.
         iso.Folder(18, 2048, 18,
                    {IsoRecord("INTRO.AVI;1", 20, 5000), IsoRecord("SUB", 19, 2048, 2), IsoRecord("INTRO.AVI;2", 21, 9),
                     IsoRecord("SUB;1", 21, 9), IsoRecord("intro.avi;1", 21, 7)});
       },
       {}, "SUB/ INTRO.AVI@40960+5000 intro.avi@43008+7 SUB/DEEP.TXT@47104+4"},
      {"an empty folder, and a name with no room in a file system",
       [](IsoBuilder& iso) {
         // Once its version is dropped the name ";1" is empty, so that record is left out without
         // failing the listing.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 5000), IsoRecord("SUB", 19, 2048, 2),
                                   IsoRecord("EMPTY", 21, 2048, 2), IsoRecord(";1", 21, 1)});
         iso.Folder(21, 2048, 18, {});
       },
       {}, "SUB/ EMPTY/ INTRO.AVI@40960+5000 SUB/DEEP.TXT@47104+4"},
      {"a Rock Ridge name with a slash is left out",
       [](IsoBuilder& iso) { iso = SmallIso(kSp + SuspEntry("RR", "\x89"), Nm("../up")); }, {},
       "SUB/ SUB/DEEP.TXT@47104+4"},
      {"a damaged record", [](IsoBuilder& iso) { iso.Put(kSmallIsoIntroRecord, "\x14"); }, {},
       kDamaged + "a folder record of 20 bytes at sector 18, byte 68)"},
      {"a damaged record in a folder below",
       [](IsoBuilder& iso) { iso.Put(19 * 2048 + 68 + 32, "\x30"); }, {},
       kDamaged + "the name of a folder record at sector 19, byte 68 runs past the record)"},
      {"a folder that holds itself",
       [](IsoBuilder& iso) { iso.Folder(19, 2048, 18, {IsoRecord("SUB", 19, 2048, 2)}); }, {},
       kDamaged + "the folder SUB/SUB at sector 19 is one of the folders it is in)"},
      {"a folder that holds its parent",
       [](IsoBuilder& iso) { iso.Folder(19, 2048, 18, {IsoRecord("UP", 18, 2048, 2)}); }, {},
       kDamaged + "the folder SUB/UP at sector 18 is one of the folders it is in)"},
      {"pieces apart",
       [](IsoBuilder& iso) {
         // Unlike a lookup, which could pass over a file it was not asked for, a listing fails as
         // a whole on one file it cannot give as a single stretch. The reason names the file
         // without its version.
         iso.Folder(18, 2048, 18, {IsoRecord("INTRO.AVI;1", 20, 2048, 0x80), IsoRecord("INTRO.AVI;1", 22, 100)});
       },
       {}, "INTRO.AVI lies in pieces apart in the image, which is not read"},
      {"a file past the image's end", [](IsoBuilder& iso) { iso.Folder(19, 2048, 18, {IsoRecord("BIG.DAT;1", 23, 9000)}); },
       {}, "the image ends before the end of SUB/BIG.DAT"},
      {"more files than the bound", Nothing, {2, 16, 1 << 20}, kDamaged + "it holds more than 2 files and folders)"},
      {"folders deeper than the bound", Nothing, {100, 0, 1 << 20}, kDamaged + "folders nested more than 0 deep)"},
      {"more folder bytes than the bound", Nothing, {100, 16, 3000}, kDamaged + "its folders hold more than 3000 bytes)"},
      {"not an image", [](IsoBuilder& iso) { iso.Bytes().assign(20 * 2048, '\0'); }, {}, "not an ISO 9660 image"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    IsoBuilder iso = SmallIso();
    c.bend(iso);
    CheckedImage image(iso.Data());
    std::string why;
    auto listing = ListIsoImage(image, why, c.limits);
    // On failure the reason takes the listing's place, so one expected text covers both outcomes.
    EXPECT_EQ(listing ? Shown(*listing) : why, c.result);
    EXPECT_LT(image.reads, 200);
  }

  // Folders that lead to one another many times over, without a loop: 200 names of one
  // folder of 200 files would list 40000; the bound stops the walk early.
  IsoBuilder wide(30);
  wide.Descriptor(16, 1, 18, 4 * 2048);
  wide.Descriptor(17, 255);
  std::vector<std::string> subs, files;
  // Every name leads to the same folder at sector 22. That is no loop, as the folder holds only
  // files, so the check for a folder inside itself does not apply and only the limit on entries
  // can stop the walk.
  for (int i = 0; i < 200; ++i) subs.push_back(IsoRecord("D" + std::to_string(i), 22, 4 * 2048, 2));
  for (int i = 0; i < 200; ++i) files.push_back(IsoRecord("F" + std::to_string(i) + ";1", 29, 1));
  wide.Folder(18, 4 * 2048, 18, subs);
  wide.Folder(22, 4 * 2048, 18, files);
  CheckedImage image(wide.Data());
  std::string why;
  EXPECT_FALSE(ListIsoImage(image, why));
  EXPECT_EQ(why, kDamaged + "it holds more than 20000 files and folders)");
  // At 200 entries a folder, 20000 are reached after about a hundred visits of 4 sectors each,
  // while a full walk would make 200 visits.
  EXPECT_LT(image.reads, 500 * 4);
}

TEST(IsoImageTest, AListingOfGenisoimagesImagesNamesEveryFileAsALookupFindsIt) {
  const tavro::testing::TempDir dir("tavro_iso");
  dir.Write("src/velmor.INI", "[CDROM]\n");
  dir.Write("src/Finl_Ims/Splash.bmp", "bmp");
  dir.Write("src/drives/d/intro.avi", "video");
  for (auto names : {IsoNames::Plain, IsoNames::Joliet, IsoNames::RockRidge}) {
    SCOPED_TRACE(Name(names));
    ASSERT_TRUE(MakeIso(dir / "src", dir / "disc.iso", names));
    std::ifstream in(dir.P("disc.iso"), std::ios::binary);
    CheckedImage image(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    std::string why;
    auto listing = ListIsoImage(image, why);
    ASSERT_TRUE(listing) << why;
    std::vector<std::string> paths;
    for (const std::string& f : listing->folders) paths.push_back(f + "/");
    for (const IsoFile& f : listing->files) {
      paths.push_back(f.name);
      // Each listed name is fed back to the lookup, so the two must agree on a file's place even
      // though the listing leaves the version out.
      auto found = FindInIsoImage(image, f.name, why);
      ASSERT_TRUE(found) << f.name << ": " << why;
      EXPECT_EQ(found->offset, f.offset) << f.name;
      EXPECT_EQ(found->length, f.length) << f.name;
    }
    // Sorting removes the order of the walk from the comparison. It goes by byte value, so
    // capitals come before small letters and "Finl_Ims/" stands ahead of "drives/" in the list
    // below.
    std::sort(paths.begin(), paths.end());
    // These names are short enough for both Joliet and Rock Ridge to keep them as they are, so the
    // two share one list. The plain tree has them in capitals.
    const std::vector<std::string> want =
        names == IsoNames::Plain
            ? std::vector<std::string>{"DRIVES/", "DRIVES/D/", "DRIVES/D/INTRO.AVI", "FINL_IMS/", "FINL_IMS/SPLASH.BMP", "VELMOR.INI"}
            : std::vector<std::string>{"Finl_Ims/", "Finl_Ims/Splash.bmp", "drives/", "drives/d/", "drives/d/intro.avi", "velmor.INI"};
    EXPECT_EQ(paths, want);
  }
}

}  // namespace
