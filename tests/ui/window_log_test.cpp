// The main window's results log: the file beside the executable follows the results box, from
// its first change on, through added lines and the user's own edits, and a write that falls
// short is shown.
#include "platform/FaultEnv.h"
#include "tests/ui/WindowFixture.h"

namespace korvex::test {

class WindowLogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  void LogIsLeftAloneUntilTheFirstChange() {
    TempDir dir;
    Window window(dir.Path());
    WriteFile(window.Log(), "previous use\r\n");
    window.Open();
    window.form.reset();
    QCOMPARE(ReadFile(window.Log()), std::string("previous use\r\n"));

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
    QCOMPARE(ReadFile(window.Log()), "Z" + kStartLog);
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(ReadFile(window.Log()), "Z\r\n" + kStartLog);

    // Without the final line break, the file ends where the text ends; a line added then
    // still stands on a line of its own, with its own line break.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(ReadFile(window.Log()), "Z\r\nLumbrit V1.0 - drive speed tester\r\nReady.");
    window.form->AppendLine("next");
    QCOMPARE(ReadFile(window.Log()), "Z\r\n" + kStartLog + "next\r\n");
    QVERIFY(window.errors.empty());
  }

  void ShortLogWriteIsShownAndTheFileClosed() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    FaultEnv env;
    {
      ScopedEnv scoped(env);
      env.ShortenFrom(Call::Write, 1, 0);  // a short write goes on; one that moves nothing can't
      window.form->AppendLine("one");
      window.form->AppendLine("two");
    }
    QCOMPARE(window.errors,
             (std::vector<std::string>{"Stream write error.", "Stream write error."}));
    QVERIFY(env.OpenDescriptors().empty());
    QCOMPARE(ReadFile(window.Log()), std::string());  // made, never written
    QCOMPARE(window.RunLines(), (QStringList{"one", "two"}));  // the box's changes stand
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowLogTest)
#include "window_log_test.moc"
