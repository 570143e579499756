#include "engine/profile/ProfileRun.h"

#include <optional>

#include "engine/profile/MadeTestFile.h"

namespace korvex {

void RunProfile(const ProfileRunInputs& inputs,
                const std::function<void(const TestFigures&)>& done) {
  std::optional<IoFile> users;
  std::optional<MadeTestFile> made;
  if (!inputs.test_file.empty()) {
    users.emplace(inputs.test_file, IoFile::Access::Read, inputs.direct);
  } else {
    made.emplace(inputs.temp_folder, inputs.test_size, inputs.direct);
  }
  const IoFile& file = made ? made->File() : *users;
  for (const ProfileTest& test : inputs.profile->tests) {
    done(RunProfileTest(file, test, Direction::Read, inputs.settings));
    if (made) done(RunProfileTest(file, test, Direction::Write, inputs.settings));
  }
}

}  // namespace korvex
