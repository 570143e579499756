// A sustained test's result, opened from its JSON document (korvex-cli --sustained --format
// json, or a line of the history): its figures and its chart of rate against position with the
// cliff marked, in the console host's own forms.
#pragma once

#include <QWidget>
#include <string>

#include "ui/ErrorDisplay.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvex {

class SvgChartView;

class SustainedWindow : public QWidget {
 public:
  SustainedWindow(ErrorDisplay display, QWidget* parent);

  // Shows the sustained test `name` stands for: a document, a history line "FILE:N", or a history
  // file's last line. Failures go to the display and leave the window as it was.
  void Open(const std::string& name);

  QLineEdit* EditFile;      // the result shown
  QPushButton* ButtonOpen;  // "Open result..."
  QLabel* LabelHeading;     // how and where it ran
  QPlainTextEdit* Figures;  // the console host's text of its figures
  SvgChartView* Chart;      // rate against position and time, the cliff marked
  QPushButton* ButtonClose;

 private:
  const ErrorDisplay error_display_;
};

}  // namespace korvex
