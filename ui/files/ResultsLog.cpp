#include "ui/files/ResultsLog.h"

namespace korvex {

std::string LogFileName(const std::string& executable_path) {
  return executable_path.substr(0, executable_path.rfind('/') + 1) + "Log.txt";
}

}  // namespace korvex
