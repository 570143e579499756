// The main window: the inputs of a benchmark run, the results box that the run fills, and the
// commands Test, Whole file, the two Select... and Exit. It hosts the run itself, so the run reads
// its boxes and writes its results box; it loads and saves the settings file and mirrors the
// results box into the results log.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>

#include "engine/RunHost.h"
#include "ui/ErrorDisplay.h"
#include "ui/files/Settings.h"

class QCheckBox;
class QCloseEvent;
class QEvent;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvex {

class ResultsLog;
class TFormSelPath;

class TForm1 : public QWidget, public RunHost {
  Q_OBJECT

 public:
  // During a run the window's events are handled at a pump only once this long has passed since
  // they last were: handling them takes a few microseconds, which between passes of a few tens
  // would slow the next, and nobody sees 10 ms.
  static constexpr std::chrono::milliseconds kPumpInterval{10};

  // The settings file and the log sit beside the executable whose full path is given. Every
  // failure of a handler goes to the display. A zero pump interval handles events at every pump.
  explicit TForm1(std::string executable_path, ErrorDisplay display = ShowErrorBox,
                  std::chrono::milliseconds pump_interval = kPumpInterval);
  ~TForm1() override;

  // The folder picker that the temp path's "Select..." opens; without one it opens nothing.
  void SetFolderPicker(TFormSelPath* picker) { FormSelPath = picker; }

  // The controls, owned by the window through Qt's parent chain.
  QPushButton* ButtonTest;
  QFileDialog* OpenDialog1 = nullptr;  // made at the first opening
  QGroupBox* GroupBox1;
  QLineEdit* EditBufferSize;
  QLabel* Label1;
  QPushButton* Button2;
  QLabel* Label2;
  QLineEdit* EditTestFileName;
  QPushButton* ButtonFileSelect;
  QLabel* Label3;
  QLineEdit* EditTempPath;
  QPushButton* Button4;
  QPushButton* ButtonBufferSizeWholeFile;
  QGroupBox* GroupBox2;
  QPlainTextEdit* MemoResults;
  QCheckBox* CheckBoxWriteTest;
  QLineEdit* EditPasses;
  QLabel* Label4;
  QLineEdit* EditRawSize;
  QLabel* Label5;
  QCheckBox* CheckBoxUncached;  // runs the run uncached: the drive's rates, not the page cache's

  // The handlers. Each may raise; the window runs them through RunHandler.
  void FormDestroy();
  void FormCreate();
  // The results box's text changed: the `added` characters from `position` on are new.
  void MemoResultsChange(int position, int added);
  void Button4Click();
  void ButtonTestClick();
  void TestFile(const std::string& test_file_name, const std::string& temp_file_name);
  void ButtonBufferSizeWholeFileClick();
  void ButtonFileSelectClick();
  void Button2Click();

  // What the run sees of the window.
  std::string BufferSizeText() override;
  std::string PassesText() override;
  bool WriteTestChecked() override;
  std::string RawSizeText() override;
  // The line goes at the end of the results box, on a line of its own, with its line break.
  // During a run it waits for a pump a moment after the lines last went in, for input about to be
  // handled (a click, a key, the mouse), or for the run's end, and the lines that wait go in
  // together, as one change: so nothing that acts on the box misses a line, while most passes
  // have nothing of the box's work between them.
  void AppendLine(const std::string& line) override;
  void ProcessMessages() override;

 protected:
  // Every event of the application passes here first: the waiting lines go in before input is
  // handled.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A close asked for during a run is put off until the outermost run has returned.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  // Puts the lines added since the last time at the end of the results box, in one change.
  void ShowPendingLines();
  // Holds off the results box's painting for a moment, so that lines added in quick succession
  // are painted together.
  void PauseResultsPainting();
  // Handles the events that wait, paints what waits to be painted and lets the window system
  // finish drawing it, so that none of that work runs beside a run's first passes.
  void SettleDisplay();
  // Connects a clicked signal to a handler run through RunHandler.
  void OnClick(QPushButton* button, void (TForm1::*handler)());

  const std::string executable_path_;
  const ErrorDisplay display_;
  const std::chrono::milliseconds pump_interval_;
  TFormSelPath* FormSelPath = nullptr;
  std::unique_ptr<ResultsLog> results_log_;  // the results box's lines, mirrored in the log
  Settings loaded_;                // the texts as the settings file gave them
  QString open_dialog_file_name_;  // the name chosen last in the file-open dialog
  int run_depth_ = 0;              // runs in progress, nested ones included
  bool close_requested_ = false;   // a close came while a run was in progress
  QString pending_lines_;  // lines added and not yet in the box, each with its line break
  QElapsedTimer since_pumped_;  // since events were last handled at a pump
  QElapsedTimer since_shown_;   // since lines last went into the box
  QTimer results_paint_hold_;   // ends a hold on the results box's painting
};

}  // namespace korvex
