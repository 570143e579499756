#include "ui/SustainedWindow.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "reports/StoredRun.h"
#include "reports/SustainedChart.h"
#include "reports/SustainedReadBack.h"
#include "reports/SustainedReport.h"
#include "ui/OpenFileRow.h"
#include "ui/SvgChartView.h"

namespace korvex {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The document itself, or the last line of a history file that holds many.
SustainedReadBack Load(const std::string& name) {
  try {
    return LoadSustained(name);
  } catch (const UnreadableRun& failure) {
    if (std::string(failure.what()).find("holds more than one document") == std::string::npos) {
      throw;
    }
    return LoadSustained(name + ":-1");
  }
}

}  // namespace

SustainedWindow::SustainedWindow(ErrorDisplay display, QWidget* parent)
    : QWidget(parent, Qt::Window), error_display_(std::move(display)) {
  setWindowTitle(QStringLiteral("Korvex: Sustained result"));
  const OpenFileRow top = NewOpenFileRow(
      this,
      {QStringLiteral("&Result:"), QStringLiteral("Result"), QStringLiteral("&Open result..."),
       QStringLiteral("Open result"),
       QStringLiteral("A sustained test's JSON document (korvex-cli --sustained --format json) "
                      "or a history file, whose last line is shown"),
       QStringLiteral("Open a sustained result")},
      [this](const std::string& name) { Open(name); });
  EditFile = top.name;
  EditFile->setPlaceholderText(
      QStringLiteral("the JSON document of korvex-cli --sustained, or a history file"));
  ButtonOpen = top.open;
  LabelHeading = new QLabel;
  LabelHeading->setWordWrap(true);
  LabelHeading->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelHeading->setAccessibleName(QStringLiteral("How and where it ran"));
  Figures = new QPlainTextEdit;
  Figures->setReadOnly(true);
  Figures->setTabChangesFocus(true);
  Figures->setAccessibleName(QStringLiteral("Figures"));
  Figures->setMaximumHeight(Figures->fontMetrics().lineSpacing() * 9);
  Chart = new SvgChartView;
  Chart->setAccessibleName(QStringLiteral("Sustained chart"));
  Chart->setAccessibleDescription(QStringLiteral(
      "Open a sustained test's result to see its rate against position, the cliff marked"));
  ButtonClose = new QPushButton(QStringLiteral("Close"));
  ButtonClose->setAccessibleName(QStringLiteral("Close"));

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(ButtonClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top.layout);
  layout->addWidget(LabelHeading);
  layout->addWidget(Figures);
  layout->addWidget(Chart, 1);
  layout->addLayout(bottom);
  resize(760, 820);

  connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
          &QWidget::close);
}

void SustainedWindow::Open(const std::string& name) {
  RunHandler(error_display_, [&] {
    const SustainedReadBack stored = Load(name);
    EditFile->setText(Q(name));
    LabelHeading->setText(Q(stored.heading));
    Figures->setPlainText(Q(SustainedText(stored.results)));
    Chart->SetSvg(SustainedChartSvg(stored.results, stored.slice_seconds, stored.heading),
                  Qt::white);
  });
}

}  // namespace korvex
