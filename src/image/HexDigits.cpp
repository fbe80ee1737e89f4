#include "image/HexDigits.h"

#include <cstdio>

int HexToDec(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int VerifyHEX(std::string_view text) {
  if (text.size() > 6) return -1;
  int value = 0;
  for (char c : text) {
    int digit = HexToDec(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

char CheckASCII(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return c;
  if (c >= 'a' && c <= 'f') return static_cast<char>(c - 'a' + 'A');
  return '-';
}

char ToHex(int n) {
  if (n >= 0 && n <= 9) return static_cast<char>('0' + n);
  if (n >= 10 && n <= 14) return static_cast<char>('A' + n - 10);
  return 'F';
}

char DecToASCII(int n) { return ToHex(n); }

std::string MyIntToHex(int Value, int Digits) {
  int high = Value / 256;
  int low = Value % 256;
  std::string text;
  if (Digits == 4) {
    text += ToHex(high / 16);
    text += ToHex(high % 16);
  }
  text += ToHex(low / 16);
  text += ToHex(low % 16);
  return text;
}

namespace {

std::string HexText(int value, int digits, int mask) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value & mask));
  return text;
}

}  // namespace

std::string Hex2(int value) { return HexText(value, 2, 0xFF); }
std::string Hex4(int value) { return HexText(value, 4, 0xFFFF); }
