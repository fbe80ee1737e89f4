// Progress of an operation on standard error, taken from what the controller
// shows: its status line names the phase, its progress bar the count. A bar
// on a terminal, a line per phase otherwise, nothing when quiet. The phases
// and their durations also go into the --json result.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class Progress {
 public:
  enum TMode { Silent, Lines, Bar };
  struct Phase {
    std::string Name;
    double Seconds = 0;
    int Count = 0;
  };

  Progress(TMode mode, bool verbose) : FMode(mode), FVerbose(verbose) {}

  // Looks at the controller's status text and progress bar.
  void Observe(const std::string& status, int position, int max);
  // The operation has ended: closes the last phase.
  void Finish();
  // Clears the bar's line so other output starts on a clean line.
  void ClearLine();

  std::vector<Phase> Phases;

 private:
  using Clock = std::chrono::steady_clock;
  void EndPhase();
  void DrawBar(bool force);

  TMode FMode;
  bool FVerbose;
  std::string FStatus;
  bool FInPhase = false;
  Clock::time_point FPhaseStart;
  Clock::time_point FLastDraw;
  int FPosition = 0;
  int FMax = 0;
  bool FBarShown = false;
};

// "Reading ROM..." -> "Reading ROM"
std::string PhaseName(const std::string& status);
// Seconds as "m:ss".
std::string MinutesSeconds(double seconds);
