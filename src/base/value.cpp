/*
 * Answers truth tests and lookups on a Value and renders it as ASCII text in Python's notation.
 * repr picks the form by the type held, calls itself for the items of sequences and mappings, and
 * leaves text to repr_text and floating-point numbers to plain_decimal. Mapping keys and error
 * messages go through repr_text too, so they are escaped in the same way.
 */
#include "base/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/utf8.h"

namespace mobrin {

bool Value::truthy() const {
  if (is_empty()) return false;
  if (is_bool()) return as_bool();
  if (is_int()) return as_int() != 0;
  if (is_double()) return as_double() != 0.0;
  if (is_text()) return !as_text().empty();
  if (is_sequence()) return !as_sequence().empty();
  return !as_mapping().empty();
}

const Value* Value::find(std::string_view key) const {
  if (!is_mapping()) return nullptr;
  // Searches in file order; the pointer returned leads into this Value and lasts only until the
  // mapping changes.
  for (const auto& [k, v] : as_mapping())
    if (k == key) return &v;
  return nullptr;
}

std::string repr_text(std::string_view utf8) {
  const bool has_single = utf8.find('\'') != std::string_view::npos;
  const bool has_double = utf8.find('"') != std::string_view::npos;
  // Double quotes are used only where they save escaping: it's becomes "it's", while a text with
  // both kinds keeps single quotes and escapes the inner ones.
  const char quote = (has_single && !has_double) ? '"' : '\'';
  std::string out(1, quote);
  char buf[16];
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp;
    std::size_t len = utf8_decode(utf8, i, cp);
    if (len == 0) {  // a stray byte: show the byte itself
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(utf8[i]));
      out += buf;
      ++i;
      continue;
    }
    i += len;
    if (cp == '\\') out += "\\\\";
    else if (cp == static_cast<std::uint32_t>(quote)) { out += '\\'; out += quote; }
    else if (cp == '\t') out += "\\t";
    else if (cp == '\n') out += "\\n";
    else if (cp == '\r') out += "\\r";
    else if (cp < 32 || cp == 127 || (cp > 127 && cp <= 255)) {
      // U+00E9 is shown as \xe9, the same as a stray byte E9 above.
      std::snprintf(buf, sizeof buf, "\\x%02x", cp);
      out += buf;
    } else if (cp < 127) out += static_cast<char>(cp);
    else if (cp <= 0xFFFF) {
      std::snprintf(buf, sizeof buf, "\\u%04x", cp);
      out += buf;
    } else {
      std::snprintf(buf, sizeof buf, "\\U%08x", cp);
      out += buf;
    }
  }
  out += quote;
  return out;
}

std::string plain_decimal(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // Shortest round-trip digits, then laid out as fixed or scientific by the
  // exponent, the way the usual "repr" of a float does it.
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
  std::string s(sci, res.ptr);
  // The sign is taken from the digits rather than by comparing d with zero, so -0.0 gives "-0.0".
  bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  auto epos = s.find('e');
  std::string mant = s.substr(0, epos);
  int exp = std::stoi(s.substr(epos + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  std::string out;
  // Fixed form runs from 0.0001 (exponent -4) up to just below 1e16.
  if (exp < -4 || exp >= 16) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char eb[16];
    std::snprintf(eb, sizeof eb, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += eb;
  } else if (exp < 0) {
    // 0.05 arrives as 5e-02: exponent -2 gives one zero after the point, then the digit 5.
    out = "0." + std::string(-exp - 1, '0') + digits;
  } else {
    // 1500 has digits 15 and exponent 3, so intlen is 4 and two zeros are added: "1500.0". 12.5
    // has digits 125 and intlen 2, so the point goes after 12.
    int intlen = exp + 1;
    if (static_cast<int>(digits.size()) <= intlen)
      out = digits + std::string(intlen - digits.size(), '0') + ".0";
    else
      out = digits.substr(0, intlen) + "." + digits.substr(intlen);
  }
  return neg ? "-" + out : out;
}

std::string repr(const Value& v) {
  if (v.is_empty()) return "None";
  if (v.is_bool()) return v.as_bool() ? "True" : "False";
  if (v.is_int()) return std::to_string(v.as_int());
  if (v.is_double()) return plain_decimal(v.as_double());
  if (v.is_text()) return repr_text(v.as_text());
  std::string out;
  if (v.is_sequence()) {
    out = "(";
    const auto& seq = v.as_sequence();
    for (std::size_t i = 0; i < seq.size(); ++i) {
      if (i) out += ", ";
      out += repr(seq[i]);
    }
    // The comma marks a sequence of one, (1,), apart from a value in parentheses.
    if (seq.size() == 1) out += ",";
    return out + ")";
  }
  out = "{";
  bool first = true;
  for (const auto& [k, val] : v.as_mapping()) {
    if (!first) out += ", ";
    first = false;
    out += repr_text(k) + ": " + repr(val);
  }
  return out + "}";
}

std::string repr_error(std::string_view kind, std::string_view message) {
  return std::string(kind) + "(" + repr_text(message) + ")";
}

}  // namespace mobrin
