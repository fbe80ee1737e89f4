// quenzil-cli's session run inside the benchmark's process: the same options,
// poll() platform, serial component, event thread and controller as the
// program, with the simulated board at hand afterwards to read what it saw.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "HexImage.h"
#include "cli/CliOptions.h"
#include "cli/Session.h"
#include "sim/SimulatedBoard.h"

struct TCliRun {
  int Status = -1;
  std::shared_ptr<TSimulatedBoard> Board;
  std::chrono::steady_clock::time_point Started, Ended;
};

// Runs "quenzil-cli args..." on port 1 with the simulated board as slow as the
// line and with its write times. programDir holds chipinfo.cid.
inline TCliRun RunCliInProcess(const std::vector<std::string>& args, const std::string& programDir) {
  std::vector<std::string> text = {"quenzil-cli"};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  TCliRun run;
  TCliOptions options;
  if (ParseCliOptions(static_cast<int>(text.size()), argv.data(), options)) return run;
  CliSession session(options, programDir);
  session.Platform.EnvOverride = {{"QUENZIL_COM1", "sim"}, {"QUENZIL_SIM_SPEED", "board"}};
  run.Started = std::chrono::steady_clock::now();
  run.Status = session.Run();
  run.Ended = std::chrono::steady_clock::now();
  if (session.Fm) run.Board = session.Fm->FSimulatedBoard;
  return run;
}

// What the board saw of one run: the conversation from the host's first
// command after the greeting to the end of the run.
struct TConversation {
  double Seconds = 0;       // wall time from the first command to the run's end
  double WireSeconds = 0;   // every byte both ways at 10 bits a byte
  double BoardSeconds = 0;  // the board's write times
  double HostSeconds = 0;   // the host's turns, summed
  double Ratio() const { return Seconds / (WireSeconds + BoardSeconds); }
};

inline TConversation ConversationOf(const TCliRun& run) {
  TConversation c;
  if (!run.Board) return c;
  const std::vector<TSimulatedBoard::THostTurn> turns = run.Board->HostTurns();
  if (turns.empty()) return c;
  // The first turn answers the greeting: the operation starts with that write.
  c.Seconds = std::chrono::duration<double>(run.Ended - turns.front().At).count();
  constexpr long long kGreetingBytes = 2;
  const long long bytes = run.Board->BytesToBoard() + run.Board->BytesToHost() - kGreetingBytes;
  c.WireSeconds = static_cast<double>(bytes) * 10.0 / 19200.0;
  c.BoardSeconds = std::chrono::duration<double>(run.Board->WriteTime()).count();
  for (size_t i = 1; i < turns.size(); ++i) c.HostSeconds += std::chrono::duration<double>(turns[i].Time).count();
  return c;
}
