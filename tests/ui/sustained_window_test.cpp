// The sustained result's window on Qt's offscreen platform, with results of real korvex-cli
// --sustained runs of 64 MiB through the page cache in a temporary folder: the chart it shows is
// the chart korvex-cli drew of the same run, its figures the text korvex-cli printed, and a file
// that holds no sustained test is refused with its reason.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/FileStream.h"
#include "tests/support/TempDir.h"
#include "ui/SustainedWindow.h"
#include "ui/SvgChartView.h"

namespace korvex::test {
namespace {

// korvex-cli --sustained 64M --buffered in the folder with the options; its standard output.
std::string Sustained(const TempDir& dir, const QStringList& options) {
  QProcess cli;
  cli.start(QString::fromLocal8Bit(std::getenv("KORVEX_CLI")),
            QStringList{QStringLiteral("--sustained"), QStringLiteral("64M"),
                        QStringLiteral("--buffered"), QStringLiteral("--temp-path"),
                        QString::fromStdString(dir.File(""))} +
                options);
  if (!cli.waitForFinished(60000) || cli.exitCode() != 0) return "korvex-cli failed";
  return cli.readAllStandardOutput().toStdString();
}

}  // namespace

class SustainedWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheConsoleHostsChartAndFigures() {
    TempDir dir;
    std::vector<std::string> errors;
    SustainedWindow window([&](const std::string& text) { errors.push_back(text); }, nullptr);
    window.show();

    // A document with the chart of the same run.
    const std::string document = Sustained(
        dir, {QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--chart"),
              QString::fromStdString(dir.File("chart.svg"))});
    WriteNewFile(dir.File("run.json"), document);
    window.Open(dir.File("run.json"));
    QVERIFY2(errors.empty(), errors.empty() ? "" : errors[0].c_str());
    QCOMPARE(window.EditFile->text().toStdString(), dir.File("run.json"));
    QCOMPARE(window.Chart->Svg(), ReadFileUpTo(dir.File("chart.svg"), 1 << 24).value_or(""));
    QVERIFY(window.Chart->Svg().find("class=\"cliff\"") != std::string::npos ||
            window.Figures->toPlainText().contains(QStringLiteral("No cliff")));

    // The history's line of a run printed as text: its heading and figures.
    const std::string text =
        Sustained(dir, {QStringLiteral("--history"), QString::fromStdString(dir.File("h.jsonl"))});
    window.Open(dir.File("h.jsonl"));
    QVERIFY2(errors.empty(), errors.empty() ? "" : errors[0].c_str());
    QCOMPARE((window.LabelHeading->text() + QLatin1Char('\n') + window.Figures->toPlainText())
                 .toStdString(),
             text);

    // What holds no sustained test: refused, the window as it was.
    WriteNewFile(dir.File("other.json"), "{\"inputs\": {}, \"phases\": []}\n");
    WriteNewFile(dir.File("text.txt"), "Korvex\n");
    for (const std::string& name : {dir.File("other.json"), dir.File("text.txt")}) {
      window.Open(name);
      QCOMPARE(errors.size(), std::size_t{1});
      QCOMPARE(errors[0], name + " is not a sustained test's document.");
      errors.clear();
      QCOMPARE(window.EditFile->text().toStdString(), dir.File("h.jsonl"));
    }
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::SustainedWindowTest)
#include "sustained_window_test.moc"
