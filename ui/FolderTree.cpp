#include "ui/FolderTree.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QStyle>

#include "platform/Folders.h"

namespace korvex {

namespace {

// Each node keeps its folder's path, and whether its subfolders have been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kReadRole = Qt::UserRole + 1;

QString PathOf(const QTreeWidgetItem* node) { return node->data(0, kPathRole).toString(); }

bool IsRead(const QTreeWidgetItem* node) { return node->data(0, kReadRole).toBool(); }

QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The names of the folder's subfolders (links to folders too), without the hidden ones, sorted;
// none when the folder cannot be read.
QStringList SubfolderNames(const QString& folder) {
  QStringList names;
  for (const std::string& name : ListSubfolders(QFile::encodeName(folder).toStdString())) {
    names << QFile::decodeName(QByteArray::fromStdString(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeWidget(parent) {
  folderIcon_.addPixmap(style()->standardPixmap(QStyle::SP_DirIcon), QIcon::Normal);
  folderIcon_.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setIndentation(19);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    if (!IsRead(node)) ReadSubfolders(node);
  });

  QTreeWidgetItem* top = NewNode(QStringLiteral("/"), QStringLiteral("/"));
  addTopLevelItem(top);
  top->setExpanded(true);
  setCurrentItem(top);
}

QString FolderTree::SelectedPath() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? QString() : PathOf(selected.first());
}

bool FolderTree::SelectPath(const QString& path) {
  if (!QDir::isAbsolutePath(path) || !NameExists(QFile::encodeName(path).toStdString())) {
    return false;
  }
  const QString clean = QDir::cleanPath(path);
  if (clean == SelectedPath()) return true;

  QTreeWidgetItem* node = topLevelItem(0);
  for (const QString& name : clean.split(u'/', Qt::SkipEmptyParts)) {
    node = Subfolder(node, name);
    if (node == nullptr) {
      clearSelection();
      setCurrentItem(nullptr);
      return true;
    }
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
  node->setIcon(0, folderIcon_);
  node->setData(0, kPathRole, path);
  // Whether it has subfolders is known once they are read.
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return node;
}

void FolderTree::ReadSubfolders(QTreeWidgetItem* node) {
  // Children are kept sorted by name, so the old and the new list merge in one pass.
  int i = 0;
  for (const QString& name : SubfolderNames(PathOf(node))) {
    while (i < node->childCount() && node->child(i)->text(0) < name) delete node->child(i);
    if (i < node->childCount() && node->child(i)->text(0) == name) {
      ++i;
      continue;
    }
    node->insertChild(i++, NewNode(JoinPath(PathOf(node), name), name));
  }
  while (i < node->childCount()) delete node->child(i);
  node->setData(0, kReadRole, true);
  node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* FolderTree::Subfolder(QTreeWidgetItem* node, const QString& name) {
  const auto find = [node, &name]() -> QTreeWidgetItem* {
    for (int i = 0; i < node->childCount(); ++i) {
      if (node->child(i)->text(0) == name) return node->child(i);
    }
    return nullptr;
  };
  QTreeWidgetItem* child = IsRead(node) ? find() : nullptr;
  if (child == nullptr) {
    ReadSubfolders(node);
    child = find();
  }
  return child;
}

}  // namespace korvex
