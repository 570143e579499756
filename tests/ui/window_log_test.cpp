// The main window's results log: the file beside the executable follows the results box, from
// its first change on, through added lines and the user's own edits, whatever made them; the lines
// the program adds are appended and can't be undone, and a write that falls short is shown.
#include <QClipboard>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/os/FaultEnv.h"
#include "tests/ui/WindowFixture.h"

namespace korvex::test {
namespace {

// The results box's text as the log must hold it.
std::string BoxText(const Window& window) {
  return AsLog(window.form->MemoResults->toPlainText()).toStdString();
}

// A window open beside the folder with the focus in its results box.
void OpenWithFocusInTheBox(Window& window) {
  window.Open();
  window.form->MemoResults->setFocus();
}

}  // namespace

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

  // One edit after another on the same box; after each the log is the box's text.
  void EveryEditLeavesTheBoxsTextInTheLog() {
    TempDir dir;
    Window window(dir.Path());
    OpenWithFocusInTheBox(window);
    QPlainTextEdit* memo = window.form->MemoResults;
    const auto key = [memo](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      return [memo, k, m] { QTest::keyClick(memo, k, m); };
    };
    const auto line = [&window](const char* text) {
      return [&window, text] { window.form->AppendLine(text); };
    };
    const auto at = [memo](QTextCursor::MoveOperation where, int count = 1) {
      return [memo, where, count] {
        QTextCursor cursor = memo->textCursor();
        cursor.movePosition(where, QTextCursor::MoveAnchor, count);
        memo->setTextCursor(cursor);
      };
    };
    struct Step {
      const char* what;
      std::function<void()> act;
    };
    const Step steps[] = {
        {"line", line("first")},
        {"line", line("second")},
        {"go to start", at(QTextCursor::Start)},
        {"type at the start", [memo] { QTest::keyClicks(memo, QStringLiteral("ab")); }},
        {"Enter at the start", key(Qt::Key_Return)},
        {"down two lines", at(QTextCursor::Down, 2)},
        {"type in the middle", [memo] { QTest::keyClicks(memo, QStringLiteral("mid")); }},
        {"select three lines up", [memo] {
           QTextCursor cursor = memo->textCursor();
           cursor.movePosition(QTextCursor::Up, QTextCursor::KeepAnchor, 3);
           memo->setTextCursor(cursor);
         }},
        {"delete across lines", key(Qt::Key_Delete)},
        {"undo", key(Qt::Key_Z, Qt::ControlModifier)},
        {"redo", key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)},
        {"paste lines in the middle", [memo] {
           QGuiApplication::clipboard()->setText(QStringLiteral("p1\np2\r\np3"));
           QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
         }},
        {"go to end", at(QTextCursor::End)},
        {"remove the final break", key(Qt::Key_Backspace)},
        {"line after the removed break", line("third")},
        {"non-ASCII", [memo] {
           QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u00e9\u20ac"));
           QApplication::sendEvent(memo, &typed);
         }},
        {"select all", key(Qt::Key_A, Qt::ControlModifier)},
        {"replace everything", [memo] { QTest::keyClicks(memo, QStringLiteral("x")); }},
        {"line into the replaced box", line("fourth")},
        {"select all", key(Qt::Key_A, Qt::ControlModifier)},
        {"empty the box", key(Qt::Key_Delete)},
        {"line into the empty box", line("fifth")},
    };
    for (const Step& step : steps) {
      step.act();
      QCOMPARE(QString::fromStdString(ReadFile(window.Log())),
               QString::fromStdString(BoxText(window)));
      QVERIFY2(window.errors.empty(), step.what);
    }
  }

  void LinesThatTheProgramAddsCantBeUndone() {
    TempDir dir;
    Window window(dir.Path());
    OpenWithFocusInTheBox(window);
    QPlainTextEdit* memo = window.form->MemoResults;
    window.form->AppendLine("run line");
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->document()->lastBlock().previous().text(), QStringLiteral("run line"));

    // The user's own edits since then can.
    QTest::keyClicks(memo, QStringLiteral("typed"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(),
             QStringLiteral("Lumbrit V1.0 - drive speed tester\nReady.\nrun line\n"));
    QCOMPARE(QString::fromStdString(ReadFile(window.Log())),
             QString::fromStdString(BoxText(window)));
  }

  // An added line writes just its bytes: what another program put into the file before them
  // stays, and the log is never cut.
  void AnAddedLineIsAppended() {
    TempDir dir;
    Window window(dir.Path());
    OpenWithFocusInTheBox(window);
    window.form->AppendLine("one");
    const std::string after_one = ReadFile(window.Log());
    FaultEnv env;
    {
      ScopedEnv scoped(env);
      for (int i = 0; i < 50; ++i) window.form->AppendLine("line");
    }
    QCOMPARE(env.CallsOf(Call::Truncate), 0);
    QCOMPARE(env.CallsOf(Call::Write), 50);
    QVERIFY(env.OpenDescriptors().empty());
    const std::string log = ReadFile(window.Log());
    QCOMPARE(QString::fromStdString(log), QString::fromStdString(BoxText(window)));
    QVERIFY(log.starts_with(after_one));
  }

  // After a failed write the next change writes the whole text again.
  void TheLogRecoversAfterAFailedWrite() {
    TempDir dir;
    Window window(dir.Path());
    OpenWithFocusInTheBox(window);
    FaultEnv env;
    {
      ScopedEnv scoped(env);
      env.FailNthOf(Call::Write, 1, ENOSPC);
      window.form->AppendLine("lost");
    }
    QCOMPARE(window.errors, std::vector<std::string>{"Stream write error."});
    window.form->AppendLine("next");
    QCOMPARE(QString::fromStdString(ReadFile(window.Log())),
             QString::fromStdString(BoxText(window)));
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowLogTest)
#include "window_log_test.moc"
