/*
 * Keeps the board models in one table and finds a row by type number; BoardName uses the same
 * lookup and so its fallback.
 */
#include "base/BoardModels.h"

namespace {

// A row's position is its board type, so new order means new meaning.
constexpr TBoardModel kModels[kBoardModelCount] = {
    {"Vorna", "Quenzil ", false, false, false},   {"Qelta-A", "Quenzil   ", true, true, true},
    {"Quenzil", "Quenzil PRG", true, true, true}, {"Dravik", "Quenzil.", false, false, true},
    {"Zumel", "Quenzil.", false, false, true},    {"Harvo", "Quenzil.", false, false, false},
};

}  // namespace

const TBoardModel& BoardModel(int type) {
  if (type < 0 || type >= kBoardModelCount) return kModels[kBoardModelCount - 1];
  return kModels[type];
}

std::string BoardName(int type) { return BoardModel(type).Name; }
