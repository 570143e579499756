// The folder picker: a dialog in which the user picks a folder from a tree or types one, which is
// then created with its missing parents. It hands back nothing but the text of its path box.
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
  FolderTree* ShellTreeView;
  QGroupBox* GroupBox;
  QPushButton* ButtonOk;
  QLineEdit* EditPath;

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
  void ShellTreeViewChange();
  void ButtonOkClick();
  void EditPathExit();
  void EditPathKeyDown(const QKeyEvent& event);
  void FormShow();
  void ShellTreeViewDblClick();

  FramePlacement* placement_;  // owned by the dialog
  bool exit_left_to_ok_ = false;  // the focus left the path box for a press on OK
};

}  // namespace korvex
