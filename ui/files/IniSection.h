// A struct of texts kept as the keys of one section of an INI file, each key naming the member
// it holds: loaded with the struct's own values as the defaults, saved key by key.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/formats/IniFile.h"

namespace korvex {

template <typename Values>
struct IniKey {
  const char* name;
  std::string Values::*text;
};

template <typename Values, std::size_t N>
Values LoadIniSection(const std::string& file_name, const char* section,
                      const std::array<IniKey<Values>, N>& keys) {
  const TIniFile ini(file_name);
  const Values defaults;
  Values values;
  for (const IniKey<Values>& key : keys) {
    values.*key.text = ini.ReadString(section, key.name, defaults.*key.text);
  }
  return values;
}

template <typename Values, std::size_t N>
void SaveIniSection(const std::string& file_name, const char* section,
                    const std::array<IniKey<Values>, N>& keys, const Values& values) {
  TIniFile ini(file_name);
  for (const IniKey<Values>& key : keys) ini.WriteString(section, key.name, values.*key.text);
}

}  // namespace korvex
