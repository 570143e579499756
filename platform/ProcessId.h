// This process's id, for names that must differ between processes running at once.
#pragma once

namespace korvex {

int ProcessId();

}  // namespace korvex
