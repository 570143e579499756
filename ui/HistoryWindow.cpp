/*
 * Lists the runs of a history file, or the one run of a JSON document, and compares two of them.
 * Open fills the list and empties the last comparison; each row keeps the name by which
 * LoadStoredRun finds its run. CompareSelected loads the two selected rows again by those names,
 * then fills the table, the notes and the text that the copy button puts on the clipboard. Reading
 * and comparing run inside RunHandler, so that a failure there goes to the window's error display.
 */
#include "ui/HistoryWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "engine/RateStatistics.h"
#include "helpers/HelperVarnask.h"
#include "platform/files/FileStream.h"
#include "reports/StoredRun.h"
#include "reports/TextTable.h"
#include "ui/OpenFileRow.h"

namespace korvex {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A member's JSON text as plain text: a string without its quotes.
std::string Plain(const std::string& json_text) {
  // The size check comes first because front() and back() need a character, and because a lone
  // quote would otherwise count as both the opening and the closing one.
  if (json_text.size() >= 2 && json_text.front() == '"' && json_text.back() == '"') {
    return json_text.substr(1, json_text.size() - 2);
  }
  return json_text;
}

// Gives the first member of exactly this dotted name, such as "inputs.mode". No value means the
// run lacks the member, which callers can tell from a member whose text is empty.
std::optional<std::string> Member(const StoredRun& run, const std::string& name) {
  for (const auto& [member, value] : run.described) {
    if (member == name) return Plain(value);
  }
  return std::nullopt;
}

// When, what, where and the first phase's mean, as the list shows a run.
QStringList Columns(const StoredRun& run) {
  // Tries the names in order and takes the first that is present and not empty, or else a dash, so
  // the order of the names is their precedence.
  const auto first = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (auto value = Member(run, name); value && !value->empty()) return *value;
    }
    return std::string("\u2013");
  };
  // A profile's name wins over the mode, and the mode over a sweep; a run with none of these
  // members stays "Test run".
  std::string what = "Test run";
  if (auto profile = Member(run, "inputs.profile")) {
    what = "Profile " + *profile;
  } else if (Member(run, "inputs.mode") == std::optional<std::string>("sustained")) {
    what = "Sustained";
  } else if (Member(run, "inputs.sweep.from")) {
    what = "Sweep";
  }
  std::string figures = "\u2013";
  // A run may have no phases, or a first phase without rates; both are checked before the mean is
  // taken, and the dash stays then.
  if (!run.phases.empty() && !run.phases[0].rates.empty()) {
    figures = run.phases[0].label + " " + FixedText(DescribeRates(run.phases[0].rates).mean, 1) +
              " MB/s";
  }
  // The order here is that of the list's columns 1 to 4; Open puts the line number in column 0.
  return {Q(first({"metadata.started"})), Q(what),
          Q(first({"metadata.temp_folder.path", "inputs.temp_path", "inputs.test_file",
                   "inputs.file"})),
          Q(figures)};
}

// The lines of a history file, as `sed -n Np` counts them.
std::int64_t LinesOf(const std::string& file) {
  const std::optional<std::string> text = ReadFileUpTo(file, std::size_t{64} << 20);
  if (!text) return 0;
  // Counts line ends, then adds one for a last line that lacks its own: "a\nb" has one line end
  // and gives 2, and "a\nb\n" gives 2 as well. A file that yields no text counts as 0 lines.
  std::int64_t lines = std::count(text->begin(), text->end(), '\n');
  if (!text->empty() && text->back() != '\n') ++lines;
  return lines;
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. `chosen` can be called
// before the constructor returns, since the constructor opens `file` itself.
HistoryWindow::HistoryWindow(const std::string& file, ErrorDisplay display,
                             std::function<void(const std::string&)> chosen, QWidget* parent)
    : QWidget(parent, Qt::Window), error_display_(std::move(display)), chosen_(std::move(chosen)) {
  setWindowTitle(QStringLiteral("Korvex: History"));
  const OpenFileRow top = NewOpenFileRow(
      this,
      {QStringLiteral("History &file:"), QStringLiteral("History file"),
       QStringLiteral("&Open file..."), QStringLiteral("Open file"),
       QStringLiteral("Another history file (.jsonl: the next runs are added to it too) or a "
                      "korvex-cli JSON document"),
       QStringLiteral("Open a history file or a JSON document")},
      [this](const std::string& name) { Open(name); });
  EditFile = top.name;
  ButtonOpen = top.open;
  List = new QTreeWidget;
  List->setAccessibleName(QStringLiteral("Runs"));
  List->setHeaderLabels({QStringLiteral("Line"), QStringLiteral("When"), QStringLiteral("What"),
                         QStringLiteral("Where"), QStringLiteral("Figures")});
  List->setRootIsDecorated(false);
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setAllColumnsShowFocus(true);
  ButtonCompare = new QPushButton(QStringLiteral("Co&mpare"));
  ButtonCompare->setAccessibleName(QStringLiteral("Compare"));
  ButtonCompare->setToolTip(QStringLiteral(
      "Compare the two runs selected, the older as A, as korvex-cli compare does (Enter)"));
  ButtonCompare->setEnabled(false);
  Table = new QTableWidget;
  Table->setAccessibleName(QStringLiteral("Comparison"));
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->hide();
  // Tab then moves on to the next widget instead of from cell to cell.
  Table->setTabKeyNavigation(false);
  LabelNotes = new QLabel;
  LabelNotes->setWordWrap(true);
  LabelNotes->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelNotes->setAccessibleName(QStringLiteral("Comparison notes"));
  ButtonCopy = new QPushButton(QStringLiteral("&Copy"));
  ButtonCopy->setAccessibleName(QStringLiteral("Copy"));
  ButtonCopy->setToolTip(QStringLiteral("Copy the comparison as korvex-cli compare prints it (Ctrl+C)"));
  ButtonClose = new QPushButton(QStringLiteral("Close"));
  ButtonClose->setAccessibleName(QStringLiteral("Close"));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ButtonCompare);
  bottom->addWidget(ButtonCopy);
  bottom->addStretch(1);
  bottom->addWidget(ButtonClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top.layout);
  layout->addWidget(List, 2);
  layout->addWidget(Table, 2);
  layout->addWidget(LabelNotes);
  layout->addLayout(bottom);
  resize(820, 560);

  // Compare is enabled at exactly two selected rows. Activating a row calls CompareSelected
  // whatever the selection, so that method checks the count itself.
  connect(List, &QTreeWidget::itemSelectionChanged, this,
          [this] { ButtonCompare->setEnabled(List->selectedItems().size() == 2); });
  connect(ButtonCompare, &QPushButton::clicked, this, [this] { CompareSelected(); });
  connect(List, &QTreeWidget::itemActivated, this, [this] { CompareSelected(); });
  connect(ButtonCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(Q(comparison_text_)); });
  connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, ButtonCopy,
          &QPushButton::click);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
          &QWidget::close);
  // Comes after the widgets are made, because Open writes to the name field, the list, the table
  // and the notes.
  Open(file);
  List->setFocus();
}

std::string HistoryWindow::File() const { return EditFile->text().toStdString(); }

void HistoryWindow::Open(const std::string& file) {
  EditFile->setText(Q(file));
  // Only a name with something before ".jsonl" is reported as the chosen history file; a JSON
  // document is shown without being reported.
  if (file.size() > 6 && file.compare(file.size() - 6, 6, ".jsonl") == 0) chosen_(file);
  List->clear();
  Table->clear();
  // QTableWidget::clear() empties the cells and headers but keeps the table's size, so the rows
  // and columns are set to 0 as well.
  Table->setRowCount(0);
  Table->setColumnCount(0);
  LabelNotes->clear();
  comparison_text_.clear();
  RunHandler(error_display_, [&] {
    if (FileSizeByName(file) < 0) {
      LabelNotes->setText(QStringLiteral("No runs yet: %1 does not exist.").arg(Q(file)));
      return;
    }
    // One document (korvex-cli's --format json), or a history file's lines.
    std::int64_t lines = 1;
    bool document = true;
    // The whole file is first tried as one run. Only when it can't be read as such is it taken
    // line by line; the run loaded here is dropped, as the loop below loads it again for its row.
    try {
      LoadStoredRun(file);
    } catch (const UnreadableRun&) {
      lines = LinesOf(file);
      document = false;
    }
    // Goes from the last line to the first, so that runs added at the end of the file are listed
    // on top. Three lines of "h.jsonl" give the names "h.jsonl:3", "h.jsonl:2" and "h.jsonl:1"; a
    // document gives one row, under the file's own name.
    for (std::int64_t line = lines; line >= 1; --line) {
      const std::string name = document ? file : file + ":" + std::to_string(line);
      auto* item = new QTreeWidgetItem;
      item->setText(0, QString::number(line));
      item->setData(0, Qt::UserRole, Q(name));
      try {
        const QStringList columns = Columns(LoadStoredRun(name));
        for (int column = 0; column < columns.size(); ++column) item->setText(column + 1, columns[column]);
      } catch (const UnreadableRun& failure) {
        item->setText(2, QStringLiteral("Not a run"));
        item->setText(4, Q(failure.what()));
        item->setToolTip(4, Q(failure.what()));
        item->setDisabled(true);
      }
      List->addTopLevelItem(item);
    }
    for (int column = 0; column < List->columnCount(); ++column) List->resizeColumnToContents(column);
    if (lines == 0) LabelNotes->setText(QStringLiteral("No runs yet: %1 is empty.").arg(Q(file)));
  });
}

// Returns whether two rows were selected, not whether the comparison worked: a failure shown by
// RunHandler still gives true.
bool HistoryWindow::CompareSelected() {
  QList<QTreeWidgetItem*> selected = List->selectedItems();
  if (selected.size() != 2) return false;
  // The older run, the one of the lower line, is A.
  if (selected[0]->text(0).toLongLong() > selected[1]->text(0).toLongLong()) {
    std::swap(selected[0], selected[1]);
  }
  const std::string name_a = selected[0]->data(0, Qt::UserRole).toString().toStdString();
  const std::string name_b = selected[1]->data(0, Qt::UserRole).toString().toStdString();
  RunHandler(error_display_, [&] {
    // Both runs are loaded and compared before the table is touched, so a failure here leaves the
    // previous comparison on show and ready to copy.
    const RunComparison comparison = CompareRuns(LoadStoredRun(name_a), LoadStoredRun(name_b));
    const std::vector<std::vector<std::string>>& rows = comparison.rows;
    Table->clear();
    Table->setColumnCount(static_cast<int>(rows[0].size()));
    // The first of the rows holds the headings, so the table has one row fewer, and row 1 of the
    // comparison goes to row 0 of the table.
    Table->setRowCount(static_cast<int>(rows.size()) - 1);
    QStringList header;
    for (const std::string& name : rows[0]) header << Q(name);
    Table->setHorizontalHeaderLabels(header);
    for (std::size_t row = 1; row < rows.size(); ++row) {
      for (std::size_t column = 0; column < rows[row].size(); ++column) {
        auto* cell = new QTableWidgetItem(Q(rows[row][column]));
        if (column >= 2 && column <= 4) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Table->setItem(static_cast<int>(row) - 1, static_cast<int>(column), cell);
      }
    }
    Table->resizeColumnsToContents();
    // Kept for the copy button, which takes this text and not the table's cells.
    comparison_text_ = ComparisonText(name_a, name_b, comparison);
    std::string notes = "A: " + name_a + "\nB: " + name_b + "\n" + kComparisonNote + "\n";
    if (!comparison.buffer_mismatches.empty()) {
      notes += "The buffer sizes differ (" + comparison.buffer_mismatches + ")\n";
    }
    LabelNotes->setText(Q(notes + comparison.differences));
  });
  return true;
}

}  // namespace korvex
