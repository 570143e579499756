/*
 * Builds the controls that test windows share and switches them between idle and running. The
 * builders create their widgets without a parent, so the caller has to put them in a layout or
 * give them one. Nothing is kept between calls: each function works only on what it is passed or
 * has just made.
 */
#include "ui/RunControls.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace korvex {

void AddLabelled(QGridLayout* grid, int row, int column, const char* caption, QWidget* field,
                 int span) {
  auto* label = new QLabel(QString::fromUtf8(caption));
  label->setBuddy(field);
  // Strips the mnemonic "&" and the colon from the displayed text, so a screen reader gets the
  // plain word.
  field->setAccessibleName(label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
  grid->addWidget(label, row, column);
  // The field fills columns column + 1 to column + span, so the next free one is column + span +
  // 1.
  grid->addWidget(field, row, column + 1, 1, span);
}

FolderRow NewFolderRow() {
  FolderRow row{new QLineEdit, new QPushButton(QStringLiteral("Select..."))};
  row.select->setAccessibleName(QStringLiteral("Select folder"));
  return row;
}

void ChooseFolder(QWidget* window, QLineEdit* edit) {
  const QString folder = QFileDialog::getExistingDirectory(
      window, QStringLiteral("Folder for the test file"), edit->text(),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // A cancelled dialog returns an empty string, and the folder shown stays.
  if (!folder.isEmpty()) edit->setText(folder);
}

QCheckBox* NewBufferedBox() {
  auto* box = new QCheckBox(QStringLiteral("Through the page cac&he"));
  SetTip(box, QStringLiteral("Measure through the page cache instead of direct I/O"));
  return box;
}

ProgressRow NewProgressRow(int steps) {
  ProgressRow row{new QProgressBar, new QPushButton(QStringLiteral("Sto&p"))};
  row.bar->setRange(0, steps);
  row.bar->setValue(0);
  row.bar->setTextVisible(true);
  row.bar->setFormat(QStringLiteral("Ready."));
  row.bar->setAccessibleName(QStringLiteral("Progress"));
  SetTip(row.stop, QStringLiteral("End the run at once and remove its test file (Esc)"));
  row.stop->setAccessibleName(QStringLiteral("Stop"));
  row.stop->setEnabled(false);
  return row;
}

void ShowRunning(bool running, std::initializer_list<QWidget*> settings, QPushButton* stop,
                 QTimer* timer) {
  for (QWidget* control : settings) control->setEnabled(!running);
  stop->setEnabled(running);
  if (running) {
    timer->start();
  } else {
    timer->stop();
  }
}

// Part seconds are dropped and minutes never roll over into hours: 725999 ms gives 725 s and
// "12:05", 3600000 ms gives "60:00".
std::string Clock(qint64 milliseconds) {
  const qint64 seconds = milliseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

void SetTip(QWidget* widget, const QString& tip) {
  widget->setToolTip(tip);
  widget->setAccessibleDescription(tip);
}

}  // namespace korvex
