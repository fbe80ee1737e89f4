// What a run of quenzil-cli ends with: its exit status, and the word --json
// and the summary table use for it.
#pragma once

#include <string>

enum TExitStatus : int {
  esSuccess = 0,
  esFailed = 1,       // the operation ran and the chip failed: mismatch, write failure, not blank
  esUsage = 2,        // the command line asks for something that cannot be done
  esFileError = 3,    // a HEX file or the chip file cannot be read or written
  esBoardError = 4,   // the port cannot be opened, or the board does not greet, answer or make sense
  esUnanswered = 5,   // a question came and nobody could answer it
  esCancelled = 130,  // Ctrl+C, as shells report an interrupted program
  esTerminated = 143  // SIGTERM, as shells report a terminated program
};

std::string OutcomeName(int status);

// The status of several runs: the highest number, so a cancelled or broken
// board outweighs a failed chip, which outweighs success.
int WorstStatus(int a, int b);
