// What the window shows after Present, read back from its framebuffer.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "sdl_test_util.h"

using namespace tavro::platform;
using namespace tavro::platform::sdl;
using namespace tavro::platform::sdl::testing;

namespace {

// Every pixel different from its neighbours, so that a shift or a wrong scale shows.
Surface Pattern() {
  // No two pixels of the 640x480 frame share a colour. Red steps by 7 per column and green by 3
  // per row, so each repeats only after 256 steps. Blue then tells the 256-pixel blocks apart: at
  // x = 600, y = 300 it is 2 * 64 + 1 * 16 + 8 = 152. Its largest value still fits a byte.
  Surface s(kWindowWidth, kWindowHeight);
  for (int y = 0; y < kWindowHeight; ++y)
    for (int x = 0; x < kWindowWidth; ++x)
      s.Set(x, y, Rgb(static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3 + 1), static_cast<uint8_t>((x >> 8) * 64 + (y >> 8) * 16 + 8)));
  return s;
}

// A copy of the window's pixels, row after row with no padding, so the index is y * w + x. At
// drops the top byte, which carries no colour in this layout, so that values compare directly with
// a Surface's 0xRRGGBB.
struct Shown {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF; }
};

Shown ReadBack(SdlBackend& backend) {
  Shown s;
  SDL_Surface* fb = backend.Framebuffer();
  // The failure has to be recorded here: the empty result gives ShowsFrame no pixel to compare, so
  // it would find no mismatch.
  if (!fb) {
    ADD_FAILURE() << "no framebuffer: " << SDL_GetError();
    return s;
  }
  s.w = fb->w;
  s.h = fb->h;
  s.pixels.resize(static_cast<size_t>(s.w) * static_cast<size_t>(s.h));
  // The framebuffer's rows may be padded, hence its own pitch for the source. The copy is tightly
  // packed at four bytes a pixel.
  EXPECT_EQ(SDL_ConvertPixels(s.w, s.h, fb->format->format, fb->pixels, fb->pitch, SDL_PIXELFORMAT_RGB888,
                              s.pixels.data(), s.w * 4),
            0)
      << SDL_GetError();
  return s;
}

// The frame at the viewport's place and scale, black everywhere else; the first mismatch.
::testing::AssertionResult ShowsFrame(SdlBackend& backend, const Surface& frame) {
  const Shown shown = ReadBack(backend);
  // Place and scale are asked for on each call, so the same check holds after a switch to full
  // screen and back.
  const TRect d = backend.CurrentViewport().Dest();
  const int s = backend.CurrentViewport().Scale();
  for (int y = 0; y < shown.h; ++y) {
    for (int x = 0; x < shown.w; ++x) {
      // Integer division gives every window pixel of an enlarged block the same frame pixel: at
      // scale 2 with Left 0, columns 6 and 7 both expect frame column 3.
      const uint32_t want = d.ContainsPixel(x, y) ? frame.At((x - d.Left) / s, (y - d.Top) / s) : kBlack;
      if (shown.At(x, y) != want)
        return ::testing::AssertionFailure() << "window pixel " << x << "," << y << " is " << std::hex << shown.At(x, y)
                                             << ", not " << want;
    }
  }
  return ::testing::AssertionSuccess();
}

// Per case: the scale, and whether the frame goes through SDL's converting blit (the way
// for a framebuffer whose layout is not the frame's) instead of the direct copy.
class SdlPresentTest : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  int Scale() const { return std::get<0>(GetParam()); }
  std::unique_ptr<SdlBackend> Make() {
    auto backend = MakeBackend(Scale());
    backend->UseGenericBlit(std::get<1>(GetParam()));
    return backend;
  }
};

TEST_P(SdlPresentTest, ShowsEveryPixelScaleByScale) {
  auto backend = Make();
  EXPECT_EQ(backend->CurrentViewport().Scale(), Scale());
  EXPECT_EQ(backend->CurrentViewport().Dest(), (TRect{0, 0, 640 * Scale(), 480 * Scale()}));
  const Surface frame = Pattern();
  backend->Present(frame);
  EXPECT_TRUE(ShowsFrame(*backend, frame));
}

TEST_P(SdlPresentTest, EachPresentShowsEveryChangeSinceTheLast) {
  auto backend = Make();
  Surface frame = Pattern();
  backend->Present(frame);
  // Changes at the corners, a wipe's one-column strip, one pixel, one row, none at all.
  const TRect changes[] = {{0, 0, 1, 1}, {639, 479, 640, 480}, {300, 0, 301, 480}, {320, 240, 321, 241},
                           {0, 100, 640, 101}, {0, 0, 0, 0}};
  // The ink changes every round, so a strip crossing an earlier one still alters the pixels where
  // they meet. The changes pile up in one frame, and the last, empty rectangle presents it
  // unchanged.
  uint32_t ink = 0x123456;
  for (const TRect& r : changes) {
    frame.FillRect(r, ink);
    ink += 0x010101;
    backend->Present(frame);
    EXPECT_TRUE(ShowsFrame(*backend, frame)) << "after changing " << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom;
  }
}

TEST_P(SdlPresentTest, ExposeAndFullScreenToggleShowTheLastFrameAgain) {
  auto backend = Make();
  // Events left from opening the window are taken out first, so that the wait below receives the
  // pushed expose.
  DrainEvents(*backend);
  const Surface frame = Pattern();
  backend->Present(frame);
  // Something else paints the window (as a window system does when it loses the contents).
  SDL_Surface* fb = backend->Framebuffer();
  ASSERT_NE(fb, nullptr);
  SDL_FillRect(fb, nullptr, SDL_MapRGB(fb->format, 255, 0, 0));
  // Proves that the red really reached the framebuffer; otherwise the check after the expose could
  // pass without any repaint. Pattern has no pure red, its blue being at least 8.
  ASSERT_FALSE(ShowsFrame(*backend, frame));
  PushExpose(*backend);
  Event e;
  // Present is not called again after the red fill, so the backend must restore the picture from
  // what it kept.
  ASSERT_TRUE(backend->WaitEvent(e, 1'000'000));
  EXPECT_EQ(e.type, EventType::Expose);
  EXPECT_TRUE(ShowsFrame(*backend, frame));

  backend->SetFullscreen(true);
  Settle(*backend);
  EXPECT_TRUE(ShowsFrame(*backend, frame)) << "in full screen";
  backend->SetFullscreen(false);
  Settle(*backend);
  EXPECT_TRUE(ShowsFrame(*backend, frame)) << "back in the window";
}

TEST_P(SdlPresentTest, AWholeFramePresentIsFollowedCorrectlyByAnyOther) {
  auto backend = Make();
  DrainEvents(*backend);
  const Surface before = Pattern();
  backend->Present(before);
  // A video picture, then the window's own picture again, unchanged since before it: what
  // was last compared is no longer what the window shows.
  Surface picture(kWindowWidth, kWindowHeight, 0x204060);
  picture.FillRect(TRect{10, 10, 630, 470}, 0x806040);
  backend->PresentWhole(picture);
  EXPECT_TRUE(ShowsFrame(*backend, picture));
  PushExpose(*backend);
  Event e;
  ASSERT_TRUE(backend->WaitEvent(e, 1'000'000));
  // The expose must bring back the picture shown last, not the frame last given to Present.
  EXPECT_TRUE(ShowsFrame(*backend, picture)) << "after an expose";
  backend->Present(before);
  EXPECT_TRUE(ShowsFrame(*backend, before));
  // A single changed pixel shows that comparing frame with frame works again after the whole
  // picture was replaced.
  Surface changed = before;
  changed.FillRect(TRect{0, 0, 1, 1}, kWhite);
  backend->Present(changed);
  EXPECT_TRUE(ShowsFrame(*backend, changed));
}

TEST_P(SdlPresentTest, AVideoLayerAtAWholeFractionOfTheWindowIsShownEnlarged) {
  auto backend = Make();
  DrainEvents(*backend);
  backend->Present(Pattern());
  // Each zoom divides both 640 and 480 exactly, giving layers of 320x240, 64x48 and 4x3.
  for (int zoom : {2, 10, 160}) {
    Surface layer(kWindowWidth / zoom, kWindowHeight / zoom);
    for (int y = 0; y < layer.Height(); ++y)
      for (int x = 0; x < layer.Width(); ++x) layer.Set(x, y, Rgb(static_cast<uint8_t>(x * 5 + zoom), static_cast<uint8_t>(y * 3), 0x40));
    backend->PresentWhole(layer);
    // The window's scale comes on top of the zoom: at zoom 10 and scale 3, one layer pixel covers
    // 30x30 window pixels.
    EXPECT_TRUE(ShowsFrame(*backend, Enlarged(layer, zoom))) << "zoom " << zoom;
  }
}

// Three scales times two ways of copying: every TEST_P above runs six times.
INSTANTIATE_TEST_SUITE_P(Scales, SdlPresentTest,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Values(false, true)));

TEST(SdlPresentFullscreenTest, FrameIsCentredOnBlackAtAWholeScale) {
  auto backend = MakeBackend(1, true);
  DrainEvents(*backend);
  SDL_Surface* fb = backend->Framebuffer();
  ASSERT_NE(fb, nullptr);
  const int w = fb->w, h = fb->h;
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  EXPECT_EQ(w, desktop.w);
  EXPECT_EQ(h, desktop.h);
  const Surface frame = Pattern();
  backend->Present(frame);
  EXPECT_TRUE(ShowsFrame(*backend, frame));
}

TEST(SdlPresentFrameSizeTest, AFrameOfAnotherSizeShowsWhatOverlaps) {
  auto backend = MakeBackend(1);
  Surface small(100, 50, kWhite);
  backend->Present(small);
  Surface want(kWindowWidth, kWindowHeight, kBlack);
  want.FillRect(TRect{0, 0, 100, 50}, kWhite);
  EXPECT_TRUE(ShowsFrame(*backend, want));
  // Larger than the window both ways, so the extra 60 columns and 20 rows are cut off. It must
  // also cover the white and black left by the small frame.
  backend->Present(Surface(700, 500, kNavy));
  EXPECT_TRUE(ShowsFrame(*backend, Surface(kWindowWidth, kWindowHeight, kNavy)));
}

}  // namespace
