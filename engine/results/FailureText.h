// How a failure that ended a run is told to the user: its message as the run shows errors, and
// the system's text for its cause.
#pragma once

#include <exception>
#include <string>

namespace korvex {

struct FailureText {
  std::string error;
  std::string cause;  // empty when no system error lies behind it
};

// The message with ErrorText's full stop (an interruption's "Interrupted by SIGINT" as it stands)
// and, for the system's error classes, their cause.
FailureText DescribeFailure(const std::exception& failure);

}  // namespace korvex
