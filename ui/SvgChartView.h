// A chart of the reports' SVG forms, shown with Qt SVG: drawn at the screen's device pixel
// ratio whatever the window's size, so it stays crisp at any scale, and rendered into an image
// for saving as PNG.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>

class QSvgRenderer;

namespace korvex {

class SvgChartView : public QWidget {
 public:
  explicit SvgChartView(QWidget* parent = nullptr);

  // Shows the chart (an SVG document) on a page of the colour of its background; "" shows none,
  // and the view's accessible description in its place.
  void SetSvg(const std::string& svg, const QColor& page);
  const std::string& Svg() const { return svg_; }
  // The chart at `scale` times its own size, on its background.
  QImage Image(double scale) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string svg_;
  QColor page_;
  QSvgRenderer* renderer_;
};

}  // namespace korvex
