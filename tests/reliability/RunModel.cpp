#include "tests/reliability/RunModel.h"

#include <cerrno>

#include <algorithm>
#include <array>

#include "helpers/HelperVarnask.h"
#include "platform/BlockFile.h"
#include "platform/SystemError.h"

namespace korvex::test {
namespace {

constexpr const char* kSharingText =
    "The process cannot access the file because it is being used by another process";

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

  // The open that both methods share: open (a create first tries to make the file anew, then
  // opens the one that is there), take the lock, look at the file, and empty a file that a create
  // found there.
  // The errno of the failure, or 0. A failed open releases what it took, and a file that the
  // failed create made is removed again.
  // Only the temp file is ever created.
  int OpenLocked(bool create, bool held_exclusively) {
    bool made = false;
    if (Fails(Call::Open)) return Error();
    if (create && (temp_exists_ || setup_.temp_is_test)) {
      if (Fails(Call::Open)) return Error();  // it is there already: opened as it stands
    } else if (create) {
      made = temp_exists_ = true;
    }
    int error = 0;
    if (Fails(Call::Lock)) {
      if (Error() != ENOLCK && Error() != EOPNOTSUPP && Error() != EINVAL) error = Error();
    } else if (held_exclusively) {
      error = EWOULDBLOCK;
    }
    if (error == 0 && Fails(Call::Fstat)) error = Error();
    if (error == 0 && create && !made && Fails(Call::Truncate)) error = Error();
    if (error == 0) {
      if (create) temp_size_ = 0;
      return 0;
    }
    Fails(Call::Close);
    if (made && !Fails(Call::Unlink)) temp_exists_ = false;
    return error;
  }

  static std::string Text(int error) {
    return error == EWOULDBLOCK ? kSharingText : SystemMessage(error);
  }

  void StreamOpenRead() {
    if (const int error = OpenLocked(false, false)) {
      throw Raised{"EFOpenError",
                   "Cannot open file \"" + AbsolutePath(setup_.test_file) + "\". " + Text(error)};
    }
  }

  void StreamCreate(bool test_file_held) {
    if (const int error = OpenLocked(true, setup_.temp_is_test && test_file_held)) {
      throw Raised{"EFCreateError",
                   "Cannot create file \"" + AbsolutePath(setup_.temp_file) + "\". " + Text(error)};
    }
  }

  // One read of the buffer at `position` of the test file; -1 when the system read fails.
  std::int64_t Read(std::int64_t position) {
    if (Fails(Call::Read)) return -1;
    return std::min(Moved(Call::Read, setup_.buffer_size), setup_.test_size - position);
  }

  // One write of `asked` bytes; -1 when the system write fails.
  std::int64_t Write(std::int64_t asked) {
    if (Fails(Call::Write)) return -1;
    return Moved(Call::Write, asked);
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
    throw Raised{"EInOutError", IoErrorMessage(IoCodeForErrno(error))};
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
    if (OpenLocked(false, false) != 0) throw OpenFailed{};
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
    StreamCreate(true);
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
    const int source_error = OpenLocked(false, false);
    const int copy_error = OpenLocked(true, false);
    if (copy_error == 0) created_ = true;
    if (source_error != 0 || copy_error != 0) throw OpenFailed{};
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
    StreamCreate(false);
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
    if (OpenLocked(true, false) != 0) throw OpenFailed{};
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

  // The size by name of a file that exists: one stat.
  std::int64_t SizeByName(std::int64_t size) { return Fails(Call::Stat) ? -1 : size; }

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
      if (created_ && !Fails(Call::Unlink)) temp_exists_ = false;
    }
    outcome_.lines.push_back(text.average_label + Figures(rate_sum / setup_.passes));
  }

  void RunPhases() {
    place_ = "header: ";
    outcome_.lines.push_back("Test File size: " + FormatSize(SizeByName(setup_.test_size)));
    outcome_.lines.push_back("Buffer size: " + FormatSize(setup_.buffer_size));
    RunPhase(0);
    RunPhase(1);
    // The guard against a temp file that is the test file: a stat of each by name; the temp
    // file's is made whenever the test file's worked, and finds nothing when there is no file.
    place_ = "same-file check: ";
    if (!Fails(Call::Stat) && !Fails(Call::Stat) && setup_.temp_is_test) {
      throw Raised{"EFCreateError", "Cannot create file \"" + AbsolutePath(setup_.temp_file) +
                                        "\". It is the test file \"" +
                                        AbsolutePath(setup_.test_file) + "\", which is only read"};
    }
    RunPhase(2);
    RunPhase(3);
    outcome_.lines.push_back("Write Test File size: " + FormatSize(setup_.raw_size));
    RunPhase(4);
    RunPhase(5);
  }

  const ModelSetup& setup_;
  const Injection& injection_;
  ModelOutcome outcome_;
  std::array<std::int64_t, static_cast<int>(Call::Clock) + 1> count_{};
  std::string place_;
  bool temp_exists_ = false;
  std::int64_t temp_size_ = 0;
  bool created_ = false;  // the current pass created the temp file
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
    case Call::Lock: return "Lock";
    case Call::Fstat: return "Fstat";
    case Call::Close: return "Close";
    case Call::Stat: return "Stat";
    case Call::Unlink: return "Unlink";
    default: return "another call";
  }
}

}  // namespace korvex::test
