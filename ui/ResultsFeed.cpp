#include "ui/ResultsFeed.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>
#include <vector>

#include "ui/files/ResultsLog.h"

namespace korvex {
namespace {

// While lines pour in, the box is painted at most this often (a repaint at every line, a
// millisecond and more, would take most of the time and crowd the next pass).
constexpr std::chrono::milliseconds kRepaintInterval{40};
// At a pump the waiting lines go in only once this long has passed since they last did: putting
// lines into the box (their layout, the log's append, the paint that follows) between two short
// passes would slow the next.
constexpr std::chrono::milliseconds kShowInterval{100};

// How long ago the timer was started; ever so long when it never was.
std::chrono::milliseconds Since(const QElapsedTimer& timer) {
  return timer.isValid() ? std::chrono::milliseconds(timer.elapsed())
                         : std::chrono::milliseconds::max();
}

// The texts of `count` blocks from `block` on (of every block to the end when count is -1).
std::vector<std::string> Blocks(QTextBlock block, int count) {
  std::vector<std::string> texts;
  for (; block.isValid() && count != 0; block = block.next(), --count) {
    texts.push_back(block.text().toStdString());
  }
  return texts;
}

}  // namespace

ResultsFeed::ResultsFeed(QPlainTextEdit* box, std::string log_file_name,
                         std::chrono::milliseconds pump_interval)
    : box_(box),
      log_(std::make_unique<ResultsLog>(std::move(log_file_name),
                                        Blocks(box->document()->firstBlock(), -1))),
      pump_interval_(pump_interval) {
  paint_hold_.setSingleShot(true);
  paint_hold_.setInterval(kRepaintInterval);
  connect(&paint_hold_, &QTimer::timeout, this, [this] {
    box_->setUpdatesEnabled(true);
    // At once: during a run the next lines, and the next hold, may come before a later paint,
    // which would then leave out the box's frame and scroll bar.
    box_->repaint();
  });
  qApp->installEventFilter(this);
}

ResultsFeed::~ResultsFeed() { qApp->removeEventFilter(this); }

ResultsFeed::Run::Run(ResultsFeed& feed) : feed_(feed) {
  // Inside the run: a close handled there waits for the run's end. A nested run starts at a
  // pump, where that was just done.
  if (feed_.run_depth_++ == 0) feed_.SettleDisplay();
}

ResultsFeed::Run::~Run() {
  // Before anyone sees the run's end (an error box included).
  feed_.ShowPendingLines();
  --feed_.run_depth_;
}

void ResultsFeed::AppendLine(const std::string& line) {
  pending_lines_ += QString::fromStdString(line) + QLatin1Char('\n');
  if (!RunInProgress()) ShowPendingLines();
}

void ResultsFeed::Pump() {
  if (!PumpDue()) return;
  since_pumped_.start();
  if (Since(since_shown_) >= kShowInterval) ShowPendingLines();
  QCoreApplication::processEvents();
}

bool ResultsFeed::PumpDue() const { return Since(since_pumped_) >= pump_interval_; }

void ResultsFeed::LogChange(int position, int added) {
  // The change lies in the blocks from the one holding its start to the one holding its end
  // (the document may count its final separator, beyond the last block); the blocks before and
  // after it are as they were, so the log's lines from the first block on are replaced by as many
  // as the change left.
  const QTextDocument* document = box_->document();
  const QTextBlock first = document->findBlock(position);
  QTextBlock last = document->findBlock(position + added);
  if (!last.isValid()) last = document->lastBlock();
  const int now = last.blockNumber() - first.blockNumber() + 1;
  const int before = now + static_cast<int>(log_->LineCount()) - document->blockCount();
  log_->Replace(static_cast<std::size_t>(first.blockNumber()), static_cast<std::size_t>(before),
                Blocks(first, now));
}

bool ResultsFeed::eventFilter(QObject* /*watched*/, QEvent* event) {
  // The box's own work (its layout, its painting) shows it as it stands; input may act on it.
  if (event->isInputEvent()) ShowPendingLines();
  return false;
}

void ResultsFeed::ShowPendingLines() {
  if (pending_lines_.isEmpty()) return;
  QString text = std::exchange(pending_lines_, QString());
  QTextCursor cursor(box_->document());
  cursor.movePosition(QTextCursor::End);
  if (!cursor.atBlockStart()) text.prepend(QLatin1Char('\n'));
  // One edit block: one change of the box, so one write to the log.
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  // The program's lines can't be undone: the undo history starts anew after each of them.
  box_->document()->clearUndoRedoStacks();
  box_->setTextCursor(cursor);
  box_->ensureCursorVisible();
  // Lines that come in quick succession are painted together; others at once.
  if (Since(since_shown_) < kRepaintInterval) HoldPainting();
  since_shown_.start();
}

void ResultsFeed::HoldPainting() {
  if (!box_->updatesEnabled()) return;  // held off already
  box_->setUpdatesEnabled(false);
  paint_hold_.start();
}

void ResultsFeed::SettleDisplay() {
  // A hold begun before the run (its notes, say) ends here, painted with the rest: its end would
  // otherwise repaint the box between two passes.
  paint_hold_.stop();
  box_->setUpdatesEnabled(true);
  QGuiApplication::sync();
}

}  // namespace korvex
