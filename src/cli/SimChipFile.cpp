/*
 * Keeps a simulated chip as text: a header line, then one line per field, a key followed by its
 * values in hex. Saving builds these lines from the chip, and loading dispatches on each line's
 * key, so a key it does not know is skipped and a field without a line keeps what the caller's
 * chip held. The port's own file name is worked out separately, before either call.
 */
#include "cli/SimChipFile.h"

#include <fstream>
#include <sstream>

#include "base/TextFile.h"

namespace {

// The largest chip's words and bytes in hex take about 200 KB.
constexpr size_t kMaxBytes = 4 * 1024 * 1024;

template <typename Word, typename Container>
std::string HexLine(const std::string& key, const Container& words) {
  std::ostringstream out;
  out << key << std::hex;
  // The cast makes a byte print as a number, not as a character: key "id" with 1 and 0xAB gives
  // "id 1 ab".
  for (Word w : words) out << ' ' << static_cast<unsigned>(w);
  return out.str();
}

// Reads up to the end of the line or the first token that is not hex; a value too wide for Word
// keeps its low bits.
template <typename Word>
std::vector<Word> HexWords(std::istringstream& in) {
  std::vector<Word> words;
  unsigned value = 0;
  while (in >> std::hex >> value) words.push_back(static_cast<Word>(value));
  return words;
}

// A short list leaves the rest of target as it was; surplus words are dropped.
template <typename Word, size_t N>
void CopyInto(std::array<Word, N>& target, const std::vector<Word>& words) {
  for (size_t i = 0; i < N && i < words.size(); ++i) target[i] = words[i];
}

}  // namespace

std::string SimChipPath(const std::string& pattern, int port) {
  std::string path = pattern;
  const std::string number = std::to_string(port);
  // The search resumes behind the inserted number: for port 2, "chip-%n.txt" is replaced at 5 and
  // searched again from 6.
  for (size_t at = path.find("%n"); at != std::string::npos; at = path.find("%n", at + number.size()))
    path.replace(at, 2, number);
  return path;
}

bool LoadSimChip(const std::string& path, TSimChip& chip) {
  TStringList lines;
  if (!LoadLinesFromFile(path, lines, nullptr, kMaxBytes) || lines.empty() || lines[0] != "quenzil simulated chip")
    return false;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "rom") chip.Rom = HexWords<uint16_t>(in);
    if (key == "eeprom") chip.Eeprom = HexWords<uint8_t>(in);
    if (key == "id") CopyInto(chip.Id, HexWords<uint8_t>(in));
    if (key == "config") CopyInto(chip.Config, HexWords<uint16_t>(in));
    // Starts from the Config read so far, so words the line lacks equal the configuration; the
    // "config" line must therefore come first.
    if (key == "erasedconfig") CopyInto(chip.ErasedConfig.emplace(chip.Config), HexWords<uint16_t>(in));
    if (key == "debug") CopyInto(chip.DebugVector, HexWords<uint8_t>(in));
    const std::vector<uint16_t> one =
        (key == "calibration" || key == "chipid" || key == "flash") ? HexWords<uint16_t>(in) : std::vector<uint16_t>();
    if (one.empty()) continue;
    if (key == "calibration") chip.Calibration = one[0];
    if (key == "chipid") chip.ChipId = one[0];
    if (key == "flash") chip.Flash = one[0] != 0;
  }
  // The chip in the socket: selecting another kind does not change it. A file
  // without memory holds a chip still to be sized by the first run.
  chip.FixedSize = !chip.Rom.empty() || !chip.Eeprom.empty();
  return true;
}

bool SaveSimChip(const std::string& path, const TSimChip& chip) {
  TStringList lines = {
      "quenzil simulated chip",
      HexLine<uint16_t>("rom", chip.Rom),
      HexLine<uint8_t>("eeprom", chip.Eeprom),
      HexLine<uint8_t>("id", chip.Id),
      HexLine<uint16_t>("config", chip.Config),
      HexLine<uint8_t>("debug", chip.DebugVector),
      HexLine<uint16_t>("calibration", std::array<uint16_t, 1>{chip.Calibration}),
      HexLine<uint16_t>("chipid", std::array<uint16_t, 1>{chip.ChipId}),
      HexLine<uint16_t>("flash", std::array<uint16_t, 1>{chip.Flash ? uint16_t{1} : uint16_t{0}}),
  };
  // Written after "config", which loading needs; without this line a fresh chip loads with
  // ErasedConfig unset.
  if (chip.ErasedConfig) lines.push_back(HexLine<uint16_t>("erasedconfig", *chip.ErasedConfig));
  return SaveLinesToFile(path, lines);
}
