// The production report: a CSV log read back (damaged and hostile lines
// included), the counts per station and in total, and what quenzil-cli
// report prints and writes: the JSON, the table and the page with its charts.
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "CliFixture.h"
#include "base/TextFile.h"
#include "production/ProductionLog.h"
#include "report/CsvLog.h"
#include "report/IsoTime.h"
#include "report/LineReport.h"

namespace {

// The trailing slash matters, since file names are appended to this directly.
const std::string kData = std::string(QUENZIL_TEST_DATA) + "/report/";

// The fixture's times are an hour east of UTC, and so is every run here.
const std::map<std::string, std::string> kZone = {{"TZ", "CET-1"}};

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string, so a missing page shows up in the checks that look for text on it.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Unescaped(std::string text) {
  // The ampersand has to come last. "&amp;lt;" stands for the text "&lt;", and undoing "&amp;"
  // first would leave an entity for the "&lt;" step to turn into "<".
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    // The search goes on behind the replacement, so what was just put in is not read again:
    // "&amp;amp;" becomes "&amp;" and stays so.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

// The attributes of every bar of one chart on the page, unescaped.
std::vector<std::map<std::string, std::string>> Bars(const std::string& html, const std::string& chart) {
  std::vector<std::map<std::string, std::string>> bars;
  // The match needs xmlns and id as the first two attributes of the svg tag, in this order and
  // spacing. A page that writes them otherwise counts as having no such chart.
  const size_t start = html.find("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + chart + "\"");
  // A missing chart gives no bars and no failure here; the callers notice it when they compare the
  // bars with the numbers they expect.
  if (start == std::string::npos) return bars;
  // Cutting at the closing tag keeps the bars of a later chart out of this one.
  const std::string svg = html.substr(start, html.find("</svg>", start) - start);
  // The match ends at the first ">", so this relies on the page escaping that character inside
  // attribute values, as it must for a station named "<script>".
  static const std::regex rect("<rect class=\"bar\"([^>]*)>");
  static const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
  for (auto r = std::sregex_iterator(svg.begin(), svg.end(), rect); r != std::sregex_iterator(); ++r) {
    // The inner iterator points into the string it searches, so the matched text needs a named
    // copy that lives as long as the loop.
    const std::string attributes = (*r)[1];
    std::map<std::string, std::string> bar;
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); a != std::sregex_iterator();
         ++a)
      bar[(*a)[1]] = Unescaped((*a)[2]);
    bars.push_back(bar);
  }
  return bars;
}

class Report : public Cli {
 protected:
  CliRun RunReport(std::vector<std::string> args) {
    // The subcommand goes in front of the options. The arguments are taken by value, so a caller's
    // own list stays as it was.
    args.insert(args.begin(), "report");
    return Run(args, kZone);
  }
};

TEST_F(Report, KnownLogGivesItsJsonAndAPageWhoseChartsHoldTheSameNumbers) {
  const std::string page = Dir.Path + "line.html";
  const CliRun run = RunReport({"--log", kData + "line.csv", "--json", "--html", page});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  nlohmann::json result = nlohmann::json::parse(run.Out);
  EXPECT_EQ(result["log"], kData + "line.csv");
  // The path depends on where the test data lies, so it is checked by itself and taken out before
  // the rest is compared with the stored JSON.
  result.erase("log");
  const nlohmann::json expected = nlohmann::json::parse(FileText(kData + "line.json"));
  EXPECT_EQ(result, expected) << result.dump(2);

  const std::string html = FileText(page);
  // Chips per hour per station: one bar for each station's hour, as tall as
  // its count says.
  std::map<std::pair<std::string, std::string>, int> drawn, logged;
  double scale = 0;
  for (const auto& bar : Bars(html, "chips-per-hour")) {
    const int chips = std::stoi(bar.at("data-chips"));
    drawn[{bar.at("data-station"), bar.at("data-hour")}] = chips;
    // Dividing by the count gives the height of one chip, which must agree from bar to bar. The
    // first bar sets the scale. A bar for zero chips would give no usable height per chip.
    const double perChip = std::stod(bar.at("height")) / chips;
    if (scale == 0) scale = perChip;
    // The tolerance is per chip, which leaves room for rounded heights: at 20 per chip, a bar of 3
    // chips may be 57 to 63 high.
    EXPECT_NEAR(perChip, scale, 1.0) << bar.at("data-station") << " " << bar.at("data-hour");
  }
  for (const auto& station : expected["stations"])
    for (const auto& hour : station["per_hour"]) logged[{station["station"], hour["hour"]}] = hour["chips"];
  // Equal maps mean that no hour with chips lacks its bar and no bar stands for an hour that the
  // JSON does not list.
  EXPECT_EQ(drawn, logged);
  // Failures by kind, whatever the area.
  std::map<std::string, int> kinds;
  // The count is assigned, not added up, so a kind split into two bars of 1 would fail against the
  // 2 expected below.
  for (const auto& bar : Bars(html, "failures-by-kind")) kinds[bar.at("data-kind")] = std::stoi(bar.at("data-count"));
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"difference", 2}, {"no-board", 1}}));
  // The page stands alone: nothing to run, nothing to fetch.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_FALSE(std::regex_search(html, std::regex("(src|href)=")));
  EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);
}

TEST_F(Report, TableNamesEveryStationAndTheTotal) {
  const CliRun run = RunReport({"--log", kData + "line.csv"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Column padding is folded to one space, so the rows can be compared without fixing the column
  // widths.
  const std::regex spaces(" +");
  std::vector<std::string> rows;
  std::istringstream in(run.Out);
  for (std::string line; std::getline(in, line);) rows.push_back(std::regex_replace(line, spaces, " "));
  // The rows are read by index below: a heading, two stations and the total. A shorter table has
  // to stop the test here.
  ASSERT_GE(rows.size(), 4u) << run.Out;
  EXPECT_EQ(rows[1], "1 /dev/ttyUSB0 5 4 1 4 2026-12-16T09:00:30+01:00 2026-12-16T10:00:00+01:00 5.0");
  EXPECT_EQ(rows[2], "2 /dev/ttyUSB1 4 2 2 3 2026-12-16T09:00:40+01:00 2026-12-16T10:30:00+01:00 2.7");
  // The counts are sums, 5 + 4 = 9 chips and 4 + 2 = 6 good ones, but the rate is not. Nine chips
  // in about an hour and a half make 6.0 an hour, not 5.0 + 2.7.
  EXPECT_EQ(rows[3], "total 9 6 3 7 2026-12-16T09:00:30+01:00 2026-12-16T10:30:00+01:00 6.0");
  EXPECT_NE(run.Out.find("2 /dev/ttyUSB1: 1 no-board\n"), std::string::npos) << run.Out;
}

TEST_F(Report, SinceCountsOnlyTheChipsFromThen) {
  // The limit is inclusive: 10:00:00 gives 3 chips and one second later gives 2. Times without an
  // offset are read in the zone of the run, and a date alone means its midnight.
  const struct {
    std::string Since;
    int Chips;
  } cases[] = {
      {"2026-12-16T10:00:00+01:00", 3},  // the 10:00 chip counts
      {"2026-12-16T09:00:00Z", 3},       // the same hour in UTC
      {"2026-12-16T10:00", 3},           // local time
      {"2026-12-16 10:00:01", 2},       {"2026-12-16", 9}, {"2026-12-17", 0},
  };
  for (const auto& c : cases) {
    const CliRun run = RunReport({"--log", kData + "line.csv", "--json", "--since", c.Since});
    // A limit after the last chip is no error: the run still ends with 0 and reports no chips.
    ASSERT_EQ(run.Status, 0) << c.Since << ": " << run.Err;
    const nlohmann::json result = nlohmann::json::parse(run.Out);
    EXPECT_EQ(result["total"]["chips"], c.Chips) << c.Since;
  }
  const CliRun run = RunReport({"--log", kData + "line.csv", "--since", "yesterday"});
  // An option that cannot be understood ends with 2, whereas a file that cannot be read or written
  // ends with 3.
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("--since yesterday: give a time"), std::string::npos) << run.Err;
}

// Log fields are outside input: damaged lines are left out and named by
// their number, hostile text comes out as text, never as markup or formula.
TEST_F(Report, DamagedAndHostileLinesAreNamedAndEscaped) {
  const std::string header = LogHeader();
  const std::string text =
      header +
      "2026-12-16T09:00:00+01:00,\"<script>alert(1)</script>\",Quenzil,16F84A,a.hex,,,7,program,ok,,,,1.00,,\r\n"
      "2026-12-16T09:01:00+01:00,\"a \"\"quoted\"\", port\",Quenzil,16F84A,a.hex,,,,program,failed,difference,"
      "'@SUM(A1),0x0001,1.00,,\n"  // LF alone
      "2026-12-16T09:02:00+01:00,\"unclosed,Quenzil,16F84A,a.hex,,,,program,ok,,,,1.00,,\r\n"
      "2026-12-16T09:03:00+01:00,short,line\r\n"
      "16/12/2026 09:04,p,Quenzil,16F84A,a.hex,,,,program,ok,,,,1.00,,\r\n"
      "2026-12-16T09:05:00+01:00,p,Quenzil,16F84A,a.hex,,,,program,perhaps,,,,1.00,,\r"  // CR alone
      "2026-12-16T09:06:00+01:00,'=1+2,Quenzil,16F84A,a.hex,,,,program,ok,,,,-3,,\r\n"
      "2026-12-16T09:07:00+01:00,'=1+2,Quenzil,16F84A,a.hex,,,,program,ok,,,,2.00,,\r\n";
  const std::string log = Dir.Write("hostile.csv", text);
  const std::string page = Dir.Path + "hostile.html";
  const CliRun run = RunReport({"--log", log, "--json", "--html", page});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json result = nlohmann::json::parse(run.Out);
  std::vector<int> lines;
  // A damaged line is reported twice, in the JSON and on the error output, with the same number
  // and reason.
  for (const auto& d : result["damaged_lines"]) {
    lines.push_back(d["line"]);
    EXPECT_NE(
        run.Err.find(" line " + std::to_string(d["line"].get<int>()) + " left out: " + d["reason"].get<std::string>()),
        std::string::npos)
        << run.Err;
  }
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 8}));
  EXPECT_EQ(result["damaged_lines"][1]["reason"], "3 fields where the header has 16");
  std::vector<std::string> stations;
  // The order is by name, not by first appearance: "<" sorts before "=" and that before "a",
  // although the quoted name comes before "=1+2" in the log.
  for (const auto& s : result["stations"]) stations.push_back(s["station"]);
  // The formula guard the log adds is taken off again.
  EXPECT_EQ(stations, (std::vector<std::string>{"<script>alert(1)</script>", "=1+2", "a \"quoted\", port"}));
  EXPECT_EQ(result["total"]["failures"][0]["area"], "@SUM(A1)");

  const std::string html = FileText(page);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  std::set<std::string> drawn;
  // The attributes come back unescaped from Bars, so they can be compared with the raw names in
  // the JSON.
  for (const auto& bar : Bars(html, "chips-per-hour")) drawn.insert(bar.at("data-station"));
  EXPECT_EQ(drawn, std::set<std::string>(stations.begin(), stations.end()));
  EXPECT_NE(html.find("<li>line 4: a quoted field is not closed</li>"), std::string::npos);
}

TEST_F(Report, EmptyLogIsAReportOfNoChips) {
  // A file of zero bytes and one with just the header must give the same report; a missing header
  // is no damage when nothing follows.
  for (const std::string& text : {std::string(), LogHeader()}) {
    const std::string log = Dir.Write("empty.csv", text);
    const CliRun run = RunReport({"--log", log, "--json", "--html", Dir.Path + "empty.html"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const nlohmann::json result = nlohmann::json::parse(run.Out);
    EXPECT_EQ(result["stations"], nlohmann::json::array());
    EXPECT_EQ(result["total"]["chips"], 0);
    // Without chips there is no first time and no rate. Both are null, so that a reader cannot
    // take a 0 for a measured value.
    EXPECT_TRUE(result["total"]["first"].is_null());
    EXPECT_TRUE(result["total"]["chips_per_hour"].is_null());
    EXPECT_NE(Dir.Read("empty.html").find("<p>No chips in the log.</p>"), std::string::npos);
  }
}

TEST_F(Report, WhatCannotBeReadOrWrittenEndsWithItsStatus) {
  // Nothing writes to this pipe, so a plain open for reading would wait without end. The program
  // has to see that it is no regular file before it reads.
  mkfifo((Dir.Path + "pipe.csv").c_str(), 0666);
  Dir.Write("old.html", "the page before");
  // Wrong or conflicting arguments end with 2, files that fail with 3. In the last case "-" sends
  // the page to standard output, where the JSON would go as well.
  const struct {
    std::vector<std::string> Args;
    int Status;
    std::string Says;
  } cases[] = {
      {{"--log", Dir.Path + "none.csv"}, 3, "the log cannot be read: " + Dir.Path + "none.csv: No such file"},
      {{"--log", Dir.Path + "pipe.csv"}, 3, "the log cannot be read: " + Dir.Path + "pipe.csv: Not a regular file"},
      {{"--log", Dir.Path}, 3, "Is a directory"},
      {{}, 2, "report needs the log to read: --log FILE or --db URL"},
      {{"--log", kData + "line.csv", "--html", Dir.Path + "no/such/page.html"}, 3, "the page cannot be written to"},
      {{"--log", kData + "line.csv", "--html", "-", "--json"}, 2, "--json cannot go there too"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunReport(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Says << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
  // A page is replaced whole.
  const CliRun run = RunReport({"--log", kData + "line.csv", "--html", Dir.Path + "old.html"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // With position 0, rfind can match at the very start and nowhere else, so this fails if the old
  // text still leads the file.
  EXPECT_EQ(Dir.Read("old.html").rfind("<!DOCTYPE html>", 0), 0u);
}

// What the program logs, the report reads back as it was.
TEST(CsvLog, ReadsBackWhatTheLogWrote) {
  // The names starting with "=", "+", "-" or "@" are those a spreadsheet would take for formulas.
  // "'quoted'" starts with an apostrophe of its own, which must not be lost as if it were the
  // guard.
  for (const std::string name :
       {"plain", "=1+2", "+x", "-5", "@SUM(A1)", "a \"quoted\", name", " spaced ", "<b>&amp;</b>", "'quoted'"}) {
    TLogEntry entry;
    entry.Time = 1797400000;
    entry.Port = name;
    entry.Board = name;
    entry.Chip = name;
    entry.File = name;
    entry.Serial = "42";
    entry.Operation = "program";
    entry.Outcome.Kind = TOutcomeKind::Difference;
    entry.Outcome.Area = name;
    // The address is read back as text, padded to four digits: 0x1A0 becomes "0x01A0".
    entry.Outcome.Address = 0x1A0;
    // 2.5 has an exact binary form, so the value can be compared for equality after its trip
    // through text.
    entry.Seconds = 2.5;
    const TCsvLog log = ParseCsvLog(SplitLines(LogHeader() + LogLine(entry)));
    ASSERT_EQ(log.Records.size(), 1u) << name;
    const TLogRecord& r = log.Records[0];
    EXPECT_EQ(r.Time, entry.Time);
    EXPECT_EQ(r.Port, name);
    EXPECT_EQ(r.Board, name);
    EXPECT_EQ(r.Chip, name);
    EXPECT_EQ(r.File, name);
    EXPECT_EQ(r.FailureArea, name);
    EXPECT_EQ(r.FailureKind, "difference");
    EXPECT_EQ(r.FailureAddress, "0x01A0");
    EXPECT_EQ(r.Serial, "42");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Seconds, 2.5);
  }
}

TEST(CsvLog, SplitsQuotedFields) {
  // An empty line is one empty field, and a comma at the end opens another. A quote may open a
  // field just at its start, and after the closing quote a comma or the end must follow.
  const struct {
    std::string Line;
    bool Ok;
    std::vector<std::string> Fields;
  } cases[] = {
      {"a,b,,c", true, {"a", "b", "", "c"}},
      {"", true, {""}},
      {"\"a,b\",\"say \"\"hi\"\"\",\"\"", true, {"a,b", "say \"hi\"", ""}},
      {"a,", true, {"a", ""}},
      {"\"open", false, {}},
      {"\"closed\"x", false, {}},
      {"in\"side", false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> fields;
    EXPECT_EQ(SplitCsvLine(c.Line, fields), c.Ok) << c.Line;
    // After a refused line the contents of the fields are left open; just the result counts.
    if (c.Ok) {
      EXPECT_EQ(fields, c.Fields) << c.Line;
    }
  }
}

TEST(IsoTime, ReadsTheLogsFormAndWhatUsersType) {
  // In a POSIX zone string the sign is reversed, so "CET-1" is one hour ahead of UTC, with no
  // summer time.
  setenv("TZ", "CET-1", 1);
  tzset();
  const std::time_t nine = 1797408000;  // 2026-12-16T08:00:00Z
  // Offsets are subtracted: 03:30 at -04:30 is 08:00 UTC. A date alone is local midnight, nine
  // hours before nine. The whole text must fit, so a trailing space or an offset without minutes
  // is refused, as are days that the calendar lacks.
  const struct {
    std::string Text;
    std::optional<std::time_t> Time;
  } cases[] = {
      {"2026-12-16T09:00:00+01:00", nine},
      {"2026-12-16T09:00:00+0100", nine},
      {"2026-12-16T08:00:00Z", nine},
      {"2026-12-16T03:30:00-04:30", nine},
      {"2026-12-16T09:00", nine},  // local
      {"2026-12-16 09:00:00", nine},
      {"2026-12-16", nine - 9 * 3600},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2026-02-29", std::nullopt},
      {"2026-12-16T24:00", std::nullopt},
      {"2026-12-16T09:00:00+01", std::nullopt},
      {"2026-12-16T09:00:00 ", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"26-12-16", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    std::time_t time = 0;
    EXPECT_EQ(ParseIsoTime(c.Text, time), c.Time.has_value()) << c.Text;
    if (c.Time) {
      EXPECT_EQ(time, *c.Time) << c.Text;
    }
  }
  // What the log writes, it reads.
  std::time_t back = 0;
  // The odd 7 seconds show that the written form keeps the seconds.
  ASSERT_TRUE(ParseIsoTime(IsoLocalTime(nine + 7), back));
  EXPECT_EQ(back, nine + 7);
}

TEST(LineReport, FirstAndLastChipByTimeAndNoRateWithoutAWindow) {
  TLogRecord late, early;
  late.Time = 2000;
  late.Port = "1";
  late.Ok = true;
  early.Time = 1000;
  early.Port = "1";
  early.Seconds = 800;
  // The later chip is given first, so the result cannot lean on the order of the records.
  const TLineReport two = MakeLineReport({late, early});
  // First is the time logged for the chip, 1000, and not its start at 1000 - 800 = 200, which just
  // the rate goes by.
  EXPECT_EQ(two.Total.First, 1000);
  EXPECT_EQ(two.Total.Last, 2000);
  // From the first chip's start: two chips in 1800 seconds.
  EXPECT_EQ(two.Total.ChipsPerHour, 4.0);
  // One chip with no duration set spans no time, so there is nothing to divide by and the rate
  // stays empty.
  EXPECT_EQ(MakeLineReport({late}).Total.ChipsPerHour, std::nullopt);
  // A record's own station comes before its port.
  late.Station = "bench-a";
  // Both records have port "1", but one now counts under "bench-a" and the other still under its
  // port, which makes two stations.
  EXPECT_EQ(MakeLineReport({late, early}).Stations.size(), 2u);
}

}  // namespace
