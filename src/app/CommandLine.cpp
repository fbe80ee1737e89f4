#include "app/CommandLine.h"

#include "base/FileUtils.h"

TCommandLine ParseCommandLine(const TStringList& args, const std::function<bool(const std::string&)>& fileExists) {
  TCommandLine cl;
  // A missing file makes the whole line meaningless: the IDE named the wrong thing.
  if (args.empty() || !fileExists(args[0])) return cl;
  cl.HexFile = args[0];
  if (args.size() < 2) return cl;
  cl.ChipName = args[1];
  if (args.size() < 3) return cl;
  cl.Fly = args[2] == "/F";
  if (args.size() < 4) return cl;
  cl.QuitWhenDone = args[3] == "/Q";
  if (args.size() < 5) return cl;
  cl.HasPort = true;
  if (!TryStrToInt(args[4], cl.Port)) cl.Port = -1;
  return cl;
}
