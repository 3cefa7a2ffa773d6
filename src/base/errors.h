// The platform's errors. Each carries the message the user sees in the default error report.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tavro::platform {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Cannot open file <full path>", or "Cannot open file <full path>: <reason>" where the
// platform refused a file it could have opened (not a regular file, too large).
class EFOpenError : public PlatformError {
 public:
  explicit EFOpenError(const std::string& path) : PlatformError("Cannot open file " + path) {}
  EFOpenError(const std::string& path, const std::string& reason)
      : PlatformError("Cannot open file " + path + ": " + reason) {}
};

// "'<text>' is not a valid integer value"
class EConvertError : public PlatformError {
 public:
  using PlatformError::PlatformError;
  static EConvertError NotAnInteger(const std::string& text) {
    return EConvertError("'" + text + "' is not a valid integer value");
  }
};

// "List index out of bounds"
class EListError : public PlatformError {
 public:
  EListError() : PlatformError("List index out of bounds") {}
};

// A wave audio device error, "No MCI device open" among them.
class EMCIDeviceError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// "No wave audio device": the machine has no sound output to open (no sound card, no sound
// server, or a driver asked for that does not exist). The machine's limit rather than the
// title's fault, so the click and the video go on without sound. reason() says why, in the
// sound system's words where it gave any.
class ENoAudioDevice : public EMCIDeviceError {
 public:
  explicit ENoAudioDevice(std::string reason = {}) : EMCIDeviceError("No wave audio device"), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// A picture file that is not a Windows bitmap the decoder can read.
class EInvalidGraphic : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace tavro::platform
