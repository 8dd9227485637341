// The bash completion of quorvant-cli, made at build time from `help`: the
// commands it offers are the ones the program lists, and the words around
// them are completed as their own kind.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

// What the completion offers for the words of a command line, the last one
// being the word under the cursor.
std::set<std::string> Complete(const std::vector<std::string>& words) {
  std::string command =
      "bash -c 'source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _quorvant_cli; "
      "printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" QV_COMPLETION_PATH "' quorvant-cli";
  for (const auto& word : words) command += " '" + word + "'";
  const auto run = qv::test::RunCommand(command);
  EXPECT_EQ(run.status, 0) << run.out;
  std::set<std::string> offered;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.insert(line);
  return offered;
}

TEST(CliCompletion, OffersTheListedCommandsAndEachKindOfWordInItsPlace) {
  qv::test::CliFolder folder;
  const auto help = folder.Cli("help");
  ASSERT_EQ(help.status, 0) << help.out;
  std::set<std::string> listed;
  std::istringstream lines(help.out.substr(help.out.find("\nCommands:\n")));
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && std::islower(static_cast<unsigned char>(line[2])))
      listed.insert(line.substr(2, line.find(' ', 2) - 2));
  ASSERT_GT(listed.size(), 30u);

  EXPECT_EQ(Complete({""}), listed);
  // An option's value is passed over on the way to the command.
  EXPECT_EQ(Complete({"--data", "/tmp/q", "--yes", ""}), listed);
  EXPECT_EQ(Complete({"--pass"}), (std::set<std::string>{"--password", "--password-file"}));
  EXPECT_EQ(Complete({"--ver"}), std::set<std::string>{"--version"});
  EXPECT_EQ(Complete({"--prefix", "XYZ0104", "check", "--"}), (std::set<std::string>{"--integrity", "--help"}));
  EXPECT_EQ(Complete({"post", "x.txt", "--"}), (std::set<std::string>{"--force", "--resume", "--yes", "--help"}));
  EXPECT_EQ(Complete({"help", "recal"}), std::set<std::string>{"recalc"});
  // Where a command takes a value of its own, nothing is made up.
  EXPECT_TRUE(Complete({"--org", "XY"}).empty());
}

}  // namespace
