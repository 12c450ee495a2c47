// The run reports of orbisk-sim: the run history, the summary e-mail, the
// graph image and the duration text.
#include "reports/reports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orbisk/error.h"
#include "reference_host.h"
#include "reports/email.h"
#include "reports/graph.h"
#include "reports/run_files.h"
#include "support/expect_error.h"
#include "support/faults.h"
#include "support/portable.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orbisk_sim {
namespace {

using drovik::test::RaisesError;
using orbisk::Value;
namespace fs = std::filesystem;

// Calls the report operations by name through a ReferenceHost on a fresh temporary directory, then
// reads back what they left there: JSON lines for history and balances, messages in outbox, images
// in graphs. The fixture ties a Reports object to the host with add_report_ops, and both must be
// alive whenever a test calls an operation. The run id held by Reports names the files of a run
// and marks its lines. The POSIX tests at the end use child processes to see what stays on disk
// when a write fails or several writers replace one file.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A last line without its newline is returned like the others, so the number of lines does not
// show whether the file ends properly. A file that cannot be opened gives no lines.
std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Nine values by position: date, casino, strategy, base unit, initial balance, goal, final
// balance, outcome and duration. The history entry names them in this order.
const Value kRecord = Value::array({"07/03/2025", "Demo", "KEX Drovik", 1, 100, 100, 230, "Won", "0:01:00"});

// The eleven values that send_email takes by position; the sender is not among them and goes in as
// the named value from_addr.
Value summary_values() {
  return Value::array({"Demo", "Table 1", "player@example.org", "Won", "USD", 1, 100, 230, 100, "0:01:00", "KEX Drovik"});
}

// Gives each test its own directory, host and Reports, so that files and counts from one test
// cannot show up in another.
class SimReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory comes first, because both the host's options and Reports are given its path.
    dir_ = drovik::test::make_temp_dir("sim_reports_");
    HostOptions o;
    o.data_dir = dir_;
    host_ = std::make_unique<ReferenceHost>(o);
    reports_ = std::make_unique<Reports>(dir_, nullptr);
    add_report_ops(*host_, *reports_);
  }
  // Both objects go before the directory is removed, so that neither can still be using a file in
  // it.
  void TearDown() override {
    reports_.reset();
    host_.reset();
    fs::remove_all(dir_);
  }
  // Named values default to an empty object, so most tests pass only the positional ones.
  Value op(const std::string& name, Value args, Value kwargs = Value::object()) {
    return host_->orbisk(name, args, kwargs);
  }
  const std::string& run() const { return reports_->files().run_id(); }

  fs::path dir_;
  std::unique_ptr<ReferenceHost> host_;
  std::unique_ptr<Reports> reports_;
};

TEST(SimReportsFormatTime, HoursMinutesSeconds) {
  struct Case {
    Value seconds;
    const char* text;
  };
  // 3723 is 1 * 3600 + 2 * 60 + 3. A fraction is cut off, not rounded: 59.9 stays at 59. Hours do
  // not roll over into days, so 100000 seconds are 27:46:40, and a negative time has its sign in
  // front of the whole text.
  const Case cases[] = {{0, "0:00:00"},      {59, "0:00:59"},       {60, "0:01:00"},   {3723, "1:02:03"},
                        {59.9, "0:00:59"},   {100000, "27:46:40"}, {-5, "-0:00:05"}, {3600.0, "1:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
  // A text is refused even when it reads as a number.
  EXPECT_THAT([] { format_duration("59"); },
              RaisesError(orbisk::ErrorKind::kHost, "format_time: the seconds must be a number, not string \"59\""));
}

TEST_F(SimReportsTest, FormatTimeIsAnOperation) {
  EXPECT_EQ(op("format_time", Value::array({59})), Value("0:00:59"));
  EXPECT_THAT(
      [&] {
        op("format_time", Value::array({1, 2}));
      },
      RaisesError(orbisk::ErrorKind::kHost, "format_time takes 1 value (seconds), not 2"));
}

// Both lists go through the same operation, spins first and balances second; n counts the calls
// within the run and tells them apart. A record becomes one history line that holds the values by
// name and, under "record", the array as it came.
TEST_F(SimReportsTest, HistoryAndBalancesAreWholeJsonLines) {
  op("save_balance", Value::array({Value::array({0, 1, 2, 3})}));
  op("save_balance", Value::array({Value::array({100, 88, 90, 230})}));
  op("save_data", Value::array({kRecord}));

  std::vector<std::string> balances = lines_of(dir_ / "balances.jsonl");
  ASSERT_EQ(balances.size(), 2u);
  Value first = orbisk::from_json_text(balances[0]), second = orbisk::from_json_text(balances[1]);
  EXPECT_EQ(first["run"], Value(run()));
  EXPECT_EQ(first["n"], Value(1));
  EXPECT_EQ(first["list"], Value::array({0, 1, 2, 3}));
  EXPECT_EQ(second["n"], Value(2));
  EXPECT_EQ(second["list"], Value::array({100, 88, 90, 230}));

  std::vector<std::string> history = lines_of(dir_ / "history.jsonl");
  ASSERT_EQ(history.size(), 1u);
  Value entry = orbisk::from_json_text(history[0]);
  // The keys are collected as they come, so the comparison checks their order as well as their
  // names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : entry.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"run", "saved_at", "date", "casino", "strategy", "base_unit",
                                            "initial_balance", "goal", "final_balance", "outcome", "duration",
                                            "money_from", "record"}));
  EXPECT_EQ(entry["money_from"], Value("the strategy's books as it saved them, not compared with the table's balance"))
      << "a run that the host does not summarise, as one played with call";
  EXPECT_EQ(entry["run"], Value(run()));
  EXPECT_EQ(entry["outcome"], Value("Won"));
  EXPECT_EQ(entry["final_balance"], Value(230));
  EXPECT_EQ(entry["record"], kRecord);
  EXPECT_EQ(reports_->last_record(), kRecord);
  EXPECT_EQ(reports_->balances_saved(), 2);
}

TEST_F(SimReportsTest, AnotherRunAppendsAndARecordOfAnotherShapeIsKeptAsItCame) {
  op("save_data", Value::array({kRecord}));
  // A second Reports on the same directory plays the part of a later run: it has its own run id
  // and must add to the history, not start it again.
  Reports next(dir_, nullptr);
  next.save_data(Value::array({"only", "three", 3}));
  std::vector<std::string> history = lines_of(dir_ / "history.jsonl");
  ASSERT_EQ(history.size(), 2u);
  Value later = orbisk::from_json_text(history[1]);
  EXPECT_NE(later["run"], Value(run()));
  // Three values do not fit the nine named fields, so none is guessed at; the array itself is
  // still kept.
  EXPECT_FALSE(later.contains("outcome"));
  EXPECT_EQ(later["record"], Value::array({"only", "three", 3}));
}

// The file starts with half a line and no newline. Saving has to end that line first, or the new
// record would be glued to it and neither could be parsed.
TEST_F(SimReportsTest, ALineCutShortByACrashDoesNotSwallowTheNextRecord) {
  { std::ofstream(dir_ / "history.jsonl", std::ios::binary) << "{\"run\":\"earlier\",\"sav"; }
  op("save_data", Value::array({kRecord}));
  std::vector<std::string> history = lines_of(dir_ / "history.jsonl");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0], "{\"run\":\"earlier\",\"sav");
  EXPECT_EQ(orbisk::from_json_text(history[1])["record"], kRecord);
  // Looks at the raw bytes, since lines_of would hide a missing final newline.
  EXPECT_EQ(read_all(dir_ / "history.jsonl").back(), '\n');
}

// The second message of a run gets "-2" in its file name, so the first is not overwritten. The
// From lines of the two files show which message went where.
TEST_F(SimReportsTest, SendEmailWritesTheMessageIntoTheOutbox) {
  op("send_email", summary_values(), Value{{"from_addr", "support@drovik.example"}});
  op("send_email", summary_values(), Value{{"from_addr", "other@drovik.example"}});
  ASSERT_EQ(reports_->emails().size(), 2u);
  EXPECT_EQ(reports_->emails()[0], dir_ / "outbox" / (run() + ".eml"));
  EXPECT_EQ(reports_->emails()[1], dir_ / "outbox" / (run() + "-2.eml"));
  std::string first = read_all(reports_->emails()[0]);
  EXPECT_EQ(first.rfind("From: support@drovik.example\r\nTo: player@example.org\r\n", 0), 0u) << first;
  EXPECT_NE(first.find("\r\nMessage-ID: <" + run() + "@orbisk-sim.invalid>\r\n"), std::string::npos);
  EXPECT_NE(read_all(reports_->emails()[1]).find("From: other@drovik.example\r\n"), std::string::npos);

  // The eleven values alone are not enough, and a named value other than from_addr is refused, not
  // ignored.
  EXPECT_THAT([&] { op("send_email", summary_values()); },
              RaisesError(orbisk::ErrorKind::kHost, "send_email: the sender (from_addr) is missing"));
  EXPECT_THAT(
      [&] {
        op("send_email", summary_values(), Value{{"from_addr", "a@b.c"}, {"cc", "x@y.z"}});
      },
      RaisesError(orbisk::ErrorKind::kHost, "send_email takes no named value 'cc'"));
  Value bad = summary_values();
  // The line break in the recipient must stop the message before anything is written, as the
  // unchanged counts of two below confirm.
  bad[2] = "a@b.c\nBcc: d@e.f";
  EXPECT_THAT([&] { op("send_email", bad, Value{{"from_addr", "a@b.c"}}); }, RaisesError(orbisk::ErrorKind::kHost));
  EXPECT_EQ(reports_->emails().size(), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outbox"), fs::directory_iterator()), 2)
      << "a refused message leaves no file behind";
}

TEST_F(SimReportsTest, TheGraphWindowDrawsAnSvgImage) {
  // The four values are title, series, icon and initial balance.
  std::unique_ptr<orbisk::HostGraph> graph =
      host_->live_graph(Value::array({"Live Stats", "KEX Drovik", "assets/Orbisk_logo.ico", 100}));
  fs::path file = dir_ / "graphs" / (run() + ".svg");
  EXPECT_FALSE(fs::exists(file)) << "nothing is drawn before the first update";
  graph->call("update_graph", Value::array({"KEX Drovik", Value::array({0}), Value::array({100}), 0}));
  // Each update hands over the full lists, not just the new spins, and the image is drawn anew
  // from them. The last value, 64, is the next stake shown in the caption.
  graph->call("update_graph",
              Value::array({"KEX Drovik", Value::array({0, 1, 2}), Value::array({100, 88, 90.5}), 64}));
  std::string svg = read_all(file);
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(svg.find("<title>Live Stats - KEX Drovik</title>"), std::string::npos);
  std::size_t points = svg.find("points=\"");
  ASSERT_NE(points, std::string::npos);
  // Skips the 8 characters of points=" and reads up to the closing quote. Each point is written as
  // x,y, so three commas mean three points.
  std::string list = svg.substr(points + 8, svg.find('"', points + 8) - points - 8);
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 3) << list;
  EXPECT_NE(svg.find("KEX Drovik: spin 2, balance 90.5, next stake 64 (run in progress)"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  graph->call("keep_alive", Value::array());
  // run takes no values; it marks the graph as finished and draws the image once more, which
  // changes "run in progress" to "run finished".
  graph->call("run", Value::array());
  EXPECT_NE(read_all(file).find("(run finished)"), std::string::npos);
  ASSERT_EQ(reports_->graphs().size(), 1u);
  EXPECT_EQ(reports_->graphs()[0].file, file);
  EXPECT_TRUE(reports_->graphs()[0].finished);
  EXPECT_EQ(reports_->graphs()[0].points, 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "graphs"), fs::directory_iterator()), 1)
      << "a temporary was left beside the image";
}

// Each refusal names the operation and what was wrong with the values. A window refused at
// creation must not be listed among the graphs either.
TEST_F(SimReportsTest, TheGraphWindowRefusesWhatItCannotDraw) {
  EXPECT_THAT(
      [&] {
        host_->live_graph(Value::array({"Live Stats", "KEX Drovik", "icon"}));
      },
      RaisesError(orbisk::ErrorKind::kHost, "LiveGraph takes 4 values (title, series, icon, initial_balance), not 3"));
  EXPECT_TRUE(reports_->graphs().empty());
  auto graph = host_->live_graph(Value::array({"Live Stats", "KEX Drovik", "icon", 100}));
  EXPECT_THAT(
      [&] {
        // Spins and balances are paired by position, so lists of different lengths cannot be
        // drawn.
        graph->call("update_graph", Value::array({"KEX Drovik", Value::array({0, 1}), Value::array({100}), 0}));
      },
      RaisesError(orbisk::ErrorKind::kHost, "update_graph: 2 spins but 1 balances"));
  EXPECT_THAT(
      [&] {
        graph->call("update_graph", Value::array({"KEX Drovik", Value::array({0}), Value::array({"x"}), 0}));
      },
      RaisesError(orbisk::ErrorKind::kHost, "update_graph: entry 0 of the balances must be a number, not string \"x\""));
  EXPECT_THAT([&] { graph->call("zoom", Value::array()); },
              RaisesError(orbisk::ErrorKind::kHost, "the graph window has no operation 'zoom'"));
  EXPECT_THAT([&] { graph->call("run", Value::array({1})); },
              RaisesError(orbisk::ErrorKind::kHost, "run takes no values"));
}

// Renders without a run or any spins, so the title stands in the visible heading. Brackets, the
// ampersand and quotes must all come out as entities, or the text would break the XML.
TEST(SimReportsGraph, TextsAreEscaped) {
  GraphData g;
  g.title = "<Live> & \"Stats\"";
  g.series = "KEX";
  g.initial_balance = 100;
  std::string svg = render_svg(g);
  EXPECT_NE(svg.find(">&lt;Live&gt; &amp; &quot;Stats&quot;</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<Live>"), std::string::npos);
}

#ifndef _WIN32  // modes, links, processes and file size limits as POSIX has them

// The disk fills up while a record is saved (files may not grow past the
// history's length and a little): the host gets a file error naming the
// history, which keeps only its whole lines, and the next record fits.
TEST_F(SimReportsTest, ARecordThatDoesNotFitLeavesOnlyWholeLinesAndNamesTheFile) {
  op("save_data", Value::array({kRecord}));
  const fs::path history = dir_ / "history.jsonl";
  const std::string before = read_all(history);
  // 40 bytes beyond the present size is less than another record needs, so the append breaks off
  // partway. The limit holds for the child process only, which lets the parent save again further
  // down.
  const auto child = drovik::test::run_with_file_size_limit(before.size() + 40, [&](std::string& report) {
    try {
      op("save_data", Value::array({kRecord}));
    } catch (const orbisk::Error& e) {
      report = orbisk::kind_name(e.kind()) + std::string(": ") + e.what();
      // Status 0 stands for the expected error and 1 for a record that was saved after all; the
      // error text reaches the parent through report.
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(child.status, 0) << "the record was saved although it did not fit";
  EXPECT_EQ(child.report, "file error: cannot append to '" + history.string() + "': File too large");
  // Equal to the earlier content byte for byte: the part of the record that did fit has been taken
  // away again.
  EXPECT_EQ(read_all(history), before);
  op("save_data", Value::array({kRecord}));
  EXPECT_EQ(lines_of(history).size(), 2u);
}

TEST_F(SimReportsTest, AReplacedReportKeepsItsModeAndStaysBehindItsLink) {
  // The link's target is relative and is resolved from the link's own directory, so it leads to
  // the file in charts.
  const fs::path real = dir_ / "charts" / "sweep.svg", link = dir_ / "latest.svg";
  fs::create_directories(real.parent_path());
  { std::ofstream(real) << "old"; }
  // A narrow mode, so that a replacement created with the usual permissions would show.
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("charts/sweep.svg", link);
  // Writes through the link. Renaming a new file onto the link's own path would replace the link
  // and leave the old image behind it.
  write_atomically(link, "<svg/>\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_all(real), "<svg/>\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SimReportsTest, ProcessesReplacingOneReportDoNotShareATemporary) {
  const fs::path chart = dir_ / "chart.svg";
  // The letter tells the process and the length tells the round, 1000 letters in round 0 and 1097
  // in round 1, so each of the 160 texts is unique and a mixture matches none.
  const auto text = [](int i, int r) { return "<svg>" + std::string(1000 + 97 * r, static_cast<char>('a' + i)) + "</svg>\n"; };
  const int failed = drovik::test::run_in_processes(4, [&](int i) {
    for (int r = 0; r < 40; ++r) write_atomically(chart, text(i, r), false);
    return 0;
  });
  EXPECT_EQ(failed, 0);
  const std::string last = read_all(chart);
  bool whole = false;
  // Which process writes last is left open, so any one of the texts will do as long as it is
  // complete.
  for (int i = 0; i < 4; ++i)
    for (int r = 0; r < 40; ++r) whole = whole || last == text(i, r);
  EXPECT_TRUE(whole) << "the chart is a mix of two writers";
  // Only the chart may remain; a temporary left by any process would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

#else
// Stands in for the tests above on Windows, so that the test run lists them as skipped instead of
// saying nothing.
TEST(PosixOnly, SimReports) {
  GTEST_SKIP() << "this file's tests of a file size limit, a mode kept behind a link and processes replacing "
                  "one report (fork) need POSIX";
}
#endif  // _WIN32

}  // namespace
}  // namespace orbisk_sim
