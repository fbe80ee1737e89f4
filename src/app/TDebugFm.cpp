/*
 * Turns a typed address into the jump the board writes: keys are filtered as they arrive, and
 * closing the form computes the bytes and text from what was entered.
 */
#include "app/TDebugFm.h"

#include <algorithm>
#include <cctype>

#include "image/HexDigits.h"

TDebugVector DebugVectorFor(const std::string& addressText) {
  TDebugVector result;
  result.Address = addressText;
  while (result.Address.size() < 4) result.Address.insert(0, "0");
  int address = 0;
  // A negative digit value counts as 0, and digits past the fourth are ignored.
  for (char c : result.Address.substr(0, 4)) address = address * 16 + std::max(0, HexToDec(c));
  // 18F instructions are addressed by word.
  const int word = address / 2;
  // Address 1234 gives word 091A and vector F0091A, so Bytes hold F0 09 1A; even FFFF gives only
  // 7FFF, which leaves the F0 intact.
  const int vector = 0xF00000 + word;
  result.Bytes = {static_cast<uint8_t>(vector >> 16), static_cast<uint8_t>(word >> 8),
                  static_cast<uint8_t>(word & 0xFF)};
  const std::string digits = MyIntToHex(word >> 8, 2) + " " + MyIntToHex(word & 0xFF, 2);
  // The board writes EF itself, then the three bytes.
  result.DisplayText = "0x EF F0 " + digits;
  return result;
}

void TDebugFm::DbEditKeyPress(char& Key) {
  Key = static_cast<char>(std::toupper(static_cast<unsigned char>(Key)));
  const bool passes = Key == '\b' || Key == '\r' || (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F');
  if (!passes) Key = 0;
}

void TDebugFm::FormClose() {
  const TDebugVector vector = DebugVectorFor(DbEdit.Text);
  DbEdit.Text = vector.Address;
  Vector = vector.Bytes;
  DisplayText = vector.DisplayText;
}
