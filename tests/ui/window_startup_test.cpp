// The main window at start-up and its commands, driven through its real widgets: layout and
// defaults, the whole-file size, runs started from the window (nested ones, a close during one,
// and the thread they run on), Exit, and the file and folder pickers.
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QThread>
#include <QElapsedTimer>
#include <QWindow>
#include <cerrno>
#include <cstdint>

#include "platform/os/SystemError.h"
#include "tests/ui/WindowFixture.h"
#include "ui/SelPath.h"

namespace korvex::test {
namespace {

// The process's threads whose descriptor table is not the calling thread's.
int ThreadsWithATableOfTheirOwn() {
  int count = 0;
  const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
  for (const QString& task :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (syscall(SYS_kcmp, self, task.toInt(), KCMP_FILES, 0, 0) != 0) ++count;
  }
  return count;
}

}  // namespace

class WindowStartupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  void FirstStartShowsTheLayoutAndDefaults() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& form = *window.form;

    QCOMPARE(form.windowTitle(), QStringLiteral("Korvex: Lumbrit"));
    QCOMPARE(form.minimumSize(), QSize(794, 435));
    QCOMPARE(form.maximumSize(), QSize(794, 435));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pixelSize(), 11);

    struct Placed {
      QWidget* widget;
      QWidget* parent;
      QRect geometry;
      QString caption;
    };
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
        {form.CheckBoxUncached, form.GroupBox1, {654, 108, 72, 17}, "Uncached"},
        {form.EditRawSize, form.GroupBox1, {468, 106, 121, 21}, "500"},
        {form.GroupBox2, form.GroupBox1, {14, 133, 768, 261}, " Results: "},
        {form.MemoResults, form.GroupBox2, {8, 16, 751, 237}, ""},
        {form.ButtonTest, form.GroupBox1, {14, 404, 72, 21}, "Test"},
        {form.Button2, form.GroupBox1, {710, 404, 72, 21}, "Exit"},
        {form.ButtonProfiles, form.GroupBox1, {92, 404, 72, 21}, "Profiles..."},
    };
    for (const Placed& placed : controls) {
      QString caption;
      if (auto* edit = qobject_cast<QLineEdit*>(placed.widget)) caption = edit->text();
      if (auto* button = qobject_cast<QAbstractButton*>(placed.widget)) caption = button->text();
      if (auto* group = qobject_cast<QGroupBox*>(placed.widget)) caption = group->title();
      QVERIFY2(placed.widget->parentWidget() == placed.parent, qPrintable(placed.caption));
      QCOMPARE(placed.widget->geometry(), placed.geometry);
      QCOMPARE(caption, placed.caption);
    }

    // No two controls in the frame lie on each other, the labels as wide as their texts.
    const QList<QWidget*> placed = form.GroupBox1->findChildren<QWidget*>(
        QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* a : placed) {
      for (const QWidget* b : placed) {
        QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                 qPrintable(a->objectName() + QStringLiteral(" on ") + b->objectName() +
                            QStringLiteral(": ") +
                            QString::number(a->x()) + QStringLiteral(",") +
                            QString::number(b->x())));
      }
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
      QCOMPARE(labelled.label->geometry().right() + 1, labelled.right);
      QCOMPARE(labelled.label->geometry().top(), labelled.top);
      QCOMPARE(labelled.label->height(), 13);
      QVERIFY(labelled.label->alignment() & Qt::AlignRight);
      QCOMPARE(labelled.label->focusPolicy(), Qt::NoFocus);
    }

    QVERIFY(form.CheckBoxWriteTest->isChecked());
    QVERIFY(!form.CheckBoxUncached->isChecked());
    QCOMPARE(form.MemoResults->toPlainText(),
             QStringLiteral("Lumbrit V1.0 - drive speed tester\nReady.\n"));
    QCOMPARE(form.MemoResults->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.MemoResults->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form.MemoResults->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(form.MemoResults->tabChangesFocus());

    // Tab order, from the focus that the window starts with.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.ButtonTest);
    const QWidget* const order[] = {form.ButtonTest, form.EditBufferSize, form.Button2,
                                    form.EditTestFileName, form.ButtonFileSelect,
                                    form.EditTempPath, form.Button4,
                                    form.ButtonBufferSizeWholeFile, form.MemoResults,
                                    form.CheckBoxWriteTest, form.EditPasses, form.EditRawSize,
                                    form.CheckBoxUncached, form.ButtonProfiles,
                                    form.ButtonTest};
    for (std::size_t i = 1; i < std::size(order); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), order[i]);
    }

    // Enter on a focused button presses it.
    form.EditTestFileName->setText(QString::fromStdString(dir.File("none")));
    form.ButtonBufferSizeWholeFile->setFocus();
    QTest::keyClick(form.ButtonBufferSizeWholeFile, Qt::Key_Return);
    QCOMPARE(form.EditBufferSize->text(), QStringLiteral("-1"));

    window.form.reset();
    QVERIFY(window.errors.empty());
    QVERIFY(!Exists(window.Log()));  // start and end without a change: no log
  }

  void WholeFileGivesTheSizeAsDecimalText_data() {
    QTest::addColumn<qint64>("size");  // -1: no file; -2: a folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("one mebibyte") << qint64{1048576} << "1048576";
    QTest::newRow("empty") << qint64{0} << "0";
    QTest::newRow("beyond 32 bits") << qint64{3221225472} << "3221225472";
    QTest::newRow("missing") << qint64{-1} << "-1";
    QTest::newRow("folder") << qint64{-2} << "-1";
  }
  void WholeFileGivesTheSizeAsDecimalText() {
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    TempDir dir;
    const std::string name = dir.File("file");
    if (size >= 0) {
      WriteFile(name, "");
      std::filesystem::resize_file(name, static_cast<std::uintmax_t>(size));  // sparse
    } else if (size == -2) {
      std::filesystem::create_directory(name);
    }
    Window window(dir.Path());
    window.Open();
    window.form->EditTestFileName->setText(QString::fromStdString(name));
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
    // The run's first lines reach the box together at its first pump, and the log with them.
    std::string log_after_first_lines;
    QString box_after_first_lines;
    window.OnLine([&](const QString& /*line*/) {
      if (log_after_first_lines.empty()) {
        log_after_first_lines = ReadFile(window.Log());
        box_after_first_lines = window.form->MemoResults->toPlainText();
      }
    });

    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);

    QVERIFY(window.errors.empty());
    // The notes, if any (a freshly written test file is in the page cache), come first.
    std::string notes;
    for (const QString& note : window.Notes()) notes += note.toStdString() + "\r\n";
    QVERIFY(log_after_first_lines.starts_with(kStartLog + notes + "Test File size: 97.66 KB\r\n"));
    QCOMPARE(QString::fromStdString(log_after_first_lines), AsLog(box_after_first_lines));
    const QStringList lines = window.RunLines();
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
    QCOMPARE(QString::fromStdString(ReadFile(window.Log())),
             AsLog(window.form->MemoResults->toPlainText()));
    QVERIFY(!Exists(dir.File("write_test.tmp")));
  }

  // A run starts once the window has handled what waits and painted its box (a mouse move posted
  // before it comes then). During the run the lines wait for input about to be handled (a second
  // move, posted there, comes at the first pump after the first pass and takes 110 ms) or for a
  // pump a moment after they last went in (the next). Between them, and after, they go in at far
  // fewer of the run's 22 pumps.
  void RunLinesGoInBeforeInputOrAMomentLater() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "20", false);
    const auto last_label = [&window] {
      const QStringList lines = window.RunLines();
      return lines.isEmpty() ? QString() : Label(lines.last());
    };
    QStringList last_at_changes;  // the box's last line at each change, notes left out
    QObject::connect(window.form->MemoResults, &QPlainTextEdit::textChanged, [&] {
      if (!last_label().isEmpty()) last_at_changes << last_label();
    });
    QStringList last_at_moves;
    QLabel* const label = window.form->Label1;
    label->setMouseTracking(true);
    bool painting_at_start = false;
    const EventWatch watch(label, QEvent::MouseMove, [&] {
      last_at_moves << last_label();
      if (last_at_moves.size() == 1) {
        painting_at_start = window.form->MemoResults->updatesEnabled();
        PostMove(label);
      }
      if (last_at_moves.size() == 2) QThread::msleep(110);
    });
    PostMove(label);

    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);

    QVERIFY(window.errors.empty());
    QCOMPARE(last_at_moves, (QStringList{"", "TFileStream read 1"}));
    QVERIFY(painting_at_start);
    QCOMPARE(last_at_changes.mid(0, 2), (QStringList{"TFileStream read 1", "TFileStream read 2"}));
    QCOMPARE(last_at_changes.last(), QStringLiteral("AssignFile() read average"));
    QVERIFY2(last_at_changes.size() < 11, qPrintable(last_at_changes.join(", ")));
    QCOMPARE(window.RunLines().size(), 2 + 21 + 21);
  }

  // Two notes in quick succession hold off the box's painting; the run's start paints them and
  // ends the hold, so the box isn't painted again during the run until its lines go in (the
  // hold's end repainted it between two passes).
  void AHoldOnPaintingBeforeARunEndsAtItsStart() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    // A folder named without a "/" after it: a note, beside the test file's own (cached or in
    // memory).
    std::filesystem::create_directory(dir.File("t"));
    window.SetInputs(TestFile(dir), dir.File("t"), "20", true);
    QElapsedTimer since_notes;
    bool watching = false;
    bool changed = false;
    int paints_without_change = 0;
    QObject::connect(window.form->MemoResults, &QPlainTextEdit::textChanged, [&] {
      changed = true;
      if (!since_notes.isValid()) since_notes.start();
    });
    // The box itself (its frame and scroll bars): the text area within is painted only where it
    // changed.
    const EventWatch paints(window.form->MemoResults, QEvent::Paint, [&] {
      if (watching && !changed) ++paints_without_change;
      changed = false;
    });
    // Handled as the run settles; a moment later, inside the run, a pump waits until the hold
    // would have ended, and before the lines go in.
    QLabel* const label = window.form->Label1;
    label->setMouseTracking(true);
    const EventWatch settle(label, QEvent::MouseMove, [&] {
      QTimer::singleShot(1, [&] {
        watching = true;
        changed = false;
        QThread::msleep(std::max<qint64>(0, 50 - since_notes.elapsed()));
      });
    });
    PostMove(label);

    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);

    QVERIFY(window.errors.empty());
    QVERIFY(watching);
    QVERIFY2(window.Notes().size() >= 2, qPrintable(window.Notes().join("\n")));
    QCOMPARE(paints_without_change, 0);
  }

  // With the window's own pump interval a run handles events before it starts, at its first pump
  // and then only once 10 ms have passed: a mouse that keeps moving is seen at far fewer of its
  // 42 pumps.
  void EventsAreHandledAtPumpsTenMillisecondsApart() {
    TempDir dir;
    Window window(dir.Path());
    window.Open(ResultsFeed::kPumpInterval);
    window.SetInputs(TestFile(dir), dir.Path() + "/", "40", false);
    int moves = 0;
    bool running = true;
    QLabel* const label = window.form->Label1;
    label->setMouseTracking(true);
    const EventWatch watch(label, QEvent::MouseMove, [&] {
      if (!running) return;
      ++moves;
      PostMove(label);
    });
    PostMove(label);

    QElapsedTimer run;
    run.start();
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    const qint64 elapsed_ms = run.elapsed();
    running = false;

    QVERIFY(window.errors.empty());
    QCOMPARE(window.RunLines().size(), 2 + 41 + 41);
    QVERIFY(moves >= 1);
    QVERIFY2(moves <= elapsed_ms / 10 + 3,
             qPrintable(QStringLiteral("%1 moves in %2 ms").arg(moves).arg(elapsed_ms)));
  }

  void TestJoinsTheTempPathAndTheFileNameAsTheyStand() {
    TempDir dir;
    // A folder in the way of the temp file shows the name that the run used.
    std::filesystem::create_directory(dir.File("prewrite_test.tmp"));
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.File("pre"), "1", true);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QCOMPARE(window.errors, std::vector<std::string>{"Cannot create file \"" +
                                                     dir.File("prewrite_test.tmp") +
                                                     "\". It is not a regular file."});
  }

  void TestAtAPumpRunsANestedRunFirst() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    bool clicked = false;
    window.OnLine([&](const QString& line) {
      if (!clicked && line.startsWith(QStringLiteral("TFileStream read 1:"))) {
        clicked = true;
        PostClick(window.form->ButtonTest);
      }
    });

    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);

    // Clicked at the pump after the first pass, the button is handled at the next one.
    QVERIFY(window.errors.empty());
    const QStringList expected = kReadLabels.mid(0, 4) + kReadLabels + kReadLabels.mid(4);
    QCOMPARE(Labels(window.RunLines()), expected);
  }

  // The run goes on a thread with a descriptor table of its own (a nested one on another), which
  // has ended when the run returns.
  void ARunHasADescriptorTableOfItsOwn() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    QCOMPARE(ThreadsWithATableOfTheirOwn(), 0);
    QList<int> seen;  // at each change of the box during the run
    bool clicked = false;
    window.OnLine([&](const QString& line) {
      seen << ThreadsWithATableOfTheirOwn();
      if (!clicked && line.startsWith(QStringLiteral("TFileStream read 1:"))) {
        clicked = true;
        PostClick(window.form->ButtonTest);
      }
    });
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QVERIFY(window.errors.empty());
    QVERIFY(seen.contains(1));
    QVERIFY(seen.contains(2));  // the nested run's thread beside the outer one's
    QCOMPARE(ThreadsWithATableOfTheirOwn(), 0);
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
        ++first_passes;
        if (first_passes == 1) PostClick(form.ButtonTest);  // a nested run at this pump
        if (first_passes == 2 && exit_button) PostClick(form.Button2);  // seen inside it
        if (first_passes == 2 && !exit_button) {
          QTimer::singleShot(0, &form, [&form] { form.windowHandle()->close(); });
        }
      }
      visible_to_the_end = visible_to_the_end && form.isVisible();
    });

    QTest::mouseClick(form.ButtonTest, Qt::LeftButton);

    QVERIFY(visible_to_the_end);
    QCOMPARE(Labels(window.RunLines()).size(), 2 * kReadLabels.size());
    QCOMPARE(Label(window.RunLines().last()), QStringLiteral("AssignFile() read average"));
    QVERIFY(!form.isVisible());
    QVERIFY(!Exists(window.Ini()));  // saved when the window is destroyed
    window.form.reset();
    QVERIFY(Exists(window.Ini()));
    QVERIFY(window.errors.empty());
  }

  // Exit clicked right after Test comes while the run starts: the window stays until the run is
  // over, which runs whole.
  void ExitRightAfterTestWaitsForTheRun() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    bool visible_to_the_end = true;
    QObject::connect(window.form->MemoResults, &QPlainTextEdit::textChanged, [&] {
      visible_to_the_end = visible_to_the_end && window.form->isVisible();
    });
    PostClick(window.form->Button2);

    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);

    QVERIFY(visible_to_the_end);
    QCOMPARE(Labels(window.RunLines()), kReadLabels);
    QVERIFY(!window.form->isVisible());
    QVERIFY(window.errors.empty());
  }

  void ExitWhenIdleClosesTheWindow() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    QTest::mouseClick(window.form->Button2, Qt::LeftButton);
    QVERIFY(!window.form->isVisible());
  }

  void FileSelectKeepsTheNameChosenLast() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& form = *window.form;
    const QString typed = QString::fromStdString(dir.File("not-there.bin"));
    QString first_field = QStringLiteral("unset");
    QFileDialog::FileMode mode = QFileDialog::Directory;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) return void(modal->close());  // the checks below then fail
      mode = dialog->fileMode();
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      first_field = field->text();
      field->setText(typed);
      QTest::keyClick(field, Qt::Key_Return);
    });
    QTest::mouseClick(form.ButtonFileSelect, Qt::LeftButton);
    QCOMPARE(first_field, QString());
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
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowStartupTest)
#include "window_startup_test.moc"
