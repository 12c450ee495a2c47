// Standard output carries results alone: every command that fails leaves it
// empty and says why on standard error, whatever the command.
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/portable.h"
#include "support/run_command.h"

namespace drovik::test {
namespace {

namespace fs = std::filesystem;

struct FailurePath {
  const char* name;
  std::vector<std::string> args;  // DIR: a folder holding the host's form; BUSY: a port in use
  std::string message;            // on standard error
  int status;
  bool appdata_is_a_file = false;  // APPDATA names a file, not a folder
};

class CommandFailures : public ::testing::TestWithParam<FailurePath> {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("drovik-streams-");
    fs::create_directories(root_ / "form");
    fs::copy(fs::path(ORBISK_TEST_SOURCE_DIR) / "host_sim" / "form", root_ / "form", fs::copy_options::recursive);
    std::ofstream(root_ / "a-file") << "x";
    fs::create_directories(root_ / "appdata" / "Quillfen_Roulette");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> env(const FailurePath& c) const {
    return {"APPDATA=" + (root_ / (c.appdata_is_a_file ? "a-file" : "appdata")).string(),
            "XDG_DATA_HOME=" + (root_ / "data").string()};
  }

  std::vector<std::string> args_of(const FailurePath& c, const std::string& port) const {
    std::vector<std::string> args;
    for (const std::string& a : c.args)
      args.push_back(a == "DIR" ? (root_ / "form").string() : a == "BUSY" ? port : a);
    return args;
  }

  fs::path root_;
};

#ifndef _WIN32
// A port on 127.0.0.1 that another program holds.
class HeldPort {
 public:
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    socklen_t length = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 1) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
      port_ = ntohs(addr.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  std::string port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};
#else
struct HeldPort {
  std::string port() const { return "1"; }
};
#endif

TEST_P(CommandFailures, LeaveStandardOutputEmptyAndSayWhyOnStandardError) {
  const FailurePath& c = GetParam();
  if (c.args.at(0) == "form") {
    CommandResult help = run_sim({"--help"});
    if (help.out.find("\n  form ") == std::string::npos) GTEST_SKIP() << "this build has no form command";
  }
  HeldPort held;
  CommandResult r = run_sim(args_of(c, held.port()), env(c));
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandFailures,
    ::testing::Values(
        FailurePath{"call_unknown_entry_point", {"call", "no_such", "1"}, "Drovik has no entry point 'no_such'", 1},
        FailurePath{"call_argument_not_json", {"call", "bet_amount_per_level", "x"}, "is neither a JSON literal", 2},
        FailurePath{"call_overflow", {"call", "bet_amount_per_level", "1e308", "2"}, "the stake is inf", 1},
        FailurePath{"call_unknown_plugin", {"call", "--plugin", "Nope", "--list"}, "plug-in 'Nope' not found", 1},
        FailurePath{"live_bad_email", {"live", "--email", "not an email"}, "is not one e-mail address", 2},
        FailurePath{"live_base_unit_zero", {"live", "--base-unit", "0"}, "its stakes round to 0.00", 1},
        FailurePath{"live_no_settings_waiting", {"live", "--settings-file"}, "form_data.txt", 1},
        FailurePath{"percentage_too_few_values", {"percentage", "1", "2"}, "4 values are needed, 2 were given", 2},
        FailurePath{
            "percentage_base_unit_zero", {"percentage", "0", "100", "50", "100"}, "base_unit must be positive", 1},
        FailurePath{"exact_not_a_number", {"exact", "x", "100", "50", "100"}, "BASE: 'x' is not a number", 2},
        FailurePath{"exact_base_unit_zero", {"exact", "0", "100", "50", "100"}, "base_unit must be positive", 1},
        FailurePath{"optimal_not_a_number",
                    {"optimal", "Demo", "T", "USD", "x", "100", "1000"},
                    "BALANCE: 'x' is not a number",
                    2},
        FailurePath{"sweep_no_base_units",
                    {"sweep", "100", "50", "100", "--base-units", ""},
                    "the host has no candidate base units",
                    1},
        FailurePath{"plan_no_balance", {"plan"}, "BALANCE", 2},
        FailurePath{
            "history_no_runs_asked", {"history", "--last", "0"}, "--last: '0' is not a whole number 1 or more", 2},
        FailurePath{"install_missing_folder", {"install", "/nonexistent-drovik"}, "Directory does not exist", 2},
        FailurePath{"install_no_installer",
                    {"install", "DIR", "--plugins", "/nonexistent-drovik"},
                    "plug-in 'Add_strategy_Drovik' not found",
                    1},
        FailurePath{"form_missing_folder", {"form", "/nonexistent-drovik"}, "Directory does not exist", 2},
        FailurePath{"form_port_in_use", {"form", "DIR", "--port", "BUSY"}, "the port is in use by another program", 1},
        FailurePath{"form_port_out_of_range",
                    {"form", "DIR", "--port", "70000"},
                    "--port: '70000' is not a whole number 0 to 65,535",
                    2},
        FailurePath{"form_settings_folder_in_the_way", {"form", "DIR", "--port", "0"}, "Not a directory", 1, true},
        FailurePath{"help_unknown_command", {"help", "nosuch"}, "'nosuch' is not a command", 2},
        FailurePath{"unknown_command", {"nosuch"}, "'nosuch' is not a command", 2}),
    [](const ::testing::TestParamInfo<FailurePath>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace drovik::test
