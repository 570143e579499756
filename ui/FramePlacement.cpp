#include "ui/FramePlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korvex {

FramePlacement::FramePlacement(QWidget* window, std::function<void(QWidget& window)> place)
    : QObject(window), window_(window), place_(std::move(place)) {
  window_->installEventFilter(this);
}

void FramePlacement::Place() {
  place_(*window_);
  frame_ = Frame();
  awaiting_frame_ = true;
}

// The window manager's frame can become known after the first paint (a busy window manager
// reports its extents late), so every paint and move is a moment to look, until it has come.
bool FramePlacement::eventFilter(QObject* watched, QEvent* event) {
  const bool paint_or_move = event->type() == QEvent::Paint || event->type() == QEvent::Move;
  if (watched == window_ && paint_or_move && awaiting_frame_ && Frame() != frame_) {
    awaiting_frame_ = false;
    place_(*window_);
  }
  return QObject::eventFilter(watched, event);
}

QMargins FramePlacement::Frame() const {
  const QRect outer = window_->frameGeometry();
  const QRect inner = window_->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void CentreFrame(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = window.frameGeometry().size();
  // A window's position is its frame's.
  window.move(area.topLeft() + QPoint((area.width() - frame.width()) / 2,
                                      (area.height() - frame.height()) / 2));
}

}  // namespace korvex
