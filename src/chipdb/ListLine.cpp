#include "chipdb/ListLine.h"

#include "base/FileUtils.h"
#include "chipdb/ChipText.h"
#include "image/HexDigits.h"

namespace {
// The number after a four-letter keyword; 0 when it is not a number.
int NumberAfterKeyword(const std::string& word) {
  int n = 0;
  return TryStrToInt(word.substr(4), n) ? n : 0;
}

bool IsHexWord(const std::string& text) { return text.size() == 4 && VerifyHEX(text) >= 0; }

bool IsValidValue(const std::string& value, int fuseCount) {
  if (IsHexWord(value)) return true;
  // Two halves, for words 1 and 2, only in chips with exactly two words.
  return value.size() == 9 && value[4] == '&' && fuseCount == 2 && IsHexWord(value.substr(0, 4)) &&
         IsHexWord(value.substr(5));
}
}  // namespace

TListParse ParseListLine(std::string line, int fuseCount, TListLine& out) {
  std::string first = UpperCase(ExtractNextWord(line));
  if (first.rfind("LIST", 0) != 0) return TListParse::NotList;
  out = TListLine{};
  out.Number = NumberAfterKeyword(first);

  std::string second = UpperCase(ExtractNextWord(line));
  if (second.rfind("FUSE", 0) != 0) return TListParse::Bad;
  out.Fuse = NumberAfterKeyword(second);
  if (out.Fuse < 1 || out.Fuse > fuseCount) return TListParse::Bad;

  out.Label = ExtractItemName(line);
  if (out.Label.empty() || line.empty()) return TListParse::Bad;

  while (!line.empty()) {
    if (line.size() < 8) return TListParse::Bad;
    TListOption option;
    option.Name = ExtractItemName(line);
    if (option.Name.empty() || option.Name.find('&') != std::string::npos) return TListParse::Bad;
    if (line.empty() || line[0] != '=') return TListParse::Bad;
    line.erase(0, 1);
    option.Value = ExtractNextWord(line);
    if (!IsValidValue(option.Value, fuseCount)) return TListParse::Bad;
    out.Options.push_back(option);
  }
  return TListParse::Ok;
}
