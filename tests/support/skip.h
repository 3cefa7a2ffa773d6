// Tests of what one system has and another has not: skipped there, with the reason.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define TAVRO_SKIP_ON_WINDOWS(why) GTEST_SKIP() << "not on Windows: " << why
#else
#define TAVRO_SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif

// The reasons that come up more than once.
#define TAVRO_MOUNT_TABLE "discs are drive letters there, not mounts (tests/windows has the drive search)"
#define TAVRO_IMAGE_MAKER "the disc image is made by genisoimage, a program of this machine (scripts/windows-test reads one under Wine)"
