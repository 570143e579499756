#include "ui/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <exception>

#include "platform/ErrorText.h"

namespace korvex {

void ShowErrorBox(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                  QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

void RunHandler(const ErrorDisplay& display, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    display(ErrorText(error.what()));
  }
}

}  // namespace korvex
