// Add_strategy_Drovik: the form installer of the Drovik strategy, a plug-in
// of the Orbisk host. Loading it is the install run: it adds the strategy's
// option, controls and script to the host's form page (index.html) and form
// script (scripts.js) in its base folder, printing one line per problem.
//
// Entry points (one example call each):
//   add_code_after_line("index.html", "\n<p>x</p>\n", "<div id=\"a\">")  -> null
//   add_code_after_two_lines("index.html", "...", "anchor")               -> null
//   add_code_after_three_lines("scripts.js", "...", "anchor")             -> null
//   delete_blocks_from_html_file("index.html", ["drovik_style_container"]) -> null
//   delete_blocks_from_js_file("scripts.js", ["function addDrovikContainer"]) -> null
//   code1() .. code4()                                                    -> the install texts
//   base_path(), file_path_html(), file_path_js()                         -> the paths of the run
//   install_outcome()  -> {"index.html":"installed","scripts.js":"already installed"}
//
// The install run prints its messages and has no result of its own; a host
// that wants to know whether the form is installed reads install_outcome:
// for each file "installed", "already installed", "partly installed" (some
// of its insertions, not all: an anchor missing, or the script's parts left
// out since the page lacks the controls they work on) or "not installed"
// (none of them: unreadable, no anchor found, or not written).
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "block_deletion.h"
#include "form_payloads.h"
#include "install_run.h"
#include "line_insertion.h"
#include "orbisk/check.h"
#include "orbisk/plugin.h"

extern "C" ORBISK_EXPORT int orbisk_plugin_load(const orbisk_host* host, orbisk_plugin* out,
                                                orbisk_reply* error);

namespace drovik::installer {
namespace {

using orbisk::Args;
using orbisk::Binding;
using orbisk::Value;

struct Context {
  std::filesystem::path base;
  InstallOutcome install;
};

// The absolute path of this plug-in's own file.
std::filesystem::path own_file() {
#if defined(_WIN32)
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&orbisk_plugin_load), &self);
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(self, buf, MAX_PATH);
  return std::filesystem::absolute(std::filesystem::path(std::wstring(buf, n)));
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&orbisk_plugin_load), &info) == 0 || !info.dli_fname)
    throw orbisk::Error::file("the installer cannot find its own file");
  return std::filesystem::absolute(info.dli_fname);
#endif
}

using orbisk::check_text;

std::vector<std::string> texts(const Value& v, const std::string& what) {
  std::vector<std::string> out;
  for (const Value& item : orbisk::check_list(v, what))
    out.push_back(check_text(item, "entry " + std::to_string(out.size()) + " of " + what));
  return out;
}

// An insertion reports every failure on the standard output and returns
// normally, an argument of the wrong kind too ("An error occurred: file_path
// must be a text, not number 5").
template <void (*Insert)(const std::filesystem::path&, std::string_view, std::string_view, std::ostream&)>
Value insertion_entry(Context&, const Args& a) {
  try {
    const std::string& file_path = check_text(a[0], "file_path");
    const std::string& code_to_add = check_text(a[1], "code_to_add");
    const std::string& target_line = check_text(a[2], "target_line");
    Insert(file_path, code_to_add, target_line, std::cout);
  } catch (const orbisk::Error& e) {
    std::cout << "An error occurred: " << e.what() << '\n';
  }
  std::cout.flush();
  return Value();
}

template <void (*Delete)(const std::filesystem::path&, const std::vector<std::string>&)>
Value deletion_entry(Context&, const Args& a) {
  Delete(check_text(a[0], "file_path"), texts(a[1], "start_markers"));
  return Value();
}

template <const std::string& (*Code)()>
Value code_entry(Context&, const Args&) {
  return Code();
}

Value base_path_entry(Context& c, const Args&) { return c.base.string(); }
Value file_path_html_entry(Context& c, const Args&) { return file_path_html(c.base).string(); }
Value file_path_js_entry(Context& c, const Args&) { return file_path_js(c.base).string(); }
Value install_outcome_entry(Context& c, const Args&) {
  Value outcome = Value::object();
  outcome["index.html"] = outcome_name(c.install.page);
  outcome["scripts.js"] = outcome_name(c.install.script);
  return outcome;
}

constexpr auto kInsertAfterLine = static_cast<void (*)(const std::filesystem::path&, std::string_view,
                                                       std::string_view, std::ostream&)>(&add_code_after_line);
constexpr auto kInsertAfterTwo = static_cast<void (*)(const std::filesystem::path&, std::string_view,
                                                      std::string_view, std::ostream&)>(&add_code_after_two_lines);
constexpr auto kInsertAfterThree = static_cast<void (*)(const std::filesystem::path&, std::string_view,
                                                        std::string_view, std::ostream&)>(&add_code_after_three_lines);
constexpr auto kDeleteHtml = static_cast<void (*)(const std::filesystem::path&, const std::vector<std::string>&)>(
    &delete_blocks_from_html_file);
constexpr auto kDeleteJs = static_cast<void (*)(const std::filesystem::path&, const std::vector<std::string>&)>(
    &delete_blocks_from_js_file);

const std::vector<orbisk::EntryPoint<Context>>& entry_points() {
  static const std::vector<orbisk::EntryPoint<Context>> table = {
      {"add_code_after_line", {"file_path", "code_to_add", "target_line"}, Binding::kPositionOrName,
       &insertion_entry<kInsertAfterLine>},
      {"add_code_after_two_lines", {"file_path", "code_to_add", "target_line"}, Binding::kPositionOrName,
       &insertion_entry<kInsertAfterTwo>},
      {"add_code_after_three_lines", {"file_path", "code_to_add", "target_line"}, Binding::kPositionOrName,
       &insertion_entry<kInsertAfterThree>},
      {"delete_blocks_from_html_file", {"file_path", "start_markers"}, Binding::kPositionOrName,
       &deletion_entry<kDeleteHtml>},
      {"delete_blocks_from_js_file", {"file_path", "start_markers"}, Binding::kPositionOrName,
       &deletion_entry<kDeleteJs>},
      {"code1", {}, Binding::kPositionOnly, &code_entry<&code1>},
      {"code2", {}, Binding::kPositionOnly, &code_entry<&code2>},
      {"code3", {}, Binding::kPositionOnly, &code_entry<&code3>},
      {"code4", {}, Binding::kPositionOnly, &code_entry<&code4>},
      {"base_path", {}, Binding::kPositionOnly, &base_path_entry},
      {"file_path_html", {}, Binding::kPositionOnly, &file_path_html_entry},
      {"file_path_js", {}, Binding::kPositionOnly, &file_path_js_entry},
      {"install_outcome", {}, Binding::kPositionOnly, &install_outcome_entry},
  };
  return table;
}

void load(const orbisk_host* host, orbisk_plugin* out) {
  orbisk::check_host_version(host);
  orbisk::HostLink link(host);
  std::optional<std::filesystem::path> bundle_dir;
  // A host that names no bundle folder as a text leaves the installer's own.
  if (Value bundle = link.bundle_dir(); bundle.is_string()) bundle_dir = bundle.get<std::string>();
  auto context = std::make_unique<Context>();
  context->base = base_path(bundle_dir, own_file());
  DiskTextFiles files;
  context->install = run_install(context->base, files, std::cout);
  std::cout.flush();
  orbisk::export_plugin(
      host, std::make_unique<orbisk::EntryTable<Context>>("Add_strategy_Drovik", std::move(context), entry_points()), out);
}

}  // namespace
}  // namespace drovik::installer

extern "C" ORBISK_EXPORT int orbisk_plugin_load(const orbisk_host* host, orbisk_plugin* out,
                                                orbisk_reply* error) {
  return orbisk::guard_load(error, [&] { drovik::installer::load(host, out); });
}
