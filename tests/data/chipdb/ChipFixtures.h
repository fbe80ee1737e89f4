// Chip records for tests, written the way a person edits chipinfo.cid.
#pragma once

#include <map>
#include <string>

#include "base/VclTypes.h"

// Builds the text of a chip list for tests, from drafts that start as a complete, default 16F84A
// record. A draft becomes record lines, records are joined into file lines, and those become CR LF
// text, so a test states only what differs from the default.
struct ChipDraft {
  std::string Name = "16F84A";
  std::map<int, std::string> Header;  // slot -> whole line, replacing the default
  TStringList Lists{"LIST1 FUSE1 \"WDT\" \"Enabled\"=3FFF \"Disabled\"=3FFB"};
};

inline ChipDraft Chip(const std::string& name, std::map<int, std::string> header = {}) {
  ChipDraft s;
  s.Name = name;
  s.Header = std::move(header);
  return s;
}

inline TStringList ChipRecordLines(const ChipDraft& draft) {
  TStringList lines{"CHIPname=" + draft.Name,
                    "INCLUDE=Y",
                    "SocketImage=18PIN",
                    "EraseMode=1",
                    "FlashChip=Y",
                    "PowerSequence=VccVpp1",
                    "ProgramDelay=10",
                    "ProgramTries=1",
                    "OverProgram=0",
                    "CoreType=BIT14_A",
                    "ROMsize=000400",
                    "EEPROMsize=000040",
                    "FUSEblank=3FFF",
                    "CPwarn=N",
                    "CALword=N",
                    "BandGap=N",
                    "ICSPonly=N",
                    "ChipID=0560"};
  // Slots count from 0, so {10, "ROMsize=000800"} replaces the ROMsize line. A slot must lie
  // within 0 to 17, as the index adds no lines; slot 0 overrides Name as well.
  for (const auto& [slot, line] : draft.Header) lines[slot] = line;
  lines.insert(lines.end(), draft.Lists.begin(), draft.Lists.end());
  return lines;
}

inline std::string ChipFileText(const TStringList& lines) {
  std::string text;
  // The empty separator line becomes a bare CR LF, and the last line is ended too.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Records one after another, each followed by an empty separator line.
inline TStringList ChipFileLines(std::initializer_list<ChipDraft> drafts) {
  TStringList lines;
  for (const ChipDraft& draft : drafts) {
    TStringList record = ChipRecordLines(draft);
    lines.insert(lines.end(), record.begin(), record.end());
    // The last record gets a separator as well: two default drafts give 2 * (18 + 1 + 1) = 40
    // lines.
    lines.push_back("");
  }
  return lines;
}
