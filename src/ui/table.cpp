// Tables aligned on the visible width of their cells.
#include <algorithm>

#include "text/ascii.h"
#include "text/utf8.h"
#include "ui/color.h"
#include "ui/table.h"

namespace korvane::ui {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of a colour sequence at the start of text, or 0: ESC "[", optionally one or two digits
// followed optionally by ";" and one or two digits, then "m", "K" or "|".
size_t colorSequenceAt(std::string_view text) {
  if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[') return 0;
  size_t i = 2;
  size_t digits = 0;
  while (digits < 2 && i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (digits > 0 && i < text.size() && text[i] == ';') {
    size_t j = i + 1;
    size_t more = 0;
    while (more < 2 && j < text.size() && isDigit(text[j])) ++j, ++more;
    if (more > 0) i = j;
  }
  if (i < text.size() && (text[i] == 'm' || text[i] == 'K' || text[i] == '|')) return i + 1;
  return 0;
}

}  // namespace

size_t visibleWidth(std::string_view text) {
  size_t width = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t run = text::plainAsciiPrefix(text.substr(i));
    width += run;
    i += run;
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 && byte != 0x1b) {  // the rest of ASCII: one column
      ++width;
      ++i;
      continue;
    }
    if (const size_t sequence = colorSequenceAt(text.substr(i)); sequence > 0) {
      i += sequence;
      continue;
    }
    const size_t length = text::sequenceLength(text, i);
    width += length == 3 ? 2 : 1;  // three-byte characters are mostly wide East Asian ones
    i += length;
  }
  return width;
}

Table::Table(UI& ui, std::vector<std::string> headers) : ui_(ui), headers_(std::move(headers)) {
  widths_.reserve(headers_.size());
  for (const auto& header : headers_) widths_.push_back(visibleWidth(header));
}

void Table::Add(std::vector<std::string> row) {
  std::vector<std::string_view> cells(row.begin(), row.end());
  Add(std::span<const std::string_view>(cells));
}

void Table::Add(std::span<const std::string_view> row) {
  addRow(row, false, nullptr);
}

void Table::AddBorrowed(std::span<const std::string_view> row) {
  addRow(row, true, nullptr);
}

void Table::AddBorrowed(std::span<const std::string_view> row, std::span<const std::uint32_t> widths) {
  addRow(row.first(std::min(row.size(), widths.size())), true, widths.data());
}

void Table::Reserve(size_t rows) {
  cells_.reserve(cells_.size() + rows * headers_.size());
  rowEnds_.reserve(rowEnds_.size() + rows);
}

void Table::addRow(std::span<const std::string_view> row, bool borrowed, const std::uint32_t* widths) {
  // Extra cells beyond the headers have no column; they are dropped rather than misaligned.
  const size_t count = std::min(row.size(), headers_.size());
  for (size_t i = 0; i < count; ++i) {
    const size_t width = widths != nullptr ? widths[i] : visibleWidth(row[i]);
    widths_[i] = std::max(widths_[i], width);
    cells_.push_back({borrowed ? row[i].data() : nullptr, cellText_.size(),
                      static_cast<std::uint32_t>(row[i].size()), static_cast<std::uint32_t>(width)});
    if (!borrowed) cellText_ += row[i];
  }
  rowEnds_.push_back(cells_.size());
}

void Table::appendCell(std::string& out, size_t column, std::string_view text, size_t width) const {
  out.append(text);
  if (column + 1 < headers_.size() && width < widths_[column]) out.append(widths_[column] - width, ' ');
  out.append("   ");
}

void Table::Print() {
  // Cells are appended in place, each copied once, and go out a megabyte of whole lines at a time.
  constexpr size_t kWriteBytes = size_t{1} << 20;
  std::string block;
  size_t lineSize = 1 + 11;  // the line break and the first cell's colour
  for (const size_t width : widths_) lineSize += width + 3;
  block.reserve(std::min((rowEnds_.size() + 1) * lineSize + cellText_.size(), kWriteBytes + lineSize));
  if (!headerPrinted_) {
    for (size_t i = 0; i < headers_.size(); ++i) {
      appendCell(block, i, HeaderColor(headers_[i]), visibleWidth(headers_[i]));
    }
    block += '\n';
    headerPrinted_ = true;
  }
  const bool colored = colorEnabled();
  size_t first = 0;
  for (const size_t end : rowEnds_) {
    for (size_t k = first; k < end; ++k) {
      const size_t i = k - first;
      const Cell& cell = cells_[k];
      const std::string_view text(cell.borrowed != nullptr ? cell.borrowed : cellText_.data() + cell.offset,
                                  cell.length);
      if (i == 0 && colored) {
        block.append("\x1b[1;36m");
        block.append(text);
        appendCell(block, i, "\x1b[0m", cell.width);
      } else {
        appendCell(block, i, text, cell.width);
      }
    }
    block += '\n';
    first = end;
    if (block.size() >= kWriteBytes) {
      ui_.SayLines(block);
      block.clear();
    }
  }
  cellText_.clear();
  cells_.clear();
  rowEnds_.clear();
  ui_.SayLines(block);
}

}  // namespace korvane::ui
