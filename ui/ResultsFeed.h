// The results box's feed: a run's lines go into the main window's results box in batches at
// spaced pumps, its painting held while they pour in, and every change of the box into the log.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

class QEvent;
class QPlainTextEdit;

namespace korvex {

class ResultsLog;

class ResultsFeed : public QObject {
 public:
  // During a run the window's events are handled at a pump only once this long has passed since
  // they last were: handling them takes a few microseconds, which between passes of a few tens
  // would slow the next, and nobody sees 10 ms.
  static constexpr std::chrono::milliseconds kPumpInterval{10};

  // Feeds the box, whose lines as they stand now are the log's start, and mirrors its changes in
  // the log `log_file_name`. A zero pump interval handles events at every pump.
  ResultsFeed(QPlainTextEdit* box, std::string log_file_name,
              std::chrono::milliseconds pump_interval);
  ~ResultsFeed() override;

  // A run in progress for as long as it lives (runs may nest). The outermost one begins by
  // settling the display; each ends with its waiting lines in the box and the log, however it
  // ends.
  class Run {
   public:
    explicit Run(ResultsFeed& feed);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    ResultsFeed& feed_;
  };
  bool RunInProgress() const { return run_depth_ > 0; }

  // The line goes at the end of the box, on a line of its own, with its line break. During a run
  // it waits for a pump a moment after the lines last went in, for input about to be handled (a
  // click, a key, the mouse), or for the run's end, and the lines that wait go in together, as
  // one change: so nothing that acts on the box misses a line, while most passes have nothing of
  // the box's work between them. Outside a run no pump follows, so it goes in at once.
  void AppendLine(const std::string& line);
  // A run's message pump: handles the window's events if the pump interval has passed.
  void Pump();
  // Whether a pump now would handle them. Only reads a clock: the run asks it on its own thread.
  bool PumpDue() const;

  // The box's text changed: the `added` characters from `position` on are new. The log follows;
  // raises as ResultsLog::Replace.
  void LogChange(int position, int added);

 protected:
  // Every event of the application passes here first: the waiting lines go in before input is
  // handled.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts the lines added since the last time at the end of the box, in one change.
  void ShowPendingLines();
  // Holds off the box's painting for a moment, so that lines added in quick succession are
  // painted together.
  void HoldPainting();
  // Handles the events that wait, paints what waits to be painted and lets the window system
  // finish drawing it, so that none of that work runs beside a run's first passes.
  void SettleDisplay();

  QPlainTextEdit* const box_;
  const std::unique_ptr<ResultsLog> log_;  // the box's lines, mirrored in the log
  const std::chrono::milliseconds pump_interval_;
  int run_depth_ = 0;      // runs in progress, nested ones included
  QString pending_lines_;  // lines added and not yet in the box, each with its line break
  QElapsedTimer since_pumped_;  // since events were last handled at a pump
  QElapsedTimer since_shown_;   // since lines last went into the box
  QTimer paint_hold_;           // ends a hold on the box's painting
};

}  // namespace korvex
