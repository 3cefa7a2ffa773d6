// Disc images for tests, written with genisoimage from a folder the test fills.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavro::test {

enum class IsoNames { Plain, Joliet, RockRidge };

inline const char* Name(IsoNames n) { return n == IsoNames::Plain ? "plain" : n == IsoNames::Joliet ? "Joliet" : "Rock Ridge"; }

// Plain: ISO 9660 level 1 only, so the names are upper-case 8.3 with ";1" versions.
// Joliet, RockRidge: that extension too, with the names as the folder spells them.
inline bool MakeIso(const std::filesystem::path& folder, const std::filesystem::path& image, IsoNames names) {
  const std::string cmd = std::string("genisoimage -quiet ") + (names == IsoNames::Joliet ? "-J " : names == IsoNames::RockRidge ? "-R " : "") + "-o '" +
                          image.string() + "' '" + folder.string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd << " (genisoimage is in scripts/tavro's packages)";
  return rc == 0;
}

}  // namespace tavro::test
