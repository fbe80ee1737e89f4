// Reading a HEX file's lines.
#include "base/TextFile.h"
#include "image/HexReader.h"

bool ReadHexLines(const std::string& path, TStringList& lines, std::string& error) {
  lines.clear();
  return ReadLines(
      path,
      [&lines](std::string& line) {
        lines.push_back(std::move(line));
        return !EndsHexScan(lines.back());
      },
      kHexLineKept, &error);
}

bool HexFileHoldsData(const std::string& path) {
  TStringList lines;
  std::string error;
  return ReadHexLines(path, lines, error) && HexLinesHoldData(lines);
}
