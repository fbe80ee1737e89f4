/*
 * Turns exit statuses into outcome words and picks the worse of two by number.
 */
#include "cli/ExitStatus.h"

#include <algorithm>

std::string OutcomeName(int status) {
  switch (status) {
    case esSuccess:
      return "success";
    case esFailed:
      return "failed";
    case esUsage:
      return "usage-error";
    case esFileError:
      return "file-error";
    case esBoardError:
      return "board-error";
    case esUnanswered:
      return "unanswered";
    case esCancelled:
      return "cancelled";
    case esTerminated:
      return "terminated";
  }
  // Reached by numbers outside the enum, such as 137 for a process killed by signal 9.
  return "error";
}

int WorstStatus(int a, int b) { return std::max(a, b); }
