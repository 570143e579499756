#include "tests/reliability/RunModel.h"

#include <cerrno>

#include <algorithm>
#include <array>

#include "helpers/HelperVarnask.h"
#include "platform/files/BlockFile.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "tests/support/Failures.h"

namespace korvex::test {
namespace {


// Every pass of the modelled run takes one step of the test clock: 1000 ns.
const long double kPassMilliseconds = static_cast<long double>(1000) / 1000000000 * 1000;

struct PhaseText {
  const char* pass_label;
  const char* average_label;
};

constexpr std::array<PhaseText, 6> kPhases{{
    {"TFileStream read ", "TFileStream read average: "},
    {"AssignFile() read ", "AssignFile() read average: "},
    {"TFileStream read-write ", "TFileStream read-write average: "},
    {"AssignFile() read-write ", "AssignFile() read-write average: "},
    {"TFileStream write ", "TFileStream write average: "},
    {"AssignFile() write ", "AssignFile() write average: "},
}};

std::string Figures(long double rate) { return "00.00:00.00 (" + FormatNumber(rate) + "MB/s)"; }

// The end of the modelled run by a raised error.
struct Raised {
  std::string error_class;
  std::string message;
};

// A block-file open failed: the run adds its line and ends.
struct OpenFailed {};

class Model {
 public:
  Model(const ModelSetup& setup, const Injection& injection)
      : setup_(setup), injection_(injection) {}

  ModelOutcome Run() {
    try {
      RunPhases();
    } catch (const Raised& raised) {
      outcome_.end = ModelOutcome::End::Raised;
      outcome_.error_class = raised.error_class;
      outcome_.message = raised.message;
    } catch (const OpenFailed&) {
      outcome_.end = ModelOutcome::End::BlockOpenFailed;
      outcome_.lines.push_back("AssignFile(): IOError.");
    }
    outcome_.temp_file_left = temp_exists_ && !setup_.temp_is_test;
    return std::move(outcome_);
  }

 private:
  // One call of `kind`; true when it is the injected failure.
  bool Fails(Call kind) {
    outcome_.calls.push_back(kind);
    outcome_.places.push_back(place_ + CallName(kind));
    ++count_[static_cast<int>(kind)];
    return static_cast<std::int64_t>(outcome_.calls.size()) == injection_.fail_call;
  }

  // The bytes that a read or write of `asked` bytes may move, after its Fails() was false.
  std::int64_t Moved(Call kind, std::int64_t asked) const {
    if (injection_.shorten != kind || count_[static_cast<int>(kind)] < injection_.shorten_from) {
      return asked;
    }
    return std::min(asked, static_cast<std::int64_t>(injection_.shorten_to));
  }

  int Error() const { return injection_.error_number; }

  // What an open or create that failed leaves: the system's code of a failed call, or the text of
  // what the create refused.
  struct Failure {
    int error = 0;
    std::string refusal;
    bool failed() const { return error != 0 || !refusal.empty(); }
  };

  // The look at a file just opened, which took its sharing (made: by the create, which removes
  // it again when this fails).
  Failure Look(bool made) {
    if (!Fails(Call::Describe)) return {};
    const Failure failure{Error(), ""};
    Fails(Call::Close);
    if (made && !Fails(Call::Remove)) temp_exists_ = false;
    return failure;
  }

  // The open of an existing file: open (with its sharing), look.
  Failure OpenExisting() {
    if (Fails(Call::Open)) return {Error(), ""};
    return Look(false);
  }

  // Whether another process holds the temp file's name: the folder's look-up and, when the run
  // holds no reservation, a probe of the name, closed again.
  bool ReservedElsewhere() {
    if (Fails(Call::Lookup) || reserved_) return false;
    if (Fails(Call::ReserveName)) return Error() == kNameTaken;
    Fails(Call::Close);
    return false;
  }

  // The create of the temp file: only ever a file it makes itself. An old file at the name (a
  // removal that failed) is looked at, its sharing tested (an open shared with nobody), and
  // removed before the file is made.
  Failure CreateNew() {
    if (ReservedElsewhere()) return {0, kInUseRefusal};
    if (Fails(Call::Open)) return {Error(), ""};
    if (setup_.temp_is_test) {
      // A second name of the test file: a file with two links, refused as it is found.
      if (Fails(Call::LookupLink)) return {Error(), ""};
      return {0, "It is a file with other hard links"};
    }
    if (temp_exists_) {
      if (Fails(Call::LookupLink)) return {Error(), ""};
      if (Fails(Call::Open)) {  // the sharing test's open
        if (Error() == kSharingViolation) return {0, kInUseRefusal};
        if (Error() == kIsLink) return {0, "It is a symbolic link"};
        return {Error(), ""};
      }
      if (Fails(Call::Describe)) {
        Fails(Call::Close);
        return {Error(), ""};
      }
      Fails(Call::Close);
      if (Fails(Call::Remove)) return {Error(), ""};
      temp_exists_ = false;
      if (Fails(Call::Open)) return {Error(), ""};
    }
    temp_exists_ = true;
    const Failure failure = Look(true);
    if (!failure.failed()) temp_size_ = 0;
    return failure;
  }

  static std::string Text(const Failure& failure) {
    if (!failure.refusal.empty()) return failure.refusal;
    return failure.error == kSharingViolation ? kSharingViolationText : SystemMessage(failure.error);
  }

  void StreamOpenRead() {
    if (const Failure failure = OpenExisting(); failure.failed()) {
      throw Raised{"EFOpenError",
                   "Cannot open file \"" + AbsolutePath(setup_.test_file) + "\". " + Text(failure)};
    }
  }

  void StreamCreate() {
    if (const Failure failure = CreateNew(); failure.failed()) {
      throw Raised{"EFCreateError", "Cannot create file \"" + AbsolutePath(setup_.temp_file) +
                                        "\". " + Text(failure)};
    }
  }

  // One read of the buffer at `position` of the test file; -1 when the system read fails.
  std::int64_t Read(std::int64_t position) {
    if (Fails(Call::Read)) return -1;
    return std::min(Moved(Call::Read, setup_.buffer_size), setup_.test_size - position);
  }

  // A write of `asked` bytes, going on after a short write until all is written or a write
  // moves nothing; -1 when the system write fails before anything was written.
  std::int64_t Write(std::int64_t asked) {
    std::int64_t done = 0;
    do {
      if (Fails(Call::Write)) return done > 0 ? done : -1;
      const std::int64_t moved = Moved(Call::Write, asked - done);
      if (moved == 0) break;
      done += moved;
    } while (done < asked);
    return done;
  }

  // A stream's write of `asked` bytes: one write, and one more for the rest when the first moved
  // some but not all; 0 when the first write fails.
  std::int64_t StreamWriteOnce(std::int64_t asked) {
    const std::int64_t done = Write(asked);
    if (done < 0) return 0;
    if (done == 0 || done == asked) return done;
    return done + std::max<std::int64_t>(Write(asked - done), 0);
  }

  // The stream's size: the position, the end and back, three seeks; -1 when any of them fails.
  std::int64_t StreamSize() {
    if (Fails(Call::Seek)) return -1;
    const bool end_failed = Fails(Call::Seek);
    const bool back_failed = Fails(Call::Seek);
    return end_failed || back_failed ? -1 : setup_.test_size;
  }

  std::int64_t StreamPosition(std::int64_t position) { return Fails(Call::Seek) ? -1 : position; }

  // The pending code of a failed block read or write.
  [[noreturn]] void RaiseIoError(int error) const {
    throw Raised{"EInOutError", IoErrorMessage(IoCodeForError(error))};
  }

  void BlockClose() {
    if (Fails(Call::Close)) throw Raised{"EInOutError", IoErrorMessage(kCloseFailedCode)};
  }

  // Phase 1: read, size, position, until the position reaches the size.
  std::int64_t StreamRead() {
    StreamOpenRead();
    std::int64_t position = 0;
    std::int64_t size;
    do {
      const std::int64_t got = std::max<std::int64_t>(Read(position), 0);
      position += got;
      size = StreamSize();
      const std::int64_t told = StreamPosition(position);
      if (size < 0 || told < 0 || (got == 0 && told < size)) {
        throw Raised{"EReadError", "Stream read error"};
      }
    } while (position < size);
    Fails(Call::Close);  // a stream's close is not looked at
    return setup_.test_size;
  }

  // Phase 2: block reads until one gets nothing.
  std::int64_t BlockRead() {
    if (OpenExisting().failed()) throw OpenFailed{};
    std::int64_t position = 0;
    std::int64_t got;
    do {
      got = Read(position);
      if (got < 0) RaiseIoError(Error());
      position += got;
    } while (got != 0);
    BlockClose();
    return setup_.test_size;
  }

  // Phase 3: read, write the whole buffer, size, position, until the position reaches the size.
  std::int64_t StreamCopy() {
    StreamOpenRead();
    StreamCreate();
    created_ = true;
    std::int64_t position = 0;
    std::int64_t size;
    do {
      const std::int64_t got = std::max<std::int64_t>(Read(position), 0);
      position += got;
      const std::int64_t written = StreamWriteOnce(setup_.buffer_size);
      if (written != setup_.buffer_size) throw Raised{"EWriteError", "Stream write error"};
      temp_size_ += written;
      size = StreamSize();
      const std::int64_t told = StreamPosition(position);
      if (size < 0 || told < 0 || (got == 0 && told < size)) {
        throw Raised{"EReadError", "Stream read error"};
      }
    } while (position < size);
    Fails(Call::Close);
    Fails(Call::Close);
    return temp_size_;
  }

  // Phase 4: block read, write what was read, until a read gets less than the buffer.
  std::int64_t BlockCopy() {
    const bool source_failed = OpenExisting().failed();
    const bool copy_failed = CreateNew().failed();
    if (!copy_failed) created_ = true;
    if (source_failed || copy_failed) throw OpenFailed{};
    std::int64_t position = 0;
    std::int64_t got;
    do {
      got = Read(position);
      if (got < 0) RaiseIoError(Error());
      position += got;
      const std::int64_t written = Write(got);
      if (written < 0) RaiseIoError(Error());
      if (got > 0 && written == 0) throw Raised{"EInOutError", IoErrorMessage(kDiskFullCode)};
      temp_size_ += written;
    } while (got >= setup_.buffer_size);
    BlockClose();
    BlockClose();
    return temp_size_;
  }

  // Phase 5: write the buffer and ask the position, until it reaches the raw size.
  std::int64_t StreamWrite() {
    StreamCreate();
    created_ = true;
    std::int64_t told;
    do {
      const std::int64_t written = StreamWriteOnce(setup_.buffer_size);
      if (written != setup_.buffer_size) throw Raised{"EWriteError", "Stream write error"};
      temp_size_ += written;
      told = StreamPosition(temp_size_);
      if (told < 0) throw Raised{"EWriteError", "Stream write error"};
    } while (told < setup_.raw_size);
    Fails(Call::Close);
    return temp_size_;
  }

  // Phase 6: block writes until the total reaches the raw size.
  std::int64_t BlockWrite() {
    if (CreateNew().failed()) throw OpenFailed{};
    created_ = true;
    std::int64_t total = 0;
    do {
      const std::int64_t written = Write(setup_.buffer_size);
      if (written < 0) RaiseIoError(Error());
      if (written == 0) throw Raised{"EInOutError", IoErrorMessage(kDiskFullCode)};
      total += written;
    } while (total < setup_.raw_size);
    temp_size_ = total;
    BlockClose();
    return temp_size_;
  }

  std::int64_t Work(int phase) {
    switch (phase) {
      case 0: return StreamRead();
      case 1: return BlockRead();
      case 2: return StreamCopy();
      case 3: return BlockCopy();
      case 4: return StreamWrite();
      default: return BlockWrite();
    }
  }

  // The size by name of a file that exists: one look-up.
  std::int64_t SizeByName(std::int64_t size) { return Fails(Call::Lookup) ? -1 : size; }

  void RunPhase(int phase) {
    const PhaseText& text = kPhases[phase];
    long double rate_sum = 0;
    for (int pass = 1; pass <= setup_.passes; ++pass) {
      place_ = text.pass_label + std::to_string(pass) + ": ";
      created_ = false;
      std::int64_t size;
      try {
        size = Work(phase);
      } catch (...) {
        if (created_) temp_exists_ = false;  // a failed pass removes the file it created
        throw;
      }
      const long double rate =
          static_cast<long double>(SizeByName(size)) / kPassMilliseconds / 1000;
      rate_sum += rate;
      outcome_.lines.push_back(text.pass_label + std::to_string(pass) + ": " + Figures(rate));
      if (created_ && !Fails(Call::Remove)) temp_exists_ = false;
    }
    outcome_.lines.push_back(text.average_label + Figures(rate_sum / setup_.passes));
  }

  void RunPhases() {
    place_ = "header: ";
    outcome_.lines.push_back("Test File size: " + FormatSize(SizeByName(setup_.test_size)));
    outcome_.lines.push_back("Buffer size: " + FormatSize(setup_.buffer_size));
    RunPhase(0);
    RunPhase(1);
    // The guard against a temp file that is the test file: a look-up of each by name; the temp
    // file's is made whenever the test file's worked, and finds nothing when there is no file.
    place_ = "same-file check: ";
    if (!Fails(Call::Lookup) && !Fails(Call::Lookup) && setup_.temp_is_test) {
      throw Raised{"EFCreateError", "Cannot create file \"" + AbsolutePath(setup_.temp_file) +
                                        "\". It is the test file \"" +
                                        AbsolutePath(setup_.test_file) + "\", which is only read"};
    }
    // The temp file's name is reserved for the rest of the run: the folder's look-up, then the
    // reservation's handle, closed at the run's end. A name that can't be reserved is used
    // unreserved.
    place_ = "reservation: ";
    if (!Fails(Call::Lookup)) {
      if (!Fails(Call::ReserveName)) {
        reserved_ = true;
      } else if (Error() == kNameTaken) {
        throw Raised{"EFCreateError",
                     "Cannot create file \"" + AbsolutePath(setup_.temp_file) + "\". " + kInUseRefusal};
      }
    }
    RunPhase(2);
    RunPhase(3);
    outcome_.lines.push_back("Write Test File size: " + FormatSize(setup_.raw_size));
    RunPhase(4);
    RunPhase(5);
    place_ = "end: ";
    if (reserved_) Fails(Call::Close);
  }

  const ModelSetup& setup_;
  const Injection& injection_;
  ModelOutcome outcome_;
  std::array<std::int64_t, static_cast<int>(Call::Clock) + 1> count_{};
  std::string place_;
  bool temp_exists_ = false;
  std::int64_t temp_size_ = 0;
  bool created_ = false;  // the current pass created the temp file
  bool reserved_ = false;  // the run holds the temp file's name
};

}  // namespace

ModelOutcome ModelRun(const ModelSetup& setup, const Injection& injection) {
  return Model(setup, injection).Run();
}

const char* CallName(Call kind) {
  switch (kind) {
    case Call::Open: return "Open";
    case Call::Read: return "Read";
    case Call::Write: return "Write";
    case Call::Seek: return "Seek";
    case Call::Truncate: return "Truncate";
    case Call::Describe: return "Describe";
    case Call::Close: return "Close";
    case Call::Lookup: return "Lookup";
    case Call::Remove: return "Remove";
    case Call::LookupLink: return "LookupLink";
    case Call::ReserveName: return "ReserveName";
    default: return "another call";
  }
}

}  // namespace korvex::test
