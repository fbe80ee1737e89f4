// Hexadecimal text helpers shared by the HEX reader, the writers,
// the memory view and the calibration code.
#pragma once

#include <string>
#include <string_view>

// '0'..'9' and 'A'..'F' to 0..15; anything else (lower case included) -1.
int HexToDec(char c);

// Up to six hex digits (either case) to their value; -1 for longer texts or
// any other character. The empty text is 0.
int VerifyHEX(std::string_view text);

// A HEX file character: digits and 'A'..'F' unchanged, 'a'..'f' upper-cased,
// anything else '-'.
char CheckASCII(char c);

// 0..9 -> '0'..'9', 10..14 -> 'A'..'E', every other value 'F'.
char ToHex(int n);
char DecToASCII(int n);

// Four (Digits 4) or two (any other Digits) hex digits built from the low 16
// bits, except that the first of four digits reads 'F' for Value >= 0xF000.
std::string MyIntToHex(int Value, int Digits);

// The low byte or the low two bytes as upper-case digits.
std::string Hex2(int value);
std::string Hex4(int value);
