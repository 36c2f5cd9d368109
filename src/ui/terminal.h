#pragma once
// The terminal kit: lines for the user, tables and colours, byte for byte as the host CLI writes them.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::ui {

using Sink = std::function<void(std::string_view)>;

class UI {
 public:
  // Writes to standard output unless given another sink (tests capture output this way).
  UI();
  explicit UI(Sink sink);
  // Writes the text and a line break, in one write.
  void Say(std::string_view text);
  // Writes lines that already end in line breaks, all in one write (what Say would write for each,
  // without a system call per line).
  void SayLines(std::string_view lines);

 private:
  Sink sink_;
};

class Table {
 public:
  Table(UI& ui, std::vector<std::string> headers);
  // A row may have fewer cells than there are headers, never more (extra cells are dropped).
  // Column widths grow to fit the row and never shrink.
  void Add(std::vector<std::string> row);
  void Add(std::span<const std::string_view> row);
  // The same without a copy: the texts must stay as they are until Print.
  void AddBorrowed(std::span<const std::string_view> row);
  // The same again with the visible width of each cell measured already (visibleWidth), so that
  // the cells can be measured while they are made, on whatever thread makes them.
  void AddBorrowed(std::span<const std::string_view> row, std::span<const std::uint32_t> widths);
  // Room for this many more rows of as many cells as there are headers.
  void Reserve(size_t rows);
  // Writes the header line (first print only) and the rows added since the last print, in writes of
  // whole lines of about a megabyte, then forgets those rows. Each cell is its text, spaces up to the column
  // width (not in the last column), then three spaces; headers in HeaderColor, the first cell of each row in
  // TableContentHeaderColor.
  void Print();

 private:
  void appendCell(std::string& out, size_t column, std::string_view text, size_t width) const;

  // A cell of a row not printed yet: its text (borrowed, or at offset in cellText_) and its width,
  // measured once.
  struct Cell {
    const char* borrowed;
    size_t offset;
    std::uint32_t length;
    std::uint32_t width;
  };
  void addRow(std::span<const std::string_view> row, bool borrowed, const std::uint32_t* widths);

  UI& ui_;
  std::vector<std::string> headers_;
  std::string cellText_;  // the texts of every cell not printed yet, one after another
  std::vector<Cell> cells_;
  std::vector<size_t> rowEnds_;  // per row, the index in cells_ past its last cell
  std::vector<size_t> widths_;
  bool headerPrinted_ = false;
};

// Colour switch: fixed on first use from CF_COLOR ("false" off, "true" on, otherwise on only when
// standard output is a terminal). Safe from any thread. Tests may force it, or forget the decision so
// that the next use decides again from the environment.
bool colorEnabled();
void setColorEnabledForTesting(bool enabled);
void resetColorSwitchForTesting();

// Each wraps the text in ESC "[1;" code "m" ... ESC "[0m" while colour is on, else returns it as is.

std::string HeaderColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
std::string EntityNameColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string CrashedColor(std::string_view text);
std::string WarningColor(std::string_view text);

// Text that comes from the service, made harmless for the terminal (visibleText of base/visible.h):
// C0 controls other than tab, DEL and C1 controls become visible escapes such as \x1b or \u009b, so
// a label written by someone else cannot move the cursor, recolour or retitle the terminal. Every
// service text of a record passes through it once, in the presentation functions that turn records
// into lines (render/), never in the command bodies.
std::string Printable(std::string_view text);

// Visible width of a cell: colour sequences removed, a character of 3 UTF-8 bytes counts 2.
size_t visibleWidth(std::string_view text);

}  // namespace korvane::ui
