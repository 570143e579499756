// Edges of the windows' boxes and dialogs: pasted line breaks, settings files from other editors
// and stored bytes that are no UTF-8, long texts, the file-open dialog's field and size, a click
// on the folder picker's OK after a path that can't be created, and error boxes with long names.
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include "tests/ui/WindowFixture.h"
#include "ui/ErrorDisplay.h"
#include "ui/SelPath.h"

namespace korvex::test {
namespace {

void Paste(QLineEdit* edit, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

}  // namespace

class WindowEdgesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumbrit")); }

  void PastedTextIsTakenUpToItsFirstLineBreak_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("from");  // the selection the paste replaces
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("path with its LF") << "" << 0 << 0 << "/data/t.bin\n" << "/data/t.bin";
    QTest::newRow("CR LF") << "" << 0 << 0 << "/data/\r\nmore" << "/data/";
    QTest::newRow("into a selection") << "abcdef" << 2 << 2 << "X\nY" << "abXef";
    QTest::newRow("repeated letters") << "ab" << 1 << 0 << "b\nc" << "abb";
    QTest::newRow("break first") << "abc" << 1 << 1 << "\nX" << "ac";
    QTest::newRow("no break") << "ab" << 1 << 0 << "12" << "a12b";
  }
  void PastedTextIsTakenUpToItsFirstLineBreak() {
    QFETCH(QString, before);
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TFormSelPath picker;
    for (QLineEdit* edit : {window.form->EditTestFileName, window.form->EditTempPath,
                            window.form->EditPasses, picker.EditPath}) {
      edit->setText(before);
      edit->setSelection(from, length);
      Paste(edit, pasted);
      QCOMPARE(edit->text(), after);
    }
  }

  // A pasted path with its line break used to make the settings file unwritable at the end.
  void PastedPathsAreSaved() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    window.form->EditTestFileName->clear();
    Paste(window.form->EditTestFileName, QStringLiteral("/data/t.bin\n"));
    window.form->EditTempPath->clear();
    Paste(window.form->EditTempPath, QStringLiteral("/tmp/\r\n"));
    window.form.reset();
    QVERIFY(window.errors.empty());
    QCOMPARE(QString::fromStdString(ReadFile(window.Ini())),
             QStringLiteral("[Settings]\r\nBufferSize=1024\r\nTestFile=/data/t.bin\r\n"
                            "TempPath=/tmp/\r\nPasses=10\r\nRawSize=500\r\nUncached=0\r\n"));
  }

  void PickerCreatesThePastedFolderWithoutTheBreak() {
    TempDir dir;
    TFormSelPath picker;
    QStringList errors;
    picker.ShowError = [&errors](const QString& message) { errors << message; };
    picker.show();
    picker.EditPath->clear();
    Paste(picker.EditPath, QString::fromStdString(dir.File("new") + "\n"));
    QTest::keyClick(picker.EditPath, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(errors.isEmpty());
    QCOMPARE(picker.EditPath->text(), QString::fromStdString(dir.File("new") + "/"));
    QVERIFY(std::filesystem::is_directory(dir.File("new")));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }

  // Settings written by other editors: a byte-order mark, CR CR LF, and a value that is no UTF-8.
  // Values read as stored, and what the user didn't change is written back byte for byte.
  void SettingsFromOtherEditorsSurviveASave() {
    TempDir dir;
    Window window(dir.Path());
    const std::string stored = "\xEF\xBB\xBF[Settings]\r\r\nBufferSize=4096\r\r\nTestFile=caf\xE9\r\n"
                               "TempPath=/tmp/\r\r\nPasses=3\r\nRawSize=20\r\n";
    WriteFile(window.Ini(), stored);
    window.Open();
    QCOMPARE(window.form->EditBufferSize->text(), QStringLiteral("4096"));
    QCOMPARE(window.form->EditTempPath->text(), QStringLiteral("/tmp/"));
    QCOMPARE(window.form->EditTestFileName->text(), QStringLiteral("caf\uFFFD"));
    window.form.reset();
    QVERIFY(window.errors.empty());
    // Each key's line is written anew; the mark and the section line stay as they were.
    QVERIFY(ReadFile(window.Ini()) ==
            "\xEF\xBB\xBF[Settings]\r\r\nBufferSize=4096\r\nTestFile=caf\xE9\r\n"
            "TempPath=/tmp/\r\nPasses=3\r\nRawSize=20\r\nUncached=0\r\n");

    // A changed box writes its own text.
    window.Open();
    window.form->EditTestFileName->setText(QStringLiteral("caf\u00e9"));
    window.form.reset();
    QVERIFY(ReadFile(window.Ini()).find("TestFile=caf\xC3\xA9\r\n") != std::string::npos);
  }

  void BoxesHaveNoLengthLimit() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    TFormSelPath picker;
    const QString long_text(40000, u'a');
    for (QLineEdit* edit : {window.form->EditTestFileName, window.form->EditTempPath,
                            window.form->EditBufferSize, window.form->EditPasses,
                            window.form->EditRawSize, picker.EditPath}) {
      edit->setText(long_text);
      edit->end(false);
      QTest::keyClicks(edit, QStringLiteral("bc"));
      QCOMPARE(edit->text(), long_text + "bc");
    }
  }

  void FileDialogOpensEmptyUntilANameIsChosen() {
    TempDir dir;
    Window window(dir.Path());
    window.Open();
    QString first_field, second_field;
    QSize size;
    WhenModal([&](QWidget* modal) {
      size = modal->size();
      auto* field = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      first_field = field->text();
      field->setText(QStringLiteral("typed then cancelled.bin"));
      qobject_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(window.form->ButtonFileSelect, Qt::LeftButton);
    WhenModal([&](QWidget* modal) {
      second_field = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      qobject_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(window.form->ButtonFileSelect, Qt::LeftButton);
    QCOMPARE(first_field, QString());
    QCOMPARE(second_field, QString());
    QVERIFY2(size.width() >= 760 && size.height() >= 460, qPrintable(QString::number(size.width())));
    QCOMPARE(window.form->EditTestFileName->text(), QStringLiteral("/"));
  }

  // The focus in the path box, a path that can't be created, one click on OK: the message once,
  // and the dialog closes.
  void OneClickOnOkAfterAFailedPathCloses() {
    TempDir dir;
    WriteFile(dir.File("file"), "x");
    TFormSelPath picker;
    QStringList errors;
    picker.ShowError = [&errors](const QString& message) { errors << message; };
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    picker.EditPath->setFocus();
    picker.EditPath->setText(QString::fromStdString(dir.File("file/sub")));
    QTest::mouseClick(picker.ButtonOk, Qt::LeftButton);
    QCOMPARE(errors, QStringList{QString::fromStdString("Error creating path: " +
                                                        dir.File("file/sub") + "/")});
    QVERIFY(!picker.isVisible());

    // A press on OK released off it is no click: the path box is applied, the dialog stays.
    errors.clear();
    picker.show();
    QVERIFY(QTest::qWaitForWindowActive(&picker));
    picker.EditPath->setFocus();
    picker.EditPath->setText(QString::fromStdString(dir.File("file/other")));
    QTest::mousePress(picker.ButtonOk, Qt::LeftButton);
    QTest::mouseRelease(picker.ButtonOk, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(errors.size(), 1);
    QVERIFY(picker.isVisible());
  }

  void LongWordsInAnErrorBoxWrap() {
    const QString name = QStringLiteral("/") + QString(600, u'n');
    const QString message = QStringLiteral("Cannot create file \"") + name + "\". No such file.";
    const QString wrapped = WrapAnywhereInLongWords(message);
    QCOMPARE(QString(wrapped).remove(QChar(0x200B)), message);
    QVERIFY(wrapped.startsWith(QStringLiteral("Cannot create file ")));  // short words as they were
    QCOMPARE(WrapAnywhereInLongWords(QStringLiteral("Range check error.")),
             QStringLiteral("Range check error."));

    // The box shows the whole name, on lines within the screen's width.
    QString shown;
    int lines = 0;
    int right = 0;
    WhenModal([&](QWidget* modal) {
      auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      shown = label->text();
      lines = label->height() / label->fontMetrics().lineSpacing();
      right = modal->frameGeometry().right();
      qobject_cast<QMessageBox*>(modal)->accept();
    });
    ShowErrorBox(message.toStdString());
    QCOMPARE(shown.remove(QChar(0x200B)), message);
    QVERIFY2(lines >= 5, qPrintable(QString::number(lines)));
    QVERIFY(right < QGuiApplication::primaryScreen()->availableGeometry().right());
  }
};

}  // namespace korvex::test

QTEST_MAIN(korvex::test::WindowEdgesTest)
#include "window_edges_test.moc"
