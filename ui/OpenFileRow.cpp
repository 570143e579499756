/*
 * Builds the row and connects its button to a file dialog, whose choice goes to the caller's
 * function. Nothing here writes the name box after that, so a caller that wants the new name shown
 * sets it in that function.
 */
#include "ui/OpenFileRow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace korvex {

OpenFileRow NewOpenFileRow(QWidget* window, const OpenFileTexts& texts,
                           std::function<void(const std::string&)> opened) {
  auto* label = new QLabel(texts.label);
  // The widgets have no parent yet; they get one when the caller adds the row's layout to the
  // window's.
  OpenFileRow row{new QLineEdit, new QPushButton(texts.open), new QHBoxLayout};
  row.name->setReadOnly(true);
  row.name->setAccessibleName(texts.name);
  label->setBuddy(row.name);
  row.open->setAccessibleName(texts.open_name);
  row.open->setToolTip(texts.tip);
  row.layout->addWidget(label);
  row.layout->addWidget(row.name, 1);
  row.layout->addWidget(row.open);
  QObject::connect(row.open, &QPushButton::clicked, window,
                   [window, name = row.name, title = texts.dialog_title,
                    opened = std::move(opened)] {
                     const QString chosen = QFileDialog::getOpenFileName(
                         window, title, name->text(),
                         QStringLiteral("History and JSON (*.jsonl *.json);;All files (*)"),
                         nullptr, QFileDialog::DontUseNativeDialog);
                     // A cancelled dialog gives an empty name, and the function isn't called.
                     if (!chosen.isEmpty()) opened(chosen.toStdString());
                   });
  return row;
}

}  // namespace korvex
