// Reading the table that orbisk-sim's sweep prints.
#ifndef DROVIK_TESTS_SUPPORT_SWEEP_OUTPUT_H_
#define DROVIK_TESTS_SUPPORT_SWEEP_OUTPUT_H_

#include <regex>
#include <string>
#include <vector>

namespace drovik::test {

// The table line of `candidate` in a sweep's output ("" when none).
inline std::string row_of(const std::string& out, const std::string& candidate) {
  std::size_t at = out.find("\n" + candidate + " ");
  if (at == std::string::npos) return "";
  return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// The percentages of a line, in order ("73.74 %" -> 73.74).
inline std::vector<double> percents_in(const std::string& line) {
  std::vector<double> out;
  std::regex pct(R"((-?[0-9]+\.[0-9]+) %)");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), pct); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod((*it)[1]));
  return out;
}

}  // namespace drovik::test

#endif  // DROVIK_TESTS_SUPPORT_SWEEP_OUTPUT_H_
