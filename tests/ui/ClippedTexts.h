// The texts of a window that don't fit their controls: each visible control's text, line by line,
// measured with its font against the room that the style gives the text inside the control.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace korvex::test {
namespace clipped {

// The text as drawn: "&" marks the next character as the mnemonic, "&&" is an "&".
inline QString Shown(QString text) {
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// One entry per way the text doesn't fit into `room`: a line too wide, or too many lines.
inline void Check(QStringList& found, const QWidget* widget, const QString& text, QRect room) {
  const QFontMetrics metrics = widget->fontMetrics();
  const QStringList lines = text.split(QLatin1Char('\n'));
  const auto add = [&](const QString& what, int needs, int has) {
    found << QStringLiteral("%1 '%2': needs %3 px %4, has %5")
                 .arg(QString::fromLatin1(widget->metaObject()->className()),
                      QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                 .arg(needs)
                 .arg(what)
                 .arg(has);
  };
  for (const QString& line : lines) {
    // Blanks at the end show nothing: cutting them cuts no text.
    QString shown = line;
    while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
    const int needs = metrics.horizontalAdvance(shown);
    if (needs > room.width()) add(QStringLiteral("wide"), needs, room.width());
  }
  const int height = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
  if (height > room.height()) add(QStringLiteral("high"), height, room.height());
}

// A button's style option as the button paints itself with it.
inline QStyleOptionButton ButtonOption(const QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  if (const auto* push = qobject_cast<const QPushButton*>(button)) {
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
  }
  return option;
}

inline void CheckButton(QStringList& found, const QAbstractButton* button) {
  const QStyleOptionButton option = ButtonOption(button);
  const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(button) != nullptr
                                          ? QStyle::SE_CheckBoxContents
                                      : qobject_cast<const QRadioButton*>(button) != nullptr
                                          ? QStyle::SE_RadioButtonContents
                                          : QStyle::SE_PushButtonContents;
  QRect room = button->style()->subElementRect(contents, &option, button);
  if (!button->icon().isNull()) room.setLeft(room.left() + button->iconSize().width() + 4);
  Check(found, button, Shown(button->text()), room);
}

inline void CheckLabel(QStringList& found, const QLabel* label) {
  if (label->text().isEmpty() || label->wordWrap() || Qt::mightBeRichText(label->text())) return;
  int indent = label->indent();
  if (indent < 0 && label->frameWidth() > 0)
    indent = label->fontMetrics().horizontalAdvance('x') / 2;
  QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                              -label->margin());
  if (indent > 0) room.setWidth(room.width() - indent);
  Check(found, label, label->buddy() != nullptr ? Shown(label->text()) : label->text(), room);
}

// Every item of the list, not just the one shown now: any of them may be chosen.
inline void CheckComboBox(QStringList& found, const QComboBox* combo) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, combo);
  for (int i = 0; i < combo->count(); ++i) Check(found, combo, combo->itemText(i), room);
}

inline void CheckGroupBox(QStringList& found, const QGroupBox* group) {
  if (group->title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.textAlignment = group->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label =
      group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  // The label's room ends where the frame does.
  Check(found, group, Shown(group->title()), label.intersected(group->rect()));
}

inline void CheckProgressBar(QStringList& found, const QProgressBar* bar) {
  if (!bar->isTextVisible() || bar->text().isEmpty()) return;
  QStyleOptionProgressBar option;
  option.initFrom(bar);
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.progress = bar->value();
  option.text = bar->text();
  option.textVisible = true;
  const QRect room = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
  Check(found, bar, bar->text(), room);
}

}  // namespace clipped

// "<class> '<text>': needs N px wide, has M" (or "high") for every visible text of the window that
// its control cuts. Qt's own inner widgets ("qt_*", a spin box's edit) and edit boxes, which
// scroll their text, are left out.
inline QStringList ClippedTexts(const QWidget& window) {
  QStringList found;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      clipped::CheckButton(found, button);
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      clipped::CheckLabel(found, label);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
      clipped::CheckComboBox(found, combo);
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      clipped::CheckGroupBox(found, group);
    } else if (const auto* bar = qobject_cast<const QProgressBar*>(widget)) {
      clipped::CheckProgressBar(found, bar);
    }
  }
  return found;
}

}  // namespace korvex::test
