// No text cut at the edge of its control: the profiles window's and the sustained window's every
// visible control, at the scale factor of the environment (the test runs at 1 and at 2, QT_SCALE_FACTOR). The main window's
// controls have their places and sizes by design, so its cut texts are listed, never failed.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/ui/ClippedTexts.h"
#include "ui/ProfilesWindow.h"
#include "ui/SustainedWindow.h"
#include "ui/Unit1.h"

namespace korvex::test {

class ClippingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  // The check itself: each kind of control, alone in a window, shows its text whole at its size
  // hint, and is caught cutting it when made narrower (or, for lines, lower) than the text.
  void EveryKindOfControlIsCaughtCuttingItsText_data() {
    QTest::addColumn<std::function<QWidget*()>>("make");
    QTest::addColumn<QSize>("cut");
    const auto with = [](auto setup) {
      return std::function<QWidget*()>([=] {
        QWidget* control = setup();
        control->resize(control->sizeHint());
        return control;
      });
    };
    QTest::newRow("check box") << with([] {
      return new QCheckBox(QStringLiteral("Through the page cac&he"));
    }) << QSize(-12, 0);
    QTest::newRow("push button") << with([] {
      return new QPushButton(QStringLiteral("Select..."));
    }) << QSize(-40, 0);
    QTest::newRow("two-line button")
        << with([] { return new QPushButton(QStringLiteral("RND4K\nQ32T1")); }) << QSize(0, -12);
    QTest::newRow("label") << with([] { return new QLabel(QStringLiteral("Seconds per pass:")); })
                           << QSize(-2, 0);
    QTest::newRow("combo box item") << with([] {
      auto* combo = new QComboBox;
      combo->addItems({QStringLiteral("MB/s"), QStringLiteral("a much longer item")});
      return combo;
    }) << QSize(-12, 0);
    QTest::newRow("group box title") << with([] {
      auto* group = new QGroupBox(QStringLiteral(" Options: "));
      group->setMinimumSize(group->fontMetrics().horizontalAdvance(group->title()) + 16, 40);
      return group;
    }) << QSize(-30, 0);
    QTest::newRow("progress text") << with([] {
      auto* bar = new QProgressBar;
      bar->setValue(0);
      bar->setFormat(QStringLiteral("SEQ1M Q8T1 read \u00b7 pass 1 of 2 \u00b7 1% \u00b7 0:01"));
      return bar;
    }) << QSize(-20, 0);
  }
  void EveryKindOfControlIsCaughtCuttingItsText() {
    QFETCH(std::function<QWidget*()>, make);
    QFETCH(QSize, cut);
    QWidget window;
    QWidget* control = make();
    const QSize whole = control->size();
    control->setParent(&window);
    window.resize(whole + QSize(20, 20));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A bar's size hint leaves its text out.
    if (qobject_cast<QProgressBar*>(control) == nullptr) {
      QCOMPARE(ClippedTexts(window), QStringList());
    }
    control->setMinimumSize(0, 0);
    control->resize(whole + cut);
    QCOMPARE(ClippedTexts(window).size(), 1);
  }

  // At the size it opens with and at the least its layout allows, in every profile (their rows
  // differ).
  void ProfilesWindowShowsEveryTextWhole() {
    TempDir dir;
    ProfilesWindow window(
        dir.File("korvex"), dir.Path(), [](const std::string&) {}, [] { return false; }, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int profile = 0; profile < window.ComboProfile->count(); ++profile) {
      window.ComboProfile->setCurrentIndex(profile);
      for (const QSize size : {window.sizeHint(), QSize(0, 0)}) {
        window.resize(size);
        QApplication::processEvents();
        QCOMPARE(ClippedTexts(window), QStringList());
      }
    }
  }

  // At the size it opens with and at the least its layout allows, with the longest progress a run
  // shows.
  void SustainedWindowShowsEveryTextWhole() {
    TempDir dir;
    SustainedWindow window([](const std::string&) {}, {dir.Path(), {}, {}}, nullptr);
    window.Progress->setFormat(
        QStringLiteral("Reading back \u00b7 65535 of 65536 MiB \u00b7 12345.6 MB/s \u00b7 123:45"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QSize size : {window.sizeHint(), QSize(0, 0)}) {
      window.resize(size);
      QApplication::processEvents();
      QCOMPARE(ClippedTexts(window), QStringList());
    }
  }

  void MainWindowCutTextsAreListed() {
    TempDir dir;
    TForm1 window(dir.File("korvex"), [](const std::string&) {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList clipped = ClippedTexts(window);
    for (const QString& text : clipped) qInfo("main window: %s", qPrintable(text));
    if (clipped.isEmpty()) qInfo("main window: every text whole");
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::ClippingTest)
#include "clipping_test.moc"
