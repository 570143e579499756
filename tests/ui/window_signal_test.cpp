// SIGINT, SIGTERM and SIGHUP close the main window as Exit does: a run in progress ends at its
// next pass with no error shown and its temp file removed, and the settings are saved as the
// window goes. Real signals, raised in this process.
#include <signal.h>

#include "platform/os/Interruption.h"
#include "tests/ui/WindowFixture.h"

namespace korvex::test {

class WindowSignalTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName(QStringLiteral("Lumbrit"));
    CatchInterruptions();
  }
  void cleanup() { ClearInterruption(); }

  void ASignalClosesTheWindowAndSavesItsSettings_data() {
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
  }
  void ASignalClosesTheWindowAndSavesItsSettings() {
    QFETCH(int, signal_number);
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.form->EditPasses->setText(QStringLiteral("7"));
    raise(signal_number);
    QTRY_VERIFY(!window.form->isVisible());
    window.form.reset();
    QVERIFY(ReadFile(window.Ini()).find("Passes=7\r\n") != std::string::npos);
    QVERIFY(window.errors.empty());
  }

  // The signal comes in a copy pass, when the temp file exists: the run ends before its next
  // pass, the file is gone, and the window closes once the run has returned.
  void ASignalDuringARunEndsItAndLeavesNothingBehind() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "3", true);
    window.OnLine([](const QString& line) {
      if (line.startsWith(QStringLiteral("TFileStream read-write 1: "))) raise(SIGTERM);
    });
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QTRY_VERIFY(!window.form->isVisible());
    QCOMPARE(window.RunLines().last().left(26), QStringLiteral("TFileStream read-write 1: "));
    QVERIFY(!Exists(dir.File("write_test.tmp")));
    QVERIFY(window.errors.empty());
    window.form.reset();
    QVERIFY(Exists(window.Ini()));
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowSignalTest)
#include "window_signal_test.moc"
