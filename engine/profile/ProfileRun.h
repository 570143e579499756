// A whole profile: each of its tests read, then written (or only one of them, or both mixed, as
// the test says), on the user's file (reads only, never written) or on a test file made for the
// run (engine/MadeTestFile.h) and removed at its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/MadeTestFile.h"
#include "engine/profile/ProfileRunner.h"
#include "engine/profile/ProfileTests.h"

namespace korvex {

struct ProfileRunInputs {
  const Profile* profile;
  std::string test_file;    // the user's file, read only; empty to make one
  std::string temp_folder;  // where the made file goes
  std::int64_t test_size;   // bytes of the made file, a multiple of 1 MiB
  bool direct = true;       // O_DIRECT; false runs through the page cache
  ProfileSettings settings;
  MadeTestFile::Progress making{};  // told how much of the made file is written; may be empty
};

// Where a profile runs, as its heading names it: the user's file, or the folder the test file is
// made in, and the type of the file system there ("ext4"; "unknown" when the mount table doesn't
// say).
struct ProfilePlace {
  std::string path;
  std::string file_system_type;
};

// Runs the profile: gives `starting` the place before anything is made or measured, then each
// direction of each test to `done` as it ends. Failures raise the platform's errors, and a signal
// EInterrupted between passes, and a stop request (inputs.settings.stop) EInterrupted "Stopped"
// within a transfer or while the file is made; the made file is gone by the time they leave.
void RunProfile(const ProfileRunInputs& inputs,
                const std::function<void(const ProfilePlace&)>& starting,
                const std::function<void(const TestFigures&)>& done);

}  // namespace korvex
