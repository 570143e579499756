#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextCursor>
#include <utility>

#include "engine/BenchmarkRun.h"
#include "engine/TempFileName.h"
#include "helpers/HelperVarnask.h"
#include "platform/Exceptions.h"
#include "platform/Interruption.h"
#include "platform/FileStream.h"
#include "ui/SelPath.h"
#include "ui/files/ResultsLog.h"
#include "ui/files/Settings.h"

namespace korvex {
namespace {

constexpr int kClientWidth = 794;
constexpr int kClientHeight = 435;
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
  return edit;
}

// Enter, like Space, presses the focused button; no button is the window's default.
QPushButton* NewButton(QWidget* parent, const char* caption, const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setAutoDefault(true);
  button->setGeometry(geometry);
  return button;
}

// Counts the runs in progress for as long as one of them runs.
class RunScope {
 public:
  explicit RunScope(int& depth) : depth_(depth) { ++depth_; }
  ~RunScope() { --depth_; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

TForm1::TForm1(std::string executable_path, ErrorDisplay display)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      executable_path_(std::move(executable_path)),
      display_(std::move(display)) {
  setWindowTitle(QStringLiteral("Korvex: Lumbrit"));
  // Where Tahoma is missing, its narrow sibling from the DejaVu family keeps the captions within
  // the layout; failing both, the system's substitute.
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  CreateControls();
  RunHandler(display_, [this] { FormCreate(); });
  // Connected only now, so that setting up the box never rewrites the log.
  connect(MemoResults, &QPlainTextEdit::textChanged, this,
          [this] { RunHandler(display_, [this] { MemoResultsChange(); }); });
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
  disconnect(MemoResults, nullptr, this, nullptr);
  RunHandler(display_, [this] { FormDestroy(); });
}

void TForm1::CreateControls() {
  const Settings initial;
  GroupBox1 = new QGroupBox(QStringLiteral(" Options: "), this);
  GroupBox1->setGeometry(0, 0, kClientWidth, kClientHeight);
  QWidget* const box = GroupBox1;

  Label2 = NewLabel(box, "Test file (only for reading from it):", 180, 26, 13);
  EditTestFileName = NewEdit(box, initial.test_file, {186, 23, 465, 21});
  ButtonFileSelect = NewButton(box, "Select...", {654, 23, 72, 21});
  Label3 = NewLabel(box, "Path for temporary file:", 180, 53, 13);
  EditTempPath = NewEdit(box, initial.temp_path, {186, 50, 465, 21});
  Button4 = NewButton(box, "Select...", {654, 50, 72, 21});
  Label1 = NewLabel(box, "Buffer size in bytes:", 180, 80, 13);
  EditBufferSize = NewEdit(box, initial.buffer_size, {186, 77, 121, 21});
  ButtonBufferSizeWholeFile = NewButton(box, "Whole file", {310, 77, 72, 21});
  Label4 = NewLabel(box, "Passes:", 462, 80, 13);
  EditPasses = NewEdit(box, initial.passes, {468, 77, 121, 21});
  CheckBoxWriteTest = new QCheckBox(QStringLiteral("Write test"), box);
  CheckBoxWriteTest->setGeometry(169, 108, 76, 17);
  CheckBoxWriteTest->setChecked(true);
  Label5 = NewLabel(box, "Raw write test file size (in MB):", 462, 109, 13);
  EditRawSize = NewEdit(box, initial.raw_size, {468, 106, 121, 21});

  GroupBox2 = new QGroupBox(QStringLiteral(" Results: "), box);
  GroupBox2->setGeometry(14, 133, 768, 261);
  MemoResults = new QPlainTextEdit(GroupBox2);
  MemoResults->setGeometry(8, 16, 751, 237);
  MemoResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoResults->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MemoResults->setTabChangesFocus(true);
  MemoResults->setPlainText(QString::fromLatin1(kResultsStartText));

  ButtonTest = NewButton(box, "Test", {14, 404, 72, 21});
  Button2 = NewButton(box, "Exit", {710, 404, 72, 21});

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);  // one file; a typed name needn't exist
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

  QWidget* const tab_order[] = {ButtonTest, EditBufferSize, Button2, EditTestFileName,
                                ButtonFileSelect, EditTempPath, Button4, ButtonBufferSizeWholeFile,
                                MemoResults, CheckBoxWriteTest, EditPasses, EditRawSize};
  for (std::size_t i = 1; i < std::size(tab_order); ++i) setTabOrder(tab_order[i - 1], tab_order[i]);
  ButtonTest->setFocus();

  OnClick(ButtonTest, &TForm1::ButtonTestClick);
  OnClick(ButtonBufferSizeWholeFile, &TForm1::ButtonBufferSizeWholeFileClick);
  OnClick(ButtonFileSelect, &TForm1::ButtonFileSelectClick);
  OnClick(Button4, &TForm1::Button4Click);
  OnClick(Button2, &TForm1::Button2Click);
}

void TForm1::OnClick(QPushButton* button, void (TForm1::*handler)()) {
  connect(button, &QPushButton::clicked, this, [this, handler] {
    RunHandler(display_, [this, handler] { (this->*handler)(); });
    // A close asked for during a run takes effect once the outermost run is over.
    if (close_requested_ && run_depth_ == 0) close();
  });
}

void TForm1::FormDestroy() {
  SaveSettings(SettingsFileName(executable_path_),
               {Text(EditBufferSize), Text(EditTestFileName), Text(EditTempPath), Text(EditPasses),
                Text(EditRawSize)});
}

void TForm1::FormCreate() {
  const Settings settings = LoadSettings(SettingsFileName(executable_path_));
  EditBufferSize->setText(QString::fromStdString(settings.buffer_size));
  EditTestFileName->setText(QString::fromStdString(settings.test_file));
  EditTempPath->setText(QString::fromStdString(settings.temp_path));
  EditPasses->setText(QString::fromStdString(settings.passes));
  EditRawSize->setText(QString::fromStdString(settings.raw_size));
}

void TForm1::MemoResultsChange() {
  QString text = MemoResults->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  WriteWholeFile(LogFileName(executable_path_), text.toStdString());
}

void TForm1::Button4Click() {
  if (FormSelPath == nullptr) return;
  FormSelPath->EditPath->setText(EditTempPath->text());
  FormSelPath->exec();
  EditTempPath->setText(FormSelPath->EditPath->text());
}

void TForm1::ButtonTestClick() {
  TestFile(Text(EditTestFileName), TempFileName(Text(EditTempPath)));
}

// A run ended by a signal is no error to show: the window is closing.
void TForm1::TestFile(const std::string& test_file_name, const std::string& temp_file_name) {
  const RunScope scope(run_depth_);
  try {
    korvex::TestFile(*this, test_file_name, temp_file_name);
  } catch (const EInterrupted&) {
    close_requested_ = true;
  }
}

void TForm1::ButtonBufferSizeWholeFileClick() {
  EditBufferSize->setText(QString::number(FileSizeByName(Text(EditTestFileName))));
}

void TForm1::ButtonFileSelectClick() {
  OpenDialog1->selectFile(open_dialog_file_name_);
  if (OpenDialog1->exec() != QDialog::Accepted) return;
  open_dialog_file_name_ = OpenDialog1->selectedFiles().value(0);
  EditTestFileName->setText(open_dialog_file_name_);
}

void TForm1::Button2Click() { close(); }

std::string TForm1::BufferSizeText() { return Text(EditBufferSize); }
std::string TForm1::PassesText() { return Text(EditPasses); }
bool TForm1::WriteTestChecked() { return CheckBoxWriteTest->isChecked(); }
std::string TForm1::RawSizeText() { return Text(EditRawSize); }

void TForm1::AppendLine(const std::string& line) {
  QTextCursor cursor(MemoResults->document());
  cursor.movePosition(QTextCursor::End);
  const bool ends_with_break = cursor.atBlockStart();
  QString text = QString::fromStdString(line) + QLatin1Char('\n');
  if (!ends_with_break) text.prepend(QLatin1Char('\n'));
  // One edit block: one change of the box, so one rewrite of the log.
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  MemoResults->setTextCursor(cursor);
  MemoResults->ensureCursorVisible();
}

void TForm1::ProcessMessages() { QCoreApplication::processEvents(); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (run_depth_ > 0) {
    close_requested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace korvex
