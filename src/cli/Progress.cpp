#include "cli/Progress.h"

#include <cstdio>
#include <iostream>

std::string PhaseName(const std::string& status) {
  std::string name = status;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string MinutesSeconds(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

void Progress::Observe(const std::string& status, int position, int max) {
  if (status != FStatus) {
    EndPhase();
    FStatus = status;
    // A phase is a status that goes on ("Reading ROM..."); "Ready" and the
    // like are ends.
    FInPhase = status.size() > 3 && status.compare(status.size() - 3, 3, "...") == 0;
    if (FInPhase) {
      FPhaseStart = Clock::now();
      FPosition = 0;
      FMax = 0;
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
  if (position > Phases.back().Count) Phases.back().Count = position;
  if (FMode == Bar) DrawBar(moved && FPosition == 0);
}

void Progress::DrawBar(bool force) {
  const auto now = Clock::now();
  if (!force && FBarShown && now - FLastDraw < std::chrono::milliseconds(100)) return;
  FLastDraw = now;
  const double elapsed = std::chrono::duration<double>(now - FPhaseStart).count();
  constexpr int kWidth = 30;
  const int max = FMax > 0 ? FMax : 1;
  const int pos = std::min(std::max(FPosition, 0), max);
  const int filled = pos * kWidth / max;
  std::string bar(static_cast<size_t>(kWidth + 2), '.');
  bar.front() = '[';
  bar.back() = ']';
  bar.replace(1, static_cast<size_t>(filled), static_cast<size_t>(filled), '#');
  char line[256];
  std::string left = pos > 0 ? MinutesSeconds(elapsed * (max - pos) / pos) : "-:--";
  std::snprintf(line, sizeof line, "\r%-20s %s %6d/%-6d %3d%%  %s elapsed  %s left\033[K", PhaseName(FStatus).c_str(),
                bar.c_str(), pos, FMax, pos * 100 / max, MinutesSeconds(elapsed).c_str(), left.c_str());
  std::cerr << line << std::flush;
  FBarShown = true;
}

void Progress::ClearLine() {
  if (!FBarShown) return;
  std::cerr << "\r\033[K" << std::flush;
  FBarShown = false;
}

void Progress::EndPhase() {
  if (!FInPhase || Phases.empty()) return;
  Phase& p = Phases.back();
  p.Seconds = std::chrono::duration<double>(Clock::now() - FPhaseStart).count();
  if (FMode == Bar) {
    DrawBar(true);
    std::cerr << "\n";
    FBarShown = false;
  } else if (FMode == Lines) {
    char line[160];
    if (p.Count > 0)
      std::snprintf(line, sizeof line, "%s: %d in %.2f s\n", p.Name.c_str(), p.Count, p.Seconds);
    else
      std::snprintf(line, sizeof line, "%s: %.2f s\n", p.Name.c_str(), p.Seconds);
    std::cerr << line;
  }
  FInPhase = false;
}

void Progress::Finish() {
  EndPhase();
  FStatus.clear();
}
