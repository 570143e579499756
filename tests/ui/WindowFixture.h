// Shared set-up of the main window tests: a window beside a fake executable path in a fresh
// temporary folder (so its settings file and log are real files there) with a display that
// records the error texts, and the helpers that drive it on Qt's offscreen platform.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/Unit1.h"

namespace korvex::test {

// Queues a move of the mouse over the widget: input waiting to be handled at the next pump.
inline void PostMove(QWidget* widget) {
  const QPointF local = QRectF(widget->rect()).center();
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseMove, local,
                                                      widget->mapToGlobal(local), Qt::NoButton,
                                                      Qt::NoButton, {}));
}

// Calls back whenever the object is about to handle an event of the type.
class EventWatch : public QObject {
 public:
  EventWatch(QObject* watched, QEvent::Type type, std::function<void()> seen)
      : type_(type), seen_(std::move(seen)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == type_) seen_();
    return false;
  }

 private:
  const QEvent::Type type_;
  const std::function<void()> seen_;
};

inline constexpr std::chrono::milliseconds kEveryPump{0};
inline const std::string kStartLog = "Lumbrit V1.0 - drive speed tester\r\nReady.\r\n";

// A main window beside the executable path <folder>/korvex, with a display that records texts,
// handling events at every pump of a run (a test acts at the pump after a given pass).
struct Window {
  explicit Window(const std::string& folder) : executable(folder + "/korvex") {}

  // Opens the window, its pumps handling events at the interval (at every pump unless told); an
  // error is recorded, then also handed to `also`.
  void Open(std::chrono::milliseconds pump_interval = kEveryPump,
            std::function<void(const std::string&)> also = {}) {
    form = std::make_unique<TForm1>(
        executable,
        [this, also](const std::string& text) {
          errors.push_back(text);
          if (also) also(text);
        },
        pump_interval);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  std::string Ini() const { return executable + ".ini"; }
  std::string Log() const { return std::filesystem::path(executable).parent_path() / "Log.txt"; }

  // The lines of the results box after its two start lines, without the notes that a Test
  // puts before a run (a freshly written test file is in the page cache).
  QStringList RunLines() const {
    QStringList lines = AllRunLines();
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("Note: ")); });
    return lines;
  }
  // The notes alone, and every line.
  QStringList Notes() const {
    return AllRunLines().filter(QRegularExpression(QStringLiteral("^Note: ")));
  }
  QStringList AllRunLines() const {
    QStringList lines = form->MemoResults->toPlainText().split(QLatin1Char('\n'));
    lines.removeLast();  // what follows the last line break
    return lines.mid(2);
  }

  // Calls back at each change of the results box with its last line, after the window has logged
  // it. During a run the box changes at every pump, bringing the lines added since the one before.
  void OnLine(std::function<void(const QString& line)> seen) {
    InputAtEveryPump();
    QObject::connect(form->MemoResults, &QPlainTextEdit::textChanged, form.get(), [this, seen] {
      const QStringList lines = RunLines();
      if (!lines.isEmpty()) seen(lines.last());
    });
  }

  // Moves the mouse over a label at every pump of a run (a zero timer fires at each), input
  // before which the window puts the lines added since the pump before into the box.
  void InputAtEveryPump() {
    QLabel* const label = form->Label1;
    label->setMouseTracking(true);  // else a move without a button isn't delivered
    auto* every_pump = new QTimer(label);
    QObject::connect(every_pump, &QTimer::timeout, label, [label] {
      const QPointF local = QRectF(label->rect()).center();
      QMouseEvent move(QEvent::MouseMove, local, label->mapToGlobal(local), Qt::NoButton,
                       Qt::NoButton, {});
      QCoreApplication::sendEvent(label, &move);
    });
    every_pump->start(0);
  }

  // The window's inputs for a run over the test file, everything in the folder.
  void SetInputs(const std::string& test_file, const std::string& temp_path, const char* passes,
                 bool write_test) {
    form->EditTestFileName->setText(QString::fromStdString(test_file));
    form->EditTempPath->setText(QString::fromStdString(temp_path));
    form->EditBufferSize->setText(QStringLiteral("4096"));
    form->EditPasses->setText(QString::fromLatin1(passes));
    form->EditRawSize->setText(QStringLiteral("1"));
    form->CheckBoxWriteTest->setChecked(write_test);
  }

  std::string executable;
  std::vector<std::string> errors;
  std::unique_ptr<TForm1> form;
};

// Runs the action on the modal dialog once it is up (the caller then opens it and blocks).
inline void WhenModal(std::function<void(QWidget* modal)> action) {
  auto* timer = new QTimer;
  const QDeadlineTimer deadline(10000);
  QObject::connect(timer, &QTimer::timeout, [timer, action, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr && !deadline.hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) action(modal);
  });
  timer->start(10);
}

// Queues a press and release of the left button on the widget: a click waiting to be handled
// at the next message pump.
inline void PostClick(QWidget* widget) {
  const QPointF local = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(local);
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                      Qt::LeftButton, Qt::LeftButton, {}));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                      Qt::LeftButton, Qt::NoButton, {}));
}

// The results box's text as the log holds it: with CR LF line ends.
inline QString AsLog(QString box) { return box.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

// The label of a result line: what stands before its first ":".
inline QString Label(const QString& line) { return line.section(QLatin1Char(':'), 0, 0); }
inline QStringList Labels(const QStringList& lines) {
  QStringList labels;
  for (const QString& line : lines) labels << Label(line);
  return labels;
}

inline const QStringList kReadLabels = {"Test File size",         "Buffer size",
                                 "TFileStream read 1",     "TFileStream read 2",
                                 "TFileStream read average", "AssignFile() read 1",
                                 "AssignFile() read 2",    "AssignFile() read average"};

inline std::string TestFile(const TempDir& dir) {
  const std::string name = dir.File("test.bin");
  WriteFile(name, std::string(100000, 'x'));
  return name;
}

}  // namespace korvex::test
