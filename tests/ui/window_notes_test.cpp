// The window's notes and its uncached switch: the notes of a Test go into the results box
// before the run's first line, only when their condition holds; a checked "Uncached" runs the
// run uncached.
#include <QtTest>

#include "engine/DataNotes.h"
#include "platform/files/PageCache.h"
#include "platform/os/FaultEnv.h"
#include "tests/support/OnADrive.h"
#include "tests/support/Tmpfs.h"
#include "tests/ui/WindowFixture.h"

namespace korvex::test {

class WindowNotesTest : public QObject {
  Q_OBJECT

 private slots:
  void NotesComeBeforeTheRunsFirstLine() {
    TempDir dir;
    const std::string mount = dir.File("mem");
    Tmpfs fs(mount, "4m");
    if (!fs.Mounted()) QSKIP(fs.Reason().c_str());
    Window window(dir.Path());
    window.Open();
    const std::string test_file = mount + "/test.bin";
    WriteFile(test_file, std::string(65536, 't'));
    // No "/" after the folder: the temp file goes beside the tmpfs, so only the test file's note
    // names it.
    window.SetInputs(test_file, mount, "1", true);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QVERIFY(window.errors.empty());
    const QStringList lines = window.AllRunLines();
    QCOMPARE(lines.mid(0, 3),
             (QStringList{QString::fromStdString(TestFileInMemoryNote(mount, "tmpfs")),
                          QString::fromStdString(TempPathWithoutSlashNote(
                              mount, mount + "write_test.tmp")),
                          QStringLiteral("Test File size: 64.00 KB")}));
  }

  void NoConditionNoNote() {
    TempDir dir;
    if (!OnADrive(dir.Path())) QSKIP("the temporary folder keeps its data in memory");
    Window window(dir.Path());
    window.Open();
    const std::string test_file = TestFile(dir);
    DropFromPageCache(test_file);
    window.SetInputs(test_file, dir.Path() + "/", "2", false);
    QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    QVERIFY(window.errors.empty());
    QCOMPARE(Labels(window.AllRunLines()), kReadLabels);  // exactly the plain run's lines
  }

  void UncachedSwitchRunsUncached() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.SetInputs(TestFile(dir), dir.Path() + "/", "2", false);
    window.form->CheckBoxUncached->setChecked(true);
    FaultEnv env;
    {
      ScopedEnv scoped(env);
      QTest::mouseClick(window.form->ButtonTest, Qt::LeftButton);
    }
    QVERIFY(window.errors.empty());
    QCOMPARE(Labels(window.RunLines()), kReadLabels);
    // One drop before the notes look, then one before each of the four read passes.
    QCOMPARE(env.CallsOf(Call::DropFromCache), 1 + 4);
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowNotesTest)
#include "window_notes_test.moc"
