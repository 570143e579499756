/*
 * Turns a caught exception into display text by its dynamic type: an interruption keeps its
 * message unchanged, and an exception outside the Exception class gets an empty cause.
 */
#include "engine/results/FailureText.h"

#include "platform/errors/ErrorText.h"
#include "platform/errors/Exceptions.h"

namespace korvex {

FailureText DescribeFailure(const std::exception& failure) {
  if (const auto* interruption = dynamic_cast<const EInterrupted*>(&failure)) {
    return {interruption->Message(), {}};
  }
  const auto* failed = dynamic_cast<const Exception*>(&failure);
  return {ErrorText(failure.what()), failed != nullptr ? failed->Cause() : std::string()};
}

}  // namespace korvex
