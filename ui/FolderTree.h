// The folder tree of the folder picker: the file system's folders under a top node for each of
// its roots ("/" on POSIX, every drive letter on Windows), each folder's subfolders read from disk
// the first time it is expanded and kept from then on.
#pragma once

#include <QIcon>
#include <QString>
#include <QTreeWidget>

namespace korvex {

class FolderTree : public QTreeWidget {
  Q_OBJECT

 public:
  // Starts with the first top node expanded one level and selected.
  explicit FolderTree(QWidget* parent = nullptr);

  // The selected folder's path, with the system's separators ("\" on Windows): the root itself
  // for a top node ("/", "C:\"), without a trailing separator otherwise; empty when no folder is
  // selected.
  QString SelectedPath() const;

  // Selects the folder that an absolute path names ("/" or "\" between its parts on Windows):
  // expands the way to it, reading folders where needed, and selects its node. A folder whose
  // subfolders were read before but lack the next step on the way (one created since) is read
  // again. Nothing happens when the folder is the selected one already; when the tree has no node
  // for it (it lies inside a hidden folder, on no drive letter, or the path names a file) the
  // selection is cleared. On Windows names match whatever their letter case. False, with nothing
  // changed, when the path is not absolute or names nothing that exists.
  bool SelectPath(const QString& path);

  // Expands the selected folder's node, reading its subfolders if they were not read yet.
  void ExpandSelected();

 signals:
  // A double-click anywhere in the tree.
  void DoubleClickedAnywhere();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QTreeWidgetItem* NewNode(const QString& path, const QString& name) const;
  // The top node whose root the clean path starts with; none for a path under no root.
  QTreeWidgetItem* TopNode(const QString& path) const;
  // Reads the folder's subfolders into its node, keeping the nodes of those it has already.
  void ReadSubfolders(QTreeWidgetItem* node);
  // The node's child of that name, reading the node's subfolders first or again when needed.
  QTreeWidgetItem* Subfolder(QTreeWidgetItem* node, const QString& name);

  QIcon folder_icon_;
};

}  // namespace korvex
