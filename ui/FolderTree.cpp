#include "ui/FolderTree.h"

#include <algorithm>

#include <QDir>
#include <QStyle>

#include "platform/files/Folders.h"
#include "platform/os/FolderRoots.h"

namespace korvex {

namespace {

// Each node keeps its folder's path (with "/" between its parts, a root's ending in "/" too), and
// whether its subfolders have been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kSubfoldersReadRole = Qt::UserRole + 1;

QString PathOf(const QTreeWidgetItem* node) { return node->data(0, kPathRole).toString(); }

bool SubfoldersRead(const QTreeWidgetItem* node) {
  return node->data(0, kSubfoldersReadRole).toBool();
}

// Windows tells names apart, and orders them, whatever their letter case.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

bool Before(const QString& a, const QString& b) { return a.compare(b, kNameCase) < 0; }

QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The names of the folder's subfolders (links to folders too), without the hidden ones, sorted;
// none when the folder cannot be read.
QStringList SubfolderNames(const QString& folder) {
  QStringList names;
  for (const std::string& name : ListSubfolders(folder.toStdString())) {
    names << QString::fromStdString(name);
  }
  std::sort(names.begin(), names.end(), Before);
  return names;
}

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  // The style's folder icons in every size it has up to four times a node's, so that a screen
  // scaled up gets a sharp one (a pixmap of one size would be drawn enlarged and blurred).
  const int largest = 4 * style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  const auto add = [&](const QIcon& icon, QIcon::Mode mode) {
    for (const QSize& size : icon.availableSizes()) {
      if (size.width() <= largest) folder_icon_.addPixmap(icon.pixmap(size, 1.0), mode);
    }
  };
  add(style()->standardIcon(QStyle::SP_DirIcon), QIcon::Normal);
  add(style()->standardIcon(QStyle::SP_DirOpenIcon), QIcon::Selected);
  setHeaderHidden(true);
  setIndentation(19);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    if (!SubfoldersRead(node)) ReadSubfolders(node);
  });

  for (const std::string& root : FolderRoots()) {
    const QString path = QDir::fromNativeSeparators(QString::fromStdString(root));
    addTopLevelItem(NewNode(path, QDir::toNativeSeparators(path)));
  }
  // One top node needs no expand button; of several (drive letters), each can be expanded.
  setRootIsDecorated(topLevelItemCount() > 1);
  if (QTreeWidgetItem* top = topLevelItem(0)) {
    top->setExpanded(true);
    setCurrentItem(top);
  }
}

QString FolderTree::SelectedPath() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? QString() : QDir::toNativeSeparators(PathOf(selected.first()));
}

bool FolderTree::SelectPath(const QString& path) {
  if (!QDir::isAbsolutePath(path) || !NameExists(path.toStdString())) return false;
  const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (!selected.isEmpty() && clean.compare(PathOf(selected.first()), kNameCase) == 0) return true;

  QTreeWidgetItem* node = TopNode(clean);
  if (node != nullptr) {
    for (const QString& name : clean.mid(PathOf(node).size()).split(u'/', Qt::SkipEmptyParts)) {
      node = Subfolder(node, name);
      if (node == nullptr) break;
    }
  }
  if (node == nullptr) {
    clearSelection();
    setCurrentItem(nullptr);
    return true;
  }
  for (QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) {
    up->setExpanded(true);
  }
  setCurrentItem(node);
  scrollToItem(node);
  return true;
}

void FolderTree::ExpandSelected() {
  for (QTreeWidgetItem* node : selectedItems()) node->setExpanded(true);
}

void FolderTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  emit DoubleClickedAnywhere();
}

QTreeWidgetItem* FolderTree::NewNode(const QString& path, const QString& name) const {
  auto* node = new QTreeWidgetItem(QStringList{name});
  node->setIcon(0, folder_icon_);
  node->setData(0, kPathRole, path);
  // Whether it has subfolders is known once they are read.
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return node;
}

QTreeWidgetItem* FolderTree::TopNode(const QString& path) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QString root = PathOf(topLevelItem(i));
    if (path.startsWith(root, kNameCase)) return topLevelItem(i);
  }
  return nullptr;
}

void FolderTree::ReadSubfolders(QTreeWidgetItem* node) {
  // Children are kept sorted by name, so the old and the new list merge in one pass.
  int i = 0;
  for (const QString& name : SubfolderNames(PathOf(node))) {
    while (i < node->childCount() && Before(node->child(i)->text(0), name)) delete node->child(i);
    if (i < node->childCount() && node->child(i)->text(0) == name) {
      ++i;
      continue;
    }
    node->insertChild(i++, NewNode(JoinPath(PathOf(node), name), name));
  }
  while (i < node->childCount()) delete node->child(i);
  node->setData(0, kSubfoldersReadRole, true);
  node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* FolderTree::Subfolder(QTreeWidgetItem* node, const QString& name) {
  const auto find = [node, &name]() -> QTreeWidgetItem* {
    for (int i = 0; i < node->childCount(); ++i) {
      if (node->child(i)->text(0).compare(name, kNameCase) == 0) return node->child(i);
    }
    return nullptr;
  };
  QTreeWidgetItem* child = SubfoldersRead(node) ? find() : nullptr;
  if (child == nullptr) {
    ReadSubfolders(node);
    child = find();
  }
  return child;
}

}  // namespace korvex
