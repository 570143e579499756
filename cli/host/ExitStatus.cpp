/*
 * Turns the exception being handled into a message and an exit code by throwing it again and
 * sorting it by type, the special types before std::exception.
 */
#include "cli/host/ExitStatus.h"

#include <cstdio>
#include <exception>

#include "cli/host/StandardOutput.h"
#include "platform/errors/Exceptions.h"

namespace korvex {

ExitStatus ShowFailure(const std::string& prefix) {
  ExitStatus status;
  try {
    // With no exception being handled, a bare throw ends the program through std::terminate.
    throw;
  } catch (const OutputError& failure) {
    // Returns before the shared printing below, because OutputFailed deals with its own message.
    status.code = OutputFailed(failure.error_number);
    status.output_failed = true;
    return status;
  } catch (const EInterrupted& interruption) {
    status.code = kExitSignalBase + interruption.Signal();
    status.failure = DescribeFailure(interruption);
  } catch (const std::exception& failure) {
    status.code = kExitFailed;
    status.failure = DescribeFailure(failure);
  }
  const FailureText& text = status.failure;
  std::fprintf(stderr, "%s%s\n", prefix.c_str(), text.error.c_str());
  if (!text.cause.empty()) std::fprintf(stderr, "Cause: %s\n", text.cause.c_str());
  std::fflush(stderr);
  return status;
}

}  // namespace korvex
