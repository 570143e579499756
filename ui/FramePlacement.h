// Places a window by its frame, where a window manager draws one. Before a window is first
// mapped its frame is unknown (X11 reports it only once the window manager has framed it), so a
// placement made then takes the client area for the frame; it is made again at the first paint
// or move after it at which the frame has turned out other than assumed.
#pragma once

#include <QMargins>
#include <QObject>
#include <functional>

class QWidget;

namespace korvex {

class FramePlacement : public QObject {
 public:
  // `place` sets the window's position and size from its frame as frameGeometry() gives it.
  FramePlacement(QWidget* window, std::function<void(QWidget& window)> place);

  // Places the window now, and again once its frame turns out other than it was now.
  void Place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMargins Frame() const;

  QWidget* window_;
  std::function<void(QWidget&)> place_;
  bool awaiting_frame_ = false;  // placed, the frame not yet known to be as assumed
  QMargins frame_;  // the frame as it was at the placement
};

// Moves the window so that its frame is centred on the primary screen's available area.
void CentreFrame(QWidget& window);

}  // namespace korvex
