// The top row of the windows that show a file's results: a label, the file's name (read only)
// and an "Open..." button whose file dialog hands the name chosen to the window.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korvex {

struct OpenFileRow {
  QLineEdit* name;
  QPushButton* open;
  QHBoxLayout* layout;
};

struct OpenFileTexts {
  QString label;         // "History &file:", its buddy the name
  QString name;          // the name's accessible name
  QString open;          // "&Open file..."
  QString open_name;     // its accessible name
  QString tip;           // its tooltip
  QString dialog_title;  // the file dialog's
};

// The dialog (Qt's own, as the main window's) starts at the name shown and offers history files
// and JSON documents.
OpenFileRow NewOpenFileRow(QWidget* window, const OpenFileTexts& texts,
                           std::function<void(const std::string&)> opened);

}  // namespace korvex
