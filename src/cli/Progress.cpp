/*
 * Turns repeated snapshots of a status text and a count into timed phases. Observe closes the
 * running phase when the text changes and opens another if the new text ends in "..."; within a
 * phase it redraws the bar or tells the parent, both at a limited rate. Stop marks the phase as
 * cut short before EndPhase closes it. Finish also forgets the status, so the next operation may
 * start with the same text and still get its own phase.
 */
#include "cli/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/ConsoleView.h"
#include "cli/ParentLink.h"

std::string PhaseName(const std::string& status) {
  std::string name = status;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string MinutesSeconds(double seconds) {
  // Rounds to the nearest second: 59.6 becomes 60 and prints as "1:00". Hours are not split off,
  // so 3600 prints as "60:00".
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

void Progress::Observe(const std::string& status, int position, int max) {
  if (status != FStatus) {
    // Comes first, while FPhaseStart, FPosition and FPhaseMax still belong to the old phase.
    EndPhase();
    FStatus = status;
    // A phase is a status that goes on ("Reading ROM..."); "Ready" and the
    // like are ends.
    FInPhase = status.size() > 3 && status.compare(status.size() - 3, 3, "...") == 0;
    if (FInPhase) {
      FPhaseStart = Clock::now();
      FPosition = 0;
      FMax = 0;
      FPhaseMax = 0;
      FStopped = false;
      Phases.push_back({PhaseName(status), 0, 0});
      if (FVerbose && FMode != Silent) {
        ClearLine();
        std::cerr << status << "\n";
      }
    }
  }
  if (!FInPhase) return;
  const bool moved = position != FPosition || max != FMax;
  FPosition = position;
  FMax = max;
  FPhaseMax = std::max(FPhaseMax, max);
  // Keeps the highest position seen, so a bar set back to 0 at the end does not lose the count.
  if (position > Phases.back().Count) Phases.back().Count = position;
  // A change that lands on position 0, such as 0 of 0 becoming 0 of 1024, skips the rate limit so
  // the new scale shows at once.
  if (FMode == Bar) DrawBar(moved && FPosition == 0);
  if (FMode == Parent) TellParent(moved && FPosition == 0);
}

int TerminalWidth(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// For example "Reading ROM" at 512 of 2048 after 10 s, 80 columns wide: room is 79, the label 11,
// the tail 31 (25%, 0:30 left), which leaves 34 for the bar. It is capped at 30, of which 512 * 30
// / 2048 = 7 are filled, and the line has 75 columns.
std::string BarLine(const std::string& name, int position, int max, double elapsed, bool finished, int width) {
  // Without a maximum, 1 stands in so that the divisions below hold; the tail then shows the time
  // alone and the bar is dropped.
  const int m = max > 0 ? max : 1;
  const int pos = std::clamp(position, 0, m);
  std::string count = std::to_string(pos) + "/" + std::to_string(max);
  char tail[96];
  if (finished)
    std::snprintf(tail, sizeof tail, " %s %3d%%  %s", count.c_str(), max > 0 ? pos * 100 / m : 100,
                  MinutesSeconds(elapsed).c_str());
  else
    std::snprintf(tail, sizeof tail, " %s %3d%%  %s, %s left", count.c_str(), pos * 100 / m,
                  MinutesSeconds(elapsed).c_str(),
                  pos > 0 ? MinutesSeconds(elapsed * (m - pos) / pos).c_str() : "-:--");
  if (max <= 0) std::snprintf(tail, sizeof tail, "  %s", MinutesSeconds(elapsed).c_str());
  // The last column stays free: a line that fills it wraps on some terminals.
  const int room = width - 1;
  std::string label = ConsoleView::Printable(name);
  const int tailWidth = static_cast<int>(std::string(tail).size());
  // A long name is cut to a third of the room, but not below 8 columns; a short one is not padded.
  const int labelWidth = std::min<int>(static_cast<int>(label.size()), std::max(8, room / 3));
  label.resize(static_cast<size_t>(std::max(0, labelWidth)), ' ');
  // The 3 columns are the space and the two brackets. A bar under 5 columns is left out.
  const int barWidth = max > 0 ? std::min(30, room - labelWidth - tailWidth - 3) : 0;
  std::string line = label;
  if (barWidth >= 5) {
    const int filled = pos * barWidth / m;
    line += " [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(barWidth - filled), '.') + "]";
  }
  line += tail;
  if (static_cast<int>(line.size()) > room) line.resize(static_cast<size_t>(std::max(0, room)));
  return line;
}

void Progress::TellParent(bool force) {
  const auto now = Clock::now();
  if (!force && now - FLastDraw < std::chrono::milliseconds(200)) return;
  FLastDraw = now;
  std::cerr << ProgressLine({PhaseName(FStatus), FPosition, FMax}) << std::flush;
}

void Progress::DrawBar(bool force) {
  const auto now = Clock::now();
  // After ClearLine or a closed phase no bar is shown, so the next one is drawn without waiting
  // for the 100 ms.
  if (!force && FBarShown && now - FLastDraw < std::chrono::milliseconds(100)) return;
  FLastDraw = now;
  const double elapsed = std::chrono::duration<double>(now - FPhaseStart).count();
  // The carriage return overwrites the old bar in place, and the erase sequence removes what a
  // longer one left behind.
  std::cerr << "\r" << BarLine(PhaseName(FStatus), FPosition, FMax, elapsed, false, TerminalWidth(STDERR_FILENO))
            << "\033[K" << std::flush;
  FBarShown = true;
}

void Progress::ClearLine() {
  if (!FBarShown) return;
  std::cerr << "\r\033[K" << std::flush;
  FBarShown = false;
}

void Progress::EndPhase() {
  // With no phase running this does nothing, so Finish after Stop does not print a second closing
  // line.
  if (!FInPhase || Phases.empty()) return;
  Phase& p = Phases.back();
  p.Seconds = std::chrono::duration<double>(Clock::now() - FPhaseStart).count();
  // A phase that ran to its end shows its own count as all of it (it may
  // cover less than the bar's scale); one that stopped shows where.
  const int count = std::max(p.Count, FPosition);
  // With 1500 counted on a scale of 2048, a completed phase shows 1500/1500 and 100%, a stopped
  // one 1500/2048 and 73%.
  const int max = FStopped ? std::max(FPhaseMax, count) : count;
  if (FMode == Bar) {
    std::cerr << "\r" << BarLine(p.Name, count, max, p.Seconds, true, TerminalWidth(STDERR_FILENO)) << "\033[K\n";
    FBarShown = false;
  } else if (FMode == Lines || FMode == Parent) {
    char line[200];
    if (FStopped && max > 0)
      std::snprintf(line, sizeof line, "%s: stopped at %d of %d after %.2f s\n", p.Name.c_str(), count, max, p.Seconds);
    else if (FStopped)
      std::snprintf(line, sizeof line, "%s: stopped after %.2f s\n", p.Name.c_str(), p.Seconds);
    else if (p.Count > 0)
      std::snprintf(line, sizeof line, "%s: %d in %.2f s\n", p.Name.c_str(), p.Count, p.Seconds);
    else
      std::snprintf(line, sizeof line, "%s: %.2f s\n", p.Name.c_str(), p.Seconds);
    std::cerr << line;
  }
  FInPhase = false;
  FStopped = false;
}

void Progress::Stop() {
  // Set before EndPhase, which reads the flag to choose scale and wording and then resets it.
  FStopped = FInPhase;
  EndPhase();
}

void Progress::Finish() {
  EndPhase();
  FStatus.clear();
}
