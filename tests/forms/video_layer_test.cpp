// The window's video layer as the host shows it: a layer at a whole fraction of the window
// is shown, and repainted, enlarged to the window.
#include <gtest/gtest.h>

#include "backend/headless/headless_backend.h"
#include "forms/application.h"
#include "replay/trace.h"

using namespace tavro::platform;

namespace {

TEST(VideoLayer, ASmallLayerIsShownAndRepaintedAtTheWindowsSize) {
  HeadlessBackend backend;
  Trace trace;
  Application app{backend, trace};
  app.BeginVideo();
  EXPECT_TRUE(backend.last_frame() == Surface(kWindowWidth, kWindowHeight, kBlack));

  Surface picture(kWindowWidth / 2, kWindowHeight / 2);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) picture.Set(x, y, Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7));
  const Surface shown = Enlarged(picture, 2);
  const Surface back = app.PresentVideo(picture);
  EXPECT_NE(LayerZoom(back), 0) << "the host hands back the layer it showed before";
  EXPECT_TRUE(back == Surface(back.Width(), back.Height(), kBlack));
  EXPECT_TRUE(backend.last_frame() == shown);

  // A repaint during the video composes the window from the layer.
  const int presents = backend.presents();
  Event expose;
  expose.type = EventType::Expose;
  backend.Push(expose);
  Event got;
  EXPECT_FALSE(app.WaitVideoEvent(got, 0));
  EXPECT_GT(backend.presents(), presents);
  EXPECT_TRUE(backend.last_frame() == shown);

  // A layer of any other size is not shown and comes back as it was.
  const Surface odd(300, 200, kWhite);
  EXPECT_TRUE(app.PresentVideo(odd) == odd);
  EXPECT_TRUE(backend.last_frame() == shown);
  app.EndVideo();
}

}  // namespace
