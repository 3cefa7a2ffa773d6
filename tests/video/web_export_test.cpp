// The browser edition's export: the site's folder with the title's files as they are, its
// video among them where the title looks for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "../support/skip.h"
#include "../support/temp_dir.h"
#include "videolib/ffmpeg/media_file.h"
#include "videolib/ffmpeg/web_export.h"
#include "videolib/ffmpeg/web_site.h"
#include "test_avi.h"

namespace fs = std::filesystem;
using namespace tavro;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bytes of a gzip stream; nullopt when it is not a whole, sound one.
std::optional<std::string> Gunzip(const std::string& gz) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  if (r != Z_STREAM_END) return std::nullopt;
  return out;
}

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = base_ / "title";
    web_ = base_ / "web";
    fs::create_directories(root_ / "FINL_IMS");
    fs::create_directories(root_ / "txtfiles");
    fs::create_directories(root_ / "Audio");
    fs::create_directories(web_);
    std::ofstream(root_ / "FINL_IMS" / "m.bmp", std::ios::binary) << "picture";
    std::ofstream(root_ / "txtfiles" / "QMap.txt", std::ios::binary) << "1,2\r\n";
    std::ofstream(root_ / "txtfiles" / "a \"b\".txt", std::ios::binary) << "text";
    std::ofstream(root_ / "Audio" / "CLICK.WAV", std::ios::binary) << "wave";
    std::ofstream(root_ / "velmor.INI", std::ios::binary) << "[CDROM]\r\ndrive=e:\r\n";
    std::ofstream(root_ / "other.txt", std::ios::binary) << "not the title's";
    for (const std::string& f : platform::WebBuildFiles()) std::ofstream(web_ / f, std::ios::binary) << f;
    request_.root = root_.string();
    request_.web_files = web_.string();
    request_.out = (base_ / "site").string();
  }

  const tavro::testing::TempDir base_{"tavro_web_export"};
  fs::path root_, web_;
  platform::WebExport request_;
};

TEST_F(SiteTest, TheTitlesFilesAreCopiedAsTheyAreAndListed) {
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error)) << error;
  const fs::path site = request_.out;
  EXPECT_EQ(Slurp(site / "FINL_IMS" / "m.bmp"), "picture");
  EXPECT_EQ(Slurp(site / "txtfiles" / "QMap.txt"), "1,2\r\n");
  EXPECT_EQ(Slurp(site / "Audio" / "CLICK.WAV"), "wave");
  EXPECT_EQ(Slurp(site / "velmor.INI"), "[CDROM]\r\ndrive=e:\r\n");
  EXPECT_FALSE(fs::exists(site / "other.txt"));
  for (const std::string& f : platform::WebBuildFiles()) EXPECT_EQ(Slurp(site / f), f);
  const std::string json = Slurp(site / "title.json");
  for (const char* name : {"\"FINL_IMS/m.bmp\"", "\"txtfiles/QMap.txt\"", "\"txtfiles/a \\\"b\\\".txt\"",
                           "\"Audio/CLICK.WAV\"", "\"velmor.INI\""}) {
#ifdef _WIN32
    if (std::string(name).find('b') != std::string::npos) continue;  // no quote can be in a file's name there
#endif
    EXPECT_NE(json.find(name), std::string::npos) << name << " in " << json;
  }
  // Each with its size and hash: the page fetches it when the title opens it, and caches it
  // under the hash.
  EXPECT_NE(json.find("{\"path\": \"velmor.INI\", \"size\": 19, \"sha256\": "
                      "\"c5d51424cf978a4a2ee484b333bd5c7a3dedbdf220cf5c503faf77d94a2d0cd6\"}"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find("\"video\""), std::string::npos);  // none was asked for
}

// What compresses well gets NAME.gz beside it, listed with its size, whose bytes are the
// file's own; the manifest's size and hash stay the original's. What would save little
// (a few bytes of text) is sent as it is.
TEST_F(SiteTest, FilesThatCompressWellHaveACompressedCopyListedBesideThem) {
  std::string picture(200000, '\0');
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i / 640) % 7);
  std::ofstream(root_ / "FINL_IMS" / "flat.bmp", std::ios::binary) << picture;
  request_.generated.emplace_back("font-metrics.json", std::string(50000, 'x'));
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error)) << error;
  const fs::path site = request_.out;
  EXPECT_EQ(Slurp(site / "FINL_IMS" / "flat.bmp"), picture);
  const std::string gz = Slurp(site / "FINL_IMS" / "flat.bmp.gz");
  EXPECT_LT(gz.size(), picture.size() / 10);
  EXPECT_EQ(Gunzip(gz), picture);
  const std::string json = Slurp(site / "title.json");
  EXPECT_NE(json.find("{\"path\": \"FINL_IMS/flat.bmp\", \"size\": 200000, \"sha256\": \""), std::string::npos) << json;
  EXPECT_NE(json.find("\"gz\": " + std::to_string(gz.size()) + "}"), std::string::npos) << json;
  // The program's own files are listed apart, the generated ones among them.
  const size_t program = json.find("\"program\": [");
  ASSERT_NE(program, std::string::npos) << json;
  EXPECT_GT(json.find("{\"path\": \"font-metrics.json\", \"size\": 50000", program), program) << json;
  EXPECT_EQ(Gunzip(Slurp(site / "font-metrics.json.gz")), std::string(50000, 'x'));
  EXPECT_GT(json.find("{\"path\": \"tavro.wasm\"", program), program) << json;
  EXPECT_FALSE(fs::exists(site / "FINL_IMS" / "m.bmp.gz"));
  EXPECT_FALSE(fs::exists(site / "tavro.wasm.gz"));  // ten bytes here
  EXPECT_FALSE(fs::exists(site / "index.html.gz"));  // the page's own come by its HTML
}

// The parts of the video its open reads (which the page fetches before the program asks):
// whole pieces, in order, apart, from the file's start; and they are all the open needs:
// the file with every other byte wiped opens as the file itself does.
TEST(OpenReadsTest, TheListedPartsAreAllTheOpenReads) {
  const tavro::testing::TempDir dir{"tavro_open_reads"};
  for (const bool b_frames : {false, true}) {
    test::TestAviDesc desc;
    desc.video = b_frames ? test::TestVideo::Mpeg4 : test::TestVideo::Mjpeg;
    desc.b_frames = b_frames ? 2 : 0;
    desc.frames = 120;
    const std::string video = test::TestAviPath(desc);
    const uint64_t piece = 4096;
    const auto reads = platform::MediaFile::OpenReads(video, piece);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front().first, 0u);
    const std::string bytes = Slurp(video);
    std::string wiped(bytes.size(), '\0');
    uint64_t end = 0, listed = 0;
    for (const auto& [from, to] : reads) {
      EXPECT_TRUE(from >= end && from < to && from % piece == 0 && to % piece == 0) << from << " " << to;
      end = to;
      const uint64_t stop = std::min<uint64_t>(to, bytes.size());
      std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(stop),
                wiped.begin() + static_cast<std::ptrdiff_t>(from));
      listed += stop - from;
    }
    EXPECT_LT(listed, bytes.size()) << "the whole file is listed: the test shows nothing";
    const fs::path copy = fs::path(dir.path()) / (b_frames ? "b.avi" : "a.avi");
    std::ofstream(copy, std::ios::binary) << wiped;
    auto original = platform::MediaFile::Open(video);
    auto only_listed = platform::MediaFile::Open(copy.string());
    ASSERT_TRUE(original && only_listed);
    EXPECT_EQ(only_listed->LastFrame(), original->LastFrame());
    EXPECT_EQ(only_listed->HasAudio(), original->HasAudio());
    EXPECT_EQ(platform::MediaFile::OpenReads(copy.string(), piece), reads);
  }
}

TEST_F(SiteTest, TheVideoLiesWhereTheTitleLooksAsItIsAndIsListed) {
  test::TestAviDesc desc;
  desc.video = test::TestVideo::Mjpeg;
  desc.frames = 20;
  request_.video = test::TestAviPath(desc);
  request_.video_place = "drives/e/intro.avi";
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error)) << error;
  const fs::path copy = fs::path(request_.out) / "drives" / "e" / "intro.avi";
  EXPECT_EQ(Slurp(copy), Slurp(request_.video));
  const std::string json = Slurp(fs::path(request_.out) / "title.json");
  EXPECT_NE(json.find("\"drives/e/intro.avi\""), std::string::npos) << json;
  for (const auto& e : fs::recursive_directory_iterator(request_.out))
    EXPECT_NE(e.path().extension(), ".webm") << e.path();
}

// The video is opened as the title opens it: an AVI and that file only. A playlist in its
// place names another video, which must not end up in the public site; a file that is no
// video at all is refused by its name too.
TEST_F(SiteTest, AVideoThatIsAPlaylistIsRefusedAndNothingOfItIsCopied) {
  test::TestAviDesc desc;
  desc.video = test::TestVideo::Mjpeg;
  desc.frames = 10;
  const std::string other = test::TestAviPath(desc);
  const std::string hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n";
  for (const std::string& list : {hls + other + "\n#EXT-X-ENDLIST\n", hls + "file://" + other + "\n#EXT-X-ENDLIST\n",
                                   "ffconcat version 1.0\nfile '" + other + "'\n", std::string("not a video")}) {
    fs::remove_all(request_.out);
    std::ofstream(root_ / "intro.avi") << list;
    request_.video = (root_ / "intro.avi").string();
    request_.video_place = "drives/e/intro.avi";
    std::string error;
    EXPECT_FALSE(platform::ExportWeb(request_, error)) << list;
    EXPECT_NE(error.find("intro.avi"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(fs::path(request_.out) / "drives" / "e" / "intro.avi")) << list;
  }
}

// A link among the title's files may point anywhere: nothing is written outside the site
// and the file it names is not published, under its own name or the link's.
TEST_F(SiteTest, SymbolicLinksAreNotFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: symbolic links need a privilege there";
#endif
  const fs::path outside = base_ / "elsewhere";
  fs::create_directories(outside / "deep");
  std::ofstream(outside / "secret.bmp") << "secret";
  std::ofstream(outside / "deep" / "QMap.txt") << "secret";
  fs::remove_all(root_ / "txtfiles");
  fs::create_directory_symlink(outside / "deep", root_ / "txtfiles");
  fs::create_symlink(outside / "secret.bmp", root_ / "FINL_IMS" / "a.bmp");
  fs::remove(root_ / "Audio" / "CLICK.WAV");
  fs::create_symlink(outside / "secret.bmp", root_ / "Audio" / "CLICK.WAV");
  // The site's folder sits one level below base_, so a name made from a link's target
  // ("../elsewhere/secret.bmp") would land beside it.
  request_.out = (base_ / "out" / "site").string();
  std::vector<std::string> log;
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error, [&](const std::string& m) { log.push_back(m); })) << error;
  const fs::path site = request_.out;
  EXPECT_EQ(Slurp(site / "FINL_IMS" / "m.bmp"), "picture");  // the real files still go
  EXPECT_FALSE(fs::exists(site / "FINL_IMS" / "a.bmp"));
  EXPECT_FALSE(fs::exists(site / "Audio" / "CLICK.WAV"));
  EXPECT_FALSE(fs::exists(base_ / "out" / "elsewhere"));
  EXPECT_FALSE(fs::exists(base_ / "out" / "secret.bmp"));
  for (const auto& e : fs::recursive_directory_iterator(base_ / "out")) {
    if (e.is_regular_file()) {
      EXPECT_NE(Slurp(e.path()), "secret") << e.path();
    }
  }
  const std::string json = Slurp(site / "title.json");
  EXPECT_EQ(json.find("a.bmp"), std::string::npos) << json;
  EXPECT_EQ(json.find("CLICK"), std::string::npos) << json;
  EXPECT_EQ(json.find("QMap"), std::string::npos) << json;
  EXPECT_EQ(json.find(".."), std::string::npos) << json;
  bool said = false;
  for (const auto& m : log) said = said || (m.find("a.bmp") != std::string::npos && m.find("symbolic link") != std::string::npos);
  EXPECT_TRUE(said) << "the skipped link is not named";
}

// Files that are not the site's are not written over unasked: a folder holding files is
// taken only when an earlier export stamped it, or with --force.
TEST_F(SiteTest, AFolderHoldingOtherFilesIsWrittenOverOnlyWhenForcedOrAnEarlierExport) {
  const fs::path site = request_.out;
  fs::create_directories(site);
  std::ofstream(site / "index.html") << "mine";
  std::string error;
  EXPECT_FALSE(platform::ExportWeb(request_, error));
  EXPECT_NE(error.find("holds files and is no earlier export"), std::string::npos) << error;
  EXPECT_NE(error.find("--force"), std::string::npos) << error;
  EXPECT_EQ(Slurp(site / "index.html"), "mine");
  EXPECT_FALSE(fs::exists(site / platform::kSiteStamp));

  request_.force = true;
  std::vector<std::string> log;
  ASSERT_TRUE(platform::ExportWeb(request_, error, [&](const std::string& m) { log.push_back(m); })) << error;
  EXPECT_EQ(Slurp(site / "index.html"), "index.html");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.front().find("holds other files"), std::string::npos) << log.front();
  // Said at the end: how many files went where, and how many replaced one.
  EXPECT_EQ(log.back().rfind("wrote ", 0), 0u) << log.back();
  EXPECT_NE(log.back().find(" files into " + request_.out + " (1 of them over files already there)"), std::string::npos)
      << log.back();

  // Stamped, it is an earlier export: the next one goes without --force.
  request_.force = false;
  log.clear();
  ASSERT_TRUE(platform::ExportWeb(request_, error, [&](const std::string& m) { log.push_back(m); })) << error;
  EXPECT_NE(log.back().find("over files already there"), std::string::npos) << log.back();
  // An empty folder is as good as a new one.
  request_.out = (base_ / "empty").string();
  fs::create_directories(request_.out);
  EXPECT_TRUE(platform::ExportWeb(request_, error)) << error;
}

TEST_F(SiteTest, ASiteInsideTheTitleOrItsDiscIsRefused) {
  TAVRO_SKIP_ON_WINDOWS("it makes symbolic links, which Wine cannot");
  fs::create_directories(base_ / "disc");
  request_.disc = (base_ / "disc").string();
  fs::create_directory_symlink(root_ / "txtfiles", base_ / "into-title");
  for (const fs::path& out : {root_, root_ / "site", root_ / "FINL_IMS" / "deep" / "site", base_ / "disc" / "site",
                              base_ / "into-title" / "site"}) {
    request_.out = out.string();
    std::string error;
    EXPECT_FALSE(platform::ExportWeb(request_, error)) << out;
    EXPECT_NE(error.find("lies inside"), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(root_ / "site"));
  EXPECT_FALSE(fs::exists(root_ / "index.html"));
  EXPECT_FALSE(fs::exists(root_ / "txtfiles" / "site"));
  EXPECT_TRUE(fs::is_empty(base_ / "disc"));
  // Beside them is fine.
  request_.out = (base_ / "title-site").string();
  std::string error;
  EXPECT_TRUE(platform::ExportWeb(request_, error)) << error;
}

// Links planted in an earlier export's folder are replaced (a file's) or refused (a
// folder's), never written through.
TEST_F(SiteTest, NoLinkInTheSitesFolderIsWrittenThrough) {
  TAVRO_SKIP_ON_WINDOWS("it makes symbolic links, which Wine cannot");
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error)) << error;
  const fs::path site = request_.out;
  const fs::path outside = base_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "victim") << "keep";
  for (const char* name : {"title.json", "index.html", "tavro.wasm"}) {
    fs::remove(site / name);
    fs::create_symlink(outside / "victim", site / name);
  }
  ASSERT_TRUE(platform::ExportWeb(request_, error)) << error;
  EXPECT_EQ(Slurp(outside / "victim"), "keep");
  for (const char* name : {"title.json", "index.html", "tavro.wasm"}) {
    EXPECT_FALSE(fs::is_symlink(site / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(site / name)) << name;
  }
  fs::remove_all(site / "txtfiles");
  fs::create_directory_symlink(outside, site / "txtfiles");
  EXPECT_FALSE(platform::ExportWeb(request_, error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
}

TEST_F(SiteTest, AMissingBrowserBuildIsNamed) {
  fs::remove(web_ / "tavro.wasm");
  std::string error;
  EXPECT_FALSE(platform::ExportWeb(request_, error));
  EXPECT_NE(error.find("tavro.wasm"), std::string::npos) << error;
  EXPECT_NE(error.find("scripts/tavro web"), std::string::npos) << error;
}

}  // namespace
