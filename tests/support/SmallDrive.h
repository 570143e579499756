// On Windows, the small drive a test may fill: the folder that `bash scripts/korvex.sh
// test-windows` mounts a 64 KiB tmpfs on and names, as wine names it, in KORVEX_FULL_DRIVE.
#pragma once

#include <cstdlib>
#include <string>

namespace korvex::test {

// The folder, or empty when the run has none (mounting needs root).
inline std::string SmallDrive() {
  const char* folder = std::getenv("KORVEX_FULL_DRIVE");
  return folder != nullptr ? folder : "";
}

// The reason of a test's skip without it.
constexpr const char* kNoSmallDrive =
    "no small drive to fill: bash scripts/korvex.sh test-windows mounts one as root and names it "
    "in KORVEX_FULL_DRIVE";

}  // namespace korvex::test
