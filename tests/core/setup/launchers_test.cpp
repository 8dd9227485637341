// The launchers' mode argument: the Exec line's rewrite, the order in which
// the launchers are changed and the message for a missing one.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "setup/launchers.h"
#include "support/test_db.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Checks the launcher helpers in two layers: first the text functions WithModeArgument,
// ModeArgumentOf and NewLauncherText on desktop-entry text, then the file functions on launchers
// written under a temporary root. LauncherPlaces lists where launchers belong, InstallLaunchers
// writes the ones not yet present and returns their paths, and SetLauncherMode rewrites the mode
// argument place by place, stopping with a message at the first missing file. The file tests keep
// that call order: places first, then installation, then mode changes, reading the files back
// after each step.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each case gives the main section's Exec line, the new argument and the line expected. The
// comment line, the CRLF endings and the Backup action's own Exec line must come back byte for
// byte, so only the [Desktop Entry] Exec line is touched. An empty argument removes the old one,
// quoted or not: "Exec=/x \"CLIENT\"  --a" becomes "Exec=/x  --a" with both blanks kept.
TEST(LauncherTextTest, OnlyTheModeArgumentOfTheMainExecLineChanges) {
  struct Case {
    const char* exec;
    const char* argument;
    const char* expected;
  };
  for (const auto& c : std::vector<Case>{
           {"Exec=/usr/bin/quorvant-accounts", "CLIENT", "Exec=/usr/bin/quorvant-accounts CLIENT"},
           {"Exec=/usr/bin/quorvant-accounts CLIENT %f", "TCP-IP", "Exec=/usr/bin/quorvant-accounts TCP-IP %f"},
           {"Exec=\"/opt/my apps/qa\" tcp-ip", "", "Exec=\"/opt/my apps/qa\""},
           {"Exec = /x --verbose", "CLIENT", "Exec = /x CLIENT --verbose"},
           {"Exec=/x \"CLIENT\"  --a", "", "Exec=/x  --a"},
       }) {
    SCOPED_TRACE(c.exec);
    const std::string before = std::string("# made by hand\r\n[Desktop Entry]\r\nName=Quorvant LAN Accounts\r\n") +
                               c.exec + "\r\nIcon=calc\r\n\r\n[Desktop Action Backup]\r\nExec=/x CLIENT backup\r\n";
    const std::string after = std::string("# made by hand\r\n[Desktop Entry]\r\nName=Quorvant LAN Accounts\r\n") +
                              c.expected + "\r\nIcon=calc\r\n\r\n[Desktop Action Backup]\r\nExec=/x CLIENT backup\r\n";
    auto rewritten = setup::WithModeArgument(before, c.argument);
    ASSERT_TRUE(rewritten) << rewritten.error();
    EXPECT_EQ(*rewritten, after);
    // Reading the argument back checks the reader against the writer: ModeArgumentOf must find the
    // word right after the program path, and an empty string where none is left, as in the third
    // and fifth cases.
    auto mode = setup::ModeArgumentOf(after);
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, c.argument);
  }
}

// A launcher has no program when its [Desktop Entry] section has no Exec key, has an Exec of
// blanks only, or has Exec only in another section; both functions then return no value instead of
// making up a line.
TEST(LauncherTextTest, ALauncherWithoutAProgramIsRefused) {
  for (const char* text : {"[Desktop Entry]\nName=x\n", "[Desktop Entry]\nExec=  \n", "[Other]\nExec=/x\n"}) {
    EXPECT_FALSE(setup::WithModeArgument(text, "CLIENT")) << text;
    EXPECT_FALSE(setup::ModeArgumentOf(text)) << text;
  }
}

// The expected line is written with C++ escapes: each inner quote of the path appears in the file
// as two backslashes and a quote, and the whole path is put in double quotes because it holds a
// blank. With an empty mode and a path without blanks, the Exec line is the bare path.
TEST(LauncherTextTest, ANewLauncherQuotesAProgramPathWithBlanks) {
  auto text = setup::NewLauncherText("/opt/my \"apps\"/qa", "CLIENT");
  EXPECT_NE(text.find("Exec=\"/opt/my \\\\\"apps\\\\\"/qa\" CLIENT\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=Quorvant LAN Accounts\n"), std::string::npos);
  EXPECT_EQ(*setup::ModeArgumentOf(text), "CLIENT");
  EXPECT_NE(setup::NewLauncherText("/usr/bin/qa", "").find("Exec=/usr/bin/qa\n"), std::string::npos);
}

// Gives each test a fresh temporary root with only the Desktop folder created; the applications
// folder is left absent so the tests can see whether the launcher code creates it.
class LauncherFilesTest : public ::testing::Test {
 protected:
  LauncherFilesTest() : root_(test::TempDir()), desktop_(root_ + "/Desktop"), apps_(root_ + "/share/applications") {
    fs::create_directories(desktop_);
  }
  // Passes only the two folders, so the menu place here is the program's own launcher file.
  std::vector<setup::LauncherPlace> Places() const { return setup::LauncherPlaces(desktop_, apps_); }
  static std::string Read(const std::string& path) { return test::ReadWholeFile(path); }

  std::string root_, desktop_, apps_;
};

TEST_F(LauncherFilesTest, InstalledLaunchersTakeTheModeAndKeepTheirOtherKeys) {
  auto places = Places();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].caption, "The desktop");
  EXPECT_EQ(places[1].caption, "The Start Menu");
  // Neither file exists yet, so InstallLaunchers writes and returns both paths.
  EXPECT_EQ(setup::InstallLaunchers(places, "/usr/bin/quorvant-accounts").size(), 2u);
  // A key the person added by hand survives every rewrite.
  WriteFile(places[1].path, Read(places[1].path) + "X-Added-By-Hand=yes\n");
  const std::string hand_made = Read(places[1].path);

  // The server mode's argument text is what the reads below expect to find, "TCP-IP", in both
  // files.
  auto change = setup::SetLauncherMode(places, setup::ModeArgument(setup::NetworkMode::kServer));
  EXPECT_TRUE(change.done);
  EXPECT_EQ(change.changed, 2);
  EXPECT_EQ(change.message, "Please RESTART the Accounting\nfor the change to be effective.");
  for (const auto& place : places) EXPECT_EQ(*setup::ModeArgumentOf(Read(place.path)), "TCP-IP");
  // Removing the mode from the rewritten menu file must give back exactly the hand-edited text, so
  // the rewrite kept the added key and changed nothing but the argument.
  EXPECT_EQ(*setup::WithModeArgument(Read(places[1].path), ""), hand_made);
  struct stat info {};
  ASSERT_EQ(::stat(places[0].path.c_str(), &info), 0);
  // The desktop launcher is expected to be executable: 0755, owner read/write/execute and
  // read/execute for everyone else.
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  // A second installation leaves the chosen mode alone.
  EXPECT_TRUE(setup::InstallLaunchers(places, "/usr/bin/quorvant-accounts").empty());
  EXPECT_EQ(*setup::ModeArgumentOf(Read(places[0].path)), "TCP-IP");
}

TEST_F(LauncherFilesTest, AMissingLauncherStopsTheChangeWithItsMessage) {
  auto places = Places();
  setup::InstallLaunchers(places, "/usr/bin/quorvant-accounts");
  const std::string menu_before = Read(places[1].path);
  fs::remove(places[0].path);
  // Places are changed in list order and a missing file stops the run, so with the desktop file
  // gone the menu file is left byte for byte as it was.
  auto change = setup::SetLauncherMode(places, "CLIENT");
  EXPECT_FALSE(change.done);
  EXPECT_EQ(change.message,
            "The desktop shortcut \"Quorvant LAN Accounts\" does not exist.\n\nUnable to modify its properties.");
  EXPECT_EQ(Read(places[1].path), menu_before);

  setup::InstallLaunchers(places, "/usr/bin/quorvant-accounts");
  fs::remove(places[1].path);
  // With only the menu file gone, the desktop file before it is still changed, so changed is 1
  // even though the run fails.
  change = setup::SetLauncherMode(places, "CLIENT");
  EXPECT_EQ(change.changed, 1);
  EXPECT_EQ(change.message,
            "The Start Menu shortcut \"Quorvant LAN Accounts\" does not exist.\n\nUnable to modify its properties.");
}

TEST_F(LauncherFilesTest, WithoutADesktopFolderOnlyTheMenuLauncherCounts) {
  // Without the Desktop folder LauncherPlaces drops that place, and neither installing nor setting
  // the mode recreates the folder.
  fs::remove_all(desktop_);
  auto places = Places();
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].path, apps_ + "/quorvant-lan-accounts.desktop");
  EXPECT_EQ(setup::InstallLaunchers(places, "/usr/bin/qa").size(), 1u);
  EXPECT_TRUE(setup::SetLauncherMode(places, "CLIENT").done);
  EXPECT_FALSE(fs::exists(desktop_));
}

// With the package installed, its entry is the program's menu entry: the
// first start writes only the desktop launcher, and a mode goes into the
// user's copy of the entry, which hides the system's rather than adding a
// second "Quorvant" line to the menu.
TEST_F(LauncherFilesTest, AnInstalledMenuEntryIsCopiedForAModeInsteadOfDuplicated) {
  const std::string system_apps = root_ + "/usr/share/applications";
  fs::create_directories(system_apps);
  const std::string entry = system_apps + "/" + std::string(setup::InstalledEntryFileName());
  const std::string entry_text = "[Desktop Entry]\nType=Application\nName=Quorvant Accounts\nExec=quorvant-accounts\n";
  WriteFile(entry, entry_text);
  ::chmod(entry.c_str(), 0644);

  // The first system folder does not exist and must be passed over; the entry in the second is
  // expected to be found, and the menu place then points at a user copy with the same file name.
  auto places = setup::LauncherPlaces(desktop_, apps_, {root_ + "/no-such", system_apps});
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1].installed_entry, entry);
  EXPECT_EQ(places[1].path, apps_ + "/" + std::string(setup::InstalledEntryFileName()));
  // At installation only the desktop launcher is written; the menu is left to the installed entry,
  // so the user's applications folder is not even created.
  EXPECT_EQ(setup::InstallLaunchers(places, "/usr/bin/quorvant-accounts"), std::vector<std::string>{places[0].path});
  EXPECT_FALSE(fs::exists(apps_));

  // Setting a mode copies the installed entry into the user's folder with the argument appended,
  // leaves the system file unchanged and keeps its 0644 permission bits.
  auto change = setup::SetLauncherMode(places, "TCP-IP");
  EXPECT_TRUE(change.done) << change.message;
  EXPECT_EQ(Read(places[1].path),
            "[Desktop Entry]\nType=Application\nName=Quorvant Accounts\nExec=quorvant-accounts TCP-IP\n");
  EXPECT_EQ(Read(entry), entry_text);
  struct stat info {};
  ASSERT_EQ(::stat(places[1].path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The copy is the menu launcher from now on.
  ASSERT_TRUE(setup::SetLauncherMode(places, "").done);
  EXPECT_EQ(*setup::ModeArgumentOf(Read(places[1].path)), "");

  // Without the package the menu launcher is the program's own again.
  fs::remove(entry);
  // With the entry removed from the only system folder given, the menu place falls back to the
  // program's own file name.
  EXPECT_EQ(setup::LauncherPlaces(desktop_, apps_, {system_apps})[1].path, apps_ + "/quorvant-lan-accounts.desktop");
}

}  // namespace
}  // namespace qv
