// Keeps a file name to one process: while a NameReservation of it lives, another Korvex process
// that creates a file of that name is refused as "in use by another process", even between two
// passes, when no file stands at the name. The reservation is Env::ReserveName's (POSIX: a unix
// socket bound to an abstract name; Windows: a named mutex) of a key made from the folder's FileId
// and the file's own name, so it makes no file and goes with its process, however the process
// ends. (Abstract names are per network namespace: processes in different containers don't see
// each other's.)
#pragma once

#include <string>

#include "platform/os/ScopedFd.h"

namespace korvex {

class NameReservation {
 public:
  // Reserves the name. Raises EFCreateError "Cannot create file "<absolute name>". It is a file
  // in use by another process" when another process holds it. When the name's folder can't be
  // looked up, or the system can't hold the key, nothing is reserved: the creates then find
  // out for themselves. A process may reserve one name more than once.
  explicit NameReservation(const std::string& name);
  ~NameReservation();
  NameReservation(const NameReservation&) = delete;
  NameReservation& operator=(const NameReservation&) = delete;

 private:
  std::string key_;  // empty when nothing was reserved
};

// True when another process holds the name's reservation: the check of every create. A name
// whose folder can't be looked up, or whose holder can't be asked, counts as not held.
bool ReservedElsewhere(const std::string& name);

}  // namespace korvex
