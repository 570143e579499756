// The message of the error an action raises, for tests that check both its class and its text.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace korvex::testing {

// The message of the error that `action` raises, which must be of class E; otherwise a text
// saying what happened instead.
template <typename E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& error) {
    return error.Message();
  } catch (const std::exception& error) {
    return std::string("wrong class: ") + error.what();
  }
  return "nothing raised";
}

}  // namespace korvex::testing
