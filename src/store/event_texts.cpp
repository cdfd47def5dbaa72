#include "store/event_texts.h"

#include <algorithm>

#include "ical/text.h"
#include "store/backslash.h"

namespace mobrin {
namespace {

// The `\"` rule: a backslash directly before a double quote is dropped.
std::string drop_quote_escapes(std::string text) {
  std::size_t pos = text.find("\\\"");
  if (pos == std::string::npos) return text;
  std::size_t out = pos;
  for (std::size_t i = pos; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') continue;
    text[out++] = text[i];
  }
  text.resize(out);
  return text;
}

}  // namespace

std::string loaded_text(const ical::Property* p) {
  if (!p) return {};
  std::string text = drop_quote_escapes(ical::text_unescape(p->value()));
  if (!retain_literal_backslashes()) return text;
  return backslash_unescape(text);
}

// The same value ical::split_text_list gives first, without splitting the
// rest.
std::string first_list_value(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && raw[i] != ',') i += raw[i] == '\\' ? 2 : 1;
  return ical::text_unescape(raw.substr(0, std::min(i, raw.size())));
}

std::string summary_wire(std::string_view text) { return ical::text_escape(backslash_escape(text)); }

std::string plain_text_wire(std::string_view text) { return ical::text_escape(text); }

}  // namespace mobrin
