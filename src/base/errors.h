// The platform's errors. Each carries the message the user sees in the default error report.
#pragma once

#include <stdexcept>
#include <string>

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

// A picture file that is not a Windows bitmap the decoder can read.
class EInvalidGraphic : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace tavro::platform
