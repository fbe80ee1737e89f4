/*
 * Turns an outcome kind into a fixed lower-case word through one stateless switch; scripts read
 * these words, so rewording one changes what they must match.
 */
#include "protocol/Outcome.h"

std::string OutcomeKindName(TOutcomeKind kind) {
  switch (kind) {
    case TOutcomeKind::None:
      return "none";
    case TOutcomeKind::Completed:
      return "completed";
    case TOutcomeKind::NothingToDo:
      return "nothing-to-do";
    case TOutcomeKind::Unsupported:
      return "unsupported";
    case TOutcomeKind::Difference:
      return "difference";
    case TOutcomeKind::WriteFailure:
      return "write-failure";
    case TOutcomeKind::NotBlank:
      return "not-blank";
    case TOutcomeKind::Refused:
      return "refused";
    case TOutcomeKind::Cancelled:
      return "cancelled";
    case TOutcomeKind::DataError:
      return "data-error";
    case TOutcomeKind::NoBoard:
      return "no-board";
    case TOutcomeKind::UnknownRequest:
      return "unknown-request";
    case TOutcomeKind::WrongBoard:
      return "wrong-board";
  }
  // Each enumerator returns above, so only a value cast from outside the enumeration gets here;
  // without a default label, compilers can warn about a new kind that lacks its case.
  return "none";
}
