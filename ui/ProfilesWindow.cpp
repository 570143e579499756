/*
 * Lets the user choose a profile, run it and watch the figures arrive. MakeRows builds a row of
 * cells per test. Start records the settings in last_run_, last_profile_ and summary_, then gives
 * copies to a ProfileRunThread, whose calls come back on the window's thread: they move the
 * progress bar, TestDone fills the cells and the chart, and Finished ends the run. Copied text,
 * saved documents and the history are made from those members and results_, so a setting changed
 * afterwards doesn't alter what a run says of itself. Start refuses while the main window or the
 * sustained window runs a test.
 */
#include "ui/ProfilesWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QPainter>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "engine/profile/ProfileTests.h"
#include "platform/files/FileStream.h"
#include "platform/values/Units.h"
#include "reports/History.h"
#include "reports/PassChart.h"
#include "reports/ProfileReport.h"
#include "ui/HistoryWindow.h"
#include "ui/ProfileExport.h"
#include "ui/ProfileRunThread.h"
#include "ui/RunControls.h"
#include "ui/SustainedWindow.h"
#include "ui/SvgChartView.h"
#include "ui/files/ViewSettings.h"

namespace korvex {
namespace {

constexpr int kProgressSteps = 1000;
constexpr unsigned kMixReads = 70;  // the mixed tests' share of reads, as korvex-cli's --mix
constexpr int kRowButtonWidth = 96;
const char* const kTestSizes[] = {"64 MiB", "256 MiB", "1 GiB", "4 GiB", "16 GiB"};
const char* const kNotRun = "Not run yet";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// "1 GiB" or "64 MiB" in bytes; 0 for any other text.
std::int64_t SizeOf(const QString& text) {
  // Exactly two words are wanted: "4 GiB" gives 4 * 1024 * 1,048,576 = 4,294,967,296, while
  // "4GiB", "0 GiB" and "4 TiB" give 0, by which the constructor turns down a saved size.
  const QStringList parts = text.split(QLatin1Char(' '));
  bool number = false;
  const std::int64_t count = parts.value(0).toLongLong(&number);
  if (!number || count <= 0 || parts.size() != 2) return 0;
  if (parts[1] == QLatin1String("MiB")) return count * kMebibyte;
  if (parts[1] == QLatin1String("GiB")) return count * 1024 * kMebibyte;
  return 0;
}

// A figure's cell: large, right-aligned, focusable, named for screen readers.
QLabel* NewCell(const QString& name) {
  auto* cell = new QLabel(QStringLiteral("\u2013"));
  QFont font = cell->font();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  cell->setFont(font);
  cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cell->setFrameShape(QFrame::Panel);
  cell->setFrameShadow(QFrame::Sunken);
  cell->setBackgroundRole(QPalette::Base);
  cell->setAutoFillBackground(true);
  cell->setFocusPolicy(Qt::StrongFocus);
  cell->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  cell->setMinimumWidth(cell->fontMetrics().horizontalAdvance(QStringLiteral("9999999.999 *")));
  cell->setAccessibleName(name);
  cell->setToolTip(QString::fromLatin1(kNotRun));
  return cell;
}

// The test of a row as its mixed test.
ProfileTest Mixed(ProfileTest test) {
  test.transfers = Transfers::Mixed;
  test.read_percent = kMixReads;
  return test;
}

// Whether two tests are the same row's: the same blocks, depth, threads and order.
bool SameRow(const ProfileTest& a, const ProfileTest& b) {
  // Transfers and the read share aren't compared, so a mixed test's figures find the row of the
  // plain test it was made from.
  return a.block_size == b.block_size && a.queue_depth == b.queue_depth &&
         a.threads == b.threads && a.random == b.random;
}

// The colour's SVG name, "#rrggbb".
std::string SvgColour(const QColor& colour) { return colour.name().toStdString(); }

}  // namespace

ProfilesWindow::ProfilesWindow(std::string executable_path, const std::string& folder,
                               ErrorDisplay display, std::function<bool()> other_run,
                               QWidget* parent)
    : QWidget(parent, Qt::Window),
      executable_path_(std::move(executable_path)),
      error_display_(std::move(display)),
      other_run_(std::move(other_run)) {
  setWindowTitle(QStringLiteral("Korvex: Drive profiles"));
  // The controls and their connections come first, so setting a saved value below already runs the
  // handlers; a profile other than the first calls MakeRows at once.
  CreateControls();
  const ViewSettings settings = LoadViewSettings(ViewSettingsFileName(executable_path_));
  ComboProfile->setCurrentText(Q(settings.profile));
  // A size that isn't in the list but can be read, such as "2 GiB", is added so that it can be
  // selected below; one that SizeOf turns down leaves the box on its first size.
  if (ComboTestSize->findText(Q(settings.test_size)) < 0 && SizeOf(Q(settings.test_size)) > 0) {
    ComboTestSize->addItem(Q(settings.test_size));
  }
  ComboTestSize->setCurrentText(Q(settings.test_size));
  // Text that isn't a number gives 0, which the spin box raises to its minimum of 1.
  SpinPasses->setValue(Q(settings.passes).toInt());
  SpinSeconds->setValue(Q(settings.seconds).toInt());
  ComboUnits->setCurrentText(Q(settings.units));
  EditFolder->setText(Q(settings.folder.empty() ? folder : settings.folder));
  CheckBuffered->setChecked(settings.buffered == "1");
  CheckMix->setChecked(settings.mix == "1");
  save_folder_ = settings.save_folder;
  history_file_ = settings.history;
  // Needed in spite of the connection: a saved profile that is already the box's current one
  // changes no index and so makes no rows.
  MakeRows();
  ShowFacts();
}

ProfilesWindow::~ProfilesWindow() {
  // Stops the run and waits for it before anything else goes, since its calls use this window's
  // members.
  run_.reset();
  RunHandler(error_display_, [this] {
    // The values go in by position and are all texts, so a change in the order of ViewSettings'
    // fields would mix them up without a compile error.
    SaveViewSettings(ViewSettingsFileName(executable_path_),
                     {ComboProfile->currentText().toStdString(),
                      ComboTestSize->currentText().toStdString(),
                      std::to_string(SpinPasses->value()), std::to_string(SpinSeconds->value()),
                      ComboUnits->currentText().toStdString(), EditFolder->text().toStdString(),
                      CheckBuffered->isChecked() ? "1" : "0", CheckMix->isChecked() ? "1" : "0",
                      save_folder_, history_file_});
  });
}

// Builds the lasting controls once, lays them out and connects them. The rows are not among them:
// they depend on the profile and come from MakeRows, which also sets the tab order through these
// controls.
void ProfilesWindow::CreateControls() {
  ButtonAll = new QPushButton(QStringLiteral("&All"));
  ButtonAll->setMinimumSize(kRowButtonWidth, 56);
  SetTip(ButtonAll, QStringLiteral("Run every test of the profile (F5)"));
  ButtonAll->setAccessibleName(QStringLiteral("All"));

  ComboProfile = new QComboBox;
  for (const Profile& profile : Profiles()) ComboProfile->addItem(QString::fromLatin1(profile.name));
  ComboTestSize = new QComboBox;
  for (const char* size : kTestSizes) ComboTestSize->addItem(QString::fromLatin1(size));
  SpinPasses = new QSpinBox;
  SpinPasses->setRange(1, 9);
  SpinSeconds = new QSpinBox;
  SpinSeconds->setRange(1, 60);
  ComboUnits = new QComboBox;
  for (const FigureUnit unit : FigureUnits()) ComboUnits->addItem(Q(UnitName(unit)));
  const FolderRow folder = NewFolderRow();
  EditFolder = folder.edit;
  ButtonFolder = folder.select;
  CheckBuffered = NewBufferedBox();
  CheckMix = new QCheckBox(QStringLiteral("Mi&xed 70/30"));
  SetTip(CheckMix, QStringLiteral("Run each row's mixed test too: 70% reads and 30% writes "
                                  "interleaved, as korvex-cli's --mix"));
  CheckMix->setAccessibleName(QStringLiteral("Mixed 70/30"));
  LabelFacts = new QLabel;
  LabelFacts->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelFacts->setAccessibleName(QStringLiteral("Folder facts"));

  auto* settings = new QGridLayout;
  AddLabelled(settings, 0, 0, "P&rofile:", ComboProfile);
  AddLabelled(settings, 0, 2, "Test si&ze:", ComboTestSize);
  AddLabelled(settings, 0, 4, "&Units:", ComboUnits);
  AddLabelled(settings, 1, 0, "Pa&sses:", SpinPasses);
  AddLabelled(settings, 1, 2, "S&econds per pass:", SpinSeconds);
  settings->addWidget(CheckBuffered, 1, 4);
  settings->addWidget(CheckMix, 1, 5);
  AddLabelled(settings, 2, 0, "&Folder:", EditFolder, 4);
  settings->addWidget(ButtonFolder, 2, 5);
  settings->addWidget(LabelFacts, 3, 1, 1, 5);

  auto* top = new QHBoxLayout;
  top->addWidget(ButtonAll, 0, Qt::AlignTop);
  top->addLayout(settings, 1);

  // The headers and rows have a widget of their own, so ResultsImage can grab them without the
  // settings around them.
  panel_ = new QWidget;
  grid_ = new QGridLayout(panel_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->addWidget(new QLabel, 0, 1);  // replaced by the headers in ShowFigures
  grid_->setColumnStretch(1, 1);
  grid_->setColumnStretch(2, 1);
  grid_->setColumnStretch(3, 1);

  const ProgressRow progress_row = NewProgressRow(kProgressSteps);
  Progress = progress_row.bar;
  ButtonStop = progress_row.stop;
  auto* progress = new QHBoxLayout;
  progress->addWidget(Progress, 1);
  progress->addWidget(ButtonStop);

  Chart = new SvgChartView;
  Chart->setAccessibleName(QStringLiteral("Pass by pass chart"));
  Chart->setAccessibleDescription(
      QStringLiteral("Every pass's rate, with the mean and its 95% interval, as the tests end"));

  ButtonCopy = new QPushButton(QStringLiteral("&Copy"));
  SetTip(ButtonCopy, QStringLiteral("Copy the results as text (Ctrl+C)"));
  ButtonCopy->setAccessibleName(QStringLiteral("Copy"));
  ButtonSave = new QPushButton(QStringLiteral("Sa&ve..."));
  SetTip(ButtonSave, QStringLiteral("Save the results as text, JSON, CSV or a PNG image (Ctrl+S)"));
  ButtonSave->setAccessibleName(QStringLiteral("Save"));
  ButtonHistory = new QPushButton(QStringLiteral("Histor&y..."));
  SetTip(ButtonHistory, QStringLiteral("Earlier runs and the compare of two of them (Ctrl+H)"));
  ButtonHistory->setAccessibleName(QStringLiteral("History"));
  ButtonSustained = new QPushButton(QStringLiteral("Sustai&ned..."));
  SetTip(ButtonSustained,
         QStringLiteral("Run a sustained test or open its result: its rate against position "
                        "with the cliff"));
  ButtonSustained->setAccessibleName(QStringLiteral("Sustained"));
  ButtonClose = new QPushButton(QStringLiteral("Close"));
  ButtonClose->setAccessibleName(QStringLiteral("Close"));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ButtonCopy);
  bottom->addWidget(ButtonSave);
  bottom->addWidget(ButtonHistory);
  bottom->addWidget(ButtonSustained);
  bottom->addStretch(1);
  bottom->addWidget(ButtonClose);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(panel_);
  layout->addLayout(progress);
  layout->addWidget(Chart, 1);
  layout->addLayout(bottom);

  timer_ = new QTimer(this);
  // Four times a second keeps the clock and the current pass's share moving between the run's own
  // calls.
  timer_->setInterval(250);
  connect(timer_, &QTimer::timeout, this, [this] { UpdateProgress(); });

  const auto all = [this] {
    std::vector<ProfileTest> tests;
    for (const Row& row : rows_) tests.push_back(row.test);
    Start(tests);
  };
  connect(ButtonAll, &QPushButton::clicked, this, all);
  connect(ButtonStop, &QPushButton::clicked, this, [this] { Stop(); });
  connect(ButtonCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(Q(CopyText())); });
  connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
  connect(ButtonHistory, &QPushButton::clicked, this, [this] { ShowHistory(); });
  connect(ButtonSustained, &QPushButton::clicked, this, [this] {
    // Made on first use and kept, with this window as the parent that deletes it. It gets the
    // folder as it stands at that moment, a way to add to the same history, and a function that
    // names the run in progress, empty for none.
    if (FormSustained == nullptr) {
      FormSustained = new SustainedWindow(
          error_display_,
          {EditFolder->text().toStdString(),
           [this](const nlohmann::ordered_json& document) { KeepInHistory(document); },
           [this] {
             return Running()     ? std::string("A profile run is in progress.")
                    : other_run_() ? std::string("A Test run is in progress in the main window.")
                                   : std::string();
           }},
          this);
    }
    FormSustained->show();
    FormSustained->raise();
    FormSustained->activateWindow();
  });
  connect(ButtonSave, &QPushButton::clicked, this, [this] {
    const QString start = QString::fromStdString(save_folder_.empty() ? QDir::homePath().toStdString()
                                                                      : save_folder_) +
                          QStringLiteral("/korvex-profile.txt");
    QString filter;
    QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save the results"), start,
        QStringLiteral("Text (*.txt);;JSON (*.json);;CSV (*.csv);;PNG image (*.png)"), &filter,
        QFileDialog::DontUseNativeDialog);
    if (name.isEmpty()) return;
    if (!SaveFormatOf(name.toStdString())) {
      // The filter's ending, as "Text (*.txt)" names it.
      name += filter.mid(filter.indexOf(QLatin1Char('.')), 4).remove(QLatin1Char(')'));
    }
    save_folder_ = QFileInfo(name).absolutePath().toStdString();
    SaveResults(name.toStdString());
  });
  connect(ButtonFolder, &QPushButton::clicked, this, [this] {
    ChooseFolder(this, EditFolder);
    ShowFacts();
  });
  // Looked up when the edit ends and not for each key, as it asks the file system.
  connect(EditFolder, &QLineEdit::editingFinished, this, [this] { ShowFacts(); });
  connect(ComboProfile, &QComboBox::currentIndexChanged, this, [this] { MakeRows(); });
  connect(ComboUnits, &QComboBox::currentIndexChanged, this, [this] { ShowFigures(); });
  connect(CheckMix, &QCheckBox::toggled, this, [this] { ShowFigures(); });

  const auto shortcut = [this](const QKeySequence& keys, auto action) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
  };
  shortcut(QKeySequence(Qt::Key_F5), [this] { if (ButtonAll->isEnabled()) ButtonAll->click(); });
  shortcut(QKeySequence(Qt::Key_Escape), [this] { Stop(); });
  shortcut(QKeySequence::Save, [this] { ButtonSave->click(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { ShowHistory(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
  // Ctrl+C on a cell copies its figure; elsewhere the whole results (a text box keeps its own).
  shortcut(QKeySequence::Copy, [this] {
    for (const Row& row : rows_) {
      for (const QLabel* cell : {row.read, row.write, row.mix}) {
        if (cell->hasFocus()) return QApplication::clipboard()->setText(cell->text());
      }
    }
    ButtonCopy->click();
  });
}

// Rebuilds the rows for the profile chosen. The new rows start without figures, but results_ and
// summary_ stay, so Copy and Save still give the last run.
void ProfilesWindow::MakeRows() {
  for (Row& row : rows_) {
    // Deleting a widget takes it out of the grid as well, and a button takes its shortcut with it,
    // so a Ctrl+digit isn't left bound twice.
    delete row.button;
    delete row.read;
    delete row.write;
    delete row.mix;
  }
  rows_.clear();
  const Profile* profile = FindProfile(ComboProfile->currentText().toStdString());
  if (profile == nullptr) profile = &Profiles().front();
  QWidget* previous = ButtonAll;
  int number = 1;
  for (const ProfileTest& test : profile->tests) {
    const QString name = Q(TestName(test));
    auto* button = new QPushButton(QString(name).replace(QLatin1Char(' '), QLatin1Char('\n')));
    button->setMinimumSize(kRowButtonWidth, 56);
    button->setAccessibleName(QStringLiteral("Run ") + name);
    // The three texts go in with one arg call and the numbers one by one after it; each of those
    // fills the lowest marker left, so their order must be that of %4, %5 and %6.
    const QString tip = QStringLiteral("Run %1 only: %2 %3 blocks, %4 in flight, %5 thread(s)%6")
                            .arg(name, test.random ? QStringLiteral("random")
                                                   : QStringLiteral("sequential"),
                                 test.block_size % kMebibyte == 0
                                     ? QStringLiteral("%1 MiB").arg(test.block_size / kMebibyte)
                                     : QStringLiteral("%1 KiB").arg(test.block_size / 1024))
                            .arg(test.queue_depth)
                            .arg(test.threads)
                            .arg(number <= 9 ? QStringLiteral(" (Ctrl+%1)").arg(number)
                                             : QString());
    SetTip(button, tip);
    // Grid row 0 holds the headers, so the first test goes to row 1.
    const int row_number = static_cast<int>(rows_.size()) + 1;
    Row row{test,
            button,
            NewCell(name + QStringLiteral(" read")),
            NewCell(name + QStringLiteral(" write")),
            NewCell(name + QStringLiteral(" mix")),
            std::nullopt,
            std::nullopt,
            std::nullopt};
    grid_->addWidget(row.button, row_number, 0);
    grid_->addWidget(row.read, row_number, 1);
    grid_->addWidget(row.write, row_number, 2);
    grid_->addWidget(row.mix, row_number, 3);
    // Holds a copy of the test and no reference to the row: rows_ moves its elements as it grows
    // and is cleared with the next profile.
    connect(button, &QPushButton::clicked, this, [this, test] { Start({test}); });
    if (number <= 9) {
      // Key_0 + number is the digit's key, so the third row gets Ctrl+3; from the tenth row on
      // there is no single digit left.
      auto* keys = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + number)), button);
      keys->setContext(Qt::WindowShortcut);
      connect(keys, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) button->click();
      });
    }
    for (QWidget* next : {static_cast<QWidget*>(row.button), static_cast<QWidget*>(row.read),
                          static_cast<QWidget*>(row.write), static_cast<QWidget*>(row.mix)}) {
      // New widgets come last in the focus chain, so each change of rows has to chain the order
      // again from ButtonAll.
      setTabOrder(previous, next);
      previous = next;
    }
    rows_.push_back(row);
    ++number;
  }
  // Then the settings in reading order, Stop and the bottom row.
  for (QWidget* next : {static_cast<QWidget*>(ComboProfile), static_cast<QWidget*>(ComboTestSize),
                        static_cast<QWidget*>(ComboUnits), static_cast<QWidget*>(SpinPasses),
                        static_cast<QWidget*>(SpinSeconds), static_cast<QWidget*>(CheckBuffered),
                        static_cast<QWidget*>(CheckMix), static_cast<QWidget*>(EditFolder),
                        static_cast<QWidget*>(ButtonFolder), static_cast<QWidget*>(ButtonStop),
                        static_cast<QWidget*>(Chart),
                        static_cast<QWidget*>(ButtonCopy), static_cast<QWidget*>(ButtonSave),
                        static_cast<QWidget*>(ButtonHistory),
                        static_cast<QWidget*>(ButtonSustained), static_cast<QWidget*>(ButtonClose)}) {
    setTabOrder(previous, next);
    previous = next;
  }
  ShowFigures();
}

FigureUnit ProfilesWindow::Unit() const {
  return FindUnit(ComboUnits->currentText().toStdString()).value_or(FigureUnit::MegabytesPerSecond);
}

std::int64_t ProfilesWindow::TestSize() const { return SizeOf(ComboTestSize->currentText()); }

// Writes the headers and cells from the figures stored in the rows, in the unit chosen. It
// measures nothing, so a change of unit, even during a run, is just another call of it.
void ProfilesWindow::ShowFigures() {
  const FigureUnit unit = Unit();
  const QString name = Q(UnitName(unit));
  const QString headers[] = {
      QStringLiteral("Read (%1)").arg(name), QStringLiteral("Write (%1)").arg(name),
      QStringLiteral("Mix %1/%2 (%3)").arg(kMixReads).arg(100 - kMixReads).arg(name)};
  for (int column = 1; column <= 3; ++column) {
    if (QLayoutItem* item = grid_->itemAtPosition(0, column)) {
      delete item->widget();
    }
    auto* header = new QLabel(headers[column - 1]);
    header->setAlignment(Qt::AlignCenter);
    grid_->addWidget(header, 0, column);
  }
  const auto show = [&](QLabel* cell, const std::optional<TestFigures>& figures) {
    if (figures) {
      cell->setText(Q(FigureText(*figures, unit)));
      SetTip(cell, Q(FigureToolTip(*figures, unit)));
    } else {
      cell->setText(QStringLiteral("\u2013"));
      // During a run an empty cell keeps the tip it has. Start calls this before it makes the
      // thread, so the emptied cells of a new run begin with "Not run yet".
      if (!Running()) SetTip(cell, QString::fromLatin1(kNotRun));
    }
  };
  for (Row& row : rows_) {
    show(row.read, row.read_figures);
    show(row.write, row.write_figures);
    show(row.mix, row.mix_figures);
  }
}

void ProfilesWindow::ShowFacts() {
  LabelFacts->setText(Q(PlaceText({EditFolder->text().toStdString(),
                                   DescribeFileSystem(EditFolder->text().toStdString())})));
}

// Runs the tests given, with their mixed versions when CheckMix is set. It first makes sure that
// nothing else runs, then records what the run will be and empties the rows concerned, and only
// then makes and starts the thread. A refusal for another window's run changes just the progress
// text.
void ProfilesWindow::Start(std::vector<ProfileTest> tests) {
  if (Running()) return;
  if (other_run_()) {
    Progress->setFormat(QStringLiteral("A Test run is in progress in the main window."));
    return;
  }
  if (FormSustained != nullptr && FormSustained->Running()) {
    Progress->setFormat(QStringLiteral("A sustained test is in progress."));
    return;
  }
  ShowFacts();
  const std::string folder = EditFolder->text().toStdString();
  // The seconds become 64-bit before the product: 60 s are 60,000,000,000 ns, more than 32 bits
  // hold. The profile stays null here, as the thread sets its own and last_run_ gets
  // last_profile_.
  ProfileRunInputs inputs{nullptr, "", folder, TestSize(), !CheckBuffered->isChecked(),
                          {std::int64_t{SpinSeconds->value()} * 1'000'000'000,
                           SpinPasses->value()}};
  // The preset's name when every row of it runs as the preset does; else a set of its own.
  const Profile* preset = FindProfile(ComboProfile->currentText().toStdString());
  const bool whole = preset != nullptr && tests.size() == preset->tests.size();
  if (CheckMix->isChecked()) {
    std::vector<ProfileTest> with_mix;
    for (const ProfileTest& test : tests) {
      with_mix.push_back(test);
      with_mix.push_back(Mixed(test));
    }
    tests = std::move(with_mix);
  }
  // Takes its copy of the tests before they are moved into the thread's profile below.
  last_profile_ = {whole && !CheckMix->isChecked() ? preset->name : "custom", tests};
  last_run_ = inputs;
  // last_run_ is still used after Finished has deleted the thread, so its profile pointer has to
  // lead to a member of this window.
  last_run_.profile = &last_profile_;
  // The facts are gathered before the run starts, so a report describes the folder as it was then.
  summary_ = {ComboProfile->currentText().toStdString(), ComboTestSize->currentText().toStdString(),
              SpinPasses->value(), SpinSeconds->value(), inputs.direct,
              GatherRunFactsIn("", folder),
              {}, false};
  results_.clear();
  for (Row& row : rows_) {
    for (const ProfileTest& test : tests) {
      // Only the rows about to run are emptied; the others keep the figures of earlier runs on
      // show, though results_ holds the new run alone.
      if (TestName(test) != TestName(row.test)) continue;
      row.read_figures.reset();
      row.write_figures.reset();
      row.mix_figures.reset();
    }
  }
  ShowFigures();
  planned_passes_ = 0;
  for (const ProfileTest& test : tests) {
    // A plain test counts twice, for its reads and its writes, a mixed one once: four rows with
    // mix at 5 passes plan 4 * 2 * 5 + 4 * 5 = 60.
    planned_passes_ += (test.transfers == Transfers::Mixed ? 1 : 2) * SpinPasses->value();
  }
  passes_begun_ = 0;
  phase_ = "Starting";
  stopping_ = false;
  // These are called on the window's thread, so they change its members and widgets without a
  // lock.
  ProfileRunThread::Calls calls{
      [this](std::int64_t written, std::int64_t size) {
        phase_ = "Making the test file \u00b7 " + std::to_string(written * 100 / size) + "%";
        UpdateProgress();
      },
      [this](const ProfileTest& test, Direction direction, int pass) {
        // Counts the pass now under way, from 1, so UpdateProgress takes one off to get the passes
        // done. The pass's start is the moment this call arrives.
        ++passes_begun_;
        pass_started_ = elapsed_.elapsed();
        phase_ = TestName(test) + (direction == Direction::Read    ? " read"
                                   : direction == Direction::Write ? " write"
                                                                   : "") +
                 " \u00b7 pass " + std::to_string(pass) + " of " +
                 std::to_string(SpinPasses->value());
        UpdateProgress();
      },
      [this](const TestFigures& figures) { TestDone(figures); },
      [this](const std::string& error) { Finished(error); }};
  run_ = std::make_unique<ProfileRunThread>(Profile{"", std::move(tests)}, std::move(inputs), this,
                                            std::move(calls));
  // The clock has to be started before the thread is, as the calls for passes and the progress
  // text read it.
  elapsed_.start();
  SetRunning(true);
  run_->start();
}

// Only asks for the stop: the run ends later and reports through Finished. stopping_ makes a
// second press do nothing and keeps "Stopping..." on show until then.
void ProfilesWindow::Stop() {
  if (!Running() || stopping_) return;
  stopping_ = true;
  run_->Stop();
  UpdateProgress();
}

// Stops the sustained test as well as the profile run. The profile run's thread has ended when
// this returns, but the calls it left in the queue, Finished among them, come only with the event
// loop.
void ProfilesWindow::StopRun() {
  if (FormSustained != nullptr) FormSustained->StopRun();
  if (!Running()) return;
  Stop();
  run_->wait();
}

void ProfilesWindow::SetRunning(bool running) {
  // SpinPasses and SpinSeconds have to be in the list, because the progress text and the pass's
  // share read them during the run.
  ShowRunning(running,
              {ButtonAll, ComboProfile, ComboTestSize, SpinPasses, SpinSeconds, EditFolder,
               ButtonFolder, CheckBuffered},
              ButtonStop, timer_);
  for (Row& row : rows_) row.button->setEnabled(!running);
}

void ProfilesWindow::UpdateProgress() {
  if (!Running()) return;
  const qint64 now = elapsed_.elapsed();
  double done = 0;
  if (passes_begun_ > 0 && planned_passes_ > 0) {
    // A pass that overruns its time stays at a full share, so the bar doesn't get ahead of the
    // next pass. Half way through the third of ten passes, (3 - 1 + 0.5) / 10 = 0.25 gives 250
    // steps and "25%".
    const double pass_share = std::min(
        1.0, static_cast<double>(now - pass_started_) / (SpinSeconds->value() * 1000.0));
    done = (passes_begun_ - 1 + pass_share) / planned_passes_;
  }
  Progress->setValue(static_cast<int>(done * kProgressSteps));
  const std::string text =
      stopping_ ? std::string("Stopping...")
                : phase_ + " \u00b7 " + std::to_string(static_cast<int>(done * 100)) + "% \u00b7 " +
                      Clock(now);
  Progress->setFormat(Q(text));
}

void ProfilesWindow::TestDone(const TestFigures& figures) {
  results_.push_back(figures);
  for (Row& row : rows_) {
    // The conditional below yields one of the row's members itself, so the figures are stored in
    // the row and not in a copy.
    if (!SameRow(row.test, figures.test)) continue;
    (figures.direction == Direction::Read    ? row.read_figures
     : figures.direction == Direction::Write ? row.write_figures
                                             : row.mix_figures) = figures;
  }
  ShowFigures();
  ShowChart();
}

// The run's last call, which settles how it ended: a stop changes tips, a failure goes to the
// error display, and only a run without an error goes to the history. The results that did come in
// stay for Copy and Save in each case.
void ProfilesWindow::Finished(const std::string& error) {
  // Read before the wait below can add to it.
  const std::string elapsed = Clock(elapsed_.elapsed());
  // Waits for the thread's end, a moment after its last call.
  run_.reset();
  SetRunning(false);
  summary_.results = results_;
  // A failure counts as stopped too, so the copied text says that the run ended early.
  summary_.stopped = !error.empty();
  last_error_ = error;
  if (error == "Stopped") {
    Progress->setFormat(QStringLiteral("Stopped."));
    for (Row& row : rows_) {
      for (QLabel* cell : {row.read, row.write, row.mix}) {
        if (cell->text() == QStringLiteral("\u2013")) {
          SetTip(cell, QStringLiteral("Stopped before this test ended"));
        }
      }
    }
  } else if (!error.empty()) {
    Progress->setFormat(Q(error));
    error_display_(error);
  } else {
    Progress->setValue(kProgressSteps);
    Progress->setFormat(Q("Done in " + elapsed + "."));
    KeepInHistory(ProfileHistoryDocument(last_run_, results_, summary_.facts));
  }
}

void ProfilesWindow::KeepInHistory(const nlohmann::ordered_json& document) {
  // As korvex-cli's --history keeps a run.
  RunHandler(error_display_, [&] { AppendDocumentToHistory(HistoryFile(), document); });
  // Once made, the history window reads its file again, so a run added to that file is listed.
  if (FormHistory != nullptr) FormHistory->Open(FormHistory->File());
}

// Draws all the results so far anew on each call. The palette's colours are written into the SVG,
// which is why changeEvent has to call this again when the palette changes.
void ProfilesWindow::ShowChart() {
  const QPalette& colours = palette();
  SvgColours svg_colours{SvgColour(colours.color(QPalette::Base)),
                         SvgColour(colours.color(QPalette::Text)),
                         SvgColour(colours.color(QPalette::Midlight)),
                         SvgColour(colours.color(QPalette::Text))};
  const std::string subtitle = "Profile " + summary_.profile + ", " + summary_.test_size +
                               " in " + last_run_.temp_folder +
                               (last_run_.direct ? ", direct I/O" : ", through the page cache");
  Chart->SetSvg(results_.empty() ? "" : PassChartSvg(results_, subtitle, svg_colours),
                colours.color(QPalette::Base));
}

void ProfilesWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange && !results_.empty()) ShowChart();
  QWidget::changeEvent(event);
}

QImage ProfilesWindow::ResultsImage() const {
  const QImage grid = panel_->grab().toImage();
  const double ratio = grid.devicePixelRatio();
  QImage chart = Chart->Image(ratio);
  // Only a chart wider than the grid is scaled; a narrower one keeps its size and is centred: 600
  // in 900 starts at 150.
  if (!chart.isNull() && chart.width() > grid.width()) {
    chart = chart.scaledToWidth(grid.width(), Qt::SmoothTransformation);
  }
  // Without results the chart is left out, here and in the painting: Start empties results_ but
  // leaves the last run's chart in its place until a test ends.
  QImage image(grid.width(), grid.height() + (results_.empty() ? 0 : chart.height()),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(palette().color(QPalette::Window));
  QPainter painter(&image);
  painter.drawImage(0, 0, grid);
  if (!results_.empty()) painter.drawImage((grid.width() - chart.width()) / 2, grid.height(), chart);
  return image;
}

void ProfilesWindow::SaveResults(const std::string& file) {
  RunHandler(error_display_, [&] {
    const std::optional<SaveFormat> format = SaveFormatOf(file);
    std::string bytes;
    switch (format.value_or(SaveFormat::Text)) {
      case SaveFormat::Text: bytes = ProfileTextFile(CopyText(), last_run_, results_); break;
      case SaveFormat::Json:
        bytes = ProfileJson(last_run_, results_, last_error_, summary_.facts, kWindowTool);
        break;
      case SaveFormat::Csv: bytes = ProfileCsvFile(results_); break;
      case SaveFormat::Png: {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ResultsImage().save(&buffer, "PNG");
        bytes = png.toStdString();
        break;
      }
    }
    // The content is complete before the file is written, so a failure while making it doesn't
    // reach the disk.
    WriteNewFile(file, bytes);
  });
}

std::string ProfilesWindow::HistoryFile() const {
  return history_file_.empty() ? ViewHistoryFileName(executable_path_) : history_file_;
}

void ProfilesWindow::ShowHistory() {
  if (FormHistory == nullptr) {
    FormHistory = new HistoryWindow(
        HistoryFile(), error_display_,
        [this](const std::string& file) {
          // The history window reports the files it opens, the default one included. That one
          // isn't stored, so history_file_ stays empty and HistoryFile goes on working the default
          // out.
          if (file != HistoryFile()) history_file_ = file;
        },
        this);
  }
  FormHistory->show();
  FormHistory->raise();
  FormHistory->activateWindow();
}

std::string ProfilesWindow::CopyText() const {
  // summary_ gets its results only in Finished, so a copy made during a run takes those that
  // results_ holds by then.
  ProfileSummary summary = summary_;
  summary.results = results_;
  return SummaryText(summary);
}

void ProfilesWindow::closeEvent(QCloseEvent* event) {
  // Closing ends a run and waits for its thread, so no test goes on behind a closed window.
  StopRun();
  event->accept();
}

}  // namespace korvex
