// Filling {{.Name}} placeholders.
#include "i18n/i18n.h"

namespace korvane::i18n {
namespace {

bool isNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9');
}

// The text for a name; the last entry of a name wins, as later assignments do in a map.
const std::string* lookUp(const TemplateData& data, std::string_view name) {
  for (auto it = data.rbegin(); it != data.rend(); ++it) {
    if (it->first == name) return &it->second.text();
  }
  return nullptr;
}

// Length of a placeholder "{{.Name}}" (blanks allowed inside the braces) at the start of text, with
// its name, or 0 when text does not start with one.
size_t placeholderAt(std::string_view text, std::string_view& name) {
  if (!text.starts_with("{{")) return 0;
  size_t i = 2;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size() || text[i] != '.') return 0;
  const size_t start = ++i;
  if (i >= text.size() || !isNameStart(text[i])) return 0;
  while (i < text.size() && isNameChar(text[i])) ++i;
  name = text.substr(start, i - start);
  while (i < text.size() && text[i] == ' ') ++i;
  if (text.substr(i, 2) != "}}") return 0;
  return i + 2;
}

}  // namespace

std::string myT(std::string_view tmpl, const TemplateData& data) {
  std::string out;
  out.reserve(tmpl.size() + 32);
  size_t pos = 0;
  while (pos < tmpl.size()) {
    const size_t open = tmpl.find("{{", pos);
    if (open == std::string_view::npos) break;
    out.append(tmpl.substr(pos, open - pos));
    std::string_view name;
    const size_t length = placeholderAt(tmpl.substr(open), name);
    if (length == 0) {
      // Not a placeholder: the braces are ordinary text.
      out.append("{{");
      pos = open + 2;
      continue;
    }
    const std::string* value = lookUp(data, name);
    out.append(value ? *value : std::string("<no value>"));
    pos = open + length;
  }
  out.append(tmpl.substr(std::min(pos, tmpl.size())));
  return out;
}

}  // namespace korvane::i18n
