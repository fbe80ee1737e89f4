#include "report/HtmlText.h"

#include "base/PrintableText.h"

namespace {

// The length of the valid UTF-8 sequence at i, or 0: no overlong form, no
// surrogate, nothing above U+10FFFF.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  size_t n;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

std::string HtmlText(const std::string& text) {
  const std::string printable = PrintableText(text, false);
  std::string html;
  html.reserve(printable.size());
  for (size_t i = 0; i < printable.size();) {
    const size_t n = Utf8Length(printable, i);
    if (n == 0) {
      html += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (n > 1) {
      html.append(printable, i, n);
      i += n;
      continue;
    }
    switch (const char c = printable[i++]) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}
