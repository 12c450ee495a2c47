// orbisk-sim live [RUN OPTIONS]: one live run of Drovik_Strategy on the
// simulated table, printed spin by spin, then where its reports went and
// the table's balance, checked against the strategy's bookkeeping.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "commands/cli_values.h"
#include "commands/commands.h"
#include "commands/kex_settings.h"
#include "interrupt.h"
#include "orbisk/error.h"
#include "orbisk/file_read.h"
#include "orbisk/file_write.h"
#include "print.h"
#include "reports/books_check.h"
#include "reports/email.h"
#include "reports/stop_reason.h"
#include "session.h"
#include "table/chips.h"

namespace orbisk_sim {
namespace {

using orbisk::Value;

struct RunOptions {
  std::string casino = "Demo", table = "Table 1", currency = "USD";
  bool casino_given = false, table_given = false, currency_given = false;  // on the command line
  std::string base_unit = "1", balance = "100", goal = "50", max_loss = "100";
  std::string style = "kex";
  std::vector<int> dozens, numbers;  // each item checked as it was parsed
  bool settings_file = false;
  std::string email = "player@example.org";
  std::string version = "1";
  bool graph = true;
};

// The host's version value: a JSON literal, or else the text as it stands.
Value host_value(const std::string& text) {
  try {
    return orbisk::from_json_text(text);
  } catch (const orbisk::Error&) {
    return text;
  }
}

// The custom settings, checked as the host's settings form checks them
// before it saves: two different dozens, 2 to 24 numbers in pairs, each
// once, each in one of the two dozens.
Value custom_settings(const RunOptions& o) {
  std::vector<int> d = o.dozens.empty() ? std::vector<int>{1, 3} : o.dozens;
  if (d.size() != 2 || d[0] == d[1]) throw CLI::ValidationError("--dozens", "give two different dozens A,B (1 to 3)");
  if (o.numbers.empty()) throw CLI::ValidationError("--numbers", "--style custom needs its numbers N,N,...");
  const std::vector<int>& n = o.numbers;
  if (n.size() < 2 || n.size() > 24 || n.size() % 2 != 0)
    throw CLI::ValidationError("--numbers", "give 2 to 24 numbers, in pairs");
  Value numbers = Value::array();
  for (std::size_t i = 0; i < n.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (n[j] == n[i]) throw CLI::ValidationError("--numbers", fmt::format("{} is given twice", n[i]));
    int dozen = (n[i] - 1) / 12 + 1;
    if (dozen != d[0] && dozen != d[1])
      throw CLI::ValidationError("--numbers", fmt::format("{} lies in neither dozen {} nor {}", n[i], d[0], d[1]));
    numbers.push_back(n[i]);
  }
  return Value::array({"Drovik Custom", d[0], d[1], numbers});
}

// Two different dozens from the seeded random source, and their 24
// numbers in the order the plug-in's randomize_numbers draws them.
Value random_settings(Session& s, orbisk::Plugin& plugin) {
  int first = 1 + static_cast<int>(s.host().random_below(3));
  int second = 1 + static_cast<int>(s.host().random_below(2));
  if (second >= first) ++second;
  Value numbers = plugin.call("randomize_numbers", Value::array({first, second}));
  return Value::array({"Drovik Random", first, second, numbers});
}

std::filesystem::path settings_file_path() {
  const char* appdata = std::getenv("APPDATA");
  return std::filesystem::path(appdata ? appdata : "") / "Quillfen_Roulette" / "form_data.txt";
}

// The settings waiting in the host's settings file, read before the run
// takes them over: nothing when the file cannot be read (it is missing, or
// no regular file) or is not JSON (the run's own error says so). A file without settings is refused: the run
// would wait for the host form without end, and nothing in orbisk-sim would
// ever write them.
std::optional<Value> waiting_settings(const std::filesystem::path& file) {
  std::optional<Value> doc;
  try {
    const std::string text = orbisk::read_file(file, {.platform_text = true});
    if (!text.empty()) doc = orbisk::from_json_text(text);
  } catch (const orbisk::Error&) {
    return std::nullopt;  // missing, not a regular file, too large or not JSON
  }
  if (!doc || doc->is_null())
    throw orbisk::Error::host("no settings are waiting in " + file.string() +
                              ": the run would wait for the host form without end (save the form first, e.g. with "
                              "orbisk-sim form, or choose --style)");
  return doc;
}

// The table the form saved beside the strategy's settings: its casino,
// table and currency, unless the command line names them.
void take_table_from_form(const Value& doc, RunOptions& o) {
  if (!doc.is_object()) return;
  auto take = [&doc](const char* key, std::string& field, bool given) {
    if (!given && doc.contains(key) && doc[key].is_string() && !doc[key].get<std::string>().empty())
      field = doc[key].get<std::string>();
  };
  take("casino", o.casino, o.casino_given);
  take("table", o.table, o.table_given);
  take("currency", o.currency, o.currency_given);
}

// A field of the settings record as the run will read it: a whole number,
// -1 for a blank (false, 0, "", " ", null); the value as written when it is
// no whole number (the run will refuse it).
std::string field_text(const Value& v) {
  if (v.is_null() || v == Value(false) || v == Value("") || v == Value(" ") || (v.is_number() && v == Value(0)))
    return "-1";
  if (v == Value(true)) return "1";
  if (v.is_number_integer() || v.is_number_unsigned()) return orbisk::to_json_text(v);
  // A real is cut toward zero as the run cuts it, if it fits 64 bits.
  if (v.is_number_float() && std::fabs(v.get<double>()) < 0x1p63)
    return std::to_string(static_cast<long long>(v.get<double>()));
  if (v.is_string()) {
    // The blanks the run ignores around the digits: space, tab, line ends.
    constexpr const char* kBlanks = " \t\n\v\f\r";
    std::string t = v.get<std::string>();
    t.erase(0, t.find_first_not_of(kBlanks));
    t.erase(t.find_last_not_of(kBlanks) + 1);
    std::size_t digits = t.find_first_not_of("+-") == 1 ? 1 : 0;
    if (t.size() > digits && t.size() <= 18 && t.find_first_not_of("0123456789", digits) == std::string::npos)
      return std::to_string(std::stoll(t));
  }
  return orbisk::to_json_text(v);
}

std::string dozen_text(const Value& v) {
  std::string t = field_text(v);
  return t == "-1" ? "-1 (unset)" : t;
}

// What the settings file holds, in the words of the other styles, from the
// plug-in's own reading of it (process_data). The random style's dozens
// and numbers are drawn by the run itself.
std::string settings_file_text(orbisk::Plugin& plugin, const Value& doc) {
  Value record;
  try {
    record = plugin.call("process_data", Value::array({doc}));
  } catch (const orbisk::Error&) {
    return "";  // the run reports it
  }
  if (!record.is_array() || record.size() != 27) return "";
  std::string style = record[0].is_string() ? record[0].get<std::string>() : orbisk::to_json_text(record[0]);
  if (style == "Drovik KEX Style")
    return style + ", dozens 1 and 3, numbers " + orbisk::to_json_text(kex_numbers());
  if (style == "Drovik Random")
    return style + ", two dozens that the run draws, with their 24 numbers in an order it draws";
  if (style == "Drovik Custom") {
    std::string numbers;
    for (std::size_t i = 3; i < 27; ++i)
      if (std::string t = field_text(record[i]); t != "-1") numbers += (numbers.empty() ? "" : ",") + t;
    return fmt::format("{}, dozens {} and {}, numbers [{}]", style, dozen_text(record[1]), dozen_text(record[2]),
                       numbers);
  }
  return "the style " + orbisk::describe(record[0]) + ", none of the three";
}

std::string json(const Value& v) { return orbisk::to_json_text(v); }
std::string text(const Value& v) { return v.is_string() ? v.get<std::string>() : json(v); }

// The level of a layout: each dozen carries the run's first dozen stake
// (5 base units, rounded to cents) doubled L - 1 times; else the level whose
// whole stake, so doubled, it is; 0 when neither fits.
int layout_level(const SpinRecord& spin, double base_unit) {
  const Cents first_dozen = rounded_cents(5 * base_unit), first_number = rounded_cents(base_unit);
  if (first_dozen <= 0) return 0;
  const double dozen =
      static_cast<double>(std::max({spin.layout.dozen(1), spin.layout.dozen(2), spin.layout.dozen(3)}));
  for (int level = 1; level <= 40; ++level) {
    const double whole = static_cast<double>(2 * first_dozen + 2 * level * first_number);
    if (dozen == std::ldexp(static_cast<double>(first_dozen), level - 1)) return level;
    if (static_cast<double>(spin.staked) == std::ldexp(whole, level - 1)) return level;
  }
  return 0;
}

// Prints each spin of the table as it is played, and what else the table
// does (muting, its prompt). On a terminal these lines take the place of
// the live view's table line; the view still shows the strategy's stake
// and balance between spins.
// The run's heading (what is about to be played): it reaches standard
// output with the run's first spin or its end, so that a run refused before
// it plays leaves standard output empty and shows the heading on standard
// error above the refusal.
class RunHeading {
 public:
  void add(const std::string& line) { text_ += line; }
  void release(std::FILE* to) {
    write_text(to, text_);
    flush_output(to);
    text_.clear();
  }

 private:
  std::string text_;
};

class SpinPrinter : public TableObserver {
 public:
  SpinPrinter(Table& table, LiveView& view, double base_unit, RunHeading& heading)
      : table_(table), view_(view), base_unit_(base_unit), heading_(heading) {
    table_.remove_observer(&view_);
    table_.add_observer(this);
  }
  ~SpinPrinter() override { table_.remove_observer(this); }
  void on_spin(const SpinRecord& s) override {
    view_.clear();
    heading_.release(stdout);
    int level = layout_level(s, base_unit_);
    print("spin {}: result {}, stake {}, level {}, table balance {}\n", s.spin, s.result, money_text(s.staked),
          level ? std::to_string(level) : "?", money_text(s.balance));
    flush_output(stdout);
  }
  void on_notice(const std::string& text) override {
    view_.clear();
    heading_.release(stdout);
    print("({})\n", text);
    flush_output(stdout);
  }

 private:
  Table& table_;
  LiveView& view_;
  double base_unit_;
  RunHeading& heading_;
};

std::string settings_line(const Value& settings, const std::string& from_file) {
  if (!settings.is_array())
    return fmt::format("settings: {}(from the host's settings file {})\n", from_file.empty() ? "" : from_file + " ",
                       settings_file_path().string());
  return fmt::format("settings: {}, dozens {} and {}, numbers {}\n", text(settings[0]), json(settings[1]),
                     json(settings[2]), json(settings[3]));
}

// Sets the table's balance beside the strategy's. They agree: the run books
// the chips it puts down and what the table pays for them. A difference is
// a fault of the plug-in: it goes to standard error and fails the command.
bool print_balances(Session& s, const Value& record) {
  Table& t = s.table();
  if (!t.balance_known()) {
    print("table balance: no chip went down, nothing to compare\n");
    return true;
  }
  std::string table = money_text(t.balance());
  if (!record.is_array() || record.size() != 9 || !record[6].is_number()) {
    print("table balance: {} (the run saved no final balance to compare with)\n", table);
    return true;
  }
  if (std::optional<std::string> fault = books_fault(t, record)) {
    std::fflush(stdout);
    fmt::print(stderr, "orbisk-sim live: fault: {}\n", *fault);
    return false;
  }
  print("table balance: {}, the same as the strategy's bookkeeping\n", table);
  return true;
}

bool print_reports(Session& s, const Value& record) {
  const Reports& r = s.reports();
  print("history: {} (run {})\n", r.files().history().string(), r.files().run_id());
  if (r.balances_saved() > 0) print("balance curve: {}\n", r.files().balances().string());
  for (const auto& mail : r.emails()) print("e-mail: {} (written to the outbox, not sent)\n", mail.string());
  for (const GraphOutcome& g : r.graphs())
    if (g.written)
      print("graph: {} ({} points; open it in a browser: orbisk-sim shows no graph window)\n", g.file.string(),
            g.points);
  return print_balances(s, record);
}

double number_of(const Value& v) { return v.is_number() ? v.get<double>() : 0; }

// The straight-up numbers a run plays, in the order it takes them, as far as
// the host knows them: those of ready settings, or the KEX list when the
// settings file chose that style.
struct PlayedNumbers {
  std::optional<std::vector<int>> numbers;
  bool redrawn = false;  // the custom style draws new ones at every high mark
};

PlayedNumbers played_numbers(orbisk::Plugin& plugin, const Value& settings, const std::optional<Value>& doc) {
  PlayedNumbers played;
  Value style, list;
  if (settings.is_array() && settings.size() == 4) {
    style = settings[0], list = settings[3];
  } else if (doc) {
    try {
      Value record = plugin.call("process_data", Value::array({*doc}));
      if (record.is_array() && !record.empty() && record[0] == Value("Drovik KEX Style")) list = kex_numbers();
    } catch (const orbisk::Error&) {
      return played;  // the run reports it
    }
  }
  if (!list.is_array()) return played;
  std::vector<int> numbers;
  for (const Value& n : list) {
    if (!n.is_number_integer()) return played;
    numbers.push_back(n.get<int>());
  }
  played.numbers = numbers;
  played.redrawn = style == Value("Drovik Custom");
  return played;
}

// The host's summary of the run for its history and e-mail: the loss limit,
// the spins, and why the run stopped, worked out from what the host saw
// with the plug-in's progression arithmetic. Never fails: it runs inside
// save_data, and a run must not fail for want of a reason.
RunSummary summarise(Session& s, orbisk::Plugin& plugin, const Value& base, const Value& max_loss,
                     const PlayedNumbers& played, const Value& record) {
  RunSummary summary;
  summary.max_loss = max_loss;
  summary.spins = s.table().spins().size();
  if (!record.is_array() || record.size() != 9 || !record[7].is_string()) return summary;
  if (!s.table().balance_known()) {
    summary.money_from = "the strategy's books: no chip went down";
  } else if (books_fault(s.table(), record)) {
    summary.money_from = "the strategy's books, which are not the table's balance: a fault of the plug-in";
    summary.table_balance = money_value(s.table().balance());
  } else {
    summary.money_from = "the strategy's books, the same as the table's balance";
  }
  RunEnd end;
  end.outcome = record[7].get<std::string>();
  end.initial_balance = number_of(record[4]);
  end.goal = number_of(record[5]);
  end.final_balance = number_of(record[6]);
  end.max_loss = static_cast<double>(rounded_cents(number_of(max_loss))) / 100;  // as the run rounds it
  const std::vector<double>& limits = s.host().options().limits;
  if (limits.size() >= 6) end.max_straight_up = limits[0], end.max_dozen = limits[5];
  try {
    std::vector<double> curve;
    const Value& balances = s.reports().saved_balances();
    if (balances.is_array())
      for (const Value& b : balances) curve.push_back(number_of(b));
    Progression progression{
        [&](double diff) { return plugin.call("nearest_level", Value::array({base, diff})).get<int>(); }};
    end.next = next_stakes(s.table().spins(), curve, number_of(base), played.numbers, played.redrawn, progression);
  } catch (const std::exception&) {
    end.next.reset();  // the reason then goes without the next stake's figures
  }
  summary.reason = stop_reason(end);
  return summary;
}

// A run stopped by its player: the host records what was played (the run
// saved no record), says so, and ends as an interrupted program does.
int record_interrupted_run(Session& s, const RunOptions& o, const Value& base, const Value& balance,
                           const Value& goal, const Value& max_loss, double seconds) {
  const int signal = interrupt_signal();
  Table& t = s.table();
  // Chips put down for a spin that was not played go back to the player.
  const Value final_balance = t.balance_known() ? money_value(t.balance() + t.layout().total()) : balance;
  const std::size_t spins = t.spins().size();
  const Value record = Value::array({local_date(), o.casino, "KEX Drovik", base, balance, goal, final_balance,
                                     "Interrupted", format_duration(Value(std::floor(seconds)))});
  RunSummary summary;
  summary.max_loss = max_loss;
  summary.spins = spins;
  summary.reason = fmt::format("stopped by {} after {} {}", interrupt_name(signal), spins, spins == 1 ? "spin" : "spins");
  summary.money_from = t.balance_known() ? "the table's balance, with the chips of a spin not played given back"
                                         : "the balance the run started with: no chip went down";
  s.reports().save_interrupted(record, summary);
  print("outcome: interrupted by {} after {} {}, table balance {}\n", interrupt_name(signal), spins,
        spins == 1 ? "spin" : "spins", json(final_balance));
  print("history: {} (run {}, marked interrupted)\n", s.reports().files().history().string(),
        s.reports().files().run_id());
  return interrupted_status(signal);
}

int play(const HostOptions& options, RunOptions o, const Value& base, const Value& balance, const Value& goal,
         const Value& max_loss) {
  auto wall_start = std::chrono::steady_clock::now();
  Session s(options);
  orbisk::Plugin& plugin = s.load("Drovik");
  Value settings = 0;
  std::string from_file;
  std::optional<Value> doc;
  if (o.settings_file) {
    if ((doc = waiting_settings(settings_file_path()))) {
      take_table_from_form(*doc, o);
      from_file = settings_file_text(plugin, *doc);
    }
  } else if (o.style == "kex") {
    settings = kex_settings();
  } else if (o.style == "random") {
    settings = random_settings(s, plugin);
  } else {
    settings = custom_settings(o);
  }
  RunHeading heading;
  heading.add(fmt::format("live run: {}, {}, {}: base unit {}, balance {}, goal {}, max loss {}\n", o.casino,
                          o.table, o.currency, json(base), json(balance), json(goal), json(max_loss)));
  heading.add(settings_line(settings, from_file));

  s.reports().set_graph_run(GraphRun{o.casino, o.table, o.currency, json(base), number_of(goal), number_of(max_loss)});
  const PlayedNumbers played = played_numbers(plugin, settings, doc);
  s.reports().set_summarise([&s, &plugin, base, max_loss, played](const Value& record) {
    return summarise(s, plugin, base, max_loss, played, record);
  });
  {
    InterruptCatcher catcher;
    const double started = s.host().now();
    try {
      SpinPrinter printer(s.table(), s.live_view(), base.get<double>(), heading);
      plugin.call("Drovik_Strategy", Value::array({o.casino, o.table, o.currency, base, balance, goal, max_loss,
                                                   settings, o.email, host_value(o.version), o.graph}));
    } catch (const orbisk::Error& e) {
      if (!interrupt_signal() || s.reports().last_record()) {
        heading.release(stderr);
        throw;
      }
      heading.release(stdout);
      s.live_view().clear();
      flush_output(stdout);
      write_text(stderr, e.to_string() + "\n");
      return record_interrupted_run(s, o, base, balance, goal, max_loss, s.host().now() - started);
    } catch (...) {
      heading.release(stderr);
      throw;
    }
  }
  heading.release(stdout);
  s.live_view().clear();

  const std::optional<Value>& saved = s.reports().last_record();
  Value record = saved && saved->is_array() && saved->size() == 9 ? *saved : Value();
  std::size_t spins = s.table().spins().size();
  print("outcome: {} after {} {}, final balance {} (booked by the strategy), duration {} on the {} clock\n",
        record.is_null() ? "(not saved)" : text(record[7]), spins, spins == 1 ? "spin" : "spins",
        record.is_null() ? "?" : json(record[6]), record.is_null() ? "?" : text(record[8]),
        options.real_time ? "wall" : "virtual");
  if (!s.reports().summary().reason.empty()) print("why it stopped: {}\n", s.reports().summary().reason);
  const bool books_agree = print_reports(s, record);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  print("played in {:.3f} s of real time{}\n", wall,
        options.real_time ? "" : " (the table's windows and the pauses ran on the virtual clock)");
  return books_agree ? 0 : 1;
}

// Whether the data folder can hold the run's reports: it is created (as the
// run would create it) and a file of a unique name is written into it and
// removed again (see check_folder_writable: no link or FIFO planted there is
// followed, nothing is left behind).
std::optional<std::string> data_dir_problem(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create the folder " + dir.string() + ": " + ec.message();
  if (!std::filesystem::is_directory(dir, ec)) return dir.string() + " is not a folder";
  try {
    orbisk::check_folder_writable(dir);
  } catch (const orbisk::Error& e) {
    return e.what();
  }
  return std::nullopt;
}

}  // namespace

void add_live_command(CLI::App& app, HostOptions& options, Runner& runner) {
  auto* cmd = app.add_subcommand("live", "Play one run of the strategy on the simulated table, spin by spin");
  auto o = std::make_shared<RunOptions>();
  auto* casino = cmd->add_option("--casino", o->casino, "The casino passed to the run (with --settings-file: the "
                                                       "one the form saved, unless given)")
                    ->capture_default_str();
  auto* table = cmd->add_option("--table", o->table, "The table passed to the run (with --settings-file: the one "
                                                     "the form saved, unless given)")
                   ->capture_default_str();
  auto* currency = cmd->add_option("--currency", o->currency, "The currency of the stakes (with --settings-file: "
                                                             "the one the form saved, unless given)")
                      ->capture_default_str();
  cmd->add_option("--base-unit", o->base_unit, "The base stake, as written (1 stays whole, 0.1 is a real)")
      ->capture_default_str();
  cmd->add_option("--balance", o->balance, "The money at the start of the run")->capture_default_str();
  cmd->add_option("--goal", o->goal, "The profit at which the run stops as won")->capture_default_str();
  cmd->add_option("--max-loss", o->max_loss, "The loss limit")->capture_default_str();
  auto* style = cmd->add_option("--style", o->style,
                                "kex: dozens 1 and 3 with the fixed KEX list; random: two dozens drawn (seeded "
                                "by --seed) and their 24 numbers shuffled by the plug-in; custom: --dozens and "
                                "--numbers")
                    ->check(CLI::IsMember({"kex", "random", "custom"}))
                    ->capture_default_str();
  auto whole_numbers = [](std::vector<int>& list) {
    return [&list](const std::vector<Value>& items) {
      for (const Value& item : items) list.push_back(item.get<int>());
    };
  };
  add_number_list(*cmd, "--dozens", whole_numbers(o->dozens), "The two dozens A,B of --style custom (default 1,3)",
                  whole_item(1, 3, "a whole number"));
  add_number_list(*cmd, "--numbers", whole_numbers(o->numbers),
                  "The numbers N,N,... of --style custom, in pairs, each in one of the dozens",
                  whole_item(1, 36, "a whole number"));
  cmd->add_flag("--settings-file", o->settings_file,
                "Read the settings from the host's settings file APPDATA/Quillfen_Roulette/form_data.txt (the run "
                "empties it)")
      ->excludes(style);
  cmd->add_option("--email", o->email, "The player's e-mail address the summary goes to")->capture_default_str();
  cmd->add_option("--host-version,--version", o->version,
                  "The host's version value passed to the chip operations (a JSON literal or a text); --version is "
                  "its old name, which still works after live, while orbisk-sim --version shows the program's version")
      ->capture_default_str();
  cmd->add_flag("--graph,!--no-graph", o->graph,
                "Draw the live graph (an SVG image in the data folder); default: on");
  cmd->callback([&options, &runner, o, casino, table, currency] {
    o->casino_given = casino->count() > 0;
    o->table_given = table->count() > 0;
    o->currency_given = currency->count() > 0;
    if (std::optional<std::string> problem = address_problem(o->email))
      throw CLI::ValidationError("--email", "'" + o->email + "' " + *problem);
    // What the summary e-mail would refuse at the run's end, refused before it plays.
    for (const auto& [name, text, in_header] :
         {std::tuple{"--casino", &o->casino, true}, std::tuple{"--table", &o->table, true},
          std::tuple{"--currency", &o->currency, false}})
      if (std::optional<std::string> problem = email_value_problem(*text, in_header))
        throw CLI::ValidationError(
            name, orbisk::to_json_text(Value(*text)) + " " + *problem + ", which the run's summary e-mail refuses");
    if (o->style != "custom" && (!o->dozens.empty() || !o->numbers.empty()))
      throw CLI::ValidationError("--dozens/--numbers", "they go with --style custom");
    if (o->style == "custom" && !o->settings_file) custom_settings(*o);  // refuse bad numbers before anything runs
    Value base = number_argument(o->base_unit, "--base-unit"), balance = number_argument(o->balance, "--balance"),
          goal = number_argument(o->goal, "--goal"), max_loss = number_argument(o->max_loss, "--max-loss");
    if (!std::isfinite(number_of(balance) + number_of(goal)))
      throw CLI::ValidationError("--goal", "the balance " + json(balance) + " plus the goal " + json(goal) +
                                               " is beyond the largest number the run can count with");
    if (!std::isfinite(number_of(balance) - number_of(max_loss)))
      throw CLI::ValidationError("--max-loss", "the balance " + json(balance) + " less the loss limit " +
                                                   json(max_loss) + " is beyond the largest number the run can count with");
    if (std::optional<std::string> problem = data_dir_problem(options.data_dir))
      throw CLI::ValidationError("--data-dir", *problem);
    runner = [&options, o, base, balance, goal, max_loss] { return play(options, *o, base, balance, goal, max_loss); };
  });
}

}  // namespace orbisk_sim
