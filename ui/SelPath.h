// SelPath, the folder picker: a dialog in which the user picks a folder from a tree or types one,
// which is then created with its missing parents. It hands back nothing but its path box's text.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace korvex {

class FolderTree;
class FramePlacement;

// One instance is created hidden at start-up and reused for every opening. The caller sets
// EditPath's text, calls exec() and reads EditPath's text back, however the dialog was closed.
class TFormSelPath : public QDialog {
  Q_OBJECT

 public:
  explicit TFormSelPath(QWidget* parent = nullptr);

  // The controls, owned by the dialog.
  FolderTree* ShellTreeView;  // the tree of the file system's folders
  QGroupBox* GroupBox;        // " Select Folder: ", the frame around the controls
  QPushButton* ButtonOk;      // "OK": applies the path box and closes the dialog
  QLineEdit* EditPath;        // the path box: the folder picked or typed, with a trailing separator

  // Shows the message for a folder that cannot be created; by default a modal message box.
  std::function<void(const QString& message)> ShowError;
  // The primary screen's height in pixels, from which every opening sets the dialog's height.
  std::function<int()> ScreenHeight;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The handlers.
  void ShellTreeViewChange();  // the tree's selection changed: the path box takes its folder
  void ButtonOkClick();        // applies the path box (EditPathExit) and closes the dialog
  void EditPathExit();  // the path box is left: ends it in a separator and creates its folder
  void EditPathKeyDown(const QKeyEvent& event);  // Enter with a modifier key applies the path box
  void FormShow();  // places the dialog and selects the path box's folder in the tree
  void ShellTreeViewDblClick();  // a double-click in the tree: as OK

  FramePlacement* placement_;  // owned by the dialog
  // The focus left the path box for a press on OK, whose click applies the path box.
  bool path_exit_left_to_ok_ = false;
};

}  // namespace korvex
