// The main window's error display: a failed run shown and the window still usable, a folder
// where neither the log nor the settings can be written, the rule for the shown text and the
// error box itself.
#include <sys/mount.h>
#include <unistd.h>

#include <QMessageBox>
#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/SystemError.h"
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
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    const QStringList lines = window.RunLines();
    QCOMPARE(Label(lines.last()), QStringLiteral("AssignFile() write average"));
    const std::string log_failure = "Cannot create file \"" + folder + "/Log.txt\". " +
                                    SystemMessage(EROFS) + ".";
    QCOMPARE(window.errors,
             std::vector<std::string>(window.AllRunLines().size(), log_failure));  // notes too

    window.errors.clear();
    window.form.reset();
    QCOMPARE(window.errors,
             std::vector<std::string>{"Unable to write to " + folder + "/korvex.ini."});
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
