// The error classes of the system. Every failure that reaches the user is one of these, carrying
// the exact message that the error display shows.
#pragma once

#include <exception>
#include <string>

namespace korvex {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

class EConvertError : public Exception { using Exception::Exception; };
class ERangeError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
class EFOpenError : public Exception { using Exception::Exception; };
class EFCreateError : public Exception { using Exception::Exception; };
class EReadError : public Exception { using Exception::Exception; };
class EWriteError : public Exception { using Exception::Exception; };
class EInvalidOp : public Exception { using Exception::Exception; };
class EZeroDivide : public Exception { using Exception::Exception; };
class EIniFileException : public Exception { using Exception::Exception; };

// A failed block-file operation: the message is the one for its pending I/O error code.
class EInOutError : public Exception {
 public:
  EInOutError(int code, std::string message) : Exception(std::move(message)), code_(code) {}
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
