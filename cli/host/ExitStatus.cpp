#include "cli/host/ExitStatus.h"

#include <cstdio>
#include <exception>

#include "cli/host/StandardOutput.h"
#include "platform/errors/ErrorText.h"
#include "platform/errors/Exceptions.h"

namespace korvex {

ExitStatus ShowFailure(const std::string& prefix) {
  ExitStatus status;
  try {
    throw;
  } catch (const OutputError& failure) {
    status.code = OutputFailed(failure.error_number);
    status.output_failed = true;
    return status;
  } catch (const EInterrupted& interruption) {
    status.code = kExitSignalBase + interruption.Signal();
    status.error = interruption.Message();
  } catch (const std::exception& failure) {
    status.code = kExitFailed;
    status.error = ErrorText(failure.what());
    if (const auto* error = dynamic_cast<const Exception*>(&failure)) status.cause = error->Cause();
  }
  std::fprintf(stderr, "%s%s\n", prefix.c_str(), status.error.c_str());
  if (!status.cause.empty()) std::fprintf(stderr, "Cause: %s\n", status.cause.c_str());
  std::fflush(stderr);
  return status;
}

}  // namespace korvex
