#pragma once
// Tables aligned on the visible width of their cells, as the host CLI prints them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace korvane::ui {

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
  // whole lines of about a megabyte, then forgets those rows. Each cell is its text, spaces up to the
  // column width (not in the last column), then three spaces; headers in HeaderColor. While colour is
  // on, the first cell of each row is wrapped in the bytes TableContentHeaderColor would add, written
  // in place around the cell instead of through a copy of it.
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

// Visible width of a cell: colour sequences removed, a character of 3 UTF-8 bytes counts 2.
size_t visibleWidth(std::string_view text);

}  // namespace korvane::ui
