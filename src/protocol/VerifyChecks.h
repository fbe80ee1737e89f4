// The comparisons that end a verify pass and programming: the ID digits and
// the configuration words against the chip's configuration block.
#pragma once

#include <string>
#include <string_view>

#include "protocol/WireProtocol.h"

// What is still to come of a read of cells cells of bytesPerCell bytes once
// `arrived` bytes came: the board sends whole blocks of 16, at least one.
size_t ReadBytesToCome(int cells, int bytesPerCell, size_t arrived);

// The "ID error" message when a digit of the ID text differs from the block's
// ID locations; empty when they match (an empty text always matches).
std::string IdErrorMessage(const std::string& idText, std::string_view block);

// The first configuration word of the block that differs from fuse[], by core
// family: the "Fuse error" message (empty when none differs), and the word's
// address as the message names it, the value wanted and the value read.
struct TFuseDifference {
  std::string Message;
  int Address = -1;
  int Expected = -1;
  int Found = -1;
};
TFuseDifference FuseDifference(int romBlank, int fuseCount, std::string_view block, const TFuseWords& fuse);
std::string FuseErrorMessage(int romBlank, int fuseCount, std::string_view block, const TFuseWords& fuse);
