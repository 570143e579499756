#include "ui/SelPath.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "platform/files/Folders.h"
#include "ui/ErrorDisplay.h"
#include "ui/FolderTree.h"
#include "ui/FramePlacement.h"
#include "ui/OneLineBox.h"

namespace korvex {

namespace {

// The smallest outer size, in both directions.
constexpr int kMinimumOuterSize = 300;

QFont Tahoma(int pixels) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  return font;
}

// Creates the folder with every missing parent; true when it is a folder afterwards. The empty
// path (the root, once its separator is removed) needs nothing created.
bool CreateFolderWithParents(const QString& path) {
  return path.isEmpty() || CreateFolders(path.toStdString());
}

// The path box's paths end in the system's separator: "/" on POSIX, "\" on Windows.
QString WithTrailingSeparator(QString path) {
  if (!path.endsWith(QDir::separator())) path += QDir::separator();
  return path;
}

// The picker stays on top of other windows; its message must too, or it would hide behind it.
void ShowPathErrorBox(const QString& message) {
  ShowCriticalBox(QStringLiteral("Error"), message, nullptr, true);
}

int PrimaryScreenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

}  // namespace

TFormSelPath::TFormSelPath(QWidget* parent)
    : QDialog(parent), ShowError(ShowPathErrorBox), ScreenHeight(PrimaryScreenHeight) {
  GroupBox = new QGroupBox(QStringLiteral(" Select Folder: "), this);
  GroupBox->setFont(Tahoma(13));
  ShellTreeView = new FolderTree(GroupBox);
  ShellTreeView->setFont(Tahoma(12));
  ButtonOk = new QPushButton(QStringLiteral("OK"), GroupBox);
  ButtonOk->setFont(Tahoma(11));
  ButtonOk->setDefault(true);
  EditPath = new QLineEdit(GroupBox);
  MakeOneLineBox(EditPath);
  EditPath->setFont(Tahoma(11));
  setTabOrder(ShellTreeView, ButtonOk);
  setTabOrder(ButtonOk, EditPath);

  setWindowTitle(QStringLiteral("Select Path"));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowStaysOnTopHint);
  setMinimumSize(kMinimumOuterSize, kMinimumOuterSize);
  resize(392, 349);
  // The outer window: top 60, left 120, the screen's height less 180 (resize keeps to the
  // minimum size); the width stays.
  placement_ = new FramePlacement(this, [this](QWidget&) {
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(QSize(kMinimumOuterSize, kMinimumOuterSize) - frame);
    resize(width(), ScreenHeight() - 180 - frame.height());
    move(120, 60);  // a window's position is its frame's
  });

  connect(ShellTreeView, &QTreeWidget::itemSelectionChanged, this,
          &TFormSelPath::ShellTreeViewChange);
  connect(ShellTreeView, &FolderTree::DoubleClickedAnywhere, this,
          &TFormSelPath::ShellTreeViewDblClick);
  connect(ButtonOk, &QPushButton::clicked, this, &TFormSelPath::ButtonOkClick);
  EditPath->installEventFilter(this);
  ButtonOk->installEventFilter(this);
  // The tree selected its top node before it was connected.
  ShellTreeViewChange();
}

void TFormSelPath::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormSelPath::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The group box fills the dialog; the tree grows with it, the path box stretches along the
  // bottom and OK keeps to the bottom right corner, at their distances from the edges at design
  // size (392 x 349).
  const int w = width();
  const int h = height();
  GroupBox->setGeometry(0, 0, w, h);
  ShellTreeView->setGeometry(8, 18, w - 17, h - 53);
  ButtonOk->setGeometry(w - 82, h - 29, 72, 21);
  EditPath->setGeometry(8, h - 29, w - 95, 21);
}

void TFormSelPath::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button: Esc leaves the dialog open.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TFormSelPath::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditPath && event->type() == QEvent::KeyPress) {
    EditPathKeyDown(static_cast<const QKeyEvent&>(*event));
  }
  // Leaving the path box means the focus moves on to another control of this dialog (it has
  // moved already when the box hears of it); switching to another window or closing the dialog
  // does not count.
  if (watched == EditPath && event->type() == QEvent::FocusOut &&
      isAncestorOf(QApplication::focusWidget())) {
    // A press on OK takes the focus before the button sees it: a message shown now would take
    // the button's release, and the click would be lost. The click applies the path box itself.
    path_exit_left_to_ok_ =
        QApplication::focusWidget() == ButtonOk &&
        static_cast<const QFocusEvent&>(*event).reason() == Qt::MouseFocusReason;
    if (!path_exit_left_to_ok_) EditPathExit();
  }
  // A press on OK released off the button makes no click: the path box is applied then.
  if (watched == ButtonOk && event->type() == QEvent::MouseButtonRelease &&
      path_exit_left_to_ok_) {
    path_exit_left_to_ok_ = false;
    const auto& release = static_cast<const QMouseEvent&>(*event);
    if (!ButtonOk->rect().contains(release.position().toPoint())) EditPathExit();
  }
  return QDialog::eventFilter(watched, event);
}

void TFormSelPath::ShellTreeViewChange() {
  EditPath->setText(WithTrailingSeparator(ShellTreeView->SelectedPath()));
}

void TFormSelPath::ButtonOkClick() {
  path_exit_left_to_ok_ = false;
  EditPathExit();
  accept();
}

void TFormSelPath::EditPathExit() {
  const QString text = WithTrailingSeparator(EditPath->text());
  EditPath->setText(text);
  if (!CreateFolderWithParents(text.chopped(1))) ShowError("Error creating path: " + text);
}

void TFormSelPath::EditPathKeyDown(const QKeyEvent& event) {
  // Enter without modifier keys goes on to the dialog, which presses the default button, OK.
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  if (enter && (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) EditPathExit();
}

void TFormSelPath::FormShow() {
  placement_->Place();
  // A text that names no folder is ignored.
  if (ShellTreeView->SelectPath(EditPath->text())) ShellTreeView->ExpandSelected();
}

void TFormSelPath::ShellTreeViewDblClick() { ButtonOkClick(); }

}  // namespace korvex
