#include "linedb/DbText.h"

std::string DbText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char u = byte(i);
    size_t n = u < 0x80 ? 1 : (u >> 5) == 0x6 ? 2 : (u >> 4) == 0xE ? 3 : (u >> 3) == 0x1E ? 4 : 0;
    bool valid = n > 0 && u != 0 && i + n <= text.size() && !(n == 2 && u < 0xC2) && !(n == 4 && u > 0xF4);
    for (size_t k = 1; valid && k < n; ++k) valid = (byte(i + k) & 0xC0) == 0x80;
    // Overlong three-byte forms, surrogates, and four-byte forms past U+10FFFF.
    if (valid && n == 3 && ((u == 0xE0 && byte(i + 1) < 0xA0) || (u == 0xED && byte(i + 1) >= 0xA0))) valid = false;
    if (valid && n == 4 && ((u == 0xF0 && byte(i + 1) < 0x90) || (u == 0xF4 && byte(i + 1) >= 0x90))) valid = false;
    if (valid) {
      out.append(text, i, n);
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}
