#include "chipdb/ChipText.h"

namespace {
bool IsBlankOrHigh(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 33 || u > 127;
}
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }

void TrimFront(std::string& line) {
  size_t i = 0;
  while (i < line.size() && IsBlankOrHigh(line[i])) ++i;
  line.erase(0, i);
}
}  // namespace

std::string TrimSpaces(const std::string& text) {
  std::string result;
  for (char c : text)
    if (!IsBlankOrHigh(c)) result += c;
  return result;
}

std::string ExtractNextWord(std::string& line) {
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || IsControl(line[start]))) ++start;
  size_t end = start;
  while (end < line.size() && line[end] != ' ') {
    if (IsControl(line[end])) return {};
    ++end;
  }
  std::string word = line.substr(start, end - start);
  if (end < line.size())
    line.erase(0, end);  // the space stays in front
  else
    line.clear();
  return word;
}

std::string ExtractItemName(std::string& line) {
  TrimFront(line);
  if (line.empty() || line[0] != '"') return {};
  line.erase(0, 1);
  size_t close = line.find('"');
  if (close == std::string::npos || close == 0) return {};
  std::string name = line.substr(0, close);
  line.erase(0, close + 1);
  TrimFront(line);
  return name;
}
