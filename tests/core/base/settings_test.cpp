#include <gtest/gtest.h>

#include <fstream>

#include "base/settings.h"
#include "support/test_db.h"

namespace qv {
namespace {

TEST(SettingsTest, RoundTripsGroupsAndAwkwardValues) {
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
  EXPECT_FALSE(again.Get("Missing"));
}

TEST(SettingsTest, ReadsWhatQSettingsWrites) {
  const std::string file = test::TempDir() + "/Accounts.conf";
  std::ofstream(file) << "[General]\nLastOffice=01\nLastYear=2026\n\n[Security]\nFirstAdministratorPassword=\"x,y\"\n";
  Settings s(file);
  EXPECT_EQ(s.Get(setting::kLastOffice, ""), "01");
  EXPECT_EQ(s.Get(setting::kFirstAdminPassword, ""), "x,y");
}

}  // namespace
}  // namespace qv
