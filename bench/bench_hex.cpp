// Loading a full 32K-word INHX32 file and building the memory view's lines
// for it, per cell, against reading the file's lines alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "base/TextFile.h"
#include "image/CodeLines.h"
#include "image/HexDigits.h"
#include "image/HexReader.h"
#include "image/HexWriter.h"

namespace {

constexpr int kRomWords = 0x8000;
constexpr int kEepromBytes = 0x100;
constexpr int kCells = kRomWords + kEepromBytes;

TChipGeometry FullChip() {
  TChipGeometry chip;
  chip.RomSize = kRomWords;
  chip.EepromSize = kEepromBytes;
  chip.RomBlank = 0xFFFF;
  chip.CoreType = 0;
  chip.FuseCount = 7;
  chip.FlashChip = true;
  return chip;
}

// A file with every ROM word and EEPROM byte set, written once per run.
struct FullFile {
  TRomWords Rom;
  TEepromBytes Eeprom;
  std::string Path;
  FullFile() {
    std::mt19937 random(1);
    for (int i = 0; i < kRomWords; ++i) Rom.push_back(static_cast<uint16_t>(random() % 0xFFFF));
    for (int i = 0; i < kEepromBytes; ++i) Eeprom.push_back(static_cast<uint8_t>(random() % 255));
    THexImage image{.Rom = Rom, .Eeprom = Eeprom, .IdText = "12345678"};
    image.Chip.RomSize = kRomWords;
    image.Chip.EepromSize = kEepromBytes;
    image.Chip.RomBlank = 0xFFFF;
    image.Chip.FuseCount = 7;
    image.RomProgramSize = kRomWords;
    image.EepromProgramSize = kEepromBytes;
    TStringList lines;
    BuildINHX32Lines(image, lines);
    char name[] = "/tmp/bench_hex_XXXXXX";
    close(mkstemp(name));
    Path = name;
    SaveLinesToFile(Path, lines);
  }
  ~FullFile() { unlink(Path.c_str()); }
};

const FullFile& File() {
  static FullFile file;
  return file;
}

void PerCell(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kCells);
  state.counters["per_cell"] =
      benchmark::Counter(kCells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Baseline: the file's lines and nothing else.
void BM_ReadLines(benchmark::State& state) {
  TStringList lines;
  for (auto _ : state) {
    LoadLinesFromFile(File().Path, lines);
    benchmark::DoNotOptimize(lines.data());
  }
  PerCell(state);
}
BENCHMARK(BM_ReadLines);

// What a load does: read, check every line, the four passes, the cells taken.
void BM_LoadFile(benchmark::State& state) {
  const TChipGeometry chip = FullChip();
  TStringList lines;
  TRomWords cells;
  std::string reason;
  for (auto _ : state) {
    LoadLinesFromFile(File().Path, lines);
    if (ScanHexLines(lines, reason) != -1) state.SkipWithError("scan failed");
    THexStage stage = BlankStage(chip);
    NewExtractROMData(lines, chip, stage);
    NewExtractEEPROMData(lines, chip, stage);
    NewExtractIDData(lines, chip, stage);
    NewExtractFuseData(lines, chip, stage);
    cells = stage.Rom;
    benchmark::DoNotOptimize(cells.data());
  }
  PerCell(state);
}
BENCHMARK(BM_LoadFile);

void BM_BuildCodeLines(benchmark::State& state) {
  for (auto _ : state) {
    TStringList lines = BuildCodeLines(File().Rom, File().Eeprom, false, true);
    benchmark::DoNotOptimize(lines.data());
  }
  PerCell(state);
}
BENCHMARK(BM_BuildCodeLines);

}  // namespace

BENCHMARK_MAIN();
