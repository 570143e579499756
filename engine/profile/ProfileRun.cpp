/*
 * Runs a profile's tests in their listed order on one file that stays open throughout. The place
 * is announced first, then the test file is made if the user named none, and each measured
 * direction is handed to the caller before the next begins. An exception from a callback or a test
 * ends the run, and unwinding closes the file and then removes a made one.
 */
#include "engine/profile/ProfileRun.h"

#include <optional>

#include "engine/MadeTestFile.h"
#include "platform/files/IoFile.h"
#include "platform/os/FileName.h"
#include "platform/os/Storage.h"

namespace korvex {

void RunProfile(const ProfileRunInputs& inputs,
                const std::function<void(const ProfilePlace&)>& starting,
                const std::function<void(const TestFigures&)>& done) {
  const std::string& place = inputs.test_file.empty() ? inputs.temp_folder : inputs.test_file;
  starting({place, FileSystemType(place)});
  // Looked at before the file is made, so a request that arrives during the announcement leaves
  // nothing to remove.
  if (inputs.settings.stop != nullptr) inputs.settings.stop->RaiseIfRequested();
  // Declared first, so the file is closed before it is removed.
  std::optional<MadeTestFile> made;
  if (inputs.test_file.empty()) {
    std::string folder = inputs.temp_folder;
    // An empty folder stays empty, because a separator alone would name the root.
    if (!folder.empty() && !IsPathSeparator(folder.back())) folder += kPathSeparator;
    // The tests write the made file in place: nothing is written beside it.
    const StopRequest* stop = inputs.settings.stop;
    made.emplace(folder, inputs.test_size, 0, [&](std::int64_t written, std::int64_t size) {
      if (inputs.making) inputs.making(written, size);
      if (stop != nullptr) stop->RaiseIfRequested();
    });
  }
  const IoFile file(made ? made->Name() : inputs.test_file,
                    made ? IoFile::Access::ReadWrite : IoFile::Access::Read, inputs.direct);
  // On a user's file, Write and Mixed tests give no figures at all, and ReadThenWrite gives only
  // its read.
  const auto run = [&](const ProfileTest& test, Direction direction) {
    // A user's file is never written.
    if (made || direction == Direction::Read) {
      done(RunProfileTest(file, test, direction, inputs.settings));
    }
  };
  for (const ProfileTest& test : inputs.profile->tests) {
    switch (test.transfers) {
      case Transfers::ReadThenWrite:
        run(test, Direction::Read);
        run(test, Direction::Write);
        break;
      case Transfers::Read:
        run(test, Direction::Read);
        break;
      case Transfers::Write:
        run(test, Direction::Write);
        break;
      case Transfers::Mixed:
        run(test, Direction::Mixed);
        break;
    }
  }
}

}  // namespace korvex
