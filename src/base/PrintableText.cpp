/*
 * Copies text byte by byte, putting "?" for control characters; other UTF-8 bytes pass unchanged.
 */
#include "base/PrintableText.h"

std::string PrintableText(const std::string& text, bool keepBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    // The mask accepts 80 to 9F: 9F & E0 is 80, while A0 stays A0.
    const bool c1 = u == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (keepBreaks && (u == '\r' || u == '\n'))
      out += '\n';
    else if (keepBreaks && u == '\t')
      out += '\t';
    else if (u < 32 || u == 127 || c1)
      out += '?';
    else
      out += text[i];
    if (c1) ++i;
  }
  return out;
}
