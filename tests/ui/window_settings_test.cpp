// The main window's settings file: its name beside the executable (and the log's), the boxes
// saved when the window goes and read back at the next start, and a file that holds more than
// the window's own keys.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ui/WindowFixture.h"
#include "ui/files/ResultsLog.h"
#include "ui/files/Settings.h"

namespace korvex::test {

class WindowSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  void SettingsAndLogSitBesideTheExecutable_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("log");
    QTest::newRow("no extension") << "/opt/v1.2/korvex" << "/opt/v1.2/korvex.ini"
                                  << "/opt/v1.2/Log.txt";
    QTest::newRow("extension") << "/opt/korvex.bin" << "/opt/korvex.ini" << "/opt/Log.txt";
    QTest::newRow("two dots") << "/opt/korvex.x.y" << "/opt/korvex.x.ini" << "/opt/Log.txt";
    QTest::newRow("hidden") << "/opt/.korvex" << "/opt/.ini" << "/opt/Log.txt";
  }
  void SettingsAndLogSitBesideTheExecutable() {
    QFETCH(QString, executable);
    QFETCH(QString, settings);
    QFETCH(QString, log);
    QCOMPARE(QString::fromStdString(SettingsFileName(executable.toStdString())), settings);
    QCOMPARE(QString::fromStdString(LogFileName(executable.toStdString())), log);
  }

  void SettingsRoundTrip() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TForm1& first = *window.form;
    first.EditBufferSize->setText(QStringLiteral("4096"));
    first.EditTestFileName->setText(QStringLiteral("/data/t.bin"));
    first.EditTempPath->setText(QStringLiteral("/tmp/"));
    first.EditPasses->setText(QStringLiteral("3 "));  // kept as typed, blank included
    first.EditRawSize->setText(QStringLiteral("20"));
    first.CheckBoxWriteTest->setChecked(false);
    QVERIFY(!first.CheckBoxUncached->isChecked());
    first.CheckBoxUncached->setChecked(true);
    window.form.reset();
    QCOMPARE(QString::fromStdString(ReadFile(window.Ini())),
             QStringLiteral("[Settings]\r\nBufferSize=4096\r\nTestFile=/data/t.bin\r\n"
                            "TempPath=/tmp/\r\nPasses=3 \r\nRawSize=20\r\nUncached=1\r\n"));

    window.Open();
    TForm1& second = *window.form;
    QCOMPARE(second.EditBufferSize->text(), QStringLiteral("4096"));
    QCOMPARE(second.EditTestFileName->text(), QStringLiteral("/data/t.bin"));
    QCOMPARE(second.EditTempPath->text(), QStringLiteral("/tmp/"));
    QCOMPARE(second.EditPasses->text(), QStringLiteral("3 "));
    QCOMPARE(second.EditRawSize->text(), QStringLiteral("20"));
    QVERIFY(second.CheckBoxWriteTest->isChecked());
    QVERIFY(second.CheckBoxUncached->isChecked());
    second.CheckBoxUncached->setChecked(false);
    window.form.reset();
    QVERIFY(ReadFile(window.Ini()).ends_with("RawSize=20\r\nUncached=0\r\n"));
    window.Open();
    QVERIFY(!window.form->CheckBoxUncached->isChecked());
    QCOMPARE(window.form->MemoResults->toPlainText(),
             QStringLiteral("Lumbrit V1.0 - drive speed tester\nReady.\n"));
    QVERIFY(window.errors.empty());
  }

  void SettingsOfAnExistingFile() {
    TempDir dir;
    Window window(dir.Path());
    const std::string long_value(3000, 'a');
    WriteFile(window.Ini(), "; kept\r\n[Other]\r\nPasses=99\r\n[Settings]\r\nPasses=\r\nExtra=x\r\n"
                            "TestFile=" + long_value + "\r\n[Tail]\r\nB=2\r\n");
    window.Open();
    TForm1& form = *window.form;
    QCOMPARE(form.EditPasses->text(), QString());  // present but empty: not the default
    QCOMPARE(form.EditTestFileName->text().toStdString(), long_value.substr(0, 2047));
    QCOMPARE(form.EditBufferSize->text(), QStringLiteral("1024"));  // missing keys: defaults
    QCOMPARE(form.EditTempPath->text(), QStringLiteral("/"));
    QCOMPARE(form.EditRawSize->text(), QStringLiteral("500"));
    QVERIFY(!form.CheckBoxUncached->isChecked());  // a file without the key: unchecked

    form.EditPasses->setText(QStringLiteral("4"));
    form.EditTestFileName->setText(QString::fromStdString(long_value));
    window.form.reset();
    QCOMPARE(QString::fromStdString(ReadFile(window.Ini())),
             QString::fromStdString("; kept\r\n[Other]\r\nPasses=99\r\n[Settings]\r\nPasses=4\r\n"
                                    "Extra=x\r\nTestFile=" + long_value +
                                    "\r\nBufferSize=1024\r\nTempPath=/\r\nRawSize=500\r\nUncached=0\r\n"
                                    "[Tail]\r\nB=2\r\n"));
    QVERIFY(window.errors.empty());
  }

  // A settings file that is a FIFO or a link (to a file, or to a device that never ends) would
  // keep the window from appearing or be written through: it counts as missing, the window starts
  // with the defaults at once, the save at the end fails, and what it names is left alone.
  void SettingsThatCantBeReadSafelyCountAsMissing() {
    TempDir dir;
    Window window(dir.Path());
    const std::string victim = dir.File("victim");
    WriteFile(victim, "[Settings]\r\nPasses=3\r\n");
    for (const auto& make : std::vector<std::function<int()>>{
             [&] { return mkfifo(window.Ini().c_str(), 0600); },
             [&] { return symlink(victim.c_str(), window.Ini().c_str()); },
             [&] { return symlink("/dev/zero", window.Ini().c_str()); }}) {
      QCOMPARE(make(), 0);
      window.Open();
      QCOMPARE(window.form->EditPasses->text(), QStringLiteral("10"));
      window.form.reset();
      QCOMPARE(window.errors, std::vector<std::string>{"Unable to write to " + window.Ini() + "."});
      QCOMPARE(ReadFile(victim), std::string("[Settings]\r\nPasses=3\r\n"));
      window.errors.clear();
      QCOMPARE(unlink(window.Ini().c_str()), 0);
    }
  }

  // A NUL ends a stored value, so the box shows the very name the system would see.
  void ANulEndsAStoredValue() {
    TempDir dir;
    Window window(dir.Path());
    WriteFile(window.Ini(), std::string("[Settings]\r\nTempPath=/tmp/a\0/etc/\r\n", 35));
    window.Open();
    QCOMPARE(window.form->EditTempPath->text(), QStringLiteral("/tmp/a"));
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowSettingsTest)
#include "window_settings_test.moc"
