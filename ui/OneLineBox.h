// The one-line edit boxes of the windows: they hold text of any length, and text pasted or
// dropped into them is taken up to its first line break, as one-line boxes on the desktop take it.
#pragma once

class QLineEdit;

namespace korvex {

void MakeOneLineBox(QLineEdit* edit);

}  // namespace korvex
