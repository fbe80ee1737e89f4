// The programmer board models: what differs between them on this side of the
// line lives in this one table.
#pragma once

#include <string>

struct TBoardModel {
  const char* Name;         // as the messages name it
  const char* CaptionBase;  // window and fly window caption
  bool PolaritySelectable;  // reset polarity follows the Positive/Negative items
  bool HasSerialUsbSwitch;  // the failed-reset message mentions the switch
  bool OffersOtpChips;      // one-time-programmable and 16C chips are offered
};

inline constexpr int kBoardModelCount = 6;

// The row of a board type; types above 5 (and below 0) use the last row.
const TBoardModel& BoardModel(int type);
// The model name of a board type.
std::string BoardName(int type);

// The status after a reset the board did not answer: most often the model
// chosen resets the board on the wrong level of the line.
inline constexpr const char* kResetFailedStatus = "Reset failed: choose the board's model in File > Programmer";
