// The profiles window: the drive profile's tests in a grid of Read, Write and Mix figures, run all
// at once or one row at a time on a thread of its own, with its progress, Stop, a chart of the
// passes, the results copied or saved in the console host's forms, and the history of earlier
// runs with their compare. It wires its controls to handlers; the engine's profile runner
// measures and the reports' writers make every form.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/profile/ProfileRun.h"
#include "engine/profile/ProfileRunner.h"
#include "engine/results/RunFacts.h"
#include "ui/ErrorDisplay.h"
#include "ui/ProfileFigures.h"

class QCheckBox;
class QCloseEvent;
class QEvent;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace korvex {

class HistoryWindow;
class ProfileRunThread;
class SustainedWindow;
class SvgChartView;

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

  // One row of the grid: a test of the profile, its button and its three cells.
  struct Row {
    ProfileTest test;
    QPushButton* button;
    QLabel* read;
    QLabel* write;
    QLabel* mix;
    std::optional<TestFigures> read_figures;
    std::optional<TestFigures> write_figures;
    std::optional<TestFigures> mix_figures;
  };

  bool Running() const { return run_ != nullptr; }
  // Ends a run in progress (its own, or the sustained window's) and waits until its files are
  // gone; the window shows it at its next events.
  void StopRun();
  const std::vector<Row>& Rows() const { return rows_; }
  // The figures of the last run, in the order the tests ended.
  const std::vector<TestFigures>& Results() const { return results_; }
  // The results as text to paste, as Copy puts them on the clipboard.
  std::string CopyText() const;
  // What the last run ran, as its JSON document names it (its profile: the preset's, or
  // "custom" with the rows).
  const ProfileRunInputs& LastRun() const { return last_run_; }
  // The facts of the last run's machine and folder, gathered as it started.
  const RunFacts& LastFacts() const { return summary_.facts; }
  // Saves the results in the form the name's ending asks for (.txt, .json, .csv, .png); failures
  // go to the display.
  void SaveResults(const std::string& file);
  // Where each finished run is added: the file chosen in the history window, or
  // korvex.history.jsonl beside the settings files. korvex-cli reads it as it reads its own
  // --history file.
  std::string HistoryFile() const;
  // Opens the history window.
  void ShowHistory();

  QPushButton* ButtonAll;     // "All": every test of the profile
  QComboBox* ComboProfile;    // the profile, whose tests are the rows
  QComboBox* ComboTestSize;   // the made test file's size
  QSpinBox* SpinPasses;       // passes of each test and direction
  QSpinBox* SpinSeconds;      // seconds of each pass
  QComboBox* ComboUnits;      // the unit of the cells
  QLineEdit* EditFolder;      // where the test file is made
  QPushButton* ButtonFolder;  // "Select...": a folder dialog for it
  QCheckBox* CheckBuffered;   // through the page cache instead of direct I/O
  QCheckBox* CheckMix;        // each row's mixed test too (70% reads)
  QLabel* LabelFacts;         // the folder's file system, drive and free space
  QProgressBar* Progress;     // phase, pass, percent and elapsed time of a run
  QPushButton* ButtonStop;    // "Stop": ends the run at once
  SvgChartView* Chart;        // every pass's rate of the last run
  QPushButton* ButtonCopy;    // "Copy": the results as text
  QPushButton* ButtonSave;    // "Save...": as text, JSON, CSV or PNG
  QPushButton* ButtonHistory; // "History...": earlier runs and their compare
  QPushButton* ButtonSustained;  // "Sustained...": the sustained test, run or opened
  QPushButton* ButtonClose;   // "Close"
  HistoryWindow* FormHistory = nullptr;      // made at the first History...
  SustainedWindow* FormSustained = nullptr;  // made at the first Sustained...

 protected:
  // A close during a run stops it first.
  void closeEvent(QCloseEvent* event) override;
  // The chart follows the palette.
  void changeEvent(QEvent* event) override;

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
  // Adds a finished run's document to the history, and shows it there when open.
  void KeepInHistory(const nlohmann::ordered_json& document);
  void ShowChart();
  QImage ResultsImage() const;  // the grid and the chart, at the screen's pixel ratio
  std::int64_t TestSize() const;
  FigureUnit Unit() const;

  const std::string executable_path_;
  const ErrorDisplay error_display_;
  const std::function<bool()> other_run_;
  QGridLayout* grid_;
  QWidget* panel_;  // the grid's widget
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
  // What the last run ran, for its copy text, its files and the history.
  ProfileSummary summary_{};
  Profile last_profile_{"default", {}};
  ProfileRunInputs last_run_{&last_profile_, "", "", 0, true, {}};
  std::string last_error_;  // its failure, "Stopped", or empty
  std::string save_folder_;
  std::string history_file_;
};

}  // namespace korvex
