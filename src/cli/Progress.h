// Progress of an operation on standard error, taken from what the controller
// shows: its status line names the phase, its progress bar the count. A bar
// on a terminal, one line wide, a line per phase otherwise, nothing when
// quiet; a board's process of a run on several boards sends its progress to
// the parent. The phases and their durations also go into the --json result.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class Progress {
 public:
  enum TMode { Silent, Lines, Bar, Parent };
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
  // The phase running failed or was cancelled: it closes where it stopped,
  // never as complete.
  void Stop();
  // Clears the bar's line so other output starts on a clean line.
  void ClearLine();

  std::vector<Phase> Phases;

 private:
  using Clock = std::chrono::steady_clock;
  void EndPhase();
  void DrawBar(bool force);
  void TellParent(bool force);

  TMode FMode;
  bool FVerbose;
  std::string FStatus;
  bool FInPhase = false;
  Clock::time_point FPhaseStart;
  Clock::time_point FLastDraw;
  int FPosition = 0;
  int FMax = 0;
  int FPhaseMax = 0;  // the phase's largest bar: the controller may reset it at the end
  bool FStopped = false;
  bool FBarShown = false;
};

// "Reading ROM..." -> "Reading ROM"
std::string PhaseName(const std::string& status);
// Seconds as "m:ss".
std::string MinutesSeconds(double seconds);
// The line of a phase for a terminal width columns wide (without "\r"):
// name, bar, count, per cent, time, fitted so it never wraps.
std::string BarLine(const std::string& name, int position, int max, double elapsed, bool finished, int width);
// Columns of the terminal on fd, or 80.
int TerminalWidth(int fd);
