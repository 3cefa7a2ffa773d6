// The shape of a stream of 16-bit sound samples: frames a second and channels a frame.
#pragma once

namespace tavro::platform {

struct AudioFormat {
  int rate = 22050;
  int channels = 1;
};

}  // namespace tavro::platform
