// The main window's error display: a failed run shown and the window still usable, a folder
// where neither the log nor the settings can be written, the rule for the shown text and the
// error box itself.
#include <sys/mount.h>
#include <unistd.h>

#include <QMessageBox>
#include <cerrno>
#include <cstring>

#include "platform/errors/Exceptions.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemError.h"
#include "tests/ui/WindowFixture.h"
#include "ui/ErrorDisplay.h"

namespace korvex::test {

class WindowErrorsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  void FailedRunIsShownAndTheNextRunWorks() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(dir.File("missing.bin"), dir.Path() + "/", "1", false);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QCOMPARE(window.errors, std::vector<std::string>{"Cannot open file \"" +
                                                     dir.File("missing.bin") + "\". " +
                                                     SystemMessage(ENOENT) + "."});
    QCOMPARE(ReadFile(window.Log()),
             kStartLog + "Test File size: -1 Bytes\r\nBuffer size: 4.00 KB\r\n");

    // Bad texts: nothing added, the message with its "."; the window stays usable.
    window.errors.clear();
    window.form->EditPasses->setText(QStringLiteral("ten"));
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    window.form->EditPasses->setText(QStringLiteral("2"));
    QTest::mouseClick(window.form->ButtonBufferSizeWholeFile, Qt::LeftButton);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QCOMPARE(window.errors,
             (std::vector<std::string>{"'ten' is not a valid integer value.", "Range check error."}));
    QCOMPARE(window.RunLines().size(), 2);

    window.errors.clear();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QVERIFY(window.errors.empty());
    QCOMPARE(Labels(window.RunLines().mid(2)), kReadLabels);
  }

  void ReadOnlyExecutableFolderShowsEveryFailureAndTheRunCompletes() {
    if (geteuid() != 0) QSKIP("needs root to mount a read-only folder");
    TempDir dir;
    const std::string folder = dir.File("ro");
    std::filesystem::create_directory(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) {
      QSKIP(qPrintable(QStringLiteral("cannot mount a read-only tmpfs: ") + strerror(errno)));
    }
    struct Unmount {
      const std::string& folder;
      ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};

    Window window(folder);
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "1", true);
    std::size_t box_changes = 0;
    QObject::connect(window.form->MemoResults, &QPlainTextEdit::textChanged, window.form.get(),
                     [&box_changes] { ++box_changes; });
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    const QStringList lines = window.RunLines();
    QCOMPARE(Label(lines.last()), QStringLiteral("AssignFile() write average"));
    const std::string log_failure = "Cannot create file \"" + folder + "/Log.txt\". " +
                                    SystemMessage(EROFS) + ".";
    // One failure for each change of the box (the notes' too).
    QVERIFY(box_changes > 1);
    QCOMPARE(window.errors, std::vector<std::string>(box_changes, log_failure));

    window.errors.clear();
    window.form.reset();
    QCOMPARE(window.errors,
             std::vector<std::string>{"Unable to write to " + folder + "/korvex.ini."});
  }

  // A run's lines wait in the window for the next pump, where they go into the box together;
  // a failure ends the run with every line added before it in the box and in the log by the time
  // the error shows.
  void LinesAddedBeforeAFailureAreShownWithIt() {
    TempDir dir;
    Window window(dir.Path());
    QString box_at_error;
    std::string log_at_error;
    window.Open(kEveryPump, [&](const std::string&) {
      box_at_error = window.form->MemoResults->toPlainText();
      log_at_error = ReadFile(window.Log());
    });
    const std::string test_file = dir.File("ten.bin");
    WriteFile(test_file, "0123456789");
    window.SetInputs(test_file, dir.Path() + "/", "3", false);
    QStringList last_at_changes;  // the box's last line at each change, notes left out
    window.OnLine([&](const QString& line) {
      last_at_changes << Label(line);
    });
    const QStringList read_labels = {"Test File size", "Buffer size",
                                     "TFileStream read 1", "TFileStream read 2",
                                     "TFileStream read 3", "TFileStream read average",
                                     "AssignFile() read 1", "AssignFile() read 2",
                                     "AssignFile() read 3", "AssignFile() read average"};

    FaultEnv env;
    {
      ScopedEnv scoped(env);
      // A stream pass reads once, a block pass twice (the second read finds the end).
      env.FailNthOf(Call::Read, 8, EIO);  // the block read's third pass
      QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    }
    QCOMPARE(window.errors, std::vector<std::string>{"I/O error 10005."});
    QCOMPARE(Labels(window.RunLines()), read_labels.mid(0, 8));
    QCOMPARE(box_at_error, window.form->MemoResults->toPlainText());
    QCOMPARE(QString::fromStdString(log_at_error), AsLog(box_at_error));
    // The stream read pumps after each pass, the block read only after its average.
    QCOMPARE(last_at_changes,
             (QStringList{"TFileStream read 1", "TFileStream read 2", "TFileStream read 3",
                          "TFileStream read average", "AssignFile() read 2"}));

    // Without the failure the block read's passes and average come at its average's pump.
    window.errors.clear();
    window.form->MemoResults->setPlainText(QString());
    last_at_changes.clear();
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QVERIFY(window.errors.empty());
    QStringList lines = window.form->MemoResults->toPlainText().split(QLatin1Char('\n'));
    lines.removeIf([](const QString& line) { return line.isEmpty() || line.startsWith("Note: "); });
    QCOMPARE(Labels(lines), read_labels);
    QCOMPARE(last_at_changes.mid(last_at_changes.size() - 2),
             (QStringList{"TFileStream read average", "AssignFile() read average"}));
  }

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
    RunHandler([&](const std::string& text) { texts.push_back(text); },
               [&] { throw EConvertError(message.toStdString()); });
    QCOMPARE(texts, std::vector<std::string>{shown.toStdString()});
  }

  void ErrorBoxIsModalWithTheTitleIconAndOk() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    QString title, text;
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

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowErrorsTest)
#include "window_errors_test.moc"
