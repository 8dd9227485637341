// What a new user meets first: usage texts, unknown options and commands,
// the messages that point to the next step, and the files the CLI keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cli_runner.h"
#include "support/test_db.h"

namespace {

// Checks what a new user meets in a fresh folder for each test. This covers help and usage texts
// with their exit codes, the hint for an organisation without a profile, and where the last opened
// office and year are kept. It also covers the file permissions the CLI enforces, and whether the
// commands help lists match the Commands section of the reference. Mode reads a path's permission
// bits for the permission test.
class CliUsage : public ::testing::Test {
 protected:
  qv::test::CliRun Cli(const std::string& args, const std::string& env = "") { return folder_.Cli(args, env); }
  std::string Path(const std::string& name) const { return folder_.dir() + "/" + name; }

  qv::test::CliFolder folder_;
};

// Keeps the permission, setuid, setgid and sticky bits, and returns -1 when stat fails, so a
// missing file never equals an expected mode.
int Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST_F(CliUsage, HelpPrintsUsageAndEveryUnknownArgumentExitsTwo) {
  struct Case {
    std::string args;
    int status;
    std::string expected;
  };
  // Asked-for help exits 0, and anything unknown or missing exits 2. A command's usage appears
  // whether --help, -h or help comes before or after it, but an unknown command is reported even
  // when help is asked for.
  const Case cases[] = {
      {"--help", 0, "usage: quorvant-cli [options] COMMAND [ARGS]"},
      {"--version", 0, "quorvant-cli (Quorvant Accounts) " QV_VERSION "\n"},
      {"-h", 0, "  recalc [--currency CODE|N] [--check-opening]"},
      {"help", 0, "  profile-import FILE"},
      {"", 2, "usage: quorvant-cli [options] COMMAND [ARGS]"},
      {"post --help", 0, "usage: quorvant-cli [options] post FILE [--force | --resume]\n"},
      {"post -h", 0, "usage: quorvant-cli [options] post FILE [--force | --resume]\n"},
      {"--help post", 0, "usage: quorvant-cli [options] post FILE [--force | --resume]\n"},
      {"help check", 0, "usage: quorvant-cli [options] check [--integrity]\n"},
      {"account-add --help", 0, "usage: quorvant-cli [options] account-add --no=N"},
      {"--bogus info", 2, "unknown option --bogus"},
      {"-x info", 2, "unknown option -x"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"frobnicate --help", 2, "unknown command frobnicate"},
      {"help frobnicate", 2, "unknown command frobnicate"},
      {"info --bogus", 2, "usage: quorvant-cli [options] info\n"},
      {"profiles extra", 2, "usage: quorvant-cli [options] profiles\n"},
      {"check --bogus", 2, "usage: quorvant-cli [options] check [--integrity]\n"},
      {"dump", 2, "usage: quorvant-cli [options] dump TABLE\n"},
      {"recalc --bogus", 2, "usage: quorvant-cli [options] recalc"},
  };
  for (const auto& c : cases) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.args << "\n" << run.out;
  }
  // Asking for help touches no data: no database is made, no file is read.
  EXPECT_FALSE(std::filesystem::exists(Path("data")));
  // post is given no FILE, so its help must print usage without trying to read a file.
  EXPECT_EQ(Cli("post --help").out.find("cannot be read"), std::string::npos);
}

TEST_F(CliUsage, AnOrganisationWithoutProfileNamesTheImportCommand) {
  // XYZ has no stored profile, so opening exits 2 and names the import command.
  const auto run = Cli("--org XYZ info", "QUORVANT_PASSWORD=vomek");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("No profile is stored for the organisation \"XYZ\": import it with "
                         "`quorvant-cli profile-import FILE`"),
            std::string::npos)
      << run.out;
}

TEST_F(CliUsage, TheRememberedChoiceLivesOutsideTheDesktopSettings) {
  // Settings in the desktop form; the later run must open office 02 year 2025 without rewriting
  // this file.
  const std::string desktop_settings =
      "[General]\nLastOffice=0\nLastYear=1\n\n[Security]\nFirstAdministratorPassword=vomek\n";
  std::ofstream(Path("settings.conf")) << desktop_settings;
  ASSERT_EQ(Cli("--office 02 --year 2025 --password vomek create").status, 0);
  // Without options the CLI opens what it opened last.
  const auto check = Cli("check");
  EXPECT_NE(check.out.find("0 of 25 tables missing"), std::string::npos) << check.out;
  // The settings file stays byte for byte as written, because the choice is kept in
  // quorvant-cli.conf.
  EXPECT_EQ(qv::test::ReadWholeFile(Path("settings.conf")), desktop_settings);
  const auto remembered = qv::test::ReadWholeFile(Path("quorvant-cli.conf"));
  EXPECT_NE(remembered.find("Office=02"), std::string::npos) << remembered;
  EXPECT_NE(remembered.find("Year=2025"), std::string::npos) << remembered;
}

TEST_F(CliUsage, FilesAreForTheOwnerAloneAndLooserModesAreTightened) {
  // umask 000 runs in the shell before the program, so the owner-only modes checked below must
  // come from the program, not from the umask.
  ASSERT_EQ(Cli("demo", "umask 000;").status, 0);
  const std::string db = Path("data/VIDoredozi.db");
  EXPECT_EQ(Mode(Path("data")), 0700);
  EXPECT_EQ(Mode(db), 0600);
  EXPECT_EQ(Mode(Path("quorvant-cli.conf")), 0600);

  ::chmod(Path("data").c_str(), 0755);
  ::chmod(db.c_str(), 0644);
  std::ofstream(Path("settings.conf")) << "[General]\n";
  ::chmod(Path("settings.conf").c_str(), 0664);
  const auto run = Cli("info", "QUORVANT_PASSWORD=vomek");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::pair<std::string, int> expected[] = {{Path("data"), 0700}, {db, 0600}, {Path("settings.conf"), 0600}};
  for (const auto& [path, mode] : expected) {
    EXPECT_EQ(Mode(path), mode) << path;
    EXPECT_NE(run.out.find("note: tightened the permissions of " + path), std::string::npos) << run.out;
  }
}

// The command reference and the program agree: every command `help` lists
// has its section (or its line in a section of several) in docs/cli.md, and
// every command a section names exists.
TEST_F(CliUsage, EveryCommandHasItsSectionInTheReferenceAndEverySectionACommand) {
  const auto help = Cli("help");
  ASSERT_EQ(help.status, 0) << help.out;
  std::set<std::string> listed;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // "  name ..." opens a command's entry; its help below starts further in.
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && std::islower(static_cast<unsigned char>(line[2])))
      listed.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  // Requiring more than 30 names stops a parse that finds nothing from passing the first check
  // below vacuously.
  ASSERT_GT(listed.size(), 30u) << help.out;

  std::ifstream reference(QV_SOURCE_DIR "/docs/cli.md");
  ASSERT_TRUE(reference) << "docs/cli.md";
  std::set<std::string> documented;
  bool in_commands = false;
  for (std::string line; std::getline(reference, line);) {
    // Every level-two heading resets the flag, so only lines from ## Commands up to the next ##
    // heading are read.
    if (line.starts_with("## ")) in_commands = line == "## Commands";
    if (!in_commands) continue;
    // Headings name their commands in backticks; a section of several
    // commands may list them as "- `name ...`" lines instead.
    const bool heading = line.starts_with("### ");
    if (!heading && !line.starts_with("- `")) continue;
    // A heading may name several commands, so the scan resumes after each closing backtick, while
    // a list line takes only its first; "### `dump TABLE` and `load`" yields dump and load.
    for (std::size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
      const std::size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      const std::string quoted = line.substr(open + 1, close - open - 1);
      // Only the word before the first space is kept, so `post FILE` gives post.
      documented.insert(quoted.substr(0, quoted.find(' ')));
      if (!heading) break;
      open = close + 1;
    }
  }
  // Both directions are checked: a new command without a section fails, and so does a section left
  // for a removed command.
  for (const auto& name : listed) EXPECT_TRUE(documented.count(name)) << name << " has no section in docs/cli.md";
  for (const auto& name : documented)
    EXPECT_TRUE(listed.count(name)) << "docs/cli.md has a section for " << name << ", which is no command";
}

}  // namespace
