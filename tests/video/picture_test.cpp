// The picture writer's two layers: the window-sized one, and the smallest whole fraction of
// the window that shows the same once enlarged (what the library hands the host).
#include <gtest/gtest.h>

#include "videolib/ffmpeg/av_ptrs.h"
#include "videolib/ffmpeg/media_file.h"
#include "videolib/ffmpeg/picture.h"
#include "test_avi.h"

using namespace tavro;
using namespace tavro::platform;

namespace {

// Frame 2 of a generated MJPEG file of the given size.
av::FramePtr DecodeFrame2(int width, int height) {
  test::TestAviDesc desc;
  desc.video = test::TestVideo::Mjpeg;
  desc.sound = test::TestSound::None;
  desc.frames = 3;
  desc.width = width;
  desc.height = height;
  auto media = MediaFile::Open(test::TestAviPath(desc));
  if (!media) return nullptr;
  auto packet = av::NewPacket();
  auto frame = av::NewFrame();
  while (av_read_frame(media->Format(), packet.get()) >= 0) {
    const bool video = packet->stream_index == media->VideoIndex();
    if (video) avcodec_send_packet(media->VideoDecoder(), packet.get());
    av_packet_unref(packet.get());
    if (!video) continue;
    while (avcodec_receive_frame(media->VideoDecoder(), frame.get()) == 0) {
      if (media->FrameOfPts(frame->best_effort_timestamp) == 2) return frame;
      av_frame_unref(frame.get());
    }
  }
  return nullptr;
}

TEST(PictureWriter, TheSmallLayerShowsExactlyWhatTheWindowSizedOneDoes) {
  struct Case {
    int width, height;
    AVRational sar;
    int zoom;  // of the small layer
  } cases[] = {
      {320, 240, {1, 1}, 2},   // the title's video
      {64, 48, {1, 1}, 10},
      {160, 120, {1, 1}, 4},
      {224, 240, {1, 1}, 2},   // bars beside it, a width of whole blocks
      {200, 240, {1, 1}, 2},   // bars beside it, a width the converter spills past
      {320, 200, {1, 1}, 2},   // bars above and below
      {96, 48, {1, 1}, 1},     // no whole multiple fits: the window's size
      {640, 480, {1, 1}, 1},
      {800, 600, {1, 1}, 1},   // shrunk
      {160, 240, {2, 1}, 1},   // wide pixels: its place is no multiple of its size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    av::FramePtr frame = DecodeFrame2(c.width, c.height);
    ASSERT_TRUE(frame);
    frame->sample_aspect_ratio = c.sar;
    PictureWriter full_writer, small_writer;
    Surface full(kWindowWidth, kWindowHeight, 0x123456);
    ASSERT_TRUE(full_writer.Draw(frame.get(), full));
    // A layer that last held something else entirely: every pixel must be drawn anew.
    Surface small(kWindowWidth / c.zoom, kWindowHeight / c.zoom, 0xABCDEF);
    ASSERT_TRUE(small_writer.DrawZoomed(frame.get(), small));
    ASSERT_EQ(LayerZoom(small), c.zoom);
    EXPECT_TRUE(Enlarged(small, c.zoom) == full);
    // And a layer of the wrong size, as the host may hand back.
    Surface other(kWindowWidth / 5, kWindowHeight / 5, 0xABCDEF);
    ASSERT_TRUE(small_writer.DrawZoomed(frame.get(), other));
    EXPECT_TRUE(other == small);
  }
}

TEST(LayerZoom, WholeFractionsOfTheWindowOnly) {
  struct Case {
    int w, h, zoom;
  } cases[] = {{640, 480, 1}, {320, 240, 2}, {4, 3, 160}, {64, 48, 10}, {320, 480, 0},
               {300, 240, 0}, {0, 0, 0},     {1280, 960, 0}, {640, 481, 0}};
  for (const auto& c : cases) EXPECT_EQ(LayerZoom(Surface(c.w, c.h)), c.zoom) << c.w << "x" << c.h;
  Surface s(2, 1);
  s.Set(0, 0, 0x010203);
  s.Set(1, 0, 0x040506);
  const Surface big = Enlarged(s, 3);
  ASSERT_EQ(big.Width(), 6);
  ASSERT_EQ(big.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.At(x, y), x < 3 ? 0x010203u : 0x040506u) << x << "," << y;
}

}  // namespace
