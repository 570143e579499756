// The sustained test's window on Qt's offscreen platform, with real runs of a few MiB through the
// page cache in a temporary folder. Opened results of korvex-cli --sustained: the chart it shows
// is the chart korvex-cli drew of the same run, its figures the text korvex-cli printed, and a
// file that holds no sustained test is refused with its reason. Runs of its own, opened from the
// profiles window: one to its end shows what korvex-cli shows of such a run and adds its line to
// the history, which korvex-cli compares; Stop and a close end a run at once with no file left;
// a size past the free space, a missing folder or direct I/O on tmpfs is refused with
// korvex-cli's message.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files/FileStream.h"
#include "platform/os/Storage.h"
#include "tests/support/TempDir.h"
#include "ui/ProfilesWindow.h"
#include "ui/SustainedWindow.h"
#include "ui/SvgChartView.h"
#include "ui/files/ViewSettings.h"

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

struct CliRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// korvex-cli with the arguments.
CliRun Cli(const QStringList& arguments) {
  QProcess cli;
  cli.start(QString::fromLocal8Bit(std::getenv("KORVEX_CLI")), arguments);
  if (!cli.waitForFinished(60000)) return {};
  return {cli.exitCode(), cli.readAllStandardOutput().toStdString(),
          cli.readAllStandardError().toStdString()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The members of each part of a document, without their values.
std::vector<std::string> Shape(const nlohmann::json& document) {
  std::vector<std::string> shape;
  for (const auto& [part, members] : document.items()) {
    shape.push_back(part);
    if (!members.is_object()) continue;
    for (const auto& [member, value] : members.items()) shape.push_back(part + "." + member);
  }
  return shape;
}

// The sustained window as the profiles window opens it: its folder "target" and its history
// "h.jsonl" in the temporary folder, through the page cache (which tmpfs allows too), with a
// display that records errors.
struct Opened {
  explicit Opened(const TempDir& dir) : folder(dir.File("target")), history(dir.File("h.jsonl")) {
    std::filesystem::create_directory(folder);
    SaveViewSettings(ViewSettingsFileName(dir.File("korvex")),
                     {"default", "4 MiB", "1", "1", "MB/s", folder, "1", "0", dir.File(""),
                      history});
    profiles = std::make_unique<ProfilesWindow>(
        dir.File("korvex"), "/", [this](const std::string& text) { errors.push_back(text); },
        [] { return false; }, nullptr);
    profiles->ButtonSustained->click();
    window = profiles->FormSustained;
    window->CheckBuffered->setChecked(true);
    // The offscreen platform leaves the first window active when a window it owns is shown.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
  }
  // Starts a run of the size with F5; true once its progress has moved.
  bool StartedAndMoving(const char* size) {
    window->ComboSize->setCurrentText(QString::fromLatin1(size));
    QTest::keyClick(window, Qt::Key_F5);
    if (!window->Running()) return false;
    return QTest::qWaitFor([&] { return window->Progress->format().contains("MB/s"); }, 30000);
  }
  std::size_t HistoryLines() const {
    if (!std::filesystem::exists(history)) return 0;
    return Lines(ReadFileUpTo(history, 1 << 24).value_or("")).size();
  }
  const std::string folder;
  const std::string history;
  std::vector<std::string> errors;
  std::unique_ptr<ProfilesWindow> profiles;
  SustainedWindow* window = nullptr;
};

}  // namespace

class SustainedWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheConsoleHostsChartAndFigures() {
    TempDir dir;
    std::vector<std::string> errors;
    SustainedWindow window([&](const std::string& text) { errors.push_back(text); }, {}, nullptr);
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

  void ARunToItsEndShowsWhatKorvexCliShowsAndJoinsTheHistory() {
    TempDir dir;
    Opened opened(dir);
    SustainedWindow& window = *opened.window;
    QCOMPARE(window.EditFolder->text().toStdString(), opened.folder);
    QVERIFY(window.CheckVerify->isChecked());
    const CliRun cli = Cli({"--sustained", "32M", "--buffered", "--temp-path",
                            QString::fromStdString(opened.folder), "--history",
                            QString::fromStdString(opened.history)});
    QCOMPARE(cli.exit_code, 0);

    window.ComboSize->setCurrentText(QStringLiteral("32M"));
    window.ButtonStart->click();
    QVERIFY(window.Running());
    QVERIFY(!window.ButtonStart->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 60000);
    QVERIFY2(opened.errors.empty(), opened.errors.empty() ? "" : opened.errors[0].c_str());
    QVERIFY(window.Progress->format().startsWith(QStringLiteral("Done in ")));
    QVERIFY(window.ButtonStart->isEnabled());
    QVERIFY(Names(opened.folder).empty());

    // korvex-cli's heading; its figures, whose lines with rates differ by noise only: the same
    // first line and the check's lines.
    const std::vector<std::string> printed = Lines(cli.out);
    QCOMPARE(window.LabelHeading->text().toStdString(), printed.front());
    const std::vector<std::string> shown = Lines(window.Figures->toPlainText().toStdString());
    QVERIFY(shown.front().starts_with("Written: 32.0 MiB in "));
    QCOMPARE(std::vector(shown.end() - 2, shown.end()),
             std::vector(printed.end() - 2, printed.end()));
    QVERIFY(window.Chart->Svg().find("<svg") != std::string::npos);

    // One line more in the history, the document korvex-cli writes of such a run: the same
    // parts and members, the same inputs but the free space, compared by korvex-cli.
    QCOMPARE(opened.HistoryLines(), std::size_t{2});
    const std::vector<std::string> lines = Lines(*ReadFileUpTo(opened.history, 1 << 24));
    nlohmann::json cli_document = nlohmann::json::parse(lines[0]);
    nlohmann::json document = nlohmann::json::parse(lines[1]);
    QCOMPARE(Shape(document), Shape(cli_document));
    for (nlohmann::json* each : {&cli_document, &document}) {
      (*each)["inputs"].erase("free_bytes");
      (*each)["inputs"].erase("margin");
      // The capacities a good drive is told are the free space.
      (*each)["verify"].erase("apparent_capacity");
      (*each)["verify"].erase("real_capacity");
    }
    QCOMPARE(document["inputs"].dump(), cli_document["inputs"].dump());
    QCOMPARE(document["verify"].dump(), cli_document["verify"].dump());
    // Each says which program ran it, and when, on the same machine and in the same folder.
    const nlohmann::json& cli_metadata = cli_document["metadata"];
    const nlohmann::json& metadata = document["metadata"];
    QVERIFY(cli_metadata["tool"] == "korvex-cli" && metadata["tool"] == "korvex");
    QVERIFY(!metadata["started"].get<std::string>().empty());
    QVERIFY(metadata["host"] == cli_metadata["host"]);
    QVERIFY(metadata["temp_folder"]["path"] == cli_metadata["temp_folder"]["path"]);
    const CliRun compared = Cli({"compare", QString::fromStdString(opened.history + ":1"),
                                 QString::fromStdString(opened.history + ":2")});
    QCOMPARE(compared.exit_code, 0);

    // What the run showed is what Open shows of its history line.
    const QString figures = window.Figures->toPlainText();
    const std::string chart = window.Chart->Svg();
    window.Open(opened.history);
    QCOMPARE(window.Figures->toPlainText(), figures);
    QCOMPARE(window.Chart->Svg(), chart);
  }

  void StopAndACloseEndTheRunAtOnceWithNoFileLeft() {
    TempDir dir;
    Opened opened(dir);
    SustainedWindow& window = *opened.window;
    QVERIFY(opened.StartedAndMoving("2G"));
    QVERIFY(window.ButtonStop->isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(window.Progress->format(), QStringLiteral("Stopping..."));
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 10000);
    QCOMPARE(window.Progress->format(), QStringLiteral("Stopped."));
    QVERIFY(opened.errors.empty());
    QVERIFY(Names(opened.folder).empty());
    QCOMPARE(opened.HistoryLines(), std::size_t{0});
    QVERIFY(window.ButtonStart->isEnabled());
    QVERIFY(!window.ButtonStop->isEnabled());
    QCOMPARE(window.Figures->toPlainText(), QString());

    // Usable again: a small run to its end.
    window.ComboSize->setCurrentText(QStringLiteral("16M"));
    window.ButtonStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 60000);
    QVERIFY(window.Figures->toPlainText().startsWith(QStringLiteral("Written: 16.0 MiB")));
    QCOMPARE(opened.HistoryLines(), std::size_t{1});

    // Closed during a run: stopped before the close returns.
    QVERIFY(opened.StartedAndMoving("2G"));
    window.close();
    QVERIFY(Names(opened.folder).empty());
    QTRY_VERIFY(!window.Running());
    QCOMPARE(opened.HistoryLines(), std::size_t{1});
  }

  void ASizePastTheFreeSpaceAMissingFolderOrNoDirectIoIsRefusedAsKorvexCliRefusesIt() {
    TempDir dir;
    Opened opened(dir);
    SustainedWindow& window = *opened.window;
    // A folder of its own on tmpfs, which refuses direct I/O, where there is one.
    const std::string memory =
        "/dev/shm/" + std::filesystem::path(dir.Path()).filename().string();
    const bool tmpfs = FileSystemType("/dev/shm") == "tmpfs";
    if (tmpfs) std::filesystem::create_directory(memory);
    const struct Removed {
      std::string folder;
      ~Removed() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    } removed{tmpfs ? memory : std::string()};
    // The free space may change between the two runs: its figures are left out.
    const auto figureless = [](const std::string& text) {
      return QString::fromStdString(text).replace(QRegularExpression("[0-9]+ MiB"), "N MiB");
    };
    struct Case {
      const char* size;
      std::string folder;
      bool buffered;
    };
    std::vector<Case> cases = {{"1000T", opened.folder, true}, {"16M", dir.File("none"), true}};
    if (tmpfs) cases.push_back({"16M", memory, false});
    for (const Case& c : cases) {
      QStringList arguments = {"--sustained", c.size, "--temp-path",
                               QString::fromStdString(c.folder)};
      if (c.buffered) arguments.append("--buffered");
      const CliRun cli = Cli(arguments);
      QCOMPARE(cli.exit_code, 1);
      window.EditFolder->setText(QString::fromStdString(c.folder));
      window.ComboSize->setCurrentText(QString::fromLatin1(c.size));
      window.CheckBuffered->setChecked(c.buffered);
      window.ButtonStart->click();
      QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 10000);
      QCOMPARE(opened.errors.size(), std::size_t{1});
      // korvex-cli's first line; the next, where there is one, names its own --buffered.
      QCOMPARE(figureless(opened.errors[0]), figureless(Lines(cli.err).front()));
      QCOMPARE(window.Progress->format().toStdString(), opened.errors[0]);
      opened.errors.clear();
      QCOMPARE(window.LabelHeading->text(), QString());
      QVERIFY(Names(opened.folder).empty());
      QVERIFY(!std::filesystem::exists(dir.File("none")));
      QVERIFY(!std::filesystem::exists(opened.history));
      if (tmpfs) QVERIFY(Names(memory).empty());
    }
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::SustainedWindowTest)
#include "sustained_window_test.moc"
