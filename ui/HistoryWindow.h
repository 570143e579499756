// The history of earlier runs: the lines of a history file (the console host's --history
// format) listed newest first, and the console host's compare of any two of them, with its
// significance test, as a table to read and a text to copy.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "reports/RunComparison.h"
#include "ui/ErrorDisplay.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace korvex {

class HistoryWindow : public QWidget {
  Q_OBJECT

 public:
  // `chosen` is told of each history file (a name ending in ".jsonl") opened: the file the
  // window's runs go to from then on.
  HistoryWindow(const std::string& file, ErrorDisplay display,
                std::function<void(const std::string&)> chosen, QWidget* parent);

  // Lists the runs of `file` (a history file or a JSON document); a line that isn't a run is
  // listed with the reason.
  void Open(const std::string& file);
  std::string File() const;
  // Compares the two runs selected, the older as A; false with nothing done unless two are.
  bool CompareSelected();
  // The compare as korvex-cli compare prints it, "" before one.
  const std::string& ComparisonCopy() const { return comparison_text_; }

  QLineEdit* EditFile;        // the history file shown
  QPushButton* ButtonOpen;    // "Open file...": another history file or document
  QTreeWidget* List;          // the runs, newest first
  QPushButton* ButtonCompare; // "Compare": the two selected
  QTableWidget* Table;        // the compare's rows
  QLabel* LabelNotes;         // its note, buffer sizes that differ and the differences
  QPushButton* ButtonCopy;    // "Copy": the compare's text
  QPushButton* ButtonClose;

 private:
  const ErrorDisplay error_display_;
  const std::function<void(const std::string&)> chosen_;
  std::string comparison_text_;
};

}  // namespace korvex
