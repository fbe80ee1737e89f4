// The memory view's text: the image as lines of eight cells, and the sixteen
// of them that the view paints at a scroll position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/VclTypes.h"
#include "image/ImageCells.h"

// ROM words then EEPROM bytes, each list under its heading; only whole
// groups of eight are listed. threeDigitWords: 12-bit cores show ROM words
// with three digits; byteAddressedRom: ROM addresses step by 16.
TStringList BuildCodeLines(const TRomWords& rom, const TEepromBytes& eeprom, bool threeDigitWords,
                           bool byteAddressedRom);

constexpr int kCodeViewWidth = 438;
constexpr int kCodeViewHeight = 231;
constexpr int kCodeViewRows = 16;
constexpr int kCodeLineLength = 57;
constexpr uint32_t kCodeWhite = 0xFFFFFF;
constexpr uint32_t kCodeSilver = 0xC0C0C0;
constexpr uint32_t kCodeGrey = 0x808080;
constexpr uint32_t kCodeBlack = 0x000000;
constexpr uint32_t kCodeRed = 0xFF0000;  // RGB
constexpr int kCodeGutterWidth = 42;     // silver address column, then a white and a grey line

struct TCodeText {
  int X = 0;
  int Y = 0;  // top of the text
  std::string Text;
  uint32_t Colour = kCodeBlack;  // RGB
  uint32_t Background = kCodeWhite;
};

// What the view paints for lines from position on: nothing (a white view)
// when there are no lines, otherwise the address gutter and sixteen rows.
struct TCodePicture {
  bool Gutter = false;
  std::vector<TCodeText> Texts;
};

TCodePicture BuildCodePicture(const TStringList& lines, int position);
