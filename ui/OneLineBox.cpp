#include "ui/OneLineBox.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <limits>
#include <memory>

namespace korvex {
namespace {

// The length of the common start of the two texts.
qsizetype CommonStart(QStringView a, QStringView b) {
  qsizetype i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

void MakeOneLineBox(QLineEdit* edit) {
  edit->setMaxLength(std::numeric_limits<int>::max());
  // The text before each change. A user's edit (a typed key can't be a line break) ends with the
  // cursor after what it put in; what follows the cursor was there before, and what the edit put
  // in begins where the old and the new text part.
  auto before = std::make_shared<QString>(edit->text());
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, before](const QString& text) {
    const qsizetype end = edit->cursorPosition();
    const qsizetype kept_end = std::clamp<qsizetype>(before->size() - (text.size() - end), 0, before->size());
    const qsizetype start =
        CommonStart(QStringView(*before).first(kept_end), QStringView(text).first(end));
    const QString added = text.mid(start, end - start);
    const qsizetype line_break = added.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (line_break < 0) return;
    edit->setSelection(static_cast<int>(start), static_cast<int>(end - start));
    edit->insert(added.first(line_break));
  });
  QObject::connect(edit, &QLineEdit::textChanged, edit,
                   [before](const QString& text) { *before = text; });
}

}  // namespace korvex
