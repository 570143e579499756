// The one place that shows failures to the user, and the guard that brings there every failure
// of a window's handler, so that no exception ever leaves a handler into Qt's event loop.
#pragma once

#include <functional>
#include <string>

class QString;
class QWidget;

namespace korvex {

// Shows the text of one failure and returns when the user has seen it.
using ErrorDisplay = std::function<void(const std::string& text)>;

// The text with a zero-width space between every two characters of each word longer than a
// line of a message box could hold, so that the box can break it anywhere.
QString WrapAnywhereInLongWords(const QString& text);

// A modal message box over `parent` (none: over no window) with the caption, the critical icon,
// the text with its long words broken anywhere, and one "OK" button; with `stays_on_top` it
// stays above other windows, as a box over one that does must.
void ShowCriticalBox(const QString& caption, const QString& text, QWidget* parent,
                     bool stays_on_top);

// The program's display: ShowCriticalBox over the active window with the application's display
// name as caption.
void ShowErrorBox(const std::string& text);

// Runs a handler. A failure it raises ends it and goes to the display, its message with "."
// added as ErrorText says; the caller goes on as if the handler had returned.
void RunHandler(const ErrorDisplay& display, const std::function<void()>& handler);

}  // namespace korvex
