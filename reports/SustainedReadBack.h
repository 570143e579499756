// A sustained test read back from its JSON document (SustainedDocument) or a history line, so
// that its chart and figures can be shown again by the reports' own forms.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/sustained/SustainedRun.h"

namespace korvex {

struct SustainedReadBack {
  SustainedResults results;  // as far as the document keeps them (no transfer samples)
  SustainedInputs inputs;    // those the forms name
  double slice_seconds = 1;
  std::string heading;  // SustainedHeading's line, without its line break
};

// The sustained test `name` stands for, as LoadStoredRun names documents. Raises UnreadableRun
// "<name> is not a sustained test's document" (or with ": " and the member missing) and
// LoadStoredRun's errors.
SustainedReadBack LoadSustained(const std::string& name);
// The same for a document at hand (SustainedDocument's), with the errors' texts naming it `name`.
SustainedReadBack ReadSustained(const nlohmann::ordered_json& document, const std::string& name);

}  // namespace korvex
