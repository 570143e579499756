/*
 * Reduces a file name to a key and lets the process hold one system reservation per key, however
 * many NameReservation objects ask for it. The objects share the table in HeldHere, which counts
 * them; the last to go gives the name up. The table has no lock.
 */
#include "platform/files/NameReservation.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

struct Held {
  ScopedFd handle;
  int count = 0;
};

// The names this process holds, by key. Runs are made on one thread.
std::map<std::string, Held>& HeldHere() {
  static std::map<std::string, Held> held;
  return held;
}

// FNV-1a, so a long file name still makes a short key.
std::uint64_t Hash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// "korvex-name/<volume>/<index>/<hash of the file's own name>", or empty when the folder can't
// be looked up.
std::string KeyOf(const std::string& name) {
  if (!NameFits(name)) return "";
  const std::string folder = FolderOf(name);
  FileInfo info;
  if (Env::Current().Lookup(folder.c_str(), info) != 0) return "";
  // The longest key is 12 characters of prefix, three numbers of up to 16 hex digits and two
  // slashes: 62 and the NUL, which fits.
  char key[80];
  std::snprintf(key, sizeof key, "korvex-name/%jx/%jx/%016jx", static_cast<std::uintmax_t>(info.id.volume),
                static_cast<std::uintmax_t>(info.id.index),
                static_cast<std::uintmax_t>(Hash(name.substr(LastSeparator(name) + 1))));
  return key;
}

}  // namespace

NameReservation::NameReservation(const std::string& name) {
  std::string key = KeyOf(name);
  if (key.empty()) return;
  auto& held = HeldHere();
  if (const auto found = held.find(key); found != held.end()) {
    // Held here already, so the system isn't asked: it would report this process's own reservation
    // as taken.
    ++found->second.count;
    key_ = std::move(key);
    return;
  }
  ScopedFd handle(Env::Current().ReserveName(key));
  if (!handle) {
    if (LastSystemError() == kNameTaken) {
      throw EFCreateError(CreateFailure(name, {.refusal = Refusal::InUse}));
    }
    // Any other failure leaves key_ empty, so the destructor has nothing to count down.
    return;
  }
  held[key] = Held{std::move(handle), 1};
  key_ = std::move(key);
}

NameReservation::~NameReservation() {
  if (key_.empty()) return;
  auto& held = HeldHere();
  const auto found = held.find(key_);
  // Erasing the entry destroys its ScopedFd, which ends the reservation.
  if (found != held.end() && --found->second.count == 0) held.erase(found);
}

bool ReservedElsewhere(const std::string& name) {
  const std::string key = KeyOf(name);
  if (key.empty() || HeldHere().count(key) != 0) return false;
  // A probe that succeeds holds the name itself until the return.
  const ScopedFd probe(Env::Current().ReserveName(key));
  return !probe && LastSystemError() == kNameTaken;
}

}  // namespace korvex
