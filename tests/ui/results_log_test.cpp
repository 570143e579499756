// The results log as the window keeps it: after every change of the results box, whatever made
// it, Log.txt holds the box's text with CR LF line ends; the lines the program adds are appended
// and can't be undone.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FaultEnv.h"
#include "tests/support/TempDir.h"
#include "ui/Unit1.h"

namespace korvex {
namespace {

using testing::ReadFile;
using testing::TempDir;

// A main window beside <temp folder>/korvex, failures recorded.
struct LoggedWindow {
  LoggedWindow()
      : form(std::make_unique<TForm1>(dir.File("korvex"),
                                      [this](const std::string& text) { errors.push_back(text); })) {
    form->show();
    memo()->setFocus();
  }
  QPlainTextEdit* memo() const { return form->MemoResults; }
  std::string Log() const { return ReadFile(dir.File("Log.txt")); }
  // The box's text as the log must hold it.
  std::string Expected() const {
    return memo()->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
  }
  void Place(QTextCursor::MoveOperation where, int count = 1) {
    QTextCursor cursor = memo()->textCursor();
    cursor.movePosition(where, QTextCursor::MoveAnchor, count);
    memo()->setTextCursor(cursor);
  }

  TempDir dir;
  std::vector<std::string> errors;
  std::unique_ptr<TForm1> form;
};

}  // namespace

class ResultsLogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  // One edit after another on the same box; after each the log is the box's text.
  void EveryEditLeavesTheBoxsTextInTheLog() {
    LoggedWindow window;
    QPlainTextEdit* memo = window.memo();
    const auto key = [memo](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      return [memo, k, m] { QTest::keyClick(memo, k, m); };
    };
    const auto line = [&window](const char* text) {
      return [&window, text] { window.form->AppendLine(text); };
    };
    const auto at = [&window](QTextCursor::MoveOperation where, int count = 1) {
      return [&window, where, count] { window.Place(where, count); };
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
        {"select three lines up", [&window] {
           QTextCursor cursor = window.memo()->textCursor();
           cursor.movePosition(QTextCursor::Up, QTextCursor::KeepAnchor, 3);
           window.memo()->setTextCursor(cursor);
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
      QCOMPARE(QString::fromStdString(window.Log()), QString::fromStdString(window.Expected()));
      QVERIFY2(window.errors.empty(), step.what);
    }
  }

  void LinesThatTheProgramAddsCantBeUndone() {
    LoggedWindow window;
    QPlainTextEdit* memo = window.memo();
    window.form->AppendLine("run line");
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.form->MemoResults->document()->lastBlock().previous().text(),
             QStringLiteral("run line"));

    // The user's own edits since then can.
    QTest::keyClicks(memo, QStringLiteral("typed"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(),
             QStringLiteral("Lumbrit V1.0 - drive speed tester\nReady.\nrun line\n"));
    QCOMPARE(QString::fromStdString(window.Log()), QString::fromStdString(window.Expected()));
  }

  // An added line writes just its bytes: what another program put into the file before them
  // stays, and the log is never cut.
  void AnAddedLineIsAppended() {
    LoggedWindow window;
    window.form->AppendLine("one");
    const std::string after_one = window.Log();
    FaultEnv env;
    {
      ScopedEnv scoped(env);
      for (int i = 0; i < 50; ++i) window.form->AppendLine("line");
    }
    QCOMPARE(env.CallsOf(Call::Truncate), 0);
    QCOMPARE(env.CallsOf(Call::Write), 50);
    QVERIFY(env.OpenDescriptors().empty());
    QCOMPARE(QString::fromStdString(window.Log()), QString::fromStdString(window.Expected()));
    QVERIFY(window.Log().starts_with(after_one));
  }

  // After a failed write the next change writes the whole text again.
  void TheLogRecoversAfterAFailedWrite() {
    LoggedWindow window;
    FaultEnv env;
    {
      ScopedEnv scoped(env);
      env.FailNthOf(Call::Write, 1, ENOSPC);
      window.form->AppendLine("lost");
    }
    QCOMPARE(window.errors, std::vector<std::string>{"Stream write error."});
    window.form->AppendLine("next");
    QCOMPARE(QString::fromStdString(window.Log()), QString::fromStdString(window.Expected()));
  }
};

}  // namespace korvex

QTEST_MAIN(korvex::ResultsLogTest)
#include "results_log_test.moc"
