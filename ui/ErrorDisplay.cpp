/*
 * Turns a failure into a message box: RunHandler catches a handler's exception and passes its text
 * to the display it was given. ShowErrorBox fits that role and goes through ShowCriticalBox, which
 * wraps long words and blocks until the box is closed.
 */
#include "ui/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <exception>

#include "platform/errors/ErrorText.h"

namespace korvex {

QString WrapAnywhereInLongWords(const QString& text) {
  // Longer than this, a word may be broken anywhere: a message box breaks lines only between
  // words, so a long file name would run out of the box.
  constexpr qsizetype kLongWord = 30;
  constexpr QChar kZeroWidthSpace(0x200B);
  QString wrapped;
  qsizetype word_start = 0;
  // The loop runs one step past the last character, so that a word ending the text is added too.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace()) continue;
    const QStringView word = QStringView(text).mid(word_start, i - word_start);
    if (word.size() > kLongWord) {
      for (qsizetype j = 0; j < word.size(); ++j) {
        wrapped += word[j];
        // A space after a high surrogate would split the pair that makes up one character. A plain
        // word of 31 letters gets 30 spaces, one of 30 letters none.
        if (j + 1 < word.size() && !word[j].isHighSurrogate()) wrapped += kZeroWidthSpace;
      }
    } else {
      wrapped += word;
    }
    if (i < text.size()) wrapped += text[i];
    word_start = i + 1;
  }
  return wrapped;
}

void ShowCriticalBox(const QString& caption, const QString& text, QWidget* parent,
                     bool stays_on_top) {
  QMessageBox box(QMessageBox::Critical, caption, WrapAnywhereInLongWords(text), QMessageBox::Ok,
                  parent);
  if (stays_on_top) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void ShowErrorBox(const std::string& text) {
  ShowCriticalBox(QCoreApplication::applicationName(), QString::fromStdString(text),
                  QApplication::activeWindow(), false);
}

void RunHandler(const ErrorDisplay& display, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    display(ErrorText(error.what()));
  }
}

}  // namespace korvex
