// Unit1, the main window: the inputs of a benchmark run, the results box that the run fills, and
// the commands Test, Whole file, the two Select..., Profiles... and Exit. It hosts the run itself,
// so the run reads its boxes and writes its results box (through a ResultsFeed, which also mirrors
// the box in the results log); the run goes on a thread of its own that takes turns with the
// window's (RunTurns). It loads and saves the settings file.
#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>

#include "engine/RunHost.h"
#include "ui/ErrorDisplay.h"
#include "ui/ResultsFeed.h"
#include "ui/RunTurns.h"
#include "ui/files/Settings.h"

class QCheckBox;
class QCloseEvent;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvex {

class ProfilesWindow;
class TFormSelPath;

// The main window: its controls, wired to its handlers.
class TForm1 : public QWidget, public RunHost {
  Q_OBJECT

 public:
  // The settings file and the log sit beside the executable whose full path is given. Every
  // failure of a handler goes to the display. A zero pump interval handles events at every pump
  // of a run.
  explicit TForm1(std::string executable_path, ErrorDisplay display = ShowErrorBox,
                  std::chrono::milliseconds pump_interval = ResultsFeed::kPumpInterval);
  ~TForm1() override;

  // The folder picker that the temp path's "Select..." opens; without one it opens nothing.
  void SetFolderPicker(TFormSelPath* picker) { FormSelPath = picker; }

  // The controls, owned by the window through Qt's parent chain.
  QPushButton* ButtonTest;             // "Test": runs the benchmark with the boxes' inputs
  QFileDialog* OpenDialog1 = nullptr;  // the test file's file-open dialog, made when first used
  QGroupBox* GroupBox1;                // " Options: ", the frame around every control
  QLineEdit* EditBufferSize;           // the buffer size in bytes
  QLabel* Label1;                      // "Buffer size in bytes:"
  QPushButton* Button2;                // "Exit": closes the window
  QLabel* Label2;                      // "Test file (only for reading from it):"
  QLineEdit* EditTestFileName;         // the test file, which the run only reads
  QPushButton* ButtonFileSelect;       // "Select..." beside the test file: the file-open dialog
  QLabel* Label3;                      // "Path for temporary file:"
  QLineEdit* EditTempPath;             // the folder of the run's temporary file
  QPushButton* Button4;                // "Select..." beside the temp path: the folder picker
  QPushButton* ButtonBufferSizeWholeFile;  // "Whole file": the buffer as large as the test file
  QGroupBox* GroupBox2;                // " Results: ", the frame around the results box
  QPlainTextEdit* MemoResults;         // the results box: the runs' lines, mirrored in the log
  QCheckBox* CheckBoxWriteTest;        // "Write test": the run also copies and writes files
  QLineEdit* EditPasses;               // the passes of each phase
  QLabel* Label4;                      // "Passes:"
  QLineEdit* EditRawSize;              // the raw write test file's size in MB
  QLabel* Label5;                      // "Raw write test file size (in MB):"
  QCheckBox* CheckBoxUncached;  // runs the run uncached: the drive's rates, not the page cache's
  QPushButton* ButtonProfiles;  // "Profiles...": the drive profiles' window, last in tab order
  ProfilesWindow* FormProfiles = nullptr;  // that window, made at its first opening

  // The handlers. Each may raise; the window runs them through RunHandler.
  void FormDestroy();  // the window goes: saves the boxes in the settings file
  void FormCreate();   // the window is made: loads the settings file into the boxes
  // The results box's text changed: the `added` characters from `position` on are new.
  void MemoResultsChange(int position, int added);
  void Button4Click();  // opens the folder picker on the temp path and takes the folder it gives
  void ButtonTestClick();  // the run's notes into the results box, then the run (TestFile)
  // Runs the benchmark over the test file with the temporary file of that name; a run ended by a
  // signal is no error to show (the window closes once the outermost run is over).
  void TestFile(const std::string& test_file_name, const std::string& temp_file_name);
  void ButtonBufferSizeWholeFileClick();  // the buffer size box takes the test file's size
  void ButtonFileSelectClick();  // the file-open dialog; its file goes into the test file box
  void Button2Click();           // closes the window
  void ButtonProfilesClick();    // shows the profiles window, in front

  // What the run sees of the window. Its lines and its pumps go through the results feed.
  std::string BufferSizeText() override;
  std::string PassesText() override;
  bool WriteTestChecked() override;
  std::string RawSizeText() override;
  void AppendLine(const std::string& line) override;
  void ProcessMessages() override;

 protected:
  // A close asked for during a run is put off until the outermost run has returned.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  // On the run thread: what `read` gives, read on the window's thread.
  template <typename Read>
  auto OnWindowThread(const Read& read) -> decltype(read());
  // Connects a clicked signal to a handler run through RunHandler.
  void OnClick(QPushButton* button, void (TForm1::*handler)());

  const std::string executable_path_;
  const ErrorDisplay error_display_;
  TFormSelPath* FormSelPath = nullptr;  // the folder picker that Button4 opens (SetFolderPicker)
  std::unique_ptr<ResultsFeed> results_feed_;  // made once the settings are loaded
  RunTurns run_turns_;                         // the runs' threads, taking turns with the window's
  Settings loaded_settings_;       // the texts as the settings file gave them
  QString open_dialog_file_name_;  // the name chosen last in the file-open dialog
  bool close_requested_ = false;   // a close came while a run was in progress
};

}  // namespace korvex
