/*
 * Lets the user run a sustained test or open a stored one, and shows either as a heading, figures
 * and a chart. Start checks the settings, keeps what the end of the run will need and starts a
 * SustainedRunThread, whose calls arrive on the window's thread and feed UpdateProgress and then
 * Finished. Finished turns the results into a document and reads it back, so a fresh run and an
 * opened file reach the display through the same Show. Stop only asks the run to end; StopRun,
 * used on closing, also waits for it.
 */
#include "ui/SustainedWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "platform/errors/ErrorText.h"
#include "platform/values/SizeText.h"
#include "platform/values/Units.h"
#include "reports/StoredRun.h"
#include "reports/SustainedChart.h"
#include "reports/SustainedReport.h"
#include "ui/OpenFileRow.h"
#include "ui/ProfileExport.h"
#include "ui/RunControls.h"
#include "ui/SustainedRunThread.h"
#include "ui/SvgChartView.h"

namespace korvex {
namespace {

// The bar's resolution, a tenth of a percent per step.
constexpr int kProgressSteps = 1000;
// Suggestions only, as the box is editable. Start treats "fill" on its own and parses anything
// else as a size.
const char* const kSizes[] = {"256M", "1G", "4G", "16G", "64G", "fill"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The document itself, or the last line of a history file that holds many.
SustainedReadBack Load(const std::string& name) {
  try {
    return LoadSustained(name);
  } catch (const UnreadableRun& failure) {
    // The case is recognised by the wording of the message, so this text must change together with
    // the one that LoadSustained raises. Any other failure goes on to the caller unchanged.
    if (std::string(failure.what()).find("holds more than one document") == std::string::npos) {
      throw;
    }
    return LoadSustained(name + ":-1");
  }
}

// What a finished run tells beside its figures, as korvex-cli tells it: the write's failure and
// the check's verdict; empty when all went well.
std::string RunProblems(const SustainedResults& results) {
  std::vector<std::string> lines = WriteProblems(results);
  // Only the first line goes through ErrorText; the check's verdict is added as it stands.
  if (!lines.empty()) lines[0] = ErrorText(lines[0]);
  if (const std::string check = CheckProblem(results); !check.empty()) lines.push_back(check);
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. The controls are built
// first and connected last, so setting their starting values triggers none of the handlers here.
SustainedWindow::SustainedWindow(ErrorDisplay display, RunLinks links, QWidget* parent)
    : QWidget(parent, Qt::Window), error_display_(std::move(display)), links_(std::move(links)) {
  setWindowTitle(QStringLiteral("Korvex: Sustained test"));

  const FolderRow folder = NewFolderRow();
  EditFolder = folder.edit;
  EditFolder->setText(Q(links_.folder));
  ButtonFolder = folder.select;
  ComboSize = new QComboBox;
  ComboSize->setEditable(true);
  for (const char* size : kSizes) ComboSize->addItem(QString::fromLatin1(size));
  ComboSize->setCurrentText(QStringLiteral("1G"));
  SetTip(ComboSize, QStringLiteral("The bytes to write, such as 256M or 4G, or fill: the free "
                                   "space less 1 GiB or 2% of it, whichever is more"));
  SpinDepth = new QSpinBox;
  SpinDepth->setRange(1, 256);
  SetTip(SpinDepth, QStringLiteral("Transfers in flight"));
  CheckVerify = new QCheckBox(QStringLiteral("&Verify"));
  CheckVerify->setChecked(true);
  SetTip(CheckVerify, QStringLiteral("Read what was written back and check every block"));
  CheckBuffered = NewBufferedBox();
  ButtonStart = new QPushButton(QStringLiteral("&Start"));
  SetTip(ButtonStart, QStringLiteral("Run the sustained test (F5)"));
  ButtonStart->setAccessibleName(QStringLiteral("Start"));
  const ProgressRow progress = NewProgressRow(kProgressSteps);
  Progress = progress.bar;
  ButtonStop = progress.stop;

  auto* run = new QGridLayout;
  // The folder field spans columns 1 to 5, which leaves column 6 for the button; the rows below
  // line their buttons up in the same column.
  AddLabelled(run, 0, 0, "Fol&der:", EditFolder, 5);
  run->addWidget(ButtonFolder, 0, 6);
  AddLabelled(run, 1, 0, "Si&ze:", ComboSize);
  // The line edit inside an editable combo box is a widget of its own and takes the keyboard
  // focus, so it needs the name that AddLabelled gave the combo box.
  ComboSize->lineEdit()->setAccessibleName(ComboSize->accessibleName());
  AddLabelled(run, 1, 2, "&Queue depth:", SpinDepth);
  run->addWidget(CheckVerify, 1, 4);
  run->addWidget(CheckBuffered, 1, 5);
  run->addWidget(ButtonStart, 1, 6);
  run->addWidget(Progress, 2, 0, 1, 6);
  run->addWidget(ButtonStop, 2, 6);
  run->setColumnStretch(1, 1);
  run->setColumnStretch(5, 1);

  const OpenFileRow top = NewOpenFileRow(
      this,
      {QStringLiteral("&Result:"), QStringLiteral("Result"), QStringLiteral("&Open result..."),
       QStringLiteral("Open result"),
       QStringLiteral("A sustained test's JSON document (korvex-cli --sustained --format json) "
                      "or a history file, whose last line is shown"),
       QStringLiteral("Open a sustained result")},
      [this](const std::string& name) { Open(name); });
  EditFile = top.name;
  EditFile->setPlaceholderText(
      QStringLiteral("the JSON document of korvex-cli --sustained, or a history file"));
  ButtonOpen = top.open;
  LabelHeading = new QLabel;
  LabelHeading->setWordWrap(true);
  LabelHeading->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelHeading->setAccessibleName(QStringLiteral("How and where it ran"));
  Figures = new QPlainTextEdit;
  Figures->setReadOnly(true);
  Figures->setTabChangesFocus(true);
  Figures->setAccessibleName(QStringLiteral("Figures"));
  // About nine lines of figures; the height left over goes to the chart, the only row with a
  // stretch.
  Figures->setMaximumHeight(Figures->fontMetrics().lineSpacing() * 9);
  Chart = new SvgChartView;
  Chart->setAccessibleName(QStringLiteral("Sustained chart"));
  Chart->setAccessibleDescription(QStringLiteral(
      "Run a sustained test or open its result to see its rate against position, the cliff "
      "marked"));
  ButtonClose = new QPushButton(QStringLiteral("Close"));
  ButtonClose->setAccessibleName(QStringLiteral("Close"));

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ButtonClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(run);
  layout->addLayout(top.layout);
  layout->addWidget(LabelHeading);
  layout->addWidget(Figures);
  layout->addWidget(Chart, 1);
  layout->addLayout(bottom);
  resize(760, 700);
  // In reading order: the run's row, then the result's.
  QWidget* previous = EditFolder;
  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (QWidget* next : {static_cast<QWidget*>(ButtonFolder), static_cast<QWidget*>(ComboSize),
                        static_cast<QWidget*>(SpinDepth), static_cast<QWidget*>(CheckVerify),
                        static_cast<QWidget*>(CheckBuffered), static_cast<QWidget*>(ButtonStart),
                        static_cast<QWidget*>(ButtonStop), static_cast<QWidget*>(EditFile),
                        static_cast<QWidget*>(ButtonOpen)}) {
    setTabOrder(previous, next);
    previous = next;
  }

  timer_ = new QTimer(this);
  // Four updates a second keep the elapsed time moving even when the run reports no progress for a
  // while.
  timer_->setInterval(250);
  connect(timer_, &QTimer::timeout, this, [this] { UpdateProgress(); });
  connect(ButtonStart, &QPushButton::clicked, this, [this] { Start(); });
  connect(ButtonStop, &QPushButton::clicked, this, [this] { Stop(); });
  connect(ButtonFolder, &QPushButton::clicked, this, [this] { ChooseFolder(this, EditFolder); });
  connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
  const auto shortcut = [this](const QKeySequence& keys, auto action) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
  };
  // The button is off during a run, so F5 then does nothing.
  shortcut(QKeySequence(Qt::Key_F5), [this] {
    if (ButtonStart->isEnabled()) ButtonStart->click();
  });
  // Without a run Stop returns at once, so Esc does not close the window.
  shortcut(QKeySequence(Qt::Key_Escape), [this] { Stop(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
}

// Ends the run while the window's other members still exist: the thread's destructor stops it and
// waits.
SustainedWindow::~SustainedWindow() { run_.reset(); }

// The name is set only after the result has been loaded and shown, so a file that fails to load
// does not put its name beside the earlier result.
void SustainedWindow::Open(const std::string& name) {
  RunHandler(error_display_, [&] {
    Show(Load(name));
    EditFile->setText(Q(name));
  });
}

void SustainedWindow::Show(const SustainedReadBack& stored) {
  LabelHeading->setText(Q(stored.heading));
  Figures->setPlainText(Q(SustainedText(stored.results)));
  Chart->SetSvg(SustainedChartSvg(stored.results, stored.slice_seconds, stored.heading), Qt::white);
}

// Everything that can refuse the run comes before any state of the last one is replaced, so a
// refusal leaves the heading, figures and chart as they were.
void SustainedWindow::Start() {
  if (Running()) return;
  // The busy link is optional; without it nothing holds the run back. Its text is both the answer
  // and the message shown in the bar.
  const std::string busy = links_.busy ? links_.busy() : "";
  if (!busy.empty()) {
    Progress->setFormat(Q(busy));
    return;
  }
  SustainedInputs inputs;
  inputs.folder = EditFolder->text().toStdString();
  size_text_ = ComboSize->currentText().trimmed().toStdString();
  // For "fill" inputs.size keeps its initial value. The typed text is kept as well, because the
  // document records it.
  if (size_text_ != "fill") {
    const auto size = ParseSizeText(size_text_);
    // Refuses text that is no size and sizes smaller than one block, of which the run could not
    // write even one.
    if (!size || *size < inputs.block_size) {
      error_display_("The size takes fill or a size of at least one block such as 8G, not " +
                     size_text_ + ".");
      return;
    }
    inputs.size = *size;
  }
  inputs.queue_depth = static_cast<unsigned>(SpinDepth->value());
  inputs.verify = CheckVerify->isChecked();
  inputs.direct = !CheckBuffered->isChecked();
  // A copy stays here because inputs is moved into the thread below, while the heading, the
  // progress and the document still need the settings.
  inputs_ = inputs;
  // Gathered before the thread starts and held until Finished puts them in the document.
  facts_ = GatherRunFactsIn("", inputs.folder);
  progress_ = {};
  stopping_ = false;
  // Finished puts this heading back if the run yields no results, since the figures and chart
  // below it are then still the earlier ones.
  heading_before_ = LabelHeading->text();
  SustainedRunThread::Calls calls{[this](const SustainedPlace& place) {
                                    const std::string heading = SustainedHeading(inputs_, place);
                                    LabelHeading->setText(Q(heading.substr(0, heading.size() - 1)));
                                    // Until this call the total is 0, and UpdateProgress leaves
                                    // out the MiB counts.
                                    progress_.total = place.size;
                                    UpdateProgress();
                                  },
                                  [this](const PassProgress& progress) {
                                    progress_ = progress;
                                    UpdateProgress();
                                  },
                                  [this](std::shared_ptr<const SustainedResults> results,
                                         const std::string& error) { Finished(results, error); }};
  run_ = std::make_unique<SustainedRunThread>(std::move(inputs), this, std::move(calls));
  // The clock must be running before UpdateProgress reads it below.
  elapsed_.start();
  SetRunning(true);
  UpdateProgress();
  run_->start();
}

// Returns without waiting; the run's end arrives later through Finished. stopping_ makes a second
// click or Esc harmless and keeps later progress calls from overwriting "Stopping...".
void SustainedWindow::Stop() {
  if (!Running() || stopping_) return;
  stopping_ = true;
  run_->Stop();
  UpdateProgress();
}

// Blocks the window's thread until the run thread has ended. run_ is not reset here: Finished or
// the destructor does that.
void SustainedWindow::StopRun() {
  if (!Running()) return;
  Stop();
  run_->wait();
}

// The Close button is not among the controls switched off, so the window can be closed during a
// run; closeEvent deals with that.
void SustainedWindow::SetRunning(bool running) {
  ShowRunning(running,
              {EditFolder, ButtonFolder, ComboSize, SpinDepth, CheckVerify, CheckBuffered,
               ButtonStart, ButtonOpen},
              ButtonStop, timer_);
}

// Called by the timer as well as by the run's calls, so it works only from the last progress
// stored. While stopping, the bar stays where it was.
void SustainedWindow::UpdateProgress() {
  if (!Running()) return;
  if (stopping_) {
    Progress->setFormat(QStringLiteral("Stopping..."));
    return;
  }
  // The write is the whole run, or its first half when it is read back.
  const double pass_share =
      progress_.total > 0 ? static_cast<double>(progress_.done) / progress_.total : 0;
  // With verification each pass fills half the bar: a write a quarter done gives 0 + 0.25 / 2 =
  // 0.125, or step 125, and a read-back a quarter done gives 0.5 + 0.125 = 0.625, or step 625.
  // Without it a quarter is step 250.
  const double done = inputs_.verify ? (progress_.reading ? 0.5 : 0) + pass_share / 2 : pass_share;
  Progress->setValue(static_cast<int>(done * kProgressSteps));
  std::string text = progress_.reading ? "Reading back" : "Writing";
  if (progress_.total > 0) {
    // Whole mebibytes, rounded down: 1.5 MiB done shows as 1.
    text += " \u00b7 " + std::to_string(progress_.done / kMebibyte) + " of " +
            std::to_string(progress_.total / kMebibyte) + " MiB";
  }
  // No rate is shown before the pass has moved its first bytes.
  if (progress_.done > 0) text += " \u00b7 " + RateText(progress_.rate);
  Progress->setFormat(Q(text + " \u00b7 " + Clock(elapsed_.elapsed())));
}

void SustainedWindow::Finished(const std::shared_ptr<const SustainedResults>& results,
                               const std::string& error) {
  // Read before the wait for the thread, which would otherwise count towards the run's time.
  const std::string elapsed = Clock(elapsed_.elapsed());
  // Waits for the thread's end, a moment after its last call.
  run_.reset();
  SetRunning(false);
  // Null results mean the run failed or was stopped; the earlier result stays on display under its
  // own heading.
  if (!results) {
    LabelHeading->setText(heading_before_);
    Progress->setValue(0);
    // A stop is told apart by this exact text. The user asked for it, so it goes to the bar and
    // not to the error display.
    if (error == "Stopped") {
      Progress->setFormat(QStringLiteral("Stopped."));
      return;
    }
    Progress->setFormat(Q(error));
    error_display_(error);
    return;
  }
  // The last progress call may have left the bar short of its end.
  Progress->setValue(kProgressSteps);
  Progress->setFormat(Q("Done in " + elapsed + "."));
  // The document korvex-cli writes of the same run, shown as Open shows one and kept in the
  // history as korvex-cli's --history keeps it.
  const std::string failure = results->write ? results->write->error : "";
  const nlohmann::ordered_json document =
      SustainedDocument(inputs_, size_text_, *results, failure, facts_, kWindowTool);
  RunHandler(error_display_, [&] {
    Show(ReadSustained(document, "The run"));
    // The result shown now comes from the run, so the name of a file opened earlier must not stay
    // beside it.
    EditFile->clear();
  });
  // Kept even when the write or the check had problems, which are reported only afterwards, once
  // the figures are on display.
  if (links_.keep) links_.keep(document);
  const std::string problems = RunProblems(*results);
  if (!problems.empty()) error_display_(problems);
}

// Waits for the run thread to end before the window closes, so no test goes on behind a closed
// window.
void SustainedWindow::closeEvent(QCloseEvent* event) {
  StopRun();
  event->accept();
}

}  // namespace korvex
