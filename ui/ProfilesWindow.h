// The profiles window: the drive profile's tests in a grid of Read and Write figures, run all at
// once or one row at a time on a thread of its own, with its progress, Stop and a copy of the
// results as text. It wires its controls to handlers; the engine's profile runner measures.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/profile/ProfileRunner.h"
#include "engine/results/RunFacts.h"
#include "ui/ErrorDisplay.h"
#include "ui/ProfileFigures.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace korvex {

class ProfileRunThread;

class ProfilesWindow : public QWidget {
  Q_OBJECT

 public:
  // Its settings file sits beside the executable whose full path is given; `folder` is the one
  // tested until the settings file names another. Failures go to the display. No run starts
  // while `other_run` says another run of the program is in progress.
  ProfilesWindow(std::string executable_path, const std::string& folder, ErrorDisplay display,
                 std::function<bool()> other_run, QWidget* parent);
  // Stops a run in progress (its files removed) and saves the settings.
  ~ProfilesWindow() override;

  // One row of the grid: a test of the profile, its button and its two cells.
  struct Row {
    ProfileTest test;
    QPushButton* button;
    QLabel* read;
    QLabel* write;
    std::optional<TestFigures> read_figures;
    std::optional<TestFigures> write_figures;
  };

  bool Running() const { return run_ != nullptr; }
  // Ends a run in progress and waits until its files are gone; the window shows it at its next
  // events.
  void StopRun();
  const std::vector<Row>& Rows() const { return rows_; }
  // The figures of the last run, in the order the tests ended.
  const std::vector<TestFigures>& Results() const { return results_; }
  // The results as text to paste, as Copy puts them on the clipboard.
  std::string CopyText() const;

  QPushButton* ButtonAll;     // "All": every test of the profile
  QComboBox* ComboProfile;    // the profile, whose tests are the rows
  QComboBox* ComboTestSize;   // the made test file's size
  QSpinBox* SpinPasses;       // passes of each test and direction
  QSpinBox* SpinSeconds;      // seconds of each pass
  QComboBox* ComboUnits;      // the unit of the cells
  QLineEdit* EditFolder;      // where the test file is made
  QPushButton* ButtonFolder;  // "Select...": a folder dialog for it
  QCheckBox* CheckBuffered;   // through the page cache instead of direct I/O
  QLabel* LabelFacts;         // the folder's file system, drive and free space
  QProgressBar* Progress;     // phase, pass, percent and elapsed time of a run
  QPushButton* ButtonStop;    // "Stop": ends the run at once
  QPushButton* ButtonCopy;    // "Copy": the results as text
  QPushButton* ButtonClose;   // "Close"

 protected:
  // A close during a run stops it first.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void MakeRows();  // the rows of the chosen profile
  void ShowFigures();  // every cell in the chosen unit
  void ShowFacts();
  void Start(std::vector<ProfileTest> tests);  // runs the tests on the worker thread
  void Stop();
  void SetRunning(bool running);
  void UpdateProgress();
  void TestDone(const TestFigures& figures);
  void Finished(const std::string& error);
  std::int64_t TestSize() const;
  FigureUnit Unit() const;

  const std::string executable_path_;
  const ErrorDisplay error_display_;
  const std::function<bool()> other_run_;
  QGridLayout* grid_;
  std::vector<Row> rows_;
  std::vector<TestFigures> results_;
  std::unique_ptr<ProfileRunThread> run_;
  QTimer* timer_;
  QElapsedTimer elapsed_;
  // What the running profile has done, for its progress.
  int planned_passes_ = 0;
  int passes_begun_ = 0;
  std::string phase_;
  qint64 pass_started_ = 0;  // elapsed_ at the pass's start
  bool stopping_ = false;
  // What the last run ran, for its copy text.
  ProfileSummary summary_{};
};

}  // namespace korvex
