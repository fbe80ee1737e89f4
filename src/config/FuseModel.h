// The fuse model: named options of a chip's configuration settings to
// configuration words and back. Pure functions of their inputs, so the
// controller and the tests share them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/VclTypes.h"
#include "config/TFuseEditFM.h"

using TFuseWords = std::array<int32_t, 8>;   // [1..7]; [0] unused
using TFuseBlankWords = std::array<int, 8>;  // [1..7]
using TListFuseWords = std::array<int, 36>;  // [n]: the word of setting n

// An option's value as taken back from the end of its item text.
struct TFuseItemValue {
  bool TwoPart = false;  // "V1&V2": word 1 and word 2 parts
  int V1 = 0;            // the one-part value, or the word 1 part
  int V2 = 0;            // the word 2 part
};

struct TFuseMasks {
  int Mask1 = 0;
  int Mask2 = 0;
};

// The item text of an option: the name, 40 spaces that push the value out of
// sight, and the value text ("3FFB", or "3FFB&FFFF").
std::string FuseItemText(const std::string& name, const std::string& value);
// The option name of an item, without the padding and the value.
std::string FuseItemName(const std::string& item);
TFuseItemValue FuseItemValue(const std::string& item);

// The bits of the word width that are 0 in at least one option of the list.
TFuseMasks FuseListMasks(const TStringList& items, int romBlank);

// The word a setting's one-part values go to: 1..6 as given, 7 for any other.
int FuseWordOf(int listFuse);

// The first option of a list that matches the words, or -1 for none.
int MatchFuseOption(const TStringList& items, int listFuse, const TFuseWords& fuse, int romBlank);

// Select in every filled list the option matching the words; a list with no
// matching option keeps its selection.
void SelectFuseOptions(std::array<TFuseSlot, TFuseEditFM::SlotCount>& slots, const TListFuseWords& listFuse,
                       const TFuseWords& fuse, int romBlank);

// The words from the erased values and the options selected in the visible lists.
TFuseWords BuildFuseWords(const std::array<TFuseSlot, TFuseEditFM::SlotCount>& slots, const TListFuseWords& listFuse,
                          const TFuseBlankWords& fuseBlank);

// The lowest bits of value as 1s and 0s, most significant first: width digits
// for the widths in use (2, 4, 5, 7, 8, 10 to 13), 14 digits otherwise.
std::string DecToBinary(int value, int width);

// The ID text filled up to maxLength with "F" at its front or at its end.
std::string FillIdFront(const std::string& id, int maxLength);
std::string FillIdEnd(const std::string& id, int maxLength);
