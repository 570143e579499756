// The sustained test's window: runs the test on a thread of its own (folder, size or fill, queue
// depth, the read back's check) with its progress and Stop, or opens a result from its JSON
// document (korvex-cli --sustained --format json, or a line of the history); either shows its
// figures and its chart of rate against position with the cliff marked, in the console host's
// own forms. A finished run's document goes to the history.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/results/RunFacts.h"
#include "engine/sustained/SustainedRun.h"
#include "reports/SustainedReadBack.h"
#include "ui/ErrorDisplay.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace korvex {

class SustainedRunThread;
class SvgChartView;

class SustainedWindow : public QWidget {
 public:
  // What the window that opens it gives a run.
  struct RunLinks {
    std::string folder;  // where a run writes until another is chosen
    // A finished run's document, to add to the history.
    std::function<void(const nlohmann::ordered_json& document)> keep;
    // A text saying why no run may start now (another is in progress), or empty.
    std::function<std::string()> busy;
  };

  SustainedWindow(ErrorDisplay display, RunLinks links, QWidget* parent);
  // Stops a run in progress (its file removed).
  ~SustainedWindow() override;

  // Shows the sustained test `name` stands for: a document, a history line "FILE:N", or a history
  // file's last line. Failures go to the display and leave the window as it was.
  void Open(const std::string& name);

  bool Running() const { return run_ != nullptr; }
  // Ends a run in progress and waits until its file is gone.
  void StopRun();

  QLineEdit* EditFolder;      // where the run's file is made
  QPushButton* ButtonFolder;  // "Select...": a folder dialog for it
  QComboBox* ComboSize;       // what the run writes: fill or a size such as 1G
  QSpinBox* SpinDepth;        // transfers in flight
  QCheckBox* CheckVerify;     // read back and check what was written
  QCheckBox* CheckBuffered;   // through the page cache instead of direct I/O
  QPushButton* ButtonStart;   // "Start" (F5)
  QProgressBar* Progress;     // phase, bytes done of the total, rate and elapsed time
  QPushButton* ButtonStop;    // "Stop" (Esc): ends the run at once, its file removed
  QLineEdit* EditFile;        // the result shown
  QPushButton* ButtonOpen;    // "Open result..."
  QLabel* LabelHeading;       // how and where it ran
  QPlainTextEdit* Figures;    // the console host's text of its figures
  SvgChartView* Chart;        // rate against position and time, the cliff marked
  QPushButton* ButtonClose;

 protected:
  // A close during a run stops it first.
  void closeEvent(QCloseEvent* event) override;

 private:
  void Show(const SustainedReadBack& stored);
  void Start();
  void Stop();
  void SetRunning(bool running);
  void UpdateProgress();
  void Finished(const std::shared_ptr<const SustainedResults>& results, const std::string& error);

  const ErrorDisplay error_display_;
  const RunLinks links_;
  std::unique_ptr<SustainedRunThread> run_;
  // What the running test asked for and how far it is.
  SustainedInputs inputs_;
  std::string size_text_;
  RunFacts facts_;  // the machine's and the folder's, as the run started
  PassProgress progress_;
  QString heading_before_;  // the result's heading shown before the run
  bool stopping_ = false;
  QTimer* timer_;
  QElapsedTimer elapsed_;
};

}  // namespace korvex
