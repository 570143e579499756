// The error classes of the system. Every failure that reaches the user is one of these, carrying
// the exact message that the error display shows and, when a system call's failure lies behind
// it, that call's system text as its cause (the console host shows it on a line of its own).
#pragma once

#include <exception>
#include <string>

namespace korvex {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, std::string cause = {})
      : message_(std::move(message)), cause_(std::move(cause)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  // The system's text for the failed call, such as "No space left on device"; empty when the
  // failure has no system error behind it.
  const std::string& Cause() const noexcept { return cause_; }

 private:
  std::string message_;
  std::string cause_;
};

class EConvertError : public Exception { using Exception::Exception; };
class ERangeError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
class EFOpenError : public Exception { using Exception::Exception; };
// A file system that refuses direct I/O (O_DIRECT) for a file, or gives none in truth.
class EDirectIORefused : public EFOpenError { using EFOpenError::EFOpenError; };
// A block device that is not to be written: not the one the destructive flag names, mounted, or
// held by another program.
class EDeviceRefused : public EFOpenError { using EFOpenError::EFOpenError; };
class EFCreateError : public Exception { using Exception::Exception; };
class EReadError : public Exception { using Exception::Exception; };
class EWriteError : public Exception { using Exception::Exception; };
class EInvalidOp : public Exception { using Exception::Exception; };
class EZeroDivide : public Exception { using Exception::Exception; };
class EIniFileException : public Exception { using Exception::Exception; };

// A failed block-file operation: the message is the one for its pending I/O error code.
class EInOutError : public Exception {
 public:
  EInOutError(int code, std::string message, std::string cause = {})
      : Exception(std::move(message), std::move(cause)), code_(code) {}
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

// A run ended by a signal (platform/Interruption.h): "Interrupted by SIGINT" and the like.
class EInterrupted : public Exception {
 public:
  EInterrupted(int signal_number, std::string message)
      : Exception(std::move(message)), signal_(signal_number) {}
  int Signal() const noexcept { return signal_; }

 private:
  int signal_;
};

}  // namespace korvex
