/*
 * Exercises Settings storage and the documents-folder lookup. Values are written through one
 * Settings object, saved, and read back through a fresh object on the same file. A hand-written
 * file with [General] and [Security] groups checks that grouped keys and quoted values are read.
 * ScopedEnv points HOME and the XDG variables at a temporary tree, so DocumentsFolder and
 * DefaultBackupFolder can be checked case by case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "base/settings.h"
#include "support/test_db.h"

namespace qv {
namespace {

TEST(SettingsTest, RoundTripsGroupsAndAwkwardValues) {
  // The sub folder is never created here, so the Save below must succeed on a path whose parent
  // the test itself did not make.
  const std::string file = test::TempDir() + "/sub/Accounts.conf";
  {
    Settings s(file);
    s.Set(setting::kServerName, "accounts@server.example:5433");
    s.Set(setting::kFirstAdminPassword, "a;b=c \"q\"");
    s.Set("Accounts", "DEM");
    ASSERT_TRUE(s.Save());
  }
  Settings again(file);
  EXPECT_EQ(again.Get(setting::kServerName, ""), "accounts@server.example:5433");
  EXPECT_EQ(again.Get(setting::kFirstAdminPassword, ""), "a;b=c \"q\"");
  EXPECT_EQ(again.Get("Accounts", ""), "DEM");
  // Get with only a key yields an empty result for a key that was never set.
  EXPECT_FALSE(again.Get("Missing"));
}

TEST(SettingsTest, ReadsWhatQSettingsWrites) {
  const std::string file = test::TempDir() + "/Accounts.conf";
  // The quotes around x,y must be stripped on reading, and keys are found whichever group holds
  // them.
  std::ofstream(file) << "[General]\nLastOffice=01\nLastYear=2026\n\n[Security]\nFirstAdministratorPassword=\"x,y\"\n";
  Settings s(file);
  EXPECT_EQ(s.Get(setting::kLastOffice, ""), "01");
  EXPECT_EQ(s.Get(setting::kFirstAdminPassword, ""), "x,y");
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // Each call records the value before the change, or nullopt when unset; an empty value unsets
  // the variable, so it can never be set to an empty string.
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // Restoring in reverse means a name set twice ends with the value it had before the first Set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first, it->second->c_str(), 1);
      else unsetenv(it->first);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(SettingsTest, BackupsGoToTheDocumentsFolder) {
  const std::string root = test::TempDir();
  const std::string config = root + "/config";
  std::filesystem::create_directories(config);
  struct Case {
    const char* user_dirs;  // contents of user-dirs.dirs, nullptr for no file
    const char* documents_env;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "", root + "/home/Documents"},
      {"# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "", root + "/home/Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "", "/srv/papers"},
      // A disabled documents folder points at the home folder itself.
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "", root + "/home/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/mnt/docs", "/mnt/docs"},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.Set("HOME", root + "/home");
    env.Set("XDG_CONFIG_HOME", config);
    env.Set("XDG_DOCUMENTS_DIR", c.documents_env);
    // Removes the file a previous case wrote, so a case with nullptr really has none.
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (c.user_dirs) std::ofstream(config + "/user-dirs.dirs") << c.user_dirs;
    EXPECT_EQ(DocumentsFolder(), c.expected) << (c.user_dirs ? c.user_dirs : "no user-dirs.dirs");
    // The backup folder is always the documents folder with a fixed sub folder appended.
    EXPECT_EQ(DefaultBackupFolder(), c.expected + "/Quorvant Backups");
  }
}

}  // namespace
}  // namespace qv
