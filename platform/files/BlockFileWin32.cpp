#include "platform/files/BlockFile.h"

namespace korvex {

// The block-file codes are Windows codes.
int IoCodeForError(int code) { return code; }

}  // namespace korvex
