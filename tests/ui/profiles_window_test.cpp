// The profiles window on Qt's offscreen platform, with real runs of short buffered passes on a
// 4 MiB test file made in a temporary folder: the grid holds the console host's figures for the
// same run in every unit, with their intervals in the tooltips; the progress names the test and
// pass; Stop ends a run at once with no file left and the window usable again; the settings go
// to their own file; every control is named and reached by Tab; the main window opens it; and
// the texts of built results in every unit, with the statistics' warnings.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files/FileStream.h"
#include "reports/ProfileReport.h"
#include "reports/RunComparison.h"
#include "reports/StoredRun.h"
#include "ui/HistoryWindow.h"
#include "ui/SustainedWindow.h"
#include "ui/SvgChartView.h"
#include "tests/support/TempDir.h"
#include "ui/ProfileFigures.h"
#include "ui/ProfilesWindow.h"
#include "ui/Unit1.h"
#include "ui/files/ViewSettings.h"

namespace korvex::test {

using nlohmann::json;

namespace {

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool NoTestFile(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("korvex-testfile-")) return false;
  }
  return true;
}

// A profiles window beside <folder>/korvex, with a settings file for short buffered runs of the
// profile (with each row's mixed test or without), a history file in the folder and a display
// that records errors.
struct Profiles {
  Profiles(const TempDir& dir, const std::string& profile, int passes, int seconds,
           const std::string& mix = "0")
      : executable(dir.File("korvex")), folder(dir.File("target")), history(dir.File("h.jsonl")) {
    std::filesystem::create_directory(folder);
    SaveViewSettings(ViewSettingsFileName(executable),
                     {profile, "4 MiB", std::to_string(passes), std::to_string(seconds), "MB/s",
                      folder, "1", mix, dir.File(""), history});
    window = std::make_unique<ProfilesWindow>(
        executable, "/", [this](const std::string& text) { errors.push_back(text); },
        [this] { return other_run; }, nullptr);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }
  const std::string executable;
  const std::string folder;
  const std::string history;
  std::vector<std::string> errors;
  bool other_run = false;  // what the window is told of the main window's runs
  std::unique_ptr<ProfilesWindow> window;
};

// Every visible enabled control of the window that takes the focus by Tab has an accessible name,
// and Tab from `first` reaches each of them and comes back to it (a control that hands its focus
// to another, as an editable combo box's text does, is reached as that one).
void NamedAndReachedByTab(QWidget& window, QWidget* first) {
  // The offscreen platform leaves the first window active when a window it owns is shown.
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));
  std::vector<QWidget*> focusable;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() == &window && widget->isVisible() && widget->isEnabled() &&
        (widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr &&
        !widget->objectName().startsWith(QStringLiteral("qt_"))) {
      focusable.push_back(widget);
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
      QVERIFY(accessible != nullptr);
      QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), widget->metaObject()->className());
    }
  }
  first->setFocus();
  std::vector<QWidget*> reached;
  for (std::size_t i = 0; i < focusable.size() + 1; ++i) {
    reached.push_back(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  QCOMPARE(reached.back(), first);
  for (QWidget* widget : focusable) {
    QVERIFY2(std::find(reached.begin(), reached.end(), widget) != reached.end(),
             qPrintable(widget->accessibleName()));
  }
}

// A random 4 KiB read of passes at the rates in MB/s, each pass's transfers 20 µs long.
TestFigures Built(const std::vector<double>& rates) {
  TestFigures figures{{4096, 1, 1, true}, Direction::Read, {}, false};
  for (const double rate : rates) {
    PassFigures pass;
    pass.bytes = static_cast<std::int64_t>(rate * 1e6);
    pass.transfers = pass.bytes / 4096;
    pass.nanoseconds = 1'000'000'000;
    for (int i = 0; i < 10; ++i) pass.latency.Record(20'000);
    figures.passes.push_back(pass);
  }
  return figures;
}

}  // namespace

class ProfilesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void AllFillsTheGridWithTheConsoleHostsFigures() {
    TempDir dir;
    Profiles profiles(dir, "real", 2, 1);
    ProfilesWindow& window = *profiles.window;
    QCOMPARE(window.Rows().size(), std::size_t{2});
    QCOMPARE(window.Rows()[0].button->accessibleName(), QStringLiteral("Run SEQ1M Q1T1"));
    QCOMPARE(window.Rows()[1].read->toolTip(), QStringLiteral("Not run yet"));
    QVERIFY(window.LabelFacts->text().contains(QStringLiteral(" free")));

    std::vector<QString> progress;
    connect(window.Progress, &QProgressBar::valueChanged, &window,
            [&] { progress.push_back(window.Progress->format()); });
    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(window.Running());
    QVERIFY(!window.ButtonAll->isEnabled());
    QVERIFY(window.ButtonStop->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 60000);
    QVERIFY2(profiles.errors.empty(), profiles.errors.empty() ? "" : profiles.errors[0].c_str());
    QVERIFY(window.Progress->format().startsWith(QStringLiteral("Done in ")));
    QVERIFY(NoTestFile(profiles.folder));

    // The progress went on through the tests in order, with the pass and the time.
    const auto seen = [&](const QString& part) {
      for (const QString& text : progress) {
        if (text.contains(part)) return true;
      }
      return false;
    };
    for (const char* phase : {"SEQ1M Q1T1 read \u00b7 pass 1 of 2", "SEQ1M Q1T1 write \u00b7 pass 2 of 2",
                              "RND4K Q1T1 read \u00b7 pass 1 of 2", "RND4K Q1T1 write \u00b7 pass 2 of 2"}) {
      QVERIFY2(seen(QString::fromUtf8(phase)), phase);
    }

    // The console host's JSON document of the same results.
    const ProfileRunInputs run = {FindProfile("real"), "", profiles.folder, 4 << 20, false,
                                  {1'000'000'000, 2}};
    const json document =
        json::parse(ProfileJson(run, window.Results(), "", window.LastFacts(), "korvex"));
    QCOMPARE(document["phases"].size(), std::size_t{4});
    struct UnitCase {
      const char* unit;
      std::function<std::string(const json&)> figure;
    };
    const UnitCase units[] = {
        {"MB/s", [](const json& phase) { return Printed("%.2f", phase["average"]["mb_per_s"]); }},
        {"GB/s",
         [](const json& phase) { return Printed("%.3f", double(phase["average"]["mb_per_s"]) / 1000); }},
        {"IOPS", [](const json& phase) { return Printed("%.0f", phase["average"]["iops"]); }},
        {"\u00b5s",
         [](const json& phase) {
           return phase.contains("latency_us") ? Printed("%.1f", phase["latency_us"]["mean"])
                                               : std::string("\u2013");
         }},
    };
    for (const UnitCase& unit : units) {
      window.ComboUnits->setCurrentText(QString::fromUtf8(unit.unit));
      for (const json& phase : document["phases"]) {
        const std::string label = phase["label"];
        const ProfilesWindow::Row& row = window.Rows()[label.starts_with("SEQ") ? 0 : 1];
        const QLabel* cell = label.ends_with(" read") ? row.read : row.write;
        QString text = cell->text();
        text.remove(QStringLiteral(" *"));
        QCOMPARE(text.toStdString(), unit.figure(phase));
      }
    }
    // The tooltip: the mean and the interval of the console host's statistics, in the unit.
    window.ComboUnits->setCurrentText(QStringLiteral("MB/s"));
    const json& first = document["phases"][0];
    const json& interval = first["statistics"]["interval_95"];
    const std::string tip = window.Rows()[0].read->toolTip().toStdString();
    QVERIFY2(tip.starts_with("SEQ1M Q1T1 read: mean " +
                             Printed("%.2f", first["average"]["mb_per_s"]) + " MB/s of 2 passes"),
             tip.c_str());
    QVERIFY2(tip.find("\n95% interval of the mean: " + Printed("%.2f", interval[0]) + " to " +
                      Printed("%.2f", interval[1]) + " MB/s") != std::string::npos,
             tip.c_str());
    QVERIFY2(tip.find("\nFew passes: the interval means little.") != std::string::npos,
             tip.c_str());
    QCOMPARE(window.Rows()[0].read->accessibleDescription().toStdString(), tip);
    QVERIFY(window.Rows()[1].write->toolTip().contains(QStringLiteral("Latency: mean ")));

    // Ctrl+C: the summary, a line per test and direction.
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    QCOMPARE(copied, window.CopyText());
    QVERIFY(copied.starts_with(std::string(78, '-') + "\nKorvex - drive profile\n"));
    for (const char* part : {"\n[Read]\n  SEQ    1MiB (Q=  1, T= 1): ", "\n  RND    4KiB (Q=  1, T= 1): ",
                             "\n[Write]\n", "\nProfile: real\n   Test: 4 MiB (x2, 1 s each) [",
                             "\n   Mode: through the page cache\n"}) {
      QVERIFY2(copied.find(part) != std::string::npos, part);
    }
    QVERIFY(copied.find(Printed("%9.3f MB/s", first["average"]["mb_per_s"])) != std::string::npos);
    // On a cell, its figure only.
    window.Rows()[1].write->setFocus();
    QTest::keyClick(window.Rows()[1].write, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), window.Rows()[1].write->text());
  }

  // Each row's mixed test in the Mix column, the results saved in each form (read back, they are
  // the console host's forms of the same results), each finished run in the history, and the
  // compare of two history lines as korvex-cli compare prints it.
  void MixSaveHistoryAndCompare() {
    TempDir dir;
    Profiles profiles(dir, "real", 2, 1, "1");
    ProfilesWindow& window = *profiles.window;
    QVERIFY(window.CheckMix->isChecked());
    QTest::keyClick(&window, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 60000);
    QVERIFY2(profiles.errors.empty(), profiles.errors.empty() ? "" : profiles.errors[0].c_str());
    const std::string json_text =
        ProfileJson(window.LastRun(), window.Results(), "", window.LastFacts(), "korvex");
    const json document = json::parse(json_text);
    QVERIFY(document["inputs"]["profile"] == "custom");
    QVERIFY(document["inputs"]["rows"] ==
            json({"SEQ1M Q1T1", "SEQ1M Q1T1 mix70", "RND4K Q1T1", "RND4K Q1T1 mix70"}));
    QCOMPARE(document["phases"].size(), std::size_t{6});
    for (const json& phase : document["phases"]) {
      const std::string label = phase["label"];
      if (!label.ends_with("mix70")) continue;
      const ProfilesWindow::Row& row = window.Rows()[label.starts_with("SEQ") ? 0 : 1];
      QCOMPARE(row.mix->text().remove(QStringLiteral(" *")).toStdString(),
               Printed("%.2f", phase["average"]["mb_per_s"]));
      const std::string tip = row.mix->toolTip().toStdString();
      QVERIFY2(tip.starts_with(label + ": mean "), tip.c_str());
      QVERIFY2(tip.find("\nReads: mean " + Printed("%.2f", phase["read"]["average"]["mb_per_s"]) +
                        " MB/s") != std::string::npos,
               tip.c_str());
      window.ComboUnits->setCurrentText(QString::fromUtf8("\u00b5s"));
      QCOMPARE(row.mix->text().remove(QStringLiteral(" *")).toStdString(),
               Printed("%.1f", phase["latency_us"]["mean"]));
      window.ComboUnits->setCurrentText(QStringLiteral("MB/s"));
    }
    QVERIFY(window.CopyText().find("\n[Mix] Read 70% / Write 30%\n") != std::string::npos);
    // The chart: a bar a pass of each test and direction.
    QVERIFY(window.Chart->Svg().find(">Pass by pass</text>") != std::string::npos);
    std::size_t bars = 0;
    const std::string& svg = window.Chart->Svg();
    for (std::size_t at = svg.find("<rect class=\"bar\""); at != std::string::npos;
         at = svg.find("<rect class=\"bar\"", at + 1)) {
      ++bars;
    }
    QCOMPARE(bars, std::size_t{12});
    // In the window's palette, a dark one too: its page and its text.
    QPalette dark = window.palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    window.setPalette(dark);
    QVERIFY(window.Chart->Svg().find("<rect width=\"100%\" height=\"100%\" fill=\"#202020\"/>") !=
            std::string::npos);
    QVERIFY(window.Chart->Svg().find(" fill=\"#f0f0f0\">") != std::string::npos);
    QCOMPARE(window.Chart->Image(2).pixelColor(1, 1), QColor(0x20, 0x20, 0x20));

    // Saved in each form.
    std::string table;
    std::string csv = ProfileCsvHeader() + "\n";
    for (const TestFigures& figures : window.Results()) {
      for (const TestFigures& shown : ShownPhases(figures)) {
        table += ProfileTableRow(shown, LabelWidth(*window.LastRun().profile)) + "\n";
        csv += ProfileCsvRow(shown) + "\n";
      }
    }
    const auto saved = [&](const char* name) {
      window.SaveResults(dir.File(name));
      return ReadFileUpTo(dir.File(name), 1 << 24).value_or("");
    };
    QCOMPARE(saved("r.json"), json_text);
    QCOMPARE(saved("r.csv"), csv);
    QCOMPARE(saved("r.txt"), window.CopyText() + "\n" +
                                 ProfileTableHeader(LabelWidth(*window.LastRun().profile)) + "\n" +
                                 table);
    const std::string png = saved("r.PNG");
    const QImage image = QImage::fromData(QByteArray::fromStdString(png), "PNG");
    QVERIFY(image.width() >= window.Rows()[0].mix->width() * 3);
    QVERIFY(image.height() > window.Chart->Image(1).height());
    QVERIFY(profiles.errors.empty());

    // A folder that takes no files (a file stands at its name): the error shown.
    window.SaveResults(dir.File("r.csv/r.json"));
    QCOMPARE(profiles.errors.size(), std::size_t{1});
    QVERIFY2(profiles.errors[0].starts_with("Cannot create file \"" + dir.File("r.csv/r.json")),
             profiles.errors[0].c_str());
    profiles.errors.clear();

    // A second run, one row: the history holds both, the newest listed first.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 60000);
    QCOMPARE(window.HistoryFile(), profiles.history);
    QCOMPARE(LoadStoredRun(profiles.history + ":1").phases.size(), std::size_t{6});
    QCOMPARE(LoadStoredRun(profiles.history + ":2").phases.size(), std::size_t{3});
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    HistoryWindow* history = window.FormHistory;
    QVERIFY(history != nullptr && history->isVisible());
    QCOMPARE(history->List->topLevelItemCount(), 2);
    QCOMPARE(history->List->topLevelItem(0)->text(0), QStringLiteral("2"));
    QCOMPARE(history->List->topLevelItem(0)->text(2), QStringLiteral("Profile custom"));
    QVERIFY(!history->ButtonCompare->isEnabled());
    history->List->selectAll();
    QVERIFY(history->ButtonCompare->isEnabled());
    history->ButtonCompare->click();
    const std::string a = profiles.history + ":1";
    const std::string b = profiles.history + ":2";
    const RunComparison comparison = CompareRuns(LoadStoredRun(a), LoadStoredRun(b));
    QCOMPARE(history->Table->rowCount() + 1, static_cast<int>(comparison.rows.size()));
    for (std::size_t row = 1; row < comparison.rows.size(); ++row) {
      for (std::size_t column = 0; column < comparison.rows[row].size(); ++column) {
        const QTableWidgetItem* cell =
            history->Table->item(static_cast<int>(row) - 1, static_cast<int>(column));
        QCOMPARE(cell->text().toStdString(), comparison.rows[row][column]);
      }
    }
    // The console host's compare of the same two lines prints the text Copy gives.
    QProcess cli;
    cli.start(QString::fromLocal8Bit(std::getenv("KORVEX_CLI")),
              {QStringLiteral("compare"), QString::fromStdString(a), QString::fromStdString(b)});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).toStdString(), history->ComparisonCopy());
    history->ButtonCopy->click();
    QCOMPARE(QApplication::clipboard()->text().toStdString(), history->ComparisonCopy());

    // A history file that isn't JSON: its lines listed as not runs, with the reason.
    WriteNewFile(dir.File("bad.jsonl"), "not json\n{\"phases\": 3}\n");
    history->Open(dir.File("bad.jsonl"));
    QCOMPARE(history->List->topLevelItemCount(), 2);
    QCOMPARE(history->List->topLevelItem(1)->text(2), QStringLiteral("Not a run"));
    QCOMPARE(history->List->topLevelItem(1)->text(4).toStdString(),
             dir.File("bad.jsonl") + ":1 is not a korvex-cli JSON document");
    QVERIFY(profiles.errors.empty());
    // A history file opened there is where the next runs go.
    QCOMPARE(window.HistoryFile(), dir.File("bad.jsonl"));
  }

  // The texts of a built result: a cell in each unit, its tooltip with the interval and the
  // statistics' warnings, and the facts line of a folder.
  void FiguresTooltipsAndFactsOfBuiltResults() {
    const TestFigures noisy = Built({90, 100, 110});
    QCOMPARE(FigureText(noisy, FigureUnit::MegabytesPerSecond), std::string("100.00 *"));
    QCOMPARE(FigureText(noisy, FigureUnit::GigabytesPerSecond), std::string("0.100 *"));
    QCOMPARE(FigureText(noisy, FigureUnit::Iops), std::string("24414 *"));
    QCOMPARE(FigureText(noisy, FigureUnit::Microseconds), std::string("20.0 *"));
    QCOMPARE(FigureToolTip(noisy, FigureUnit::GigabytesPerSecond),
             std::string("RND4K Q1T1 read: mean 0.100 GB/s of 3 passes (best 0.110)\n"
                         "95% interval of the mean: 0.075 to 0.125 GB/s\n"
                         "Spread of the passes: 10.0%\n"
                         "Latency: mean 20.0 \u00b5s, p50 20.0, p99 20.0, p99.9 20.0 \u00b5s\n"
                         "Noisy: the interval is wider than a tenth of the mean."));
    const TestFigures steady = Built({100, 100.5, 99.5, 100});
    QCOMPARE(FigureText(steady, FigureUnit::MegabytesPerSecond), std::string("100.00"));
    QVERIFY(FigureToolTip(steady, FigureUnit::Iops)
                .starts_with("RND4K Q1T1 read: mean 24414 IOPS of 4 passes (best 24536)\n"));
    TestFigures sequential = Built({100});
    sequential.test = {1 << 20, 8, 1, false};
    QCOMPARE(FigureText(sequential, FigureUnit::Microseconds), std::string("\u2013"));
    QCOMPARE(FigureToolTip(sequential, FigureUnit::Microseconds),
             std::string("SEQ1M Q8T1 read: mean 100.00 MB/s of 1 pass (best 100.00)\n"
                         "Latency is reported for the random tests.\n"
                         "Few passes: the interval means little."));

    FileSystemFacts facts{"ext4", "/", "/dev/vda1", "", BlockDevice{"vda1", "vda", "", 1, false},
                          41'234'000'000};
    QCOMPARE(PlaceText({"/", facts}),
             std::string("ext4 on /dev/vda1 \u00b7 no model given, SSD \u00b7 41.2 GB free"));
    FileSystemFacts memory{"tmpfs", "/tmp", "tmpfs", "tmpfs", std::nullopt, -1};
    QCOMPARE(PlaceText({"/tmp", memory}),
             std::string("tmpfs on tmpfs \u00b7 tmpfs keeps its data in memory: direct I/O is "
                         "refused, measure through the page cache"));
    QCOMPARE(PlaceText({"/none", std::nullopt}), std::string("The folder does not exist."));
  }

  void StopEndsTheRunAtOnceAndLeavesTheWindowUsable() {
    TempDir dir;
    Profiles profiles(dir, "default", 5, 30);
    ProfilesWindow& window = *profiles.window;
    window.ButtonAll->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.Progress->format().contains(QStringLiteral("pass 1 of 5")),
                             30000);
    QVERIFY(window.isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(window.Progress->format(), QStringLiteral("Stopping..."));
    // Far sooner than the pass's 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 10000);
    QVERIFY(profiles.errors.empty());
    QCOMPARE(window.Progress->format(), QStringLiteral("Stopped."));
    QVERIFY(NoTestFile(profiles.folder));
    for (const ProfilesWindow::Row& row : window.Rows()) {
      QCOMPARE(row.read->text(), QStringLiteral("\u2013"));
      QCOMPARE(row.write->toolTip(), QStringLiteral("Stopped before this test ended"));
      QVERIFY(row.button->isEnabled());
    }
    QVERIFY(window.ButtonAll->isEnabled());
    QVERIFY(!window.ButtonStop->isEnabled());

    // Usable again: one row, Ctrl+4, with passes of a second.
    window.SpinPasses->setValue(1);
    window.SpinSeconds->setValue(1);
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    QVERIFY(window.Running());
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 30000);
    QVERIFY(window.Rows()[3].read->text() != QStringLiteral("\u2013"));
    QCOMPARE(window.Rows()[0].read->text(), QStringLiteral("\u2013"));
    QVERIFY(NoTestFile(profiles.folder));

    // Closed during a run: stopped, no file left.
    window.ButtonAll->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.Progress->format().contains(QStringLiteral("pass 1 of 1")),
                             30000);
    window.close();
    QVERIFY(NoTestFile(profiles.folder));
    QTRY_VERIFY(!window.Running());

    // No run starts while the main window runs one.
    window.show();
    profiles.other_run = true;
    window.ButtonAll->click();
    QVERIFY(!window.Running());
    QCOMPARE(window.Progress->format(),
             QStringLiteral("A Test run is in progress in the main window."));
  }

  void SettingsGoToTheirOwnFile() {
    TempDir dir;
    Profiles profiles(dir, "peak", 3, 2);
    ProfilesWindow& window = *profiles.window;
    QCOMPARE(window.ComboProfile->currentText(), QStringLiteral("peak"));
    QCOMPARE(window.Rows().size(), std::size_t{4});
    QCOMPARE(window.Rows()[2].button->text(), QStringLiteral("RND4K\nQ32T16"));
    QCOMPARE(window.ComboTestSize->currentText(), QStringLiteral("4 MiB"));
    QCOMPARE(window.SpinPasses->value(), 3);
    window.ComboUnits->setCurrentText(QStringLiteral("IOPS"));
    window.ComboProfile->setCurrentText(QStringLiteral("default"));
    QCOMPARE(window.Rows()[2].button->accessibleName(), QStringLiteral("Run RND4K Q32T1"));
    window.SpinSeconds->setValue(7);
    profiles.window.reset();
    const ViewSettings saved = LoadViewSettings(ViewSettingsFileName(profiles.executable));
    QCOMPARE(ViewSettingsFileName(profiles.executable), profiles.executable + ".views.ini");
    QCOMPARE(saved.profile, std::string("default"));
    QCOMPARE(saved.units, std::string("IOPS"));
    QCOMPARE(saved.seconds, std::string("7"));
    QCOMPARE(saved.test_size, std::string("4 MiB"));
    QCOMPARE(saved.folder, profiles.folder);
    QCOMPARE(saved.buffered, std::string("1"));
    QCOMPARE(saved.history, profiles.history);
    QCOMPARE(ViewHistoryFileName(profiles.executable), profiles.executable + ".history.jsonl");
    QVERIFY(!std::filesystem::exists(profiles.executable + ".ini"));
  }

  void EveryControlIsNamedAndReachedByTab() {
    TempDir dir;
    Profiles profiles(dir, "default", 1, 1);
    ProfilesWindow& window = *profiles.window;
    NamedAndReachedByTab(window, window.ButtonAll);
    window.ShowHistory();
    NamedAndReachedByTab(*window.FormHistory, window.FormHistory->List);
    window.ButtonSustained->click();
    SustainedWindow* sustained = window.FormSustained;
    QVERIFY(sustained != nullptr);
    NamedAndReachedByTab(*sustained, sustained->ButtonOpen);
  }

  void TheMainWindowOpensItAndEndsItsRun() {
    TempDir dir;
    const std::string folder = dir.File("target");
    std::filesystem::create_directory(folder);
    auto form = std::make_unique<TForm1>(dir.File("korvex"), [](const std::string&) {});
    form->EditTempPath->setText(QString::fromStdString(folder));
    form->show();
    form->ButtonProfiles->click();
    ProfilesWindow* profiles = form->FormProfiles;
    QVERIFY(profiles != nullptr);
    QVERIFY(profiles->isVisible());
    QCOMPARE(profiles->parentWidget(), form.get());
    QCOMPARE(profiles->EditFolder->text().toStdString(), folder);
    form->ButtonProfiles->click();
    QCOMPARE(form->FormProfiles, profiles);
    profiles->CheckBuffered->setChecked(true);
    profiles->ComboTestSize->setCurrentText(QStringLiteral("64 MiB"));
    profiles->SpinSeconds->setValue(30);
    profiles->ButtonAll->click();
    QTRY_VERIFY_WITH_TIMEOUT(profiles->Progress->format().contains(QStringLiteral("pass 1 of")),
                             30000);
    // Test in the main window ends the profile run first.
    form->ButtonTest->click();
    QVERIFY(NoTestFile(folder));
    QTRY_VERIFY(!profiles->Running());
    QCOMPARE(profiles->Progress->format(), QStringLiteral("Stopped."));

    // Exit closes both windows and stops the run.
    profiles->ButtonAll->click();
    QTRY_VERIFY_WITH_TIMEOUT(profiles->Progress->format().contains(QStringLiteral("pass 1 of")),
                             30000);
    form->Button2->click();
    QVERIFY(!profiles->isVisible());
    QVERIFY(NoTestFile(folder));
    form.reset();
    QVERIFY(std::filesystem::exists(dir.File("korvex.views.ini")));
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::ProfilesWindowTest)
#include "profiles_window_test.moc"
