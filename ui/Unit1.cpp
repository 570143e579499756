#include "ui/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextDocument>
#include <QTreeView>
#include <utility>

#include "engine/BenchmarkRun.h"
#include "engine/DataNotes.h"
#include "engine/TempFileName.h"
#include "helpers/HelperVarnask.h"
#include "platform/errors/Exceptions.h"
#include "platform/os/Interruption.h"
#include "ui/FramePlacement.h"
#include "ui/OneLineBox.h"
#include "ui/ProfilesWindow.h"
#include "ui/SelPath.h"
#include "ui/files/ResultsLog.h"
#include "ui/files/Settings.h"

namespace korvex {
namespace {

constexpr int kClientWidth = 794;
constexpr int kClientHeight = 435;
constexpr int kOpenDialogWidth = 760;
constexpr int kOpenDialogHeight = 460;
constexpr char kResultsStartText[] = "Lumbrit V1.0 - drive speed tester\nReady.\n";

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// A label is right-aligned and as wide as its text, its right edge where the layout puts it,
// whatever font stands in for the layout's.
QLabel* NewLabel(QWidget* parent, const char* caption, int right, int top, int height) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  const int width = label->fontMetrics().horizontalAdvance(label->text());
  label->setGeometry(right - width, top, width, height);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, const std::string& text, const QRect& geometry) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setGeometry(geometry);
  MakeOneLineBox(edit);
  return edit;
}

// Enter, like Space, presses the focused button; no button is the window's default.
QPushButton* NewButton(QWidget* parent, const char* caption, const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setAutoDefault(true);
  button->setGeometry(geometry);
  return button;
}

// The file-open dialog: one file, whose typed name needn't exist; Qt's own dialog, resizable.
// Its list's Size, Type and Date columns take the width of what they show once a folder is read
// (Qt sizes them for sample texts narrower than "117 bytes"), and it opens large enough for them.
QFileDialog* NewOpenDialog(QWidget* parent) {
  auto* dialog = new QFileDialog(parent);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->resize(dialog->sizeHint().expandedTo(QSize(kOpenDialogWidth, kOpenDialogHeight)));
  auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (list != nullptr && model != nullptr) {
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, [list] {
      for (int column = 1; column < list->header()->count(); ++column) {
        list->resizeColumnToContents(column);
      }
    });
  }
  return dialog;
}

}  // namespace

TForm1::TForm1(std::string executable_path, ErrorDisplay display,
               std::chrono::milliseconds pump_interval)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      executable_path_(std::move(executable_path)),
      error_display_(std::move(display)) {
  setWindowTitle(QStringLiteral("Korvex: Lumbrit"));
  // Where Tahoma is missing, its narrow sibling from the DejaVu family keeps the captions within
  // the layout; failing both, the system's substitute.
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);
  (new FramePlacement(this, CentreFrame))->Place();
  CreateControls();
  RunHandler(error_display_, [this] { FormCreate(); });
  // Set up only now, so that setting up the box never rewrites the log.
  results_feed_ =
      std::make_unique<ResultsFeed>(MemoResults, LogFileName(executable_path_), pump_interval);
  connect(MemoResults->document(), &QTextDocument::contentsChange, this,
          [this](int position, int /*removed*/, int added) {
            RunHandler(error_display_, [=, this] { MemoResultsChange(position, added); });
          });
  // SIGINT, SIGTERM and SIGHUP close the window as Exit does: a run in progress ends at its next
  // pass (its temp file removed), and the settings are saved as the window goes.
  if (InterruptionPipe() >= 0) {
    auto* notifier = new QSocketNotifier(InterruptionPipe(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
      notifier->setEnabled(false);
      close();
    });
  }
}

TForm1::~TForm1() {
  // The results box goes with the window's children, after this body: nothing may reach the
  // window's handlers from it then.
  disconnect(MemoResults->document(), nullptr, this, nullptr);
  RunHandler(error_display_, [this] { FormDestroy(); });
}

void TForm1::CreateControls() {
  const Settings initial;
  GroupBox1 = new QGroupBox(QStringLiteral(" Options: "), this);
  GroupBox1->setGeometry(0, 0, kClientWidth, kClientHeight);
  QWidget* const options = GroupBox1;

  Label2 = NewLabel(options, "Test file (only for reading from it):", 180, 26, 13);
  EditTestFileName = NewEdit(options, initial.test_file, {186, 23, 465, 21});
  ButtonFileSelect = NewButton(options, "Select...", {654, 23, 72, 21});
  Label3 = NewLabel(options, "Path for temporary file:", 180, 53, 13);
  EditTempPath = NewEdit(options, initial.temp_path, {186, 50, 465, 21});
  Button4 = NewButton(options, "Select...", {654, 50, 72, 21});
  Label1 = NewLabel(options, "Buffer size in bytes:", 180, 80, 13);
  EditBufferSize = NewEdit(options, initial.buffer_size, {186, 77, 121, 21});
  ButtonBufferSizeWholeFile = NewButton(options, "Whole file", {310, 77, 72, 21});
  Label4 = NewLabel(options, "Passes:", 462, 80, 13);
  EditPasses = NewEdit(options, initial.passes, {468, 77, 121, 21});
  CheckBoxWriteTest = new QCheckBox(QStringLiteral("Write test"), options);
  CheckBoxWriteTest->setGeometry(169, 108, 76, 17);
  CheckBoxWriteTest->setChecked(true);
  Label5 = NewLabel(options, "Raw write test file size (in MB):", 462, 109, 13);
  EditRawSize = NewEdit(options, initial.raw_size, {468, 106, 121, 21});
  CheckBoxUncached = new QCheckBox(QStringLiteral("Uncached"), options);
  CheckBoxUncached->setGeometry(654, 108, 72, 17);

  GroupBox2 = new QGroupBox(QStringLiteral(" Results: "), options);
  GroupBox2->setGeometry(14, 133, 768, 261);
  MemoResults = new QPlainTextEdit(GroupBox2);
  MemoResults->setGeometry(8, 16, 751, 237);
  MemoResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoResults->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MemoResults->setTabChangesFocus(true);
  MemoResults->setPlainText(QString::fromLatin1(kResultsStartText));

  ButtonTest = NewButton(options, "Test", {14, 404, 72, 21});
  Button2 = NewButton(options, "Exit", {710, 404, 72, 21});
  // On the free bottom row, beside Test: no control of the layout moves for it.
  ButtonProfiles = NewButton(options, "Profiles...", {92, 404, 72, 21});
  ButtonProfiles->setToolTip(
      QStringLiteral("Drive profiles: sequential and random tests in a grid, with Stop"));
  ButtonProfiles->setAccessibleName(QStringLiteral("Profiles"));
  ButtonProfiles->setAccessibleDescription(ButtonProfiles->toolTip());

  QWidget* const tab_order[] = {ButtonTest, EditBufferSize, Button2, EditTestFileName,
                                ButtonFileSelect, EditTempPath, Button4, ButtonBufferSizeWholeFile,
                                MemoResults, CheckBoxWriteTest, EditPasses, EditRawSize,
                                CheckBoxUncached, ButtonProfiles};
  for (std::size_t i = 1; i < std::size(tab_order); ++i) setTabOrder(tab_order[i - 1], tab_order[i]);
  ButtonTest->setFocus();

  OnClick(ButtonTest, &TForm1::ButtonTestClick);
  OnClick(ButtonBufferSizeWholeFile, &TForm1::ButtonBufferSizeWholeFileClick);
  OnClick(ButtonFileSelect, &TForm1::ButtonFileSelectClick);
  OnClick(Button4, &TForm1::Button4Click);
  OnClick(Button2, &TForm1::Button2Click);
  OnClick(ButtonProfiles, &TForm1::ButtonProfilesClick);
}

void TForm1::OnClick(QPushButton* button, void (TForm1::*handler)()) {
  connect(button, &QPushButton::clicked, this, [this, handler] {
    RunHandler(error_display_, [this, handler] { (this->*handler)(); });
    // A close asked for during a run takes effect once the outermost run is over.
    if (close_requested_ && !results_feed_->RunInProgress()) close();
  });
}

void TForm1::FormDestroy() {
  // A box still showing what was loaded gives back the stored bytes, also where they were no
  // valid UTF-8 and the box shows a replacement character for them.
  const auto text = [](const QLineEdit* edit, const std::string& loaded) {
    return edit->text() == QString::fromStdString(loaded) ? loaded : Text(edit);
  };
  SaveSettings(SettingsFileName(executable_path_),
               {text(EditBufferSize, loaded_settings_.buffer_size),
                text(EditTestFileName, loaded_settings_.test_file),
                text(EditTempPath, loaded_settings_.temp_path),
                text(EditPasses, loaded_settings_.passes),
                text(EditRawSize, loaded_settings_.raw_size),
                CheckBoxUncached->isChecked() ? "1" : "0"});
}

void TForm1::FormCreate() {
  const Settings settings = LoadSettings(SettingsFileName(executable_path_));
  loaded_settings_ = settings;
  EditBufferSize->setText(QString::fromStdString(settings.buffer_size));
  EditTestFileName->setText(QString::fromStdString(settings.test_file));
  EditTempPath->setText(QString::fromStdString(settings.temp_path));
  EditPasses->setText(QString::fromStdString(settings.passes));
  EditRawSize->setText(QString::fromStdString(settings.raw_size));
  CheckBoxUncached->setChecked(settings.uncached == "1");
}

void TForm1::MemoResultsChange(int position, int added) {
  results_feed_->LogChange(position, added);
}

void TForm1::Button4Click() {
  if (FormSelPath == nullptr) return;
  FormSelPath->EditPath->setText(EditTempPath->text());
  FormSelPath->exec();
  EditTempPath->setText(FormSelPath->EditPath->text());
}

void TForm1::ButtonTestClick() {
  // Runs of the program never overlap: a profile run ends first, its files removed.
  if (FormProfiles != nullptr) FormProfiles->StopRun();
  const NoteInputs notes{Text(EditTestFileName), Text(EditTempPath), CheckBoxWriteTest->isChecked(),
                         CheckBoxUncached->isChecked()};
  for (const std::string& note : NotesForRun(notes).lines) AppendLine(note);
  TestFile(Text(EditTestFileName), TempFileName(Text(EditTempPath)));
}

void TForm1::TestFile(const std::string& test_file_name, const std::string& temp_file_name) {
  const ResultsFeed::Run run(*results_feed_);
  const RunOptions options{CheckBoxUncached->isChecked()};
  try {
    run_turns_.Run([&] { korvex::TestFile(*this, test_file_name, temp_file_name, options); });
  } catch (const EInterrupted&) {
    close_requested_ = true;
  }
}

void TForm1::ButtonBufferSizeWholeFileClick() {
  EditBufferSize->setText(QString::number(FileSizeByName(Text(EditTestFileName))));
}

void TForm1::ButtonFileSelectClick() {
  // Made at its first opening: its folder model starts threads of its own, and a process with
  // threads pays for every system call of a pass on a shared descriptor table.
  if (OpenDialog1 == nullptr) OpenDialog1 = NewOpenDialog(this);
  if (open_dialog_file_name_.isEmpty()) {
    // Before any name was chosen the field starts empty, whatever was typed at a cancelled
    // opening (selectFile leaves the field alone for an empty name).
    if (auto* field = OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      field->clear();
    }
  } else {
    OpenDialog1->selectFile(open_dialog_file_name_);
  }
  if (OpenDialog1->exec() != QDialog::Accepted) return;
  open_dialog_file_name_ = OpenDialog1->selectedFiles().value(0);
  // The dialog names files with "/"; the box shows the system's own form ("\" on Windows).
  EditTestFileName->setText(QDir::toNativeSeparators(open_dialog_file_name_));
}

void TForm1::Button2Click() { close(); }

void TForm1::ButtonProfilesClick() {
  // Made at its first opening, so that a user of this window alone gets no new thread or file.
  if (FormProfiles == nullptr) {
    FormProfiles = new ProfilesWindow(executable_path_, Text(EditTempPath), error_display_,
                                      [this] { return results_feed_->RunInProgress(); }, this);
  }
  FormProfiles->show();
  FormProfiles->raise();
  FormProfiles->activateWindow();
}

// The run asks for the boxes on its own thread; they are read on the window's.
std::string TForm1::BufferSizeText() {
  return OnWindowThread([this] { return Text(EditBufferSize); });
}
std::string TForm1::PassesText() {
  return OnWindowThread([this] { return Text(EditPasses); });
}
bool TForm1::WriteTestChecked() {
  return OnWindowThread([this] { return CheckBoxWriteTest->isChecked(); });
}
std::string TForm1::RawSizeText() {
  return OnWindowThread([this] { return Text(EditRawSize); });
}

// During a run the line only waits in the feed for a pump, and the run holds the turn, so nothing
// else touches the feed meanwhile; outside a run it goes into the box at once.
void TForm1::AppendLine(const std::string& line) { results_feed_->AppendLine(line); }
// The turn goes to the window's thread only when a pump is due: most passes hand nothing over.
void TForm1::ProcessMessages() {
  if (results_feed_->PumpDue()) run_turns_.OnWindowThread([this] { results_feed_->Pump(); });
}

template <typename Read>
auto TForm1::OnWindowThread(const Read& read) -> decltype(read()) {
  decltype(read()) value{};
  run_turns_.OnWindowThread([&] { value = read(); });
  return value;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (results_feed_->RunInProgress()) {
    close_requested_ = true;
    event->ignore();
    return;
  }
  // The program ends with this window: the profiles window goes too, its run stopped.
  if (FormProfiles != nullptr) FormProfiles->close();
  event->accept();
}

}  // namespace korvex
