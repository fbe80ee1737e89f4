#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/ExitStatus.h"

namespace {

const char kFooter[] = R"(Defaults for the options come from pro.dat, the settings file the window
program uses; quenzil-cli never rewrites it.

Questions are printed to standard error. --yes or --no answers them; without
either they are asked when standard input is a terminal, and otherwise the run
stops with exit status 5.

Exit status:
  0    success
  1    operation failed (verify mismatch, write failure, chip not blank)
  2    usage error (bad command line, unknown chip, command not available)
  3    file error (HEX file or chip file)
  4    port or board error (cannot open, no greeting, not responding, data error)
  5    a question was left unanswered
  130  cancelled with Ctrl+C (the board is reset; a second Ctrl+C ends at once)
With several ports, the highest status of all boards.

Environment:
  QUENZIL_COM<n>=DEVICE|sim|sim:<type>  the device behind port n
  QUENZIL_SIM_SPEED=line               the simulated board as slow as 19200 baud
  QUENZIL_SIM_CHIP=FILE                the simulated board keeps its chip in FILE

Example:
  quenzil-cli --chip 16F84A --port 1 program blink.hex)";

}  // namespace

std::optional<int> ParseCliOptions(int argc, char** argv, TCliOptions& o) {
  for (int i = 1; i < argc; ++i) o.Args.push_back(argv[i]);

  CLI::App app{"Programs, reads and checks PIC chips on a programmer board from the command line.", "quenzil-cli"};
  app.footer(kFooter);
  app.fallthrough();
  app.require_subcommand(1);

  std::string chip, port, boardType, calStyle;
  bool icsp = false, ignoreBlank = false, eepromOverride = false;
  app.add_option("-c,--chip", chip, "chip to use, with or without a leading PIC (e.g. 16F84A)")->type_name("NAME");
  CLI::Option* portOpt = app.add_option("-P,--port", o.Ports,
                                        "COM port number 1 to 9 or a device path; a list such as 1,2,3 runs the "
                                        "command on every board at once");
  portOpt->delimiter(',')->type_name("N|DEVICE[,...]");
  CLI::Option* typeOpt = app.add_option("--board-type", boardType, "programmer board model 0 to 5");
  typeOpt->check(CLI::IsMember({"0", "1", "2", "3", "4", "5"}))->type_name("0-5");
  CLI::Option* icspOpt = app.add_flag("--icsp,!--no-icsp", icsp, "program in circuit (ICSP mode), or not");
  CLI::Option* blankOpt = app.add_flag("--ignore-blank-check,!--blank-check", ignoreBlank,
                                       "program without checking that the chip is blank");
  CLI::Option* calOpt = app.add_option("--cal-style", calStyle,
                                       "calibration word of the chip against the file's: prompt (ask), insert (keep "
                                       "the chip's), use-file");
  calOpt->check(CLI::IsMember({"prompt", "insert", "use-file"}))->type_name("STYLE");
  CLI::Option* eepOpt =
      app.add_flag("--eeprom-override,!--no-eeprom-override", eepromOverride, "EEPROM override of the board");
  app.add_option("--chip-file", o.ChipFile, "chip list to use instead of chipinfo.cid")->type_name("FILE");
  bool yes = false, no = false;
  CLI::Option* yesOpt = app.add_flag("-y,--yes", yes, "answer Yes to every question");
  CLI::Option* noOpt = app.add_flag("-n,--no", no, "answer No to every question");
  yesOpt->excludes(noOpt);
  app.add_flag("-q,--quiet", o.Quiet, "no progress and no information messages; errors only");
  app.add_flag("-v,--verbose", o.Verbose, "also show every status the board passes through");
  app.add_flag("--json", o.Json, "print one result object on standard output");
  app.add_option("--trace", o.TraceFile, "write every byte to and from the board to FILE")->type_name("FILE");

  CLI::App* program = app.add_subcommand("program", "program the chip with a HEX file");
  program->add_option("FILE", o.File, "Intel HEX file")->required();
  CLI::App* read = app.add_subcommand("read", "read the chip into a HEX file (INHX8M, INHX32 for 16-bit cores)");
  read->add_option("FILE", o.File, "HEX file to write")->required();
  CLI::App* verify = app.add_subcommand("verify", "compare the chip with a HEX file");
  verify->add_option("FILE", o.File, "Intel HEX file")->required();
  app.add_subcommand("blank", "check that the chip is blank");
  app.add_subcommand("erase", "erase a flash chip");
  app.add_subcommand("id", "read the chip ID and revision, and name the chips that carry that ID");
  app.add_subcommand("calib", "read the oscillator calibration word and bandgap bits");
  CLI::App* fuses =
      app.add_subcommand("fuses", "show the configuration words of a HEX file and every setting by name (offline)");
  fuses->add_option("FILE", o.File, "Intel HEX file")->required();
  CLI::App* chips = app.add_subcommand("chips", "list the chips of the chip list (offline)");
  chips->add_option("PATTERN", o.Pattern, "only names matching this pattern, e.g. '16F8*'");
  app.add_subcommand("ports", "list the COM ports and their devices (offline)");
  app.add_subcommand("board", "reset the board, show its greeting, model and protocol number");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return esSuccess;
  } catch (const CLI::ParseError& e) {
    std::cerr << "quenzil-cli: " << e.what() << "\n"
              << "Try 'quenzil-cli --help'.\n";
    return esUsage;
  }

  o.Command = app.get_subcommands().front()->get_name();
  if (!chip.empty()) o.Chip = chip;
  if (!boardType.empty()) o.BoardType = std::stoi(boardType);
  if (icspOpt->count()) o.Icsp = icsp;
  if (blankOpt->count()) o.IgnoreBlankCheck = ignoreBlank;
  if (eepOpt->count()) o.EepromOverride = eepromOverride;
  if (calStyle == "prompt") o.CalInsertStyle = 0;
  if (calStyle == "insert") o.CalInsertStyle = 1;
  if (calStyle == "use-file") o.CalInsertStyle = 2;
  if (yes) o.Answers = TAnswerPolicy::Yes;
  if (no) o.Answers = TAnswerPolicy::No;
  if (portOpt->count() && o.Ports.empty()) {
    std::cerr << "quenzil-cli: --port needs a port\n";
    return esUsage;
  }
  return std::nullopt;
}
