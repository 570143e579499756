// The main window driven through its real widgets on Qt's offscreen platform: layout, commands,
// runs started from the window (nested ones and a close during one), the settings file, the
// results log and the error display. Every window lives beside a fake executable path in a fresh
// temporary folder, so its settings file and log are real files there.
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FaultEnv.h"
#include "platform/SystemError.h"
#include "tests/support/TempDir.h"
#include "ui/ErrorDisplay.h"
#include "ui/SelPath.h"
#include "ui/Unit1.h"
#include "ui/files/ResultsLog.h"
#include "ui/files/Settings.h"

namespace korvex {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The log file holds CR LF line breaks while the results box gives the same two lines with "\n",
// so expectations on Log.txt build on this constant and expectations on the box spell the text
// out.
const std::string kStartLog = "Lumbrit V1.0 - drive speed tester\r\nReady.\r\n";

// A main window beside the executable path <folder>/korvex, with a display that records texts.
struct Window {
  // Only the path is stored here. Nothing is created or opened until Open, so a test can first put
  // a settings file, a log or a blocking folder in place.
  explicit Window(const std::string& folder) : executable(folder + "/korvex") {}

  // Can be called again after form.reset(), which is how the tests play a restart beside the same
  // files. The errors list carries over from one form to the next unless the test clears it.
  void Open() {
    form = std::make_unique<TForm1>(executable,
                                    [this](const std::string& text) { errors.push_back(text); });
    form->show();
    // A failing QVERIFY returns from Open alone. The calling test is marked as failed but goes on
    // with its next statement.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  // Plain appending matches the name the program derives only because "korvex" has no dot in it.
  // With a dot in the executable's name the two would differ, as the rows of
  // SettingsAndLogSitBesideTheExecutable show.
  std::string Ini() const { return executable + ".ini"; }
  std::string Log() const { return std::filesystem::path(executable).parent_path() / "Log.txt"; }

  // The lines of the results box after its two start lines.
  QStringList RunLines() const {
    // A fresh box, "Lumbrit...\nReady.\n", splits into three parts, the last one empty. Dropping
    // that part and then the two start lines leaves an empty list; after one result line the list
    // has one entry.
    QStringList lines = form->MemoResults->toPlainText().split(QLatin1Char('\n'));
    lines.removeLast();  // what follows the last line break
    return lines.mid(2);
  }

  // Calls back with each line added to the results box, after the window has logged it.
  void OnLine(std::function<void(const QString& line)> seen) {
    // The callback runs synchronously inside the change of the text, so in the middle of a run,
    // and it can look at the log or queue input at exactly that point. With the form as context
    // object the connection ends with the form, and a reopened form needs a new call.
    QObject::connect(form->MemoResults, &QPlainTextEdit::textChanged, form.get(), [this, seen] {
      const QStringList lines = RunLines();
      // last() must not be called on an empty list, which is what a change that leaves no more
      // than the start lines would give.
      if (!lines.isEmpty()) seen(lines.last());
    });
  }

  // The window's inputs for a run over the test file, everything in the folder.
  void SetInputs(const std::string& test_file, const std::string& temp_path, const char* passes,
                 bool write_test) {
    // The buffer size of 4096 does not divide the 100000 bytes of TestFile: 24 full buffers make
    // 98304 bytes and 1696 remain, so the reads also meet a partial last buffer. A raw size of 1
    // is one megabyte, reported as 1024.00 KB.
    form->EditTestFileName->setText(QString::fromStdString(test_file));
    form->EditTempPath->setText(QString::fromStdString(temp_path));
    form->EditBufferSize->setText(QStringLiteral("4096"));
    form->EditPasses->setText(QString::fromLatin1(passes));
    form->EditRawSize->setText(QStringLiteral("1"));
    form->CheckBoxWriteTest->setChecked(write_test);
  }

  std::string executable;
  std::vector<std::string> errors;
  // Declared after errors so that it is destroyed before it. The form saves its settings while it
  // is being destroyed and can still report a failure into that list.
  std::unique_ptr<TForm1> form;
};

// Runs the action on the modal dialog once it is up (the caller then opens it and blocks).
void WhenModal(std::function<void(QWidget* modal)> action) {
  // The timer has no parent and must free itself. It has to be started before the dialog opens,
  // because the opening call blocks in the dialog's own event loop and the timer fires from there.
  auto* timer = new QTimer;
  const QDeadlineTimer deadline(10000);
  QObject::connect(timer, &QTimer::timeout, [timer, action, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    // Polls every 10 ms until a modal widget is up. After ten seconds without one the timer gives
    // up and the action is not run, so callers preset their variables to values that fail the
    // later checks.
    if (modal == nullptr && !deadline.hasExpired()) return;
    // Stopped before the action runs, since the action may process events itself and a second
    // timeout would run it again. The deferred deletion keeps the timer and this lambda alive
    // until the call has returned.
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) action(modal);
  });
  timer->start(10);
}

// Queues a press and release of the left button on the widget: a click waiting to be handled
// at the next message pump.
void PostClick(QWidget* widget) {
  // The centre of the widget, given both in its own and in screen coordinates as a mouse event
  // needs them.
  const QPointF local = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(local);
  // The event queue takes ownership of posted events, so they must come from new.
  // QTest::mouseClick would deliver the click at once, inside the caller, instead of leaving it
  // for the pump.
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                      Qt::LeftButton, Qt::LeftButton, {}));
  // For a release the set of held buttons no longer includes the one that was let go, hence
  // NoButton here and LeftButton in the press.
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                      Qt::LeftButton, Qt::NoButton, {}));
}

// The label of a result line: what stands before its first ":".
QString Label(const QString& line) { return line.section(QLatin1Char(':'), 0, 0); }
// Tests of whole runs compare labels because the measured figures after the colon differ from run
// to run.
QStringList Labels(const QStringList& lines) {
  QStringList labels;
  for (const QString& line : lines) labels << Label(line);
  return labels;
}

// The lines of a run with two passes and no write test, in order: two sizes, then two passes and
// an average for each of the two reading methods. Tests slice this list by position, so its order
// and length matter.
const QStringList kReadLabels = {"Test File size",         "Buffer size",
                                 "TFileStream read 1",     "TFileStream read 2",
                                 "TFileStream read average", "AssignFile() read 1",
                                 "AssignFile() read 2",    "AssignFile() read average"};

// 100000 bytes divided by 1024 is 97.65625, which is why the runs report 97.66 KB.
std::string TestFile(const TempDir& dir) {
  const std::string name = dir.File("test.bin");
  WriteFile(name, std::string(100000, 'x'));
  return name;
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, and a slot named with _data supplies
// the rows for the slot of the same name. Each test with a window makes its own TempDir first and
// the Window after it, so that the folder still exists when the form is destroyed and writes its
// settings.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the first test. The error box is later expected to carry the
  // same text as its title.
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  void FirstStartShowsTheLayoutAndDefaults() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& form = *window.form;

    QCOMPARE(form.windowTitle(), QStringLiteral("Korvex: Lumbrit"));
    // Equal minimum and maximum sizes keep the user from resizing the window, which the fixed
    // control positions below depend on.
    QCOMPARE(form.minimumSize(), QSize(794, 435));
    QCOMPARE(form.maximumSize(), QSize(794, 435));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    // pixelSize() returns -1 for a font set in points, so this also checks that the size was given
    // in pixels.
    QCOMPARE(form.font().pixelSize(), 11);

    struct Placed {
      QWidget* widget;
      QWidget* parent;
      QRect geometry;
      QString caption;
    };
    // Positions are relative to the parent, not to the window. MemoResults at (8, 16) inside
    // GroupBox2 at (14, 133) therefore stands at (22, 149) in the window, GroupBox1 being at its
    // origin.
    const Placed controls[] = {
        {form.GroupBox1, &form, {0, 0, 794, 435}, " Options: "},
        {form.EditTestFileName, form.GroupBox1, {186, 23, 465, 21}, "/"},
        {form.ButtonFileSelect, form.GroupBox1, {654, 23, 72, 21}, "Select..."},
        {form.EditTempPath, form.GroupBox1, {186, 50, 465, 21}, "/"},
        {form.Button4, form.GroupBox1, {654, 50, 72, 21}, "Select..."},
        {form.EditBufferSize, form.GroupBox1, {186, 77, 121, 21}, "1024"},
        {form.ButtonBufferSizeWholeFile, form.GroupBox1, {310, 77, 72, 21}, "Whole file"},
        {form.EditPasses, form.GroupBox1, {468, 77, 121, 21}, "10"},
        {form.CheckBoxWriteTest, form.GroupBox1, {169, 108, 76, 17}, "Write test"},
        {form.EditRawSize, form.GroupBox1, {468, 106, 121, 21}, "500"},
        {form.GroupBox2, form.GroupBox1, {14, 133, 768, 261}, " Results: "},
        {form.MemoResults, form.GroupBox2, {8, 16, 751, 237}, ""},
        {form.ButtonTest, form.GroupBox1, {14, 404, 72, 21}, "Test"},
        {form.Button2, form.GroupBox1, {710, 404, 72, 21}, "Exit"},
    };
    for (const Placed& placed : controls) {
      // Each kind of widget keeps its text under a different property. The results box is none of
      // the three kinds, so its caption stays empty and matches the "" in the table.
      QString caption;
      if (auto* edit = qobject_cast<QLineEdit*>(placed.widget)) caption = edit->text();
      if (auto* button = qobject_cast<QAbstractButton*>(placed.widget)) caption = button->text();
      if (auto* group = qobject_cast<QGroupBox*>(placed.widget)) caption = group->title();
      QVERIFY2(placed.widget->parentWidget() == placed.parent, qPrintable(placed.caption));
      QCOMPARE(placed.widget->geometry(), placed.geometry);
      QCOMPARE(caption, placed.caption);
    }

    // Labels: right-aligned, their right edges six pixels left of the boxes they name.
    struct Labelled {
      QLabel* label;
      int right;
      int top;
      QString caption;
    };
    const Labelled labels[] = {
        {form.Label2, 180, 26, "Test file (only for reading from it):"},
        {form.Label3, 180, 53, "Path for temporary file:"},
        {form.Label1, 180, 80, "Buffer size in bytes:"},
        {form.Label4, 462, 80, "Passes:"},
        {form.Label5, 462, 109, "Raw write test file size (in MB):"},
    };
    for (const Labelled& labelled : labels) {
      QCOMPARE(labelled.label->text(), labelled.caption);
      QVERIFY2(labelled.label->x() >= 0, "the caption reaches past the window's left edge");
      QCOMPARE(labelled.label->parentWidget(), form.GroupBox1);
      // QRect::right() is the last pixel inside the rectangle, x + width - 1, so one is added to
      // get the edge. For the first label that edge is 180, six short of its box at 186; for the
      // passes it is 462 against 468.
      QCOMPARE(labelled.label->geometry().right() + 1, labelled.right);
      QCOMPARE(labelled.label->geometry().top(), labelled.top);
      QCOMPARE(labelled.label->height(), 13);
      QVERIFY(labelled.label->alignment() & Qt::AlignRight);
      QCOMPARE(labelled.label->focusPolicy(), Qt::NoFocus);
    }

    QVERIFY(form.CheckBoxWriteTest->isChecked());
    QCOMPARE(form.MemoResults->toPlainText(),
             QStringLiteral("Lumbrit V1.0 - drive speed tester\nReady.\n"));
    QCOMPARE(form.MemoResults->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.MemoResults->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form.MemoResults->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Without this setting the Tab key would be typed into the results box, and the walk through
    // the controls below would stop there.
    QVERIFY(form.MemoResults->tabChangesFocus());

    // Tab order, from the focus that the window starts with.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The application has no focus widget while its window is inactive, hence the wait before this
    // check.
    QCOMPARE(QApplication::focusWidget(), form.ButtonTest);
    // The list starts and ends with ButtonTest, so twelve presses of Tab visit each of the twelve
    // controls and the last one proves that the order wraps round.
    const QWidget* const order[] = {form.ButtonTest, form.EditBufferSize, form.Button2,
                                    form.EditTestFileName, form.ButtonFileSelect,
                                    form.EditTempPath, form.Button4,
                                    form.ButtonBufferSizeWholeFile, form.MemoResults,
                                    form.CheckBoxWriteTest, form.EditPasses, form.EditRawSize,
                                    form.ButtonTest};
    for (std::size_t i = 1; i < std::size(order); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), order[i]);
    }

    // Enter on a focused button presses it.
    form.EditTestFileName->setText(QString::fromStdString(dir.File("none")));
    form.ButtonBufferSizeWholeFile->setFocus();
    QTest::keyClick(form.ButtonBufferSizeWholeFile, Qt::Key_Return);
    // The path names no existing file, for which the size is given as -1. The box held "1024"
    // before, so the new text shows that the key press really ran the button's handler.
    QCOMPARE(form.EditBufferSize->text(), QStringLiteral("-1"));

    // Destroyed before the checks, so that an error on saving the settings would be in the list by
    // then.
    window.form.reset();
    QVERIFY(window.errors.empty());
    QVERIFY(!Exists(window.Log()));  // start and end without a change: no log
  }

  void WholeFileGivesTheSizeAsDecimalText_data() {
    QTest::addColumn<qint64>("size");  // -1: no file; -2: a folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("one mebibyte") << qint64{1048576} << "1048576";
    QTest::newRow("empty") << qint64{0} << "0";
    // 3221225472 is above 2147483647, the largest signed 32-bit value. A size squeezed into such a
    // type would come out as -1073741824.
    QTest::newRow("beyond 32 bits") << qint64{3221225472} << "3221225472";
    QTest::newRow("missing") << qint64{-1} << "-1";
    QTest::newRow("folder") << qint64{-2} << "-1";
  }
  void WholeFileGivesTheSizeAsDecimalText() {
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    TempDir dir;
    const std::string name = dir.File("file");
    // A size of -1 falls through both branches and leaves the path without a file.
    if (size >= 0) {
      WriteFile(name, "");
      std::filesystem::resize_file(name, static_cast<std::uintmax_t>(size));  // sparse
    } else if (size == -2) {
      std::filesystem::create_directory(name);
    }
    Window window(dir.Path());
    window.Open();
    window.form->EditTestFileName->setText(QString::fromStdString(name));
    // A value other than the default, so that the check after the click can tell an untouched box
    // from one that was reset.
    window.form->EditPasses->setText(QStringLiteral("7"));
    QTest::mouseClick(window.form->ButtonBufferSizeWholeFile, Qt::LeftButton);
    QCOMPARE(window.form->EditBufferSize->text(), expected);
    QCOMPARE(window.form->EditPasses->text(), QStringLiteral("7"));
    QVERIFY(window.RunLines().isEmpty());
  }

  void TestRunsIntoTheBoxAndTheLog() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", true);
    std::string log_after_first_line;
    window.OnLine([&](const QString&) {
      // Keeps the log as it is after the first result line only. This proves that the file is
      // written line by line during the run and not once at its end.
      if (log_after_first_line.empty()) log_after_first_line = ReadFile(window.Log());
    });

    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);

    QVERIFY(window.errors.empty());
    QCOMPARE(QString::fromStdString(log_after_first_line),
             QString::fromStdString(kStartLog + "Test File size: 97.66 KB\r\n"));
    const QStringList lines = window.RunLines();
    // With the write test on, the eight reading lines are followed by six for read-write, one size
    // and six for write. The size line therefore has index 8 + 6 = 14.
    QStringList expected = kReadLabels;
    expected << "TFileStream read-write 1" << "TFileStream read-write 2"
             << "TFileStream read-write average" << "AssignFile() read-write 1"
             << "AssignFile() read-write 2" << "AssignFile() read-write average"
             << "Write Test File size" << "TFileStream write 1" << "TFileStream write 2"
             << "TFileStream write average" << "AssignFile() write 1" << "AssignFile() write 2"
             << "AssignFile() write average";
    QCOMPARE(Labels(lines), expected);
    QCOMPARE(lines[1], QStringLiteral("Buffer size: 4.00 KB"));
    QCOMPARE(lines[14], QStringLiteral("Write Test File size: 1024.00 KB"));
    QString log = window.form->MemoResults->toPlainText();
    log.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QCOMPARE(QString::fromStdString(ReadFile(window.Log())), log);
    // The run has removed its temporary file.
    QVERIFY(!Exists(dir.File("write_test.tmp")));
  }

  // The temp path is given here without a trailing slash. Joined as plain text, ".../pre" and
  // "write_test.tmp" give ".../prewrite_test.tmp", a file beside the folder and not one inside
  // "pre".
  void TestJoinsTheTempPathAndTheFileNameAsTheyStand() {
    TempDir dir;
    // A folder in the way of the temp file shows the name that the run used.
    std::filesystem::create_directory(dir.File("prewrite_test.tmp"));
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.File("pre"), "1", true);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    // Creating a file where a folder of that name stands fails with EISDIR, and the message
    // carries the full name that was tried.
    QCOMPARE(window.errors, std::vector<std::string>{"Cannot create file \"" +
                                                     dir.File("prewrite_test.tmp") + "\". " +
                                                     SystemMessage(EISDIR) + "."});
  }

  void TestAtAPumpRunsANestedRunFirst() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    bool clicked = false;
    window.OnLine([&](const QString& line) {
      // The flag limits this to one click. The nested run writes a "TFileStream read 1" line too
      // and would otherwise queue a further run each time.
      if (!clicked && line.startsWith(QStringLiteral("TFileStream read 1:"))) {
        clicked = true;
        PostClick(window.form->ButtonTest);
      }
    });

    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);

    QVERIFY(window.errors.empty());
    // The outer run has written three lines when the click is queued. The nested run then adds all
    // its eight before the outer one goes on with its remaining five.
    const QStringList expected = kReadLabels.mid(0, 3) + kReadLabels + kReadLabels.mid(3);
    QCOMPARE(Labels(window.RunLines()), expected);
  }

  void CloseDuringARunWaitsForTheOutermostRun_data() {
    QTest::addColumn<bool>("exit_button");  // else the window's close button
    QTest::newRow("Exit") << true;
    QTest::newRow("close button") << false;
  }
  void CloseDuringARunWaitsForTheOutermostRun() {
    QFETCH(bool, exit_button);
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& form = *window.form;
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    int first_passes = 0;
    bool visible_to_the_end = true;
    window.OnLine([&](const QString& line) {
      if (line.startsWith(QStringLiteral("TFileStream read 1:"))) {
        // The first such line comes from the outer run and the second from the nested one, so the
        // request to close arrives while two runs are active.
        ++first_passes;
        if (first_passes == 1) PostClick(form.ButtonTest);  // a nested run at this pump
        if (first_passes == 2 && exit_button) PostClick(form.Button2);  // seen inside it
        if (first_passes == 2 && !exit_button) {
          // Deferred to the event loop so that the close, like the posted clicks, is handled at
          // the next pump and not within the change of the text. It goes through the window's
          // native handle, as the close button does.
          QTimer::singleShot(0, &form, [&form] { form.windowHandle()->close(); });
        }
      }
      visible_to_the_end = visible_to_the_end && form.isVisible();
    });

    QTest::mouseClick(form.ButtonTest, Qt::LeftButton);

    QVERIFY(visible_to_the_end);
    // Both runs completed in spite of the close: two times eight lines, the last one belonging to
    // the outer run.
    QCOMPARE(Labels(window.RunLines()).size(), 2 * kReadLabels.size());
    QCOMPARE(Label(window.RunLines().last()), QStringLiteral("AssignFile() read average"));
    QVERIFY(!form.isVisible());
    QVERIFY(!Exists(window.Ini()));  // saved when the window is destroyed
    window.form.reset();
    QVERIFY(Exists(window.Ini()));
    QVERIFY(window.errors.empty());
  }

  void ExitWhenIdleClosesTheWindow() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    // Closing hides the form but does not delete it. The Window still owns it, so its visibility
    // can be asked afterwards.
    QTest::mouseClick(window.form->Button2, Qt::LeftButton);
    QVERIFY(!window.form->isVisible());
  }

  void FileSelectKeepsTheNameChosenLast() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& form = *window.form;
    const QString typed = QString::fromStdString(dir.File("not-there.bin"));
    // The start values differ from the expected ones, so the checks fail if the dialog never came
    // up or was of another kind.
    QString first_field = QStringLiteral("unset");
    QFileDialog::FileMode mode = QFileDialog::Directory;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) return void(modal->close());  // the checks below then fail
      mode = dialog->fileMode();
      // "fileNameEdit" is the object name of the name field inside Qt's own file dialog. This
      // works only while the dialog is built from Qt widgets and is not the platform's native one.
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      first_field = field->text();
      field->setText(typed);
      QTest::keyClick(field, Qt::Key_Return);
    });
    QTest::mouseClick(form.ButtonFileSelect, Qt::LeftButton);
    QCOMPARE(first_field, QString());
    // AnyFile is the mode that accepts the name of a file that does not exist, which the typed
    // name relies on.
    QCOMPARE(mode, QFileDialog::AnyFile);
    QCOMPARE(form.EditTestFileName->text(), typed);

    // Reopened: the name chosen last, not the box's text; cancelling changes nothing.
    form.EditTestFileName->setText(QStringLiteral("/elsewhere"));
    QString second_field;
    WhenModal([&](QWidget* modal) {
      if (auto* field = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        second_field = field->text();
        field->setText(QStringLiteral("cancelled.bin"));
      }
      qobject_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(form.ButtonFileSelect, Qt::LeftButton);
    // The dialog shows the chosen path split up: the name in the field and the folder as its
    // directory. The name typed before cancelling alters neither the box nor that directory.
    QCOMPARE(second_field, QStringLiteral("not-there.bin"));
    QCOMPARE(form.EditTestFileName->text(), QStringLiteral("/elsewhere"));
    QCOMPARE(form.OpenDialog1->directory().absolutePath(),
             QString::fromStdString(dir.Path()));
  }

  void TempPathSelectHandsTheTextToThePickerAndBack() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& form = *window.form;
    form.EditTempPath->setText(QString::fromStdString(dir.Path() + "/"));
    QTest::mouseClick(form.Button4, Qt::LeftButton);  // no picker yet: nothing opens
    QCOMPARE(form.EditTempPath->text(), QString::fromStdString(dir.Path() + "/"));

    TFormSelPath picker;
    // The form only gets a pointer; the picker stays owned by the test. The earlier click had to
    // open nothing, as no action was armed that would have closed a dialog and ended the wait.
    form.SetFolderPicker(&picker);
    QString handed;
    const QString typed = QString::fromStdString(dir.File("typed"));
    WhenModal([&](QWidget* modal) {
      handed = picker.EditPath->text();
      picker.EditPath->setText(typed);
      modal->close();  // the picker's close button: its text still comes back
    });
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    QCOMPARE(handed, QString::fromStdString(dir.Path() + "/"));
    QCOMPARE(form.EditTempPath->text(), typed);
  }

  // Only the last dot of the file name starts the extension that is replaced. A dot in a folder
  // name does not count, "korvex.x.y" keeps its ".x", and a leading dot counts as well, so
  // ".korvex" becomes ".ini", unlike in std::filesystem, where such a name has no extension.
  void SettingsAndLogSitBesideTheExecutable_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("log");
    QTest::newRow("no extension") << "/opt/v1.2/korvex" << "/opt/v1.2/korvex.ini"
                                  << "/opt/v1.2/Log.txt";
    QTest::newRow("extension") << "/opt/korvex.bin" << "/opt/korvex.ini" << "/opt/Log.txt";
    QTest::newRow("two dots") << "/opt/korvex.x.y" << "/opt/korvex.x.ini" << "/opt/Log.txt";
    QTest::newRow("hidden") << "/opt/.korvex" << "/opt/.ini" << "/opt/Log.txt";
  }
  void SettingsAndLogSitBesideTheExecutable() {
    QFETCH(QString, executable);
    QFETCH(QString, settings);
    QFETCH(QString, log);
    QCOMPARE(QString::fromStdString(SettingsFileName(executable.toStdString())), settings);
    QCOMPARE(QString::fromStdString(LogFileName(executable.toStdString())), log);
  }

  void SettingsRoundTrip() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& first = *window.form;
    first.EditBufferSize->setText(QStringLiteral("4096"));
    first.EditTestFileName->setText(QStringLiteral("/data/t.bin"));
    first.EditTempPath->setText(QStringLiteral("/tmp/"));
    first.EditPasses->setText(QStringLiteral("3 "));  // kept as typed, blank included
    first.EditRawSize->setText(QStringLiteral("20"));
    first.CheckBoxWriteTest->setChecked(false);
    // The settings file is written when the form is destroyed, so it can be read only after this.
    window.form.reset();
    QCOMPARE(QString::fromStdString(ReadFile(window.Ini())),
             QStringLiteral("[Settings]\r\nBufferSize=4096\r\nTestFile=/data/t.bin\r\n"
                            "TempPath=/tmp/\r\nPasses=3 \r\nRawSize=20\r\n"));

    window.Open();
    TForm1& second = *window.form;
    QCOMPARE(second.EditBufferSize->text(), QStringLiteral("4096"));
    QCOMPARE(second.EditTestFileName->text(), QStringLiteral("/data/t.bin"));
    QCOMPARE(second.EditTempPath->text(), QStringLiteral("/tmp/"));
    QCOMPARE(second.EditPasses->text(), QStringLiteral("3 "));
    QCOMPARE(second.EditRawSize->text(), QStringLiteral("20"));
    // The check box was cleared in the first window but has no key in the file, so it comes back
    // checked. The results are not kept either.
    QVERIFY(second.CheckBoxWriteTest->isChecked());
    QCOMPARE(second.MemoResults->toPlainText(),
             QStringLiteral("Lumbrit V1.0 - drive speed tester\nReady.\n"));
    QVERIFY(window.errors.empty());
  }

  void SettingsOfAnExistingFile() {
    TempDir dir;
    Window window(dir.Path());
    // Longer than the 2047 characters that are taken over when a value is read. The same key in
    // [Other] must not be picked up for Passes.
    const std::string long_value(3000, 'a');
    WriteFile(window.Ini(), "; kept\r\n[Other]\r\nPasses=99\r\n[Settings]\r\nPasses=\r\nExtra=x\r\n"
                            "TestFile=" + long_value + "\r\n[Tail]\r\nB=2\r\n");
    window.Open();
    TForm1& form = *window.form;
    QCOMPARE(form.EditPasses->text(), QString());  // present but empty: not the default
    QCOMPARE(form.EditTestFileName->text().toStdString(), long_value.substr(0, 2047));
    QCOMPARE(form.EditBufferSize->text(), QStringLiteral("1024"));  // missing keys: defaults
    QCOMPARE(form.EditTempPath->text(), QStringLiteral("/"));
    QCOMPARE(form.EditRawSize->text(), QStringLiteral("500"));

    form.EditPasses->setText(QStringLiteral("4"));
    // The box holds the shortened text by now, so the full value is set again. The file then has
    // all 3000 characters: the limit applies to reading, not to writing.
    form.EditTestFileName->setText(QString::fromStdString(long_value));
    window.form.reset();
    // Existing keys are changed in place and the comment, the other sections and the unknown key
    // stay. Missing keys go to the end of [Settings], before [Tail], in the order BufferSize,
    // TempPath, RawSize.
    QCOMPARE(QString::fromStdString(ReadFile(window.Ini())),
             QString::fromStdString("; kept\r\n[Other]\r\nPasses=99\r\n[Settings]\r\nPasses=4\r\n"
                                    "Extra=x\r\nTestFile=" + long_value +
                                    "\r\nBufferSize=1024\r\nTempPath=/\r\nRawSize=500\r\n"
                                    "[Tail]\r\nB=2\r\n"));
    QVERIFY(window.errors.empty());
  }

  void LogIsLeftAloneUntilTheFirstChange() {
    TempDir dir;
    Window window(dir.Path());
    WriteFile(window.Log(), "previous use\r\n");
    window.Open();
    window.form.reset();
    QCOMPARE(ReadFile(window.Log()), std::string("previous use\r\n"));

    // A second form over the same log. Its first change writes the whole text of the box, start
    // lines included, in place of the old content.
    window.Open();
    window.form->AppendLine("first");
    QCOMPARE(ReadFile(window.Log()), kStartLog + "first\r\n");  // replaced, not extended
  }

  void LogFollowsTheUsersEdits() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    QPlainTextEdit* memo = window.form->MemoResults;
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, QStringLiteral("Z"));
    // An edit at the very start shows that the log mirrors the whole text and is not merely
    // extended at its end.
    QCOMPARE(ReadFile(window.Log()), "Z" + kStartLog);
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(ReadFile(window.Log()), "Z\r\n" + kStartLog);

    // Without the final line break, the file ends where the text ends; a line added then
    // still stands on a line of its own, with its own line break.
    memo->moveCursor(QTextCursor::End);
    // Backspace at the end removes the line break after "Ready.", leaving the box's last line
    // open.
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(ReadFile(window.Log()), "Z\r\nLumbrit V1.0 - drive speed tester\r\nReady.");
    window.form->AppendLine("next");
    QCOMPARE(ReadFile(window.Log()), "Z\r\n" + kStartLog + "next\r\n");
    QVERIFY(window.errors.empty());
  }

  void FailedRunIsShownAndTheNextRunWorks() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(dir.File("missing.bin"), dir.Path() + "/", "1", false);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QCOMPARE(window.errors, std::vector<std::string>{"Cannot open file \"" +
                                                     dir.File("missing.bin") + "\". " +
                                                     SystemMessage(ENOENT) + "."});
    // The two size lines are written before the test file is opened, so they remain after the
    // failure. A missing file is reported with the size -1.
    QCOMPARE(ReadFile(window.Log()),
             kStartLog + "Test File size: -1 Bytes\r\nBuffer size: 4.00 KB\r\n");

    // Bad texts: nothing added, the message with its "."; the window stays usable.
    window.errors.clear();
    window.form->EditPasses->setText(QStringLiteral("ten"));
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    // With the passes valid again, the missing test file makes the button put "-1" into the buffer
    // size. That parses as a number but is out of range, which gives the second message.
    window.form->EditPasses->setText(QStringLiteral("2"));
    QTest::mouseClick(window.form->ButtonBufferSizeWholeFile, Qt::LeftButton);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    // The extra parentheses are needed because the preprocessor would take the comma inside the
    // braces as a separator between macro arguments.
    QCOMPARE(window.errors,
             (std::vector<std::string>{"'ten' is not a valid integer value.", "Range check error."}));
    QCOMPARE(window.RunLines().size(), 2);

    window.errors.clear();
    // Also puts the buffer size back to 4096, replacing the "-1" left by the step before.
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QVERIFY(window.errors.empty());
    QCOMPARE(Labels(window.RunLines().mid(2)), kReadLabels);
  }

  void ShortLogWriteIsShownAndTheFileClosed() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    FaultEnv env;
    {
      // The block ends the injected faults before the log is read back and before the form saves
      // its settings.
      ScopedEnv scoped(env);
      env.ShortenFrom(Call::Write, 1, 10);
      window.form->AppendLine("one");
      window.form->AppendLine("two");
    }
    QCOMPARE(window.errors,
             (std::vector<std::string>{"Stream write error.", "Stream write error."}));
    QVERIFY(env.OpenDescriptors().empty());
    // Ten bytes, "Lumbrit V1", are all that a shortened write lets through. After the second
    // failure there are still only ten, because each change rewrites the file from its beginning.
    QCOMPARE(ReadFile(window.Log()), kStartLog.substr(0, 10));
    QCOMPARE(window.RunLines(), (QStringList{"one", "two"}));  // the box's changes stand
  }

  void ReadOnlyExecutableFolderShowsEveryFailureAndTheRunCompletes() {
    if (geteuid() != 0) QSKIP("needs root to mount a read-only folder");
    TempDir dir;
    const std::string folder = dir.File("ro");
    std::filesystem::create_directory(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) {
      QSKIP(qPrintable(QStringLiteral("cannot mount a read-only tmpfs: ") + strerror(errno)));
    }
    // The place of this object matters. It is destroyed after the window, which still tries to
    // save into the folder, and before the TempDir, which could not remove a mounted folder; it
    // also runs when a failed check returns early.
    struct Unmount {
      const std::string& folder;
      ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};

    Window window(folder);
    window.Open();
    // The test file and the temp path lie in the writable outer folder, so only the log and the
    // settings file are affected.
    window.SetInputs(TestFile(dir), dir.Path() + "/", "1", true);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    const QStringList lines = window.RunLines();
    QCOMPARE(Label(lines.last()), QStringLiteral("AssignFile() write average"));
    const std::string log_failure = "Cannot create file \"" + folder + "/Log.txt\". " +
                                    SystemMessage(EROFS) + ".";
    // One message for each line added: a failed log write neither stops the run nor keeps later
    // lines from trying again.
    QCOMPARE(window.errors, std::vector<std::string>(lines.size(), log_failure));

    window.errors.clear();
    window.form.reset();
    QCOMPARE(window.errors,
             std::vector<std::string>{"Unable to write to " + folder + "/korvex.ini."});
  }

  // A full stop is added only when the message ends in a letter or a digit. Other endings, a blank
  // included, are left as they are, and an empty message stays empty but is still shown.
  void ErrorTextRule_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Range check error" << "Range check error.";
    QTest::newRow("digit") << "I/O error 112" << "I/O error 112.";
    QTest::newRow("full stop") << "AssignFile(): IOError." << "AssignFile(): IOError.";
    QTest::newRow("quotation mark") << "Error setting path: \"x\"" << "Error setting path: \"x\"";
    QTest::newRow("parenthesis") << "(x)" << "(x)";
    QTest::newRow("blank") << "x " << "x ";
    QTest::newRow("empty") << "" << "";
  }
  void ErrorTextRule() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    std::vector<std::string> texts;
    // RunHandler calls the second function and passes the text of an exception it throws to the
    // first one. The exception does not reach the test.
    RunHandler([&](const std::string& text) { texts.push_back(text); },
               [&] { throw EConvertError(message.toStdString()); });
    QCOMPARE(texts, std::vector<std::string>{shown.toStdString()});
  }

  void ErrorBoxIsModalWithTheTitleIconAndOk() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    QString title, text;
    // These start values differ from what is expected, so a box that never appeared cannot pass.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return void(modal->close());  // the checks below then fail
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      modality = box->windowModality();
      // Ends the box's event loop. Without this click ShowErrorBox would not return, which is also
      // why the action is armed before the call.
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    ShowErrorBox("Range check error.");
    QCOMPARE(title, QStringLiteral("Lumbrit"));
    QCOMPARE(text, QStringLiteral("Range check error."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(modality, Qt::ApplicationModal);
  }
};

}  // namespace korvex

// Creates the QApplication before any slot runs. The moc file is included below because the class
// with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(korvex::WindowTest)
#include "window_test.moc"
