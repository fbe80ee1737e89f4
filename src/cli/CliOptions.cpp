#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/Answers.h"
#include "cli/ConsoleView.h"
#include "cli/ExitStatus.h"
#include "cli/ReportCommand.h"
#include "linedb/PgConnection.h"
#include "production/SerialNumber.h"

namespace {

const char kFooter[] = R"(Defaults for the options come from pro.dat and options.txt, the settings files
the window program uses; quenzil-cli never rewrites them. FILE may be - for standard input
(program, verify, fuses) or standard output (read).

Questions are asked on the terminal when standard input is one; otherwise
each is answered by its own option, or by --yes or --no, or the run stops
with exit status 5.

Exit status:
  0    success
  1    operation failed (verify mismatch, write failure, chip not blank)
  2    usage error (bad command line, unknown chip, command not available)
  3    file error (HEX file, chip file, an output that cannot be written, or the
       line's database that cannot be reached or written)
  4    port or board error (cannot open, no greeting, not responding, data error)
  5    a question was left unanswered
  130  cancelled with Ctrl+C (the board is reset; a second Ctrl+C ends at once)
  143  terminated (SIGTERM; the board is reset)
With several ports, the highest status of all boards.

Environment:
  QUENZIL_COM<n>=DEVICE|sim|sim:<type>  the device behind port n
  QUENZIL_SIM_SPEED=line               the simulated board as slow as 19200 baud
  QUENZIL_SIM_SPEED=board              ... and as slow as a board writing flash
  QUENZIL_SIM_CHIP=FILE                the simulated board keeps its chip in FILE
                                       (%n in FILE: the port number)

Examples:
  quenzil-cli -p 16F84A -P 1 program blink.hex
  quenzil-cli -p 16F84A -P 1 -n program blink.hex      what would be written
  quenzil-cli -p 16F84A -P /dev/ttyUSB0 -e -F program blink.hex
  make-firmware | quenzil-cli -p 16F84A program -
  quenzil-cli -p 16F84A read - | srec_cat - -intel -o - -binary > blink.bin
  quenzil-cli help program)";

std::string QuestionsText() {
  std::string text = "Answers to the questions of an unattended run:\n";
  for (const TAnswerOption& a : AnswerOptions()) {
    std::string names = std::string(*a.Letter ? a.Letter + std::string(", ") : "    ") + a.Option;
    names.resize(std::max<size_t>(names.size() + 2, 24), ' ');
    text += "  " + names + a.Asks + "\n";
  }
  return text +
         "  -y, --yes               answers every question Yes\n"
         "      --no                answers every question No\n";
}

// The list splits into ports without its empty items: look at it as given.
bool HasEmptyPort(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    std::string list;
    if ((args[i] == "-P" || args[i] == "--port") && i + 1 < args.size())
      list = args[i + 1];
    else if (args[i].rfind("--port=", 0) == 0)
      list = args[i].substr(7);
    else if (args[i].rfind("-P", 0) == 0 && args[i].size() > 2)
      list = args[i].substr(2);
    else
      continue;
    if (list.empty() || list.front() == ',' || list.back() == ',' || list.find(",,") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

const std::vector<std::string>& CommandNames() {
  static const std::vector<std::string> names = {"program", "read",  "verify", "blank",  "erase",
                                                 "id",      "calib", "fuses",  "sum",    "chips",
                                                 "ports",   "board", "db",     "report", "help"};
  return names;
}

std::optional<int> ParseCliOptions(int argc, char** argv, TCliOptions& o) {
  for (int i = 1; i < argc; ++i) o.Args.push_back(argv[i]);

  CLI::App app{"Programs, reads and checks PIC chips on a programmer board from the command line.", "quenzil-cli"};
  app.footer(QuestionsText() + "\n" + kFooter);
  app.fallthrough();
  app.require_subcommand(0, 1);
  app.allow_extras();

  std::string chip, boardType, calStyle;
  app.add_option("-p,--chip", chip, "chip to use, with or without a leading PIC (e.g. 16F84A)")->type_name("NAME");
  CLI::Option* portOpt = app.add_option("-P,--port", o.Ports,
                                        "COM port number 1 to 9 or a device path; a list such as 1,2,3 runs the "
                                        "command on every board at once");
  portOpt->delimiter(',')->type_name("N|DEVICE[,...]");
  app.add_option("--board-type", boardType, "programmer board model 0 to 5")
      ->check(CLI::IsMember({"0", "1", "2", "3", "4", "5"}).description(""))
      ->type_name("0-5");
  app.add_flag_callback(
      "-n,--dry-run", [&o] { o.DryRun = true; },
      "connect and check chip and file, say what would be written, and write, erase and change "
      "nothing");
  app.add_flag_callback(
      "--icsp", [&o] { o.Icsp = true; }, "program in circuit (ICSP mode)");
  app.add_flag_callback(
      "--no-icsp", [&o] { o.Icsp = false; }, "program in the socket");
  app.add_flag_callback(
      "--ignore-blank-check", [&o] { o.IgnoreBlankCheck = true; }, "program without checking that the chip is blank");
  app.add_flag_callback(
      "--blank-check", [&o] { o.IgnoreBlankCheck = false; }, "check that the chip is blank before programming");
  app.add_flag_callback(
      "--verify-all", [&o] { o.VerifyAll = true; },
      "program: verify the whole chip afterwards, not only the words written (18F chips; the rest is always read "
      "when the blank check is ignored)");
  app.add_flag_callback(
      "--verify-written", [&o] { o.VerifyAll = false; },
      "program: verify the words written; the blank check vouches for the rest");
  app.add_option("--cal-style", calStyle,
                 "calibration word of the chip against the file's: prompt (ask), insert (keep the chip's), use-file")
      ->check(CLI::IsMember({"prompt", "insert", "use-file"}).description(""))
      ->type_name("STYLE");
  app.add_flag_callback(
      "--eeprom-override", [&o] { o.EepromOverride = true; }, "EEPROM override of the board on");
  app.add_flag_callback(
      "--no-eeprom-override", [&o] { o.EepromOverride = false; }, "EEPROM override off");
  app.add_option("--chip-file", o.ChipFile, "chip list to use instead of chipinfo.cid")->type_name("FILE");
  for (const TAnswerOption& a : AnswerOptions()) {
    const std::string names = *a.Letter ? std::string(a.Letter) + "," + a.Option : std::string(a.Option);
    app.add_flag_callback(
        names, [&o, q = a.Question] { o.Allowed.insert(q); }, std::string("answer: ") + a.Asks);
  }
  bool yes = false, no = false, version = false;
  app.add_flag("-y,--yes", yes, "answer Yes to every question");
  app.add_flag("--no", no, "answer No to every question");
  app.add_flag("-q,--quiet", o.Quiet, "no progress and no information messages; errors and the summary only");
  app.add_flag("-v,--verbose", o.Verbose, "also show every status the board passes through");
  app.add_flag("--json", o.Json, "print one result object on standard output");
  app.add_option("--trace", o.TraceFile, "write every byte to and from the board to FILE")->type_name("FILE");
  app.add_option("--serial", o.Serial,
                 "program: write a serial number into each chip, START for the first chip, then STEP more for each "
                 "(decimal or 0x hex)")
      ->type_name("START[:STEP]");
  app.add_option("--serial-at", o.SerialAt,
                 "where the serial number goes: a ROM word address, or for eeprom an "
                 "EEPROM byte address from 0")
      ->type_name("ADDRESS");
  app.add_option("--serial-as", o.SerialAs,
                 "the serial number as RETLW instructions (a byte each), raw program words, or EEPROM bytes; "
                 "big-endian")
      ->check(CLI::IsMember({"retlw", "word", "eeprom"}).description(""))
      ->type_name("retlw|word|eeprom");
  app.add_option("--serial-width", o.SerialWidth,
                 "bytes of the serial number, 1 to 8 (default: as many as START "
                 "needs, at least 2)")
      ->check(CLI::Range(1, 8).description(""))
      ->type_name("N");
  app.add_flag("--serial-burn-failed", o.SerialBurnFailed,
               "a chip that fails uses up its number (by default the next chip gets it)");
  app.add_flag("--serial-overwrite", o.SerialOverwrite, "the serial number may replace data of the file");
  app.add_option("--log", o.LogFile,
                 "append a CSV line for each chip to FILE; with --serial the next number is kept in FILE.serial; "
                 "report reads FILE")
      ->type_name("FILE");
  app.add_option("--db", o.DbUrl,
                 "the line's PostgreSQL database (postgresql://USER@HOST/DATABASE; the password from ~/.pgpass or "
                 "PGPASSFILE): every chip is logged there, and with --series the serial numbers come from it")
      ->type_name("URL");
  app.add_option("--series", o.Series,
                 "program: the series of serial numbers in the --db database; --serial and --serial-at start a new "
                 "one and must match a stored one; report: only the chips of this series")
      ->type_name("NAME");
  app.add_option("--station", o.Station, "this station's name in the --db database (default: HOST:PORT)")
      ->type_name("NAME");
  app.add_flag("-V,--version", version, "print the version and exit");
  app.add_flag("--for-parent", o.ForParent)->group("");  // a board's process of a run on several boards
  app.add_option("--file-name", o.FileName)->group("");

  const auto fileOption = [&](CLI::App* command, const std::string& what) {
    command->add_option("FILE", o.File, what)->required();
  };
  fileOption(app.add_subcommand("program", "program the chip with a HEX file"),
             "Intel HEX file, or - to read it "
             "from standard input");
  fileOption(app.add_subcommand("read", "read the chip into a HEX file (INHX8M, INHX32 for 16-bit cores)"),
             "HEX file to write, or - for standard output");
  fileOption(app.add_subcommand("verify", "compare the chip with a HEX file"),
             "Intel HEX file, or - to read it from standard input");
  app.add_subcommand("blank", "check that the chip is blank");
  app.add_subcommand("erase", "erase a flash chip");
  app.add_subcommand("id", "read the chip ID and revision, and name the chips that carry that ID");
  app.add_subcommand("calib", "read the oscillator calibration word and bandgap bits");
  fileOption(
      app.add_subcommand("fuses", "show the configuration words of a HEX file and every setting by name (offline)"),
      "Intel HEX file, or - to read it from standard input");
  fileOption(app.add_subcommand("sum", "show the checksum and CRC-32 of a HEX file for the chip (offline)"),
             "Intel HEX file, or - to read it from standard input");
  app.add_subcommand("chips", "list the chips of the chip list (offline)")
      ->add_option("PATTERN", o.Pattern, "only names matching this pattern, e.g. '16F8*'");
  app.add_subcommand("ports", "list the COM ports and their devices (offline)");
  app.add_subcommand("board", "reset the board, show its greeting, model and protocol number");
  CLI::App* db = app.add_subcommand("db", "db init URL: create the line's database tables, or upgrade them");
  db->add_option("ACTION", o.DbAction, "init")->required()->check(CLI::IsMember({"init"}).description(""));
  db->add_option("URL", o.DbUrl, "postgresql://USER@HOST/DATABASE; the password comes from ~/.pgpass")->required();
  AddReportCommand(app, o);
  std::string topic;
  app.add_subcommand("help", "show this help, or a command's")->add_option("COMMAND", topic, "a command");
  for (CLI::App* command : app.get_subcommands({}))
    command->footer(
        "The options of quenzil-cli (-p CHIP, -P PORT, ...) go before or after the command:\n"
        "'quenzil-cli --help' lists them.");

  const auto usage = [](const std::string& message) {
    std::cerr << "quenzil-cli: " << ConsoleView::Printable(message) << "\n"
              << "Try 'quenzil-cli --help'.\n";
    return esUsage;
  };
  // avrdude's -V means "do not verify": never take it for a run that does
  // nothing and succeeds.
  const std::string versionAlone =
      "-V (--version) prints the version and goes with no command; it does not mean \"do not verify\"";
  const auto versionGiven = [&o] {
    for (const std::string& a : o.Args) {
      if (a == "--") break;
      if (a == "-V" || a == "--version") return true;
    }
    return false;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return esSuccess;
  } catch (const CLI::ParseError& e) {
    return usage(versionGiven() ? versionAlone : e.what());
  }
  if (version && (!app.get_subcommands().empty() || !app.remaining().empty())) return usage(versionAlone);
  if (version) {
    std::cout << "quenzil-cli " << QUENZIL_VERSION << "\n";
    return esSuccess;
  }
  const std::vector<std::string> extra = app.remaining();
  const bool optionLeft = !extra.empty() && extra.front().size() > 1 && extra.front()[0] == '-';
  if (app.get_subcommands().empty() && !optionLeft) {
    std::string commands;
    for (const std::string& c : CommandNames()) commands += (commands.empty() ? "" : ", ") + c;
    if (extra.empty()) return usage("no command given; the commands are: " + commands);
    return usage("unknown command '" + extra.front() + "'; the commands are: " + commands);
  }
  if (!extra.empty()) {
    if (extra.front() == "-c") return usage("unknown option -c: the chip is -p or --chip");
    return usage((optionLeft ? "unknown option " : "unexpected argument ") + extra.front());
  }

  o.Command = app.get_subcommands().front()->get_name();
  if (o.Command == "help") {
    if (topic.empty()) {
      std::cout << app.get_formatter()->make_help(&app, "", CLI::AppFormatMode::Normal);
      return esSuccess;
    }
    CLI::App* command = nullptr;
    try {
      command = topic == "help" ? nullptr : app.get_subcommand(topic);
    } catch (const CLI::OptionNotFound&) {
    }
    if (!command) return usage("no command '" + topic + "' to help with");
    std::cout << command->help();
    return esSuccess;
  }
  if (!chip.empty()) o.Chip = chip;
  if (!boardType.empty()) o.BoardType = std::stoi(boardType);
  if (calStyle == "prompt") o.CalInsertStyle = 0;
  if (calStyle == "insert") o.CalInsertStyle = 1;
  if (calStyle == "use-file") o.CalInsertStyle = 2;
  if (yes && no) return usage("--yes and --no cannot go together");
  if (!o.Serial.empty() || !o.SerialAt.empty()) {
    std::string error;
    TSerialSeries series;
    uint64_t address = 0;
    if (o.Command != "program") return usage("--serial goes with program");
    if (o.Serial.empty() || o.SerialAt.empty()) return usage("--serial and --serial-at go together");
    if (!ParseSerialSeries(o.Serial, series, error)) return usage("--serial " + o.Serial + ": " + error);
    if (!ParseNumber(o.SerialAt, address) || address > 0xFFFFFF)
      return usage("--serial-at " + o.SerialAt + ": give an address such as 0x0100");
    if (o.LogFile.empty() && o.DbUrl.empty())
      return usage("--serial needs --log FILE (the next number is kept beside the log) or --db URL --series NAME");
    if (!o.DbUrl.empty() && o.Series.empty()) return usage("--serial with --db needs --series NAME");
  }
  if (!o.Series.empty() && o.Command != "program" && o.Command != "report")
    return usage("--series goes with program and report");
  if ((!o.Series.empty() || !o.Station.empty()) && o.DbUrl.empty())
    return usage("--series and --station need --db URL");
  // The URL stays out of the message: it may hold the password it must not.
  if (!o.DbUrl.empty() && o.Command != "db")
    if (const std::string problem = DbUrlProblem(o.DbUrl); !problem.empty()) return usage("--db: " + problem);
  if (o.Command == "report")
    if (const std::string why = ReportUsageProblem(o); !why.empty()) return usage(why);
  if (o.Command == "read" && o.File == "-" && o.Json)
    return usage("read - writes the HEX file on standard output: --json cannot go there too");
  if (yes) o.Answers = TAnswerPolicy::Yes;
  if (no) o.Answers = TAnswerPolicy::No;
  if (portOpt->count()) {
    if (o.Ports.empty() || HasEmptyPort(o.Args)) return usage("--port: an empty port in the list");
    for (size_t i = 0; i < o.Ports.size(); ++i) {
      for (size_t k = 0; k < i; ++k)
        if (o.Ports[k] == o.Ports[i]) return usage("--port: port " + o.Ports[i] + " is in the list twice");
    }
  }
  return std::nullopt;
}
