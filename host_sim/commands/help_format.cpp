/*
 * Lays out the help of a command in one form: description, usage, arguments, options by group,
 * subcommands and footer. make_help puts the parts together; its tables are built from rows whose
 * label and notes come from what CLI11 stores about each option, including the choices, which are
 * read back out of the type name's text. Usage lines given to set_usage are kept in the formatter
 * under the command's address, so the command must share this formatter and stay where it is in
 * memory.
 */
#include "commands/help_format.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace orbisk_sim {

bool takes_value(const CLI::Option& opt) { return opt.get_items_expected_max() != 0; }

namespace {

constexpr std::size_t kWidth = 100;      // the text's width
constexpr std::size_t kLabelWidth = 28;  // where descriptions start, after an indent of 2

// Lines of `text` longer than `width` characters broken between words (a
// longer word keeps its own line); shorter lines and line breaks stay.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph)) {
    if (paragraph.size() <= width) {
      lines.push_back(paragraph);
      continue;
    }
    // Reading word by word drops indents and runs of blanks, but only in lines too long to keep.
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
      // The 1 is the joining space: at width 70, a line of 60 takes a word of 9 but not of 10. The
      // empty test keeps a word longer than the width from leaving a blank line before it.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);
  }
  return lines;
}

// "  LABEL   description", the description wrapped and indented.
std::string row(const std::string& label, const std::string& description) {
  std::string indent(2 + kLabelWidth, ' ');
  std::string out = "  " + label;
  // At least two blanks must follow the label: one of 26 characters stays on the line with its
  // description, one of 27 gets a line of its own.
  bool own_line = label.size() + 2 > kLabelWidth;
  if (own_line) out += "\n" + indent;
  else out += std::string(kLabelWidth - label.size(), ' ');
  std::vector<std::string> lines = wrap(description, kWidth - indent.size());
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" + indent : "") + lines[i];
  return out + "\n";
}

// The names CLI11 gives to value types, which say nothing to a player.
bool is_generic_type(const std::string& type) {
  static const std::set<std::string> kGeneric = {"TEXT", "INT", "UINT", "FLOAT", "NUMBER", "BOOLEAN", "ENUM", "CHAR"};
  return type.empty() || kGeneric.count(type) > 0 || type.front() == '[';
}

// What stands for an option's value: its own type name when one was given
// (--plugins DIR), else its long name in capitals (--base-unit BASE_UNIT).
std::string value_placeholder(const CLI::Option* opt) {
  std::string type = opt->get_type_name();
  // CLI11 adds the checks' descriptions after a colon, so TEXT:{kex,random,custom} is cut to TEXT;
  // without a colon npos keeps the whole name.
  type = type.substr(0, type.find(':'));
  if (!is_generic_type(type)) return type;
  // An option needs at least one name here; option_label deals with positionals before it asks for
  // a placeholder.
  std::string name = opt->get_lnames().empty() ? opt->get_snames().front() : opt->get_lnames().front();
  for (char& c : name) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The choices of a CLI::IsMember check ("{kex,random,custom}"), as "kex, random, custom".
std::string choices(const CLI::Option* opt) {
  std::string type = opt->get_type_name();
  std::size_t open = type.find(":{");
  // Without ":{" the search is skipped and close is npos too, so one test covers both a missing
  // start and a missing end.
  std::size_t close = open == std::string::npos ? open : type.find('}', open);
  if (close == std::string::npos) return "";
  std::string list = type.substr(open + 2, close - open - 2), out;
  for (char c : list) out += c == ',' ? std::string(", ") : std::string(1, c);
  return out;
}

std::string option_label(const CLI::Option* opt) {
  if (opt->get_positional()) return opt->get_name(true, false);
  std::string label;
  for (const std::string& s : opt->get_snames()) label += (label.empty() ? "-" : ", -") + s;
  for (const std::string& l : opt->get_lnames()) label += (label.empty() ? "--" : ", --") + l;
  if (takes_value(*opt)) label += " " + value_placeholder(opt);
  return label;
}

std::string option_description(const CLI::Option* opt) {
  // Notes go in one pair of brackets after the description, as in "(one of kex, random, custom;
  // default: kex)".
  std::vector<std::string> notes;
  if (std::string c = choices(opt); !c.empty()) notes.push_back("one of " + c);
  if (takes_value(*opt) && !opt->get_default_str().empty())
    notes.push_back("default: " + opt->get_default_str());
  for (const CLI::Option* other : opt->get_excludes()) notes.push_back("not with " + other->get_name());
  std::string text = opt->get_description();
  if (notes.empty()) return text;
  std::string joined;
  for (const std::string& n : notes) joined += (joined.empty() ? "" : "; ") + n;
  return text + " (" + joined + ")";
}

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    std::ostringstream out;
    for (const std::string& line : wrap(app->get_description(), kWidth)) out << line << "\n";
    out << "\nUsage: " << usage(app, name) << "\n";
    out << arguments(app) << options(app) << commands(app);
    // The leading line break comes out of wrap as an empty line, which sets the footer apart.
    if (!app->get_footer().empty())
      for (const std::string& line : wrap("\n" + app->get_footer(), kWidth)) out << line << "\n";
    if (app->get_parent())
      out << "\nHost options (orbisk-sim --help) may stand before or after the command.\n";
    return out.str();
  }

  std::map<const CLI::App*, std::string> usages;

  std::string usage(const CLI::App* app, const std::string& name) const {
    // A stored usage begins with the command's own name, so only the program's word is kept from
    // "orbisk-sim call".
    std::string program = name.substr(0, name.find(' '));
    if (auto it = usages.find(app); it != usages.end()) return program + " " + it->second;
    if (!app->get_parent()) return name + " [HOST OPTIONS] COMMAND [ARG ...]";
    std::string out = name;
    // --help alone does not earn an [OPTIONS].
    auto own = app->get_options([app](const CLI::Option* o) { return o->nonpositional() && o != app->get_help_ptr(); });
    if (!own.empty()) out += " [OPTIONS]";
    for (const CLI::Option* p : app->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
      std::string n = p->get_name(true, false);
      // A maximum at CLI11's own limit for vectors means that the argument may repeat.
      if (p->get_expected_max() >= CLI::detail::expected_max_vector_size) n += " ...";
      out += " " + (p->get_required() ? n : "[" + n + "]");
    }
    return out;
  }

 private:
  std::string arguments(const CLI::App* app) const {
    std::string out;
    for (const CLI::Option* p : app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
      out += row(option_label(p), option_description(p));
    return out.empty() ? "" : "\nArguments:\n" + out;
  }

  std::string options(const CLI::App* app) const {
    std::string out;
    for (const std::string& group : app->get_groups()) {
      auto opts = app->get_options(
          [&group](const CLI::Option* o) { return o->nonpositional() && o->get_group() == group; });
      // CLI11 hides options by giving them an empty group name; a group with only positionals has
      // nothing to list either.
      if (group.empty() || opts.empty()) continue;
      out += "\n" + group + ":\n";
      for (const CLI::Option* o : opts) out += row(option_label(o), option_description(o));
    }
    return out;
  }

  std::string commands(const CLI::App* app) const {
    std::string out;
    // Subcommands without a name are CLI11's option groups, not commands to type.
    for (const CLI::App* sub : app->get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); }))
      out += row(sub->get_name(), sub->get_description());
    return out.empty() ? "" : "\nCommands:\n" + out;
  }
};

}  // namespace

std::shared_ptr<CLI::FormatterBase> make_help_formatter() { return std::make_shared<HelpFormatter>(); }

std::string usage_line(const CLI::App& app, const std::string& name) {
  if (auto* f = dynamic_cast<HelpFormatter*>(app.get_formatter().get())) return f->usage(&app, name);
  return name;
}

void set_usage(CLI::App& cmd, std::string usage) {
  auto* f = dynamic_cast<HelpFormatter*>(cmd.get_formatter().get());
  if (f) f->usages[&cmd] = std::move(usage);
}

}  // namespace orbisk_sim
