// The operations a host answers: the one table of them (host_operations.h)
// against plugin_abi.h's names, the reference host's table, and the
// document a host's developer reads (docs/host-operations.md).
#include "orbisk/host_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "session.h"

namespace drovik::test {
namespace {

constexpr char kMarker[] =
    "<!-- The table below is made from sdk/include/orbisk/host_operations.h; a test keeps it so. -->\n";

// The document's table, as the operations' table gives it.
std::string operations_markdown() {
  std::ostringstream out;
  out << "| module | operation | carried by | arguments, in order | result | called by |\n"
      << "|---|---|---|---|---|---|\n";
  for (const orbisk::HostOperation& op : orbisk::kHostOperations)
    out << "| " << op.module << " | `" << op.name << "` | `" << op.member << "`" << (op.by_name() ? " by name" : "")
        << " | " << op.arguments << " | " << op.result << " | " << op.callers << " |\n";
  return out.str();
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HostOperations, TheDocumentListsEveryOperationAsTheTableHasIt) {
  const std::filesystem::path doc = std::filesystem::path(ORBISK_TEST_SOURCE_DIR) / "docs" / "host-operations.md";
  const std::string text = read_text(doc);
  const std::size_t at = text.find(kMarker);
  ASSERT_NE(at, std::string::npos) << doc << " lacks the line " << kMarker;
  const std::string table = text.substr(at + std::string(kMarker).size());
  EXPECT_EQ(table, operations_markdown()) << "Replace everything after the marker line in " << doc << " with:\n"
                                          << operations_markdown();
}

TEST(HostOperations, EachOperationIsNamedOnce) {
  std::set<std::string> seen;
  for (const orbisk::HostOperation& op : orbisk::kHostOperations)
    EXPECT_TRUE(seen.insert(op.qualified_name()).second) << op.qualified_name();
}

// The reference host lists exactly the operations it answers by name, and
// they are the table's: a name spelt otherwise on either side shows here.
TEST(HostOperations, TheReferenceHostOffersEveryOperationByNameAndNoOther) {
  orbisk_sim::HostOptions options;
  options.data_dir = std::filesystem::temp_directory_path() / "orbisk-host-operations-test";
  orbisk_sim::Session session(options);
  std::optional<std::vector<std::string>> offered = session.host().operations();
  ASSERT_TRUE(offered);
  std::vector<std::string> by_name;
  for (const orbisk::HostOperation& op : orbisk::kHostOperations)
    if (op.by_name()) by_name.push_back(op.qualified_name());
  EXPECT_THAT(*offered, ::testing::UnorderedElementsAreArray(by_name));
}

}  // namespace
}  // namespace drovik::test
