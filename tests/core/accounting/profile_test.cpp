/*
 * Checks the text format of organisation profiles and the store that keeps them in a database.
 * ParseProfile turns text into an OrganisationProfile or an error naming the line, and
 * WriteProfile turns a profile back into text. ValidateProfile applies the same rules to a profile
 * built in code. The store tests save, list, load, delete and import profiles on each backend
 * kind. They also check that a profile whose accountings exist keeps the offices, years,
 * currencies and levels those accountings use. kBaseLines is a valid profile, and WithLine swaps
 * one of its lines to build each bad-input case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "base/text.h"
#include "catalogue/catalogue.h"
#include "profiles/profile.h"
#include "profiles/profile_store.h"
#include "support/test_db.h"

namespace qv::accounting {
namespace {

// A small sound profile; the bad-input cases below replace one of its lines.
const std::vector<std::string> kBaseLines = {
    "[organisation]",              // 1
    "code = ACM",                  // 2
    "name = Acme",                 // 3
    "native_language = 0",         // 4
    "foreign_language = 3",        // 5
    "dimension_levels = 3",        // 6
    "[offices]",                   // 7
    "01 | Main | IE",              // 8
    "[years]",                     // 9
    "2025",                        // 10
    "[currencies]",                // 11
    "NOK | ###,###.##",            // 12
    "[departments]",               // 13
    "10 | Sales | Salg",           // 14
    "[account groups]",            // 15
    "Assets | Eiendeler | 1 | B",  // 16
    "[debtor/creditor groups]",    // 17
    "Customers | Kunder | 1",      // 18
};

// Every line, including the last, ends with eol.
std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\n") {
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

// The base text with line `n` (1-based) replaced; n 0 replaces nothing.
std::string WithLine(int n, const std::string& line, const std::string& appended = "") {
  auto lines = kBaseLines;
  if (n > 0) lines[n - 1] = line;
  return Join(lines) + appended;
}

TEST(ProfileTest, DemoProfileHasTheShippedContentAndRoundTrips) {
  const auto& demo = DemoProfile();
  EXPECT_EQ(demo.code, "DEM");
  EXPECT_EQ(demo.name, "Demo Trading AS");
  ASSERT_EQ(demo.offices.size(), 2u);
  EXPECT_TRUE(demo.FindOffice("01")->AllowsImport());
  EXPECT_FALSE(demo.FindOffice("01")->AllowsExport());
  EXPECT_TRUE(demo.FindOffice("02")->AllowsExport());
  EXPECT_EQ(demo.years, (std::vector<int>{2025, 2026, 2027}));
  EXPECT_EQ(LanguageName(demo.native_language, 0), "English");
  EXPECT_EQ(LanguageName(demo.foreign_language, 3), "Norsk (bokmål)");
  EXPECT_EQ(demo.dim_level_count, 6);
  EXPECT_EQ(demo.LevelCaption(4, 3), "Produkt");
  EXPECT_TRUE(demo.IsAlphanumeric(4));
  EXPECT_FALSE(demo.IsAlphanumeric(3));
  EXPECT_EQ(demo.NumberMask(4), "AAAA");
  ASSERT_EQ(demo.currencies.size(), 3u);
  EXPECT_EQ(demo.currencies[0].code, "NOK");
  EXPECT_EQ(demo.CurrencyDecimals(0), 2);
  EXPECT_EQ(demo.CurrencyDecimals(2), 0);
  EXPECT_EQ(demo.departments.size(), 4u);
  EXPECT_EQ(demo.account_groups[0].balance, true);
  EXPECT_EQ(demo.account_groups[2].balance, false);
  EXPECT_EQ(demo.debcred_groups.size(), 3u);

  std::string written = WriteProfile(demo);
  auto again = ParseProfile(written);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, demo);
  // Writing the parsed copy gives the same text again, so writing is stable across a round trip.
  EXPECT_EQ(WriteProfile(*again), written);
}

TEST(ProfileTest, AcceptsCommentsByteOrderMarkAndWindowsLineEnds) {
  auto plain = ParseProfile(Join(kBaseLines));
  ASSERT_TRUE(plain.ok()) << plain.error();
  auto lines = kBaseLines;
  // Inserted at indexes 3, 8 and 9: a "#" comment, an indented ";" comment and a blank line.
  lines.insert(lines.begin() + 3, "# a comment");
  lines.insert(lines.begin() + 8, "  ; another one");
  lines.insert(lines.begin() + 9, "");
  // The text is also prefixed with the UTF-8 byte order mark and uses CRLF line ends; it must
  // still parse to the same profile as the plain text.
  auto decorated = ParseProfile("\xEF\xBB\xBF" + Join(lines, "\r\n"));
  ASSERT_TRUE(decorated.ok()) << decorated.error();
  EXPECT_EQ(*decorated, *plain);
  // An office line splits on "|" into code, name and flags, with the blanks around each column
  // dropped.
  EXPECT_EQ(plain->offices[0], (Office{"01", "Main", "IE"}));
  EXPECT_EQ(plain->departments[0], (DepartmentSeed{"10", "Sales", "Salg"}));
}

struct BadInput {
  std::string text;
  std::string expected;  // the whole error text
};

class ProfileParseErrorTest : public testing::TestWithParam<BadInput> {};

TEST_P(ProfileParseErrorTest, NamesTheLineAndTheProblem) {
  auto parsed = ParseProfile(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), GetParam().expected);
}

std::string TooManyCurrencies() {
  auto lines = kBaseLines;
  for (int i = 0; i < 21; ++i) lines.insert(lines.begin() + 12, "C" + std::to_string(i) + " | ###");
  return Join(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileParseErrorTest,
    testing::Values(
        BadInput{WithLine(1, "code = ACM"),
                 "Line 1: a line outside any section; the profile begins with [organisation]"},
        BadInput{WithLine(2, "colour = red"), "Line 2: unknown key \"colour\" in section [organisation]"},
        BadInput{WithLine(2, "code = AC"), "Line 2: organisation code \"AC\" must be 3 characters A-Z or 0-9"},
        BadInput{WithLine(3, "code = ACM"), "Line 3: key \"code\" is given twice"},
        BadInput{WithLine(3, "name = Acme\xFF"), "Line 3: the text is not valid UTF-8"},
        BadInput{WithLine(5, "foreign_language = 6"), "Line 5: language 6 is outside 0..5"},
        BadInput{WithLine(6, "dimension_levels = 7"), "Line 6: dimension level count 7 is outside 2..6"},
        BadInput{WithLine(6, "dimension_levels = six"), "Line 6: dimension level count \"six\" is not a number"},
        BadInput{WithLine(7, "[branches]"), "Line 7: unknown section [branches]"},
        BadInput{WithLine(7, "[offices"), "Line 7: section header \"[offices\" lacks its closing \"]\""},
        BadInput{WithLine(8, "1 | Main | I"), "Line 8: office code \"1\" must be 2 characters A-Z or 0-9"},
        BadInput{WithLine(8, "01 | Main | X"),
                 "Line 8: flags \"X\" of office 01: only \"I\" and \"E\", each once, are allowed"},
        BadInput{WithLine(8, "01"), "Line 8: expected 2 or 3 columns (code | name | flags), found 1"},
        BadInput{WithLine(10, "1979"), "Line 10: year 1979 is outside 1980..2079"},
        BadInput{WithLine(12, "NOK | ###.##.##"),
                 "Line 12: picture \"###.##.##\" of currency NOK has more than one \".\""},
        BadInput{TooManyCurrencies(), "Line 33: more than 21 currencies"},
        BadInput{WithLine(14, "1x | Sales | Salg"), "Line 14: department number \"1x\" is not a number"},
        BadInput{WithLine(16, "Assets | Eiendeler | one | B"), "Line 16: group number \"one\" is not a number"},
        BadInput{WithLine(16, "Assets | Eiendeler | 1 | P"), "Line 16: group kind \"P\" must be \"B\" or empty"},
        BadInput{WithLine(18, "Customers | Kunder"),
                 "Line 18: expected 3 columns (native name | foreign name | group number), found 2"},
        BadInput{WithLine(0, "", "Suppliers | Leverandører | 1\n"), "Line 19: group number 1 is given twice"},
        BadInput{WithLine(0, "", "[level 1]\nalphanumeric = yes\n"),
                 "Line 20: level 1 cannot be alphanumeric (only levels 2 to 5)"},
        BadInput{WithLine(0, "", "[level 3]\nmask = AAAA\n"),
                 "Line 20: number mask \"AAAA\" of level 3 must consist of \"9\" only (the level is not alphanumeric)"},
        BadInput{WithLine(0, "", "[level 6]\n"), "Line 19: unknown section [level 6]: levels are 0 to 5"},
        // The department is checked against a level given after it and still names its own line.
        BadInput{WithLine(14, "ABCDE | Sales | Salg", "[level 2]\nalphanumeric = yes\n"),
                 "Line 14: department code \"ABCDE\" must be 1 to 4 letters A-Z or digits"},
        BadInput{WithLine(10, ""), "End of profile: no year is given in section [years]"},
        BadInput{WithLine(4, ""), "End of profile: the key \"native_language\" of section [organisation] is missing"}));

TEST(ProfileTest, HelpersForPrefixDecimalsAndLanguages) {
  struct {
    const char* picture;
    int decimals;
  } pictures[] = {{"###,###.##", 2}, {"###,###", 0}, {"#.###", 3}, {"###.", 0}, {"", 0}};
  for (const auto& c : pictures) EXPECT_EQ(PictureDecimals(c.picture), c.decimals) << c.picture;

  // The prefix is code, office and the year's last two digits, so 1999 gives "99" and 2000 gives
  // "00".
  EXPECT_EQ(AccountingPrefix("DEM", "01", 2025), "DEM0125");
  EXPECT_EQ(AccountingPrefix("DEM", "02", 1999), "DEM0299");
  EXPECT_EQ(AccountingPrefix("DEM", "01", 2000), "DEM0100");
  EXPECT_EQ(DemoProfile().Prefix("02", 2027), "DEM0227");

  // A language outside 0..5, or a display language of -1, gives an empty name.
  EXPECT_EQ(LanguageName(0, 5), "inglès");
  EXPECT_EQ(LanguageName(3, 0), "Norwegian (bokmal)");
  EXPECT_EQ(LanguageName(5, 0), "Portugese");
  EXPECT_EQ(LanguageName(6, 0), "");
  EXPECT_EQ(LanguageName(0, -1), "");
  // An out-of-range level, currency position or unknown office gives "", 0 or nullptr rather than
  // failing.
  EXPECT_EQ(DemoProfile().LevelCaption(7, 0), "");
  EXPECT_EQ(DemoProfile().CurrencyDecimals(21), 0);
  EXPECT_EQ(DemoProfile().FindOffice("03"), nullptr);
}

TEST(ProfileTest, ValidateRefusesProfilesTheFormatCouldNotHold) {
  struct Case {
    const char* what;
    void (*spoil)(OrganisationProfile&);
    const char* expected;
  } cases[] = {
      {"too many currencies",
       [](OrganisationProfile& p) {
         // The demo has three currencies, so 19 more make 22, one over the limit.
         for (int i = 0; i < 19; ++i) p.currencies.push_back({"C" + std::to_string(i), "###"});
       },
       "Organisation profile: more than 21 currencies"},
      {"separator in a name", [](OrganisationProfile& p) { p.departments[0].native_name = "Sales | Marketing"; },
       "Organisation profile: native name of department 100 must not contain \"|\""},
      {"level count", [](OrganisationProfile& p) { p.dim_level_count = 1; },
       "Organisation profile: dimension level count 1 is outside 2..6"},
      {"duplicate office", [](OrganisationProfile& p) { p.offices.push_back(p.offices[0]); },
       "Organisation profile: office code \"01\" is given twice"},
      {"blank around a name", [](OrganisationProfile& p) { p.name = " Demo"; },
       "Organisation profile: organisation name begins or ends with blanks"},
  };
  for (const auto& c : cases) {
    // Each case spoils a fresh copy of the demo, so exactly one rule is broken at a time.
    OrganisationProfile p = DemoProfile();
    c.spoil(p);
    auto r = ValidateProfile(p);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error(), c.expected) << c.what;
  }
  EXPECT_TRUE(ValidateProfile(DemoProfile()).ok());
}

class ProfileStoreTest : public testing::TestWithParam<test::BackendKind> {
 protected:
  void SetUp() override { db_ = test::NewDatabase(GetParam()); }
  std::string WriteFile(const std::string& name, const std::string& content) {
    auto path = test::TempDir() + "/" + name;
    // Binary mode writes the content byte for byte, keeping whatever line ends the test supplies.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::unique_ptr<db::Database> db_;
};

TEST_P(ProfileStoreTest, DemoIsStoredOnlyIntoADatabaseWithoutProfiles) {
  // Only the first call stores the demo; the second finds a profile present and returns false.
  EXPECT_TRUE(EnsureDemoProfile(*db_));
  EXPECT_FALSE(EnsureDemoProfile(*db_));
  auto list = ListProfiles(*db_);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].code, "DEM");
  EXPECT_EQ(list[0].name, "Demo Trading AS");
  // The code is matched regardless of case: "dem" loads DEM.
  auto loaded = LoadProfile(*db_, "dem");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, DemoProfile());

  ASSERT_TRUE(DeleteProfile(*db_, "DEM").ok());
  ASSERT_TRUE(StoreProfile(*db_, *ParseProfile(Join(kBaseLines))).ok());
  // Any stored profile, not only the demo, keeps the demo from being stored.
  EXPECT_FALSE(EnsureDemoProfile(*db_)) << "another profile exists";
}

TEST_P(ProfileStoreTest, StoreLoadListDelete) {
  auto acme = *ParseProfile(Join(kBaseLines));
  ASSERT_TRUE(StoreProfile(*db_, acme).ok());
  ASSERT_TRUE(StoreProfile(*db_, DemoProfile()).ok());
  acme.name = "Acme Holding";
  // Storing a code that is already stored replaces that profile, so the list still has two
  // entries.
  ASSERT_TRUE(StoreProfile(*db_, acme).ok()) << "storing again replaces";

  auto list = ListProfiles(*db_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].code, "ACM");
  EXPECT_EQ(list[0].name, "Acme Holding");
  EXPECT_EQ(list[1].code, "DEM");
  EXPECT_EQ(*LoadProfile(*db_, "ACM"), acme);

  auto invalid = acme;
  invalid.code = "ZZ";
  // StoreProfile validates first; a refused profile leaves the stored list unchanged.
  auto refused = StoreProfile(*db_, invalid);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Organisation profile: organisation code \"ZZ\" must be 3 characters A-Z or 0-9");
  EXPECT_EQ(ListProfiles(*db_).size(), 2u);

  ASSERT_TRUE(DeleteProfile(*db_, "ACM").ok());
  EXPECT_EQ(LoadProfile(*db_, "ACM").error(), "No profile is stored for the organisation \"ACM\"");
  EXPECT_EQ(DeleteProfile(*db_, "ACM").error(), "No profile is stored for the organisation \"ACM\"");
}

TEST_P(ProfileStoreTest, DamagedStoredTextIsReportedNotHidden) {
  db_->SetMeta(ProfileKey("BAD"), "[organisation]\ncode = BAD\ndimension_levels = 9\n");
  auto loaded = LoadProfile(*db_, "BAD");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(),
            "The stored profile of \"BAD\" is damaged: Line 3: dimension level count 9 is outside 2..6");
  // Listing still shows the damaged entry by code, with an empty name and its error filled in.
  auto list = ListProfiles(*db_);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].code, "BAD");
  EXPECT_EQ(list[0].name, "");
  EXPECT_NE(list[0].error, "");
}

TEST_P(ProfileStoreTest, ImportStoresOnlyASoundFile) {
  const std::string missing = test::TempDir() + "/none.qvp";
  // Each file error is prefixed with the path, and a failed import stores nothing.
  EXPECT_EQ(ImportProfileFile(*db_, missing).error(), missing + ": the file does not exist");
  const std::string folder = test::TempDir();
  EXPECT_EQ(ImportProfileFile(*db_, folder).error(), folder + ": not a file");

  auto bad = WriteFile("bad.qvp", WithLine(6, "dimension_levels = 1"));
  EXPECT_EQ(ImportProfileFile(*db_, bad).error(), bad + ": Line 6: dimension level count 1 is outside 2..6");
  EXPECT_TRUE(ListProfiles(*db_).empty());

  auto good = WriteFile("acme.qvp", Join(kBaseLines));
  auto imported = ImportProfileFile(*db_, good);
  ASSERT_TRUE(imported.ok()) << imported.error();
  EXPECT_EQ(imported->code, "ACM");
  EXPECT_EQ(*LoadProfile(*db_, "ACM"), *imported);
}

TEST_P(ProfileStoreTest, AProfileKeepsWhatTheOrganisationsAccountingsUse) {
  ASSERT_TRUE(EnsureDemoProfile(*db_));
  const auto& demo = DemoProfile();
  // Writes the changed profile to a file and imports it, so ImportProfileFile's checks apply to
  // each change.
  const auto import = [&](const OrganisationProfile& p) {
    return ImportProfileFile(*db_, WriteFile("changed.qvp", WriteProfile(p)));
  };
  struct Change {
    const char* what;
    std::function<void(OrganisationProfile&)> change;
    const char* named;
  };
  // Each change alters something an accounting depends on: the position of a currency or office,
  // an office or year in use, the level count, or a level's kind. Dropping EUR moves ISK from
  // position 3 to 2.
  const Change kRefused[] = {
      {"EUR dropped", [](auto& p) { p.currencies.erase(p.currencies.begin() + 1); },
       "currency position 2 changes from EUR to ISK"},
      {"ISK dropped", [](auto& p) { p.currencies.pop_back(); }, "currency ISK (position 3) is removed"},
      {"office 02 dropped", [](auto& p) { p.offices.pop_back(); },
       "office 02 is removed, but the accounting(s) DEM0226 belong to it"},
      {"offices swapped", [](auto& p) { std::swap(p.offices[0], p.offices[1]); },
       "office 02 moves from position 2 to 1"},
      {"year dropped", [](auto& p) { p.years = {2025, 2027}; },
       "year 2026 is removed, but the accounting(s) DEM0226 are of that year"},
      {"levels dropped", [](auto& p) { p.dim_level_count = 4; }, "the dimension level count drops from 6 to 4"},
      {"codes made numbers",
       [](auto& p) {
         p.levels[4].alphanumeric = false;
         p.levels[4].mask = "9999";
       },
       "level 4 (Product) changes from codes to numbers"},
  };
  // Without an accounting nothing is in use yet.
  for (const auto& c : kRefused) {
    // The demo is stored again after each accepted import, so every case starts from it.
    auto changed = demo;
    c.change(changed);
    ASSERT_TRUE(import(changed)) << c.what;
    ASSERT_TRUE(StoreProfile(*db_, demo));
  }

  // Tables with prefix DEM0226 tie office 02 and year 2026 to the stored profile.
  catalogue::CreateAccountingTables(*db_, "DEM0226", {}, true);
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.what);
    auto changed = demo;
    c.change(changed);
    auto refused = import(changed);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(c.named), std::string::npos) << refused.error();
    // A refused import leaves the stored profile exactly as it was.
    EXPECT_EQ(*LoadProfile(*db_, "DEM"), demo);
  }
  // Several changes are named together.
  auto both = demo;
  both.offices.pop_back();
  both.currencies.pop_back();
  // Both changes are named in one error text.
  auto refused = import(both);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("office 02 is removed"), std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("currency ISK (position 3) is removed"), std::string::npos) << refused.error();

  // What the accountings do not use may change, and additions are welcome.
  auto grown = demo;
  // Renames, and an added office, year and currency, touch nothing the DEM0226 accounting uses.
  grown.name = "Demo Trading ASA";
  grown.offices[0].name = "Head office";
  grown.offices.push_back({"03", "Harbour", "E"});
  grown.years.push_back(2028);
  grown.currencies.push_back({"USD", "###,###.##"});
  ASSERT_TRUE(import(grown)) << import(grown).error();
  EXPECT_EQ(*LoadProfile(*db_, "DEM"), grown);
  auto shrunk = grown;
  shrunk.offices.pop_back();  // office 03 has no accounting
  shrunk.years = {2026};      // nor have 2025, 2027 and 2028
  EXPECT_TRUE(import(shrunk)) << import(shrunk).error();
}

QV_ON_EVERY_BACKEND(ProfileStoreTest);

}  // namespace
}  // namespace qv::accounting
