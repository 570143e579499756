// Tests of the folder picker on the real dialog in temporary folders, with the error message box
// replaced by a recorder and the screen's height chosen by the test.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/TempDir.h"
#include "ui/FolderTree.h"
#include "ui/SelPath.h"

using korvex::TFormSelPath;
using korvex::test::TempDir;

namespace {

// How a row of applyingPathBox applies the typed text. Key stands for both Return and keypad
// Enter; the row's modifiers decide which one is sent.
enum class Action { Tab, Key, ClickOk, DoubleClickTree };

// The dialog as the main window uses it, opened without blocking.
struct Picker {
  // Both hooks capture this, so a Picker must stay where it was built: a copy or move would leave
  // them pointing at the old object.
  Picker() {
    dialog.ShowError = [this](const QString& message) { errors << message; };
    // Reads the member at each call, so a test can still set screenHeight after construction, as
    // long as it does so before Open.
    dialog.ScreenHeight = [this] { return screenHeight; };
  }

  // Hands the text over and opens the dialog.
  void Open(const QString& text) {
    // The text goes in before show() because opening is what turns it into a selection in the
    // tree; openingSelectsFolder pins down that rule.
    dialog.EditPath->setText(text);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
  }

  // Types the text into the path box, replacing what it held, as a user would.
  void Type(const QString& text) {
    dialog.EditPath->setFocus();
    // keyClicks inserts at the cursor, so the old text must go first. With an empty text no key is
    // sent and the box stays empty, which the "empty becomes root" row relies on.
    dialog.EditPath->clear();
    QTest::keyClicks(dialog.EditPath, text);
  }

  // Null when nothing is selected, so callers that dereference the result need a selection first.
  QTreeWidgetItem* Selected() const { return dialog.ShellTreeView->selectedItems().value(0); }

  TFormSelPath dialog;
  QStringList errors;
  int screenHeight = 1080;
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Replaces "@" in the text by the temporary folder's path.
QString At(const TempDir& dir, QString text) { return text.replace(u'@', Q(dir.Path())); }

// Makes missing parents too and accepts a folder that already exists: "a/inner" yields both "a"
// and "a/inner".
void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

// False for a missing path as well as for a file, so it also proves that a folder was created.
bool IsFolder(const QString& path) { return std::filesystem::is_directory(path.toStdString()); }

// Names in the tree's own order, so comparing with a list checks the sorting too. It sees the
// nodes already loaded and does not read the disk.
QStringList ChildNames(const QTreeWidgetItem* node) {
  QStringList names;
  for (int i = 0; i < node->childCount(); ++i) names << node->child(i)->text(0);
  return names;
}

}  // namespace

// Lets Action be a column of a test table. The macro has to stand at global scope, hence its place
// after the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class SelPathTest : public QObject {
  Q_OBJECT

 private slots:
  // "b" is made before "a" so that creation order differs from sorted order. The hidden folder and
  // the plain file must be left out, while the link to a folder counts as one.
  void treeListsVisibleFoldersSortedAndKeepsThem() {
    TempDir dir;
    MakeFolder(dir.File("b/inner"));
    MakeFolder(dir.File("a"));
    MakeFolder(dir.File(".hidden"));
    korvex::test::WriteFile(dir.File("file"), "x");
    std::filesystem::create_directory_symlink(dir.File("b"), dir.File("c-link"));

    korvex::FolderTree tree;
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.SelectedPath(), QString("/"));
    QVERIFY(tree.SelectPath(Q(dir.Path())));
    QCOMPARE(tree.SelectedPath(), Q(dir.Path()));
    tree.ExpandSelected();
    QTreeWidgetItem* node = tree.selectedItems().value(0);
    QCOMPARE(ChildNames(node), QStringList({"a", "b", "c-link"}));

    // Read once, then kept: a folder made later does not show on expanding again.
    MakeFolder(dir.File("a2"));
    // Collapsing comes first because expanding a node that is already open changes nothing and
    // would not exercise a second expansion.
    node->setExpanded(false);
    node->setExpanded(true);
    QCOMPARE(ChildNames(node), QStringList({"a", "b", "c-link"}));
  }

  void selectionSetsPathText() {
    TempDir dir;
    MakeFolder(dir.File("a/inner"));
    Picker picker;
    QCOMPARE(picker.dialog.EditPath->text(), QString("/"));  // the top node, from creation on

    picker.Open(Q(dir.Path()));
    QCOMPARE(picker.dialog.EditPath->text(), Q(dir.Path()) + "/");
    // Opening has expanded the selected folder, so its one subfolder "a" is already a visible row
    // that can be clicked.
    QTreeWidgetItem* a = picker.Selected()->child(0);
    QTest::mouseClick(picker.dialog.ShellTreeView->viewport(), Qt::LeftButton, {},
                      picker.dialog.ShellTreeView->visualItemRect(a).center());
    QCOMPARE(picker.dialog.ShellTreeView->SelectedPath(), Q(dir.File("a")));
    QCOMPARE(picker.dialog.EditPath->text(), Q(dir.File("a/")));

    // The top node's path is already "/", so no second slash may be added to it.
    picker.dialog.ShellTreeView->setCurrentItem(picker.dialog.ShellTreeView->topLevelItem(0));
    QCOMPARE(picker.dialog.EditPath->text(), QString("/"));
    // Selecting "a" first moves the box away from "/". Otherwise it would hold "/" already and the
    // check after clearSelection() would prove nothing.
    picker.dialog.ShellTreeView->SelectPath(Q(dir.File("a")));
    picker.dialog.ShellTreeView->clearSelection();
    QCOMPARE(picker.dialog.EditPath->text(), QString("/"));
    QVERIFY(picker.errors.isEmpty());
  }

  void applyingPathBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Action>("action");
    // Stored as int, and QFETCH must name the same type; the test turns it back into
    // Qt::KeyboardModifiers.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open");
    const int none = Qt::NoModifier;
    // Three missing levels are made in one go, and the box gains the closing "/". Tab and the
    // Shift and Ctrl rows apply the path without closing the dialog, unlike plain Enter, OK and a
    // double-click.
    QTest::newRow("Tab") << "@/x/y/z" << Action::Tab << none << "@/x/y/z/" << true;
    QTest::newRow("Shift+Enter") << "@/x/y" << Action::Key << int(Qt::ShiftModifier) << "@/x/y/"
                                 << true;
    QTest::newRow("Ctrl+Enter") << "@/x/y" << Action::Key << int(Qt::ControlModifier) << "@/x/y/"
                                << true;
    QTest::newRow("Enter") << "@/x/y/z" << Action::Key << none << "@/x/y/z/" << false;
    QTest::newRow("keypad Enter")
        << "@/x" << Action::Key << int(Qt::KeypadModifier) << "@/x/" << false;
    QTest::newRow("OK, trailing / kept single")
        << "@/x/y/" << Action::ClickOk << none << "@/x/y/" << false;
    // The typed path wins over the folder under the mouse: the tree still has "@" selected, yet
    // "@/x/y/" is created and handed back.
    QTest::newRow("double-click in tree")
        << "@/x/y" << Action::DoubleClickTree << none << "@/x/y/" << false;
    QTest::newRow("existing folder") << "@" << Action::Tab << none << "@/" << true;
    QTest::newRow("empty becomes root") << "" << Action::Tab << none << "/" << true;
  }

  // Opening on the temporary folder gives the tree a current item for the double-click to aim at.
  // "@" is filled in here because the folder's path does not exist yet when the rows are built.
  void applyingPathBox() {
    QFETCH(QString, typed);
    QFETCH(Action, action);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, open);
    TempDir dir;
    Picker picker;
    picker.Open(Q(dir.Path()));
    picker.Type(At(dir, typed));

    QTreeView* tree = picker.dialog.ShellTreeView;
    switch (action) {
      case Action::Tab:
        QTest::keyClick(picker.dialog.EditPath, Qt::Key_Tab);
        break;
      case Action::Key: {
        const auto held = Qt::KeyboardModifiers(modifiers);
        // Qt has separate codes for the two keys: a row with KeypadModifier sends Key_Enter, while
        // Shift, Ctrl or no modifier sends Key_Return.
        QTest::keyClick(picker.dialog.EditPath,
                        held & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, held);
        break;
      }
      case Action::ClickOk:
        QTest::mouseClick(picker.dialog.ButtonOk, Qt::LeftButton);
        break;
      case Action::DoubleClickTree:
        // On the selected folder, so the first click does not change the path box.
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                           tree->visualRect(tree->currentIndex()).center());
        break;
    }
    QCOMPARE(picker.dialog.EditPath->text(), At(dir, text));
    QCOMPARE(picker.dialog.isVisible(), open);
    QVERIFY(IsFolder(At(dir, text)));
    QVERIFY(picker.errors.isEmpty());
  }

  // "\" is a character of names on POSIX: a typed path with one is made as one folder, and found.
  void backslashIsPartOfName() {
    TempDir dir;
    Picker picker;
    picker.Open(Q(dir.Path()));
    picker.Type(Q(dir.File("x\\y")));
    QTest::keyClick(picker.dialog.EditPath, Qt::Key_Tab);
    QCOMPARE(picker.dialog.EditPath->text(), Q(dir.File("x\\y/")));
    QVERIFY(IsFolder(Q(dir.File("x\\y"))));
    // Had "\" been taken as a separator, "x" would exist with "y" inside it.
    QVERIFY(!std::filesystem::exists(dir.File("x")));

    // The first half went from typed text to disk; reopening checks the way from handed text to
    // tree node, whose label must keep the "\" too.
    picker.dialog.hide();
    picker.Open(Q(dir.File("x\\y")));
    QCOMPARE(picker.dialog.ShellTreeView->SelectedPath(), Q(dir.File("x\\y")));
    QCOMPARE(picker.Selected()->text(0), QString("x\\y"));
  }

  void failedCreationShowsError_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("name of a file") << "@/file";
    QTest::newRow("inside a file") << "@/file/sub/";
  }

  void failedCreationShowsError() {
    QFETCH(QString, typed);
    TempDir dir;
    korvex::test::WriteFile(dir.File("file"), "x");
    Picker picker;
    picker.Open(Q(dir.Path()));
    // The message and the box show the path with one closing "/": "@/file" becomes "@/file/",
    // while "@/file/sub/" already has it and stays.
    const QString text = At(dir, typed).endsWith('/') ? At(dir, typed) : At(dir, typed) + "/";
    const QString message = "Error creating path: " + text;

    picker.Type(At(dir, typed));
    QTest::keyClick(picker.dialog.EditPath, Qt::Key_Tab);
    QCOMPARE(picker.errors, QStringList{message});
    QCOMPARE(picker.dialog.EditPath->text(), text);
    QVERIFY(picker.dialog.isVisible());

    // OK still closes after the message, handing the text back.
    picker.dialog.EditPath->setFocus();
    QTest::keyClick(picker.dialog.EditPath, Qt::Key_Return);
    // Return tries the same path again, so the recorder, which is not cleared in between, holds
    // the message twice.
    QCOMPARE(picker.errors, QStringList({message, message}));
    QVERIFY(!picker.dialog.isVisible());
    QCOMPARE(picker.dialog.EditPath->text(), text);
    QCOMPARE(korvex::test::ReadFile(dir.File("file")), std::string("x"));
  }

  void noPermissionShowsError() {
    if (geteuid() == 0) QSKIP("root may create folders anywhere");
    TempDir dir;
    MakeFolder(dir.File("locked"));
    // Read and search stay allowed but writing does not, so creating "a" inside fails at the first
    // missing level.
    chmod(dir.File("locked").c_str(), 0555);
    Picker picker;
    picker.Open(Q(dir.Path()));
    picker.Type(Q(dir.File("locked/a/b")));
    QTest::keyClick(picker.dialog.EditPath, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(picker.errors, QStringList{"Error creating path: " + Q(dir.File("locked/a/b/"))});
    QVERIFY(!korvex::test::Exists(dir.File("locked/a")));
  }

  void closeButtonHandsBackTypedText() {
    TempDir dir;
    Picker picker;
    const QString typed = Q(dir.File("new"));
    bool openAfterEscape = false;
    // As the main window uses it: hand over, exec(), read back.
    picker.dialog.EditPath->setText(Q(dir.Path()));
    // exec() blocks, so the user's steps are queued to run once its event loop starts. The
    // captured locals outlive them because exec() returns only after the dialog closes.
    QTimer::singleShot(0, &picker.dialog, [&] {
      picker.Type(typed);
      QTest::keyClick(picker.dialog.EditPath, Qt::Key_Escape);
      // Kept for checking after exec(): a failing QVERIFY in here would leave just the lambda, and
      // the test would run on.
      openAfterEscape = picker.dialog.isVisible();
      picker.dialog.close();
    });
    picker.dialog.exec();
    QVERIFY(openAfterEscape);
    QVERIFY(!picker.dialog.isVisible());
    // No "/" was added and no folder made, so closing hands the text back without applying it.
    QCOMPARE(picker.dialog.EditPath->text(), typed);
    QVERIFY(!korvex::test::Exists(dir.File("new")));
    QVERIFY(picker.errors.isEmpty());
  }

  void switchingWindowsAppliesNothing() {
    TempDir dir;
    Picker picker;
    picker.Open(Q(dir.Path()));
    picker.Type(Q(dir.File("new")));
    // Without a parent the line edit is a window of its own, so focus leaves the path box through
    // a window switch and not through Tab or a click in the dialog.
    QLineEdit other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    QCOMPARE(QApplication::focusWidget(), &other);
    // Applying would have added a closing "/", so the unchanged text shows that it did not happen.
    QCOMPARE(picker.dialog.EditPath->text(), Q(dir.File("new")));
    QVERIFY(!korvex::test::Exists(dir.File("new")));
  }

  // Each row is the second opening of a dialog that already has "@/a" selected. An empty
  // "selected" means that no node is selected, and the box then reads "/".
  void openingSelectsFolder_data() {
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("text");
    QTest::newRow("folder") << "@/b" << "@/b" << "@/b/";
    QTest::newRow("untidy path") << "@//b/./" << "@/b" << "@/b/";
    // The selection does not change, so the box is not rewritten and keeps the text without a
    // closing "/".
    QTest::newRow("already selected") << "@/a" << "@/a" << "@/a";
    QTest::newRow("made after its parent was read") << "@/late" << "@/late" << "@/late/";
    // A folder that is not there leaves both the old selection and the handed text alone, and
    // reports no error.
    QTest::newRow("missing folder") << "@/missing" << "@/a" << "@/missing";
    QTest::newRow("a file") << "@/file" << "" << "/";  // the tree has no node for it
    // Has no "@", so it reaches the dialog as it stands; the selected "@/a" is the one left from
    // the first opening.
    QTest::newRow("relative path") << "a" << "@/a" << "a";
    QTest::newRow("inside a hidden folder") << "@/.hidden/x" << "" << "/";
  }

  void openingSelectsFolder() {
    QFETCH(QString, handed);
    QFETCH(QString, selected);
    QFETCH(QString, text);
    TempDir dir;
    MakeFolder(dir.File("a/inner"));
    MakeFolder(dir.File("b/inner"));
    MakeFolder(dir.File(".hidden/x"));
    korvex::test::WriteFile(dir.File("file"), "x");
    Picker picker;
    picker.Open(Q(dir.File("a")));
    picker.dialog.close();
    // Made between the two openings: the first has already read the parent's children, so the tree
    // must pick up this one later.
    MakeFolder(dir.File("late/inner"));

    picker.Open(At(dir, handed));
    QCOMPARE(picker.dialog.ShellTreeView->SelectedPath(), At(dir, selected));
    QCOMPARE(picker.dialog.EditPath->text(), At(dir, text));
    // The folders the rows can select, "a", "b" and "late", each hold just "inner", so one
    // expected list serves them all.
    if (!selected.isEmpty()) {
      QVERIFY(picker.Selected()->isExpanded());
      QCOMPARE(ChildNames(picker.Selected()), QStringList{"inner"});
    }
    QVERIFY(picker.errors.isEmpty());
  }

  void placement_data() {
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("height");
    // The height is the screen's less 180, but at least 300: 1080 gives 900, 480 gives exactly
    // 300, and 400 would give 220 and is raised to 300.
    QTest::newRow("large screen") << 1080 << 900;
    QTest::newRow("at the minimum") << 480 << 300;
    QTest::newRow("small screen") << 400 << 300;
  }

  void placement() {
    QFETCH(int, screenHeight);
    QFETCH(int, height);
    Picker picker;
    picker.screenHeight = screenHeight;
    picker.dialog.resize(500, 200);  // the user's width stays
    picker.Open("/");
    QCOMPARE(picker.dialog.frameGeometry().topLeft(), QPoint(120, 60));
    QCOMPARE(picker.dialog.frameGeometry().height(), height);
    QCOMPARE(picker.dialog.width(), 500);
    // Below the minimum in both directions, so width and height each stop at 300.
    picker.dialog.resize(100, 100);
    QCOMPARE(picker.dialog.frameGeometry().size(), QSize(300, 300));
  }

  void controlsFollowTheEdges_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("tree");
    QTest::addColumn<QRect>("ok");
    QTest::addColumn<QRect>("path");
    QTest::newRow("design size") << QSize(392, 349) << QRect(8, 18, 375, 296)
                                 << QRect(310, 320, 72, 21) << QRect(8, 320, 297, 21);
    // 208 wider and 151 higher than the design. The tree takes up both (375 + 208 = 583, 296 + 151
    // = 447), OK moves by both (310 + 208 = 518, 320 + 151 = 471), and the path box moves down and
    // widens (297 + 208 = 505).
    QTest::newRow("larger") << QSize(600, 500) << QRect(8, 18, 583, 447)
                            << QRect(518, 471, 72, 21) << QRect(8, 471, 505, 21);
  }

  void controlsFollowTheEdges() {
    QFETCH(QSize, size);
    QFETCH(QRect, tree);
    QFETCH(QRect, ok);
    QFETCH(QRect, path);
    Picker picker;
    // Less the 180 kept free, this opens the dialog at its design height of 349.
    picker.screenHeight = 349 + 180;
    picker.Open("/");
    picker.dialog.resize(size);
    QCOMPARE(picker.dialog.GroupBox->geometry(), QRect(QPoint(0, 0), size));
    QCOMPARE(picker.dialog.ShellTreeView->geometry(), tree);
    QCOMPARE(picker.dialog.ButtonOk->geometry(), ok);
    QCOMPARE(picker.dialog.EditPath->geometry(), path);
  }

  // Goes round by Tab from the tree to OK to the path box. The path "/" exists, so the closing
  // Return creates nothing.
  void focusOrder() {
    Picker picker;
    picker.Open("/");
    QCOMPARE(QApplication::focusWidget(), picker.dialog.ShellTreeView);
    QTest::keyClick(picker.dialog.ShellTreeView, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), picker.dialog.ButtonOk);
    QTest::keyClick(picker.dialog.ButtonOk, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), picker.dialog.EditPath);
    // Closed from the path box, it opens there again.
    QTest::keyClick(picker.dialog.EditPath, Qt::Key_Return);
    QVERIFY(!picker.dialog.isVisible());
    // The same Picker is reused on purpose: the remembered focus belongs to the dialog object, and
    // a new one would start in the tree.
    picker.Open("/");
    QCOMPARE(QApplication::focusWidget(), picker.dialog.EditPath);
  }
};

// Supplies main() with a QApplication and runs the private slots, once per row where a matching
// _data slot exists. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(SelPathTest)
#include "selpath_test.moc"
