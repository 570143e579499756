#include "platform/os/SystemError.h"
#include "platform/os/SystemText.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvex {

// The untranslated English description, the same in every locale and thread; an errno value
// that has no description gives an empty text.
std::string SystemMessage(int error_number) {
  const char* description = strerrordesc_np(error_number);
  return TrimmedSystemText(description != nullptr ? description : "");
}

// An empty name names no file, so it stays empty rather than turning into the current folder.
// When the current folder can't be found (it was removed), the name is given back unchanged.
std::string AbsolutePath(const std::string& name) {
  if (name.empty() || name.front() == '/') return name;
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).native();
  if (error || folder.empty()) return name;
  if (folder.back() != '/') folder += '/';
  return folder + name;
}

}  // namespace korvex
