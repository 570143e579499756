#include "ui/SvgChartView.h"

#include <QPainter>
#include <QSvgRenderer>

namespace korvex {

SvgChartView::SvgChartView(QWidget* parent) : QWidget(parent), renderer_(new QSvgRenderer(this)) {
  setMinimumSize(480, 300);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setFocusPolicy(Qt::StrongFocus);
}

void SvgChartView::SetSvg(const std::string& svg, const QColor& page) {
  svg_ = svg;
  page_ = page;
  renderer_->load(QByteArray::fromStdString(svg));
  update();
}

QImage SvgChartView::Image(double scale) const {
  const QSize size = renderer_->defaultSize() * scale;
  QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
  image.fill(page_);  // under the chart, as on the screen
  QPainter painter(&image);
  renderer_->render(&painter);
  return image;
}

QSize SvgChartView::sizeHint() const {
  return renderer_->isValid() ? renderer_->defaultSize() : QSize(640, 400);
}

void SvgChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!renderer_->isValid()) {
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, accessibleDescription());
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  // The whole chart in the widget, its proportions kept and centred. The painter draws at the
  // device's pixel ratio, so the vector chart is as sharp as the screen.
  QSizeF size = renderer_->defaultSize();
  size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
  const QRectF place((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                     size.height());
  // The chart's own background rectangle ("100%") is not sized by Qt SVG: the page under it has
  // the background's colour.
  painter.fillRect(place, page_);
  renderer_->render(&painter, place);
}

}  // namespace korvex
