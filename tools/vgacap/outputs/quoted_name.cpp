#include "outputs/quoted_name.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vgacap {
namespace {

// Whether the user's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8. Asked
// through a locale object of its own, so the program's global locale, which
// formats the trace, stays "C".
bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (user == locale_t(nullptr)) return false;
    const bool is_utf8 = std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0;
    freelocale(user);
    return is_utf8;
  }();
  return utf8;
}

// The length of the valid UTF-8 sequence at the start of `s` and its code
// point, or 0 when it is not one (overlong forms and surrogates included).
size_t Utf8Sequence(std::string_view s, uint32_t& code_point) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(0);
  size_t length;
  uint32_t min;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, min = 0x80, code_point = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, min = 0x800, code_point = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, min = 0x10000, code_point = lead & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(i) & 0x3fu);
  }
  if (code_point < min || code_point > 0x10ffff || (code_point >= 0xd800 && code_point <= 0xdfff)) return 0;
  return length;
}

// C1 controls, and the marks and overrides that make a terminal show text
// in another order than it was written.
bool IsHiddenControl(uint32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x61c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

void AppendEscaped(std::string& out, uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  out += text;
}

}  // namespace

std::string Quoted(std::string_view name, bool keep_utf8) {
  std::string out = "'";
  size_t i = 0;
  while (i < name.size()) {
    const auto c = static_cast<uint8_t>(name[i]);
    if (c >= 0x20 && c < 0x7f) {
      if (c == '\\' || c == '\'') out += '\\';
      out += char(c);
      ++i;
      continue;
    }
    uint32_t code_point = 0;
    const size_t length = keep_utf8 && c >= 0x80 ? Utf8Sequence(name.substr(i), code_point) : 0;
    if (length > 0 && !IsHiddenControl(code_point)) {
      out.append(name.substr(i, length));
      i += length;
      continue;
    }
    // Escape the whole sequence, or the one byte that starts no valid one.
    const size_t end = i + (length > 0 ? length : 1);
    for (; i < end; ++i) AppendEscaped(out, static_cast<uint8_t>(name[i]));
  }
  out += '\'';
  return out;
}

std::string Quoted(std::string_view name) { return Quoted(name, LocaleIsUtf8()); }

}  // namespace vgacap
