// The pieces that the windows which run tests share: a labelled field of their settings, the
// folder of the test file, the page cache's box, the progress with its Stop button, the elapsed
// time as the progress shows it, and a tooltip that screen readers read too.
#pragma once

#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <string>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace korvex {

// Puts the field in the grid with its label to the left, the label's buddy, and names it as the
// label reads ("&Folder:" names it "Folder"); it spans `span` columns.
void AddLabelled(QGridLayout* grid, int row, int column, const char* caption, QWidget* field,
                 int span = 1);

// The test file's folder and its "Select..." button.
struct FolderRow {
  QLineEdit* edit;
  QPushButton* select;
};
FolderRow NewFolderRow();
// Qt's own folder dialog over the window, from the folder shown; the one chosen is shown.
void ChooseFolder(QWidget* window, QLineEdit* edit);

// "Through the page cache" instead of direct I/O.
QCheckBox* NewBufferedBox();

// A run's progress bar of `steps` steps, "Ready.", and its Stop button (Esc), off until a run.
struct ProgressRow {
  QProgressBar* bar;
  QPushButton* stop;
};
ProgressRow NewProgressRow(int steps);
// A run's start or end in the window: its settings' controls off while it runs, Stop on, and the
// timer that keeps the progress's elapsed time going.
void ShowRunning(bool running, std::initializer_list<QWidget*> settings, QPushButton* stop,
                 QTimer* timer);

// "0:37", "12:05".
std::string Clock(qint64 milliseconds);

// The tip as the widget's tooltip and its accessible description.
void SetTip(QWidget* widget, const QString& tip);

}  // namespace korvex
