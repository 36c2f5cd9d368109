#pragma once
// The terminal kit: lines for the user, tables and colours, byte for byte as the host CLI writes them.
#include <functional>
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
  // Writes the text and a line break.
  void Say(std::string_view text);

 private:
  Sink sink_;
};

class Table {
 public:
  Table(UI& ui, std::vector<std::string> headers);
  // A row may have fewer cells than there are headers, never more.
  void Add(std::vector<std::string> row);
  // Writes the header line (first print only) and the rows added since the last print.
  void Print();

 private:
  UI& ui_;
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<size_t> widths_;
  bool headerPrinted_ = false;
};

// Colour switch: fixed once from CF_COLOR ("false" off, "true" on) or whether standard output is a
// terminal. Tests may force it.
bool colorEnabled();
void setColorEnabledForTesting(bool enabled);

std::string HeaderColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
std::string EntityNameColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string CrashedColor(std::string_view text);
std::string WarningColor(std::string_view text);

// Visible width of a cell: colour sequences removed, a character of 3 UTF-8 bytes counts 2.
size_t visibleWidth(std::string_view text);

}  // namespace korvane::ui
