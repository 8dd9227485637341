/*
 * Checks how an accounting's tables are checked, created, opened, reopened and brought up to date
 * with the catalogue, once for each backend kind. Each test builds a fresh database and an
 * Accounting bound to the demo profile. It then calls CheckAccountingTables, OfferToCreateTables
 * and OpenAccounting in that order, and the check result tells the offer which tables are missing.
 * RecordedMessages logs every message and supplies the queued yes/no answers, so tests look for
 * texts by part with Contains. StoreOldTable writes a table with an altered catalogue structure
 * and one record, which a later Reopen must bring up to date.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/accounting.h"
#include "accounting/opening.h"
#include "catalogue/catalogue.h"
#include "db/table.h"
#include "profiles/profile_store.h"
#include "support/test_db.h"

namespace qv::accounting {
namespace {

using test::BackendKind;

// True when any text holds part as a substring; an empty list gives false.
bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class OpeningTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override {
    db_ = test::NewDatabase(GetParam());
    acc_ = std::make_unique<Accounting>(*db_, messages_, progress_);
    acc_->SetProfile(DemoProfile());
  }

  // Joins the demo code, office "01" and the year's last two digits; year 2026 gives "DEM0126".
  std::string Prefix(int year = 2026) const { return DemoProfile().Prefix("01", year); }

  // Creates every table of a fresh accounting and opens it.
  OpenResult CreateAndOpen(const std::string& prefix) {
    auto check = CheckAccountingTables(*acc_, prefix);
    // The year of the new accounting is read back from the prefix's last two digits.
    EXPECT_TRUE(OfferToCreateTables(*acc_, check, {"Demo", "Main office", YearFromPrefix(prefix)}));
    return OpenAccounting(*acc_);
  }

  void Reopen() {
    CloseAccounting(*acc_);
    // A new Accounting is built, so what it shows after opening comes from the stored tables.
    // Clearing the log leaves only the messages of this opening.
    acc_ = std::make_unique<Accounting>(*db_, messages_, progress_);
    acc_->SetProfile(DemoProfile());
    messages_.log.clear();
    auto check = CheckAccountingTables(*acc_, Prefix());
    // Reopen requires every table to exist already; it never offers to create any.
    ASSERT_TRUE(check.missing.empty());
    OpenAccounting(*acc_);
  }

  // Replaces a table by one with an older structure: the catalogue definition
  // changed by `change`, holding one record filled by `fill`.
  void StoreOldTable(const std::string& component, const std::function<void(db::TableDef&)>& change,
                     const std::function<void(db::Table&)>& fill) {
    const auto* entry = catalogue::ByComponent(component);
    db::TableDef old_def = entry->def;
    change(old_def);
    // The table name is the prefix followed by the component's catalogue letter, such as "A" for
    // the accounts table.
    const std::string name = Prefix() + entry->letter;
    db_->CreateTable(name, old_def);
    db::Table t(*db_, name, old_def);
    t.Open();
    t.Append();
    fill(t);
    t.Post();
  }

  std::unique_ptr<db::Database> db_;
  RecordedMessages messages_;
  NoProgress progress_;
  std::unique_ptr<Accounting> acc_;
};

TEST(PrefixTest, YearFromTheLastTwoDigits) {
  // Prefixes are seven characters ending in a two-digit year. 80 to 99 map to 1980..1999, and 00
  // to 79 map to 2000..2079.
  const std::pair<const char*, int> cases[] = {
      {"XYZ0104", 2004}, {"XYZ0179", 2079}, {"XYZ0180", 1980}, {"XYZ0199", 1999}, {"XYZ0100", 2000}};
  for (const auto& [prefix, year] : cases) EXPECT_EQ(YearFromPrefix(prefix), year) << prefix;
  // Six or eight characters are refused.
  EXPECT_FALSE(IsValidPrefix("XYZ010"));
  EXPECT_FALSE(IsValidPrefix("XYZ01044"));
}

TEST_P(OpeningTest, FreshAccountingIsCreatedSeededAndOpened) {
  auto check = CheckAccountingTables(*acc_, Prefix());
  ASSERT_TRUE(check.checked);
  EXPECT_TRUE(check.AllMissing());
  // With the demo profile's six dimension levels, 25 tables are in use.
  EXPECT_EQ(check.in_use.size(), 25u);

  // The single queued answer says yes to the confirmation about the missing files.
  messages_.answers = {true};
  ASSERT_TRUE(OfferToCreateTables(*acc_, check, {"Demo Trading", "Main office", 2026}));
  EXPECT_TRUE(
      Contains(messages_.Texts(RecordedMessages::Entry::kConfirm), "No database files exist for this accounting."));
  EXPECT_TRUE(CheckAccountingTables(*acc_, Prefix()).missing.empty());

  auto result = OpenAccounting(*acc_);
  // One warning per foreign currency, none for the native one.
  ASSERT_EQ(result.warnings.size(), DemoProfile().currencies.size() - 1);
  // rfind with position 0 can only match at the start, so this checks that the first warning
  // begins with the text.
  EXPECT_EQ(result.warnings[0].rfind(
                "The currency rate for " + DemoProfile().currencies[1].code + " is now set to 1.0 by the program.", 0),
            0u);

  // After opening, each seeded table holds one record per profile entry, and the preferences table
  // holds the year and the default margin and paper.
  EXPECT_EQ(acc_->user_list.at(0), "ADMIN");
  EXPECT_EQ(acc_->state.year, 2026);
  EXPECT_EQ(acc_->table("tblCurrency").RecordCount(), static_cast<long long>(DemoProfile().currencies.size()));
  EXPECT_EQ(acc_->table("tblDept").RecordCount(), static_cast<long long>(DemoProfile().departments.size()));
  EXPECT_EQ(acc_->table("tblAccGrp").RecordCount(), static_cast<long long>(DemoProfile().account_groups.size()));
  EXPECT_EQ(acc_->table("tblDebCrdGrp").RecordCount(), static_cast<long long>(DemoProfile().debcred_groups.size()));
  auto& save = acc_->table("tblSave");
  save.First();
  EXPECT_TRUE(save.AsBool("GroupsOK"));
  auto& option = acc_->table("tblOption");
  option.First();
  EXPECT_EQ(option.AsInt("Year"), 2026);
  EXPECT_EQ(option.AsInt("BottomMargin"), 10);
  EXPECT_EQ(option.AsInt("ReportPaper"), 2);

  // Reopening upgrades nothing and seeds nothing twice.
  Reopen();
  // Reopening must show no "minor changes" notice and still find exactly one currency record per
  // profile currency.
  EXPECT_FALSE(Contains(messages_.Texts(RecordedMessages::Entry::kInformation), "minor changes"));
  EXPECT_EQ(acc_->table("tblCurrency").RecordCount(), static_cast<long long>(DemoProfile().currencies.size()));
}

TEST_P(OpeningTest, NoCreatesNothing) {
  auto check = CheckAccountingTables(*acc_, Prefix());
  // Answering no to the confirmation leaves the database without any table of this prefix.
  messages_.answers = {false};
  EXPECT_FALSE(OfferToCreateTables(*acc_, check, {"Demo", "Main office", 2026}));
  EXPECT_TRUE(db_->TableNames(Prefix()).empty());
}

TEST_P(OpeningTest, PrefixOfWrongLengthIsRefused) {
  // "DEM012" has six characters, so no check is done and the offer refuses even with empty
  // details.
  auto check = CheckAccountingTables(*acc_, "DEM012");
  EXPECT_FALSE(check.checked);
  EXPECT_FALSE(OfferToCreateTables(*acc_, check, {}));
}

TEST_P(OpeningTest, TwoDimensionLevelsNeverNameTheDimensionTables) {
  auto profile = DemoProfile();
  profile.dim_level_count = 2;
  acc_->SetProfile(profile);
  auto check = CheckAccountingTables(*acc_, Prefix());
  // Two levels take the department table and the three dimension tables, letters D, 1, 2 and 3,
  // out of use: 25 - 4 = 21.
  EXPECT_EQ(check.in_use.size(), 21u);
  ASSERT_TRUE(OfferToCreateTables(*acc_, check, {}));
  OpenAccounting(*acc_);
  for (char letter : std::string("D123")) EXPECT_FALSE(db_->TableExists(Prefix() + letter)) << letter;
  // These tables still exist as objects of the accounting, but they are inactive and take no part.
  EXPECT_FALSE(acc_->table("tblDept").active());
  EXPECT_FALSE(acc_->TakesPart(acc_->table("tblDim3")));
  EXPECT_TRUE(acc_->TakesPart(acc_->table("tblAccount")));
  EXPECT_EQ(acc_->taking_part().size(), acc_->tables().size() - 4);
}

TEST_P(OpeningTest, SomeTablesMissingAreListedAndCreated) {
  CreateAndOpen(Prefix());
  CloseAccounting(*acc_);
  // Dropping the table with letter E leaves exactly one table missing. The confirmation counts it,
  // and a warning names "Export groups".
  db_->DropTable(Prefix() + "E");
  messages_.log.clear();
  auto check = CheckAccountingTables(*acc_, Prefix());
  ASSERT_EQ(check.missing, std::vector<std::string>{Prefix() + "E"});
  ASSERT_TRUE(OfferToCreateTables(*acc_, check, {}));
  EXPECT_TRUE(
      Contains(messages_.Texts(RecordedMessages::Entry::kConfirm), "The following 1 table(s) do(es) not exist:"));
  EXPECT_TRUE(Contains(messages_.Texts(RecordedMessages::Entry::kWarning), "Export groups"));
  EXPECT_TRUE(db_->TableExists(Prefix() + "E"));
}

TEST_P(OpeningTest, SavedStateRoundTripsAndBudgetZeroReadsAsOne) {
  CreateAndOpen(Prefix());
  acc_->state.locked_until = 3;
  acc_->state.this_month = 5;
  acc_->state.last_month = 7;
  // A saved budget of 0 reads back as 1 after reopening; prog_lang is expected at 0.
  acc_->state.current_budget = 0;
  acc_->state.acc_lang = 1;
  Reopen();
  EXPECT_EQ(acc_->state.locked_until, 3);
  EXPECT_EQ(acc_->state.this_month, 5);
  EXPECT_EQ(acc_->state.last_month, 7);
  EXPECT_EQ(acc_->state.acc_lang, 1);
  EXPECT_EQ(acc_->state.current_budget, 1);
  EXPECT_EQ(acc_->state.prog_lang, 0);
}

// Before any saved state exists, names are shown in the language of the
// program's texts (English) when the accounting has it, else the foreign names.
TEST_P(OpeningTest, NewAccountingShowsNamesInTheProgramLanguage) {
  struct Case {
    int native, foreign, year, acc_lang;
  };
  // Native 0 with foreign 3 gives 0, and native 3 with foreign 0 gives 1. Native 3 with foreign 5,
  // where neither language is 0, falls back to 1. Each case uses its own year, so it gets a fresh
  // prefix in the same database.
  const Case cases[] = {{0, 3, 2025, 0}, {3, 0, 2026, 1}, {3, 5, 2027, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    acc_ = std::make_unique<Accounting>(*db_, messages_, progress_);
    auto profile = DemoProfile();
    profile.native_language = c.native;
    profile.foreign_language = c.foreign;
    acc_->SetProfile(profile);
    acc_->state.acc_lang = 7;  // a choice left from another accounting does not count
    CreateAndOpen(Prefix(c.year));
    EXPECT_EQ(acc_->state.acc_lang, c.acc_lang);
    CloseAccounting(*acc_);
  }
}

TEST_P(OpeningTest, OldStructuresAreUpgradedKeepingTheirData) {
  CreateAndOpen(Prefix());
  CloseAccounting(*acc_);

  // The preferences table is stored with DefDept and ReqDept under older names and without
  // ShareCosts and CheckSum; its values must reach the current fields.
  StoreOldTable(
      "tblOption",
      [](db::TableDef& d) {
        for (auto& f : d.fields) {
          if (f.name == "DefDept") f.name = "DefDim0";
          if (f.name == "ReqDept") f.name = "ReqDim0";
        }
        std::erase_if(d.fields, [](const db::FieldDef& f) { return f.name == "ShareCosts" || f.name == "CheckSum"; });
      },
      [](db::Table& t) {
        t.Set("DefDim0", std::int64_t{5});
        t.Set("ReqDim0", true);
        t.Set("AutoBal1", std::int64_t{1920});
      });
  // The accounts table gets a 96-byte monthly ledger array, lacks Description and baDebitLedge,
  // and has an extra IgnoreRequiredDims.
  StoreOldTable(
      "tblAccount",
      [](db::TableDef& d) {
        for (auto& f : d.fields)
          if (f.name == "baMnthLedge") f.size = 96;
        std::erase_if(d.fields,
                      [](const db::FieldDef& f) { return f.name == "Description" || f.name == "baDebitLedge"; });
        d.fields.push_back({"IgnoreRequiredDims", db::FieldType::Bool, 0, false});
      },
      [](db::Table& t) {
        t.Set("No", std::int64_t{1920});
        t.Set("NativeName", std::string("Bank"));
        t.Set("baMnthLedge", db::Bytes(96, 1));
        t.Set("IgnoreRequiredDims", true);
      });
  // The voucher table gets one extra field, DebTotal.
  StoreOldTable(
      "tblVoucher",
      [](db::TableDef& d) {
        d.fields.push_back({"DebTotal", db::FieldType::F64, 0, false});
      },
      [](db::Table& t) {
        t.Set("No", std::int64_t{1});
        t.Set("DebTotal", 10.0);
      });

  Reopen();
  const auto infos = messages_.Texts(RecordedMessages::Entry::kInformation);
  EXPECT_TRUE(Contains(
      infos,
      "The Preferences table will now be updated:\n\nSome field(s) will be added.\nSome field(s) will be deleted."));
  EXPECT_TRUE(Contains(infos, "The Accounts table will now be updated:\n\nField(s) will be resized."));
  // The resized balance array comes back empty, as the IsNull check below shows, so a
  // recalculation is asked for after opening.
  EXPECT_TRUE(acc_->recalc_needed_after_open);

  auto& option = acc_->table("tblOption");
  option.First();
  // The values stored under DefDim0 and ReqDim0 reappear under DefDept and ReqDept.
  EXPECT_EQ(option.AsInt("DefDept"), 5);
  EXPECT_TRUE(option.AsBool("ReqDept"));
  EXPECT_EQ(option.AsInt("AutoBal1"), 1920);
  auto& account = acc_->table("tblAccount");
  ASSERT_TRUE(account.FindKey({std::int64_t{1920}}));
  EXPECT_EQ(account.AsString("NativeName"), "Bank");
  EXPECT_TRUE(account.IsNull("baMnthLedge"));
  // The extra fields are gone from the stored structures while their records remain.
  EXPECT_EQ(db_->ReadStructure(Prefix() + "A").Field("IgnoreRequiredDims"), nullptr);
  auto& voucher = acc_->table("tblVoucher");
  ASSERT_TRUE(voucher.FindKey({std::int64_t{1}}));
  EXPECT_EQ(db_->ReadStructure(Prefix() + "V").Field("DebTotal"), nullptr);

  // Once upgraded, a further opening changes nothing.
  acc_->recalc_needed_after_open = false;
  Reopen();
  EXPECT_FALSE(Contains(messages_.Texts(RecordedMessages::Entry::kInformation), "minor changes"));
  EXPECT_FALSE(acc_->recalc_needed_after_open);
}

// An accounting from before the accounts kept their grouping codes gets the
// two fields, empty, with every account as it was.
TEST_P(OpeningTest, AccountsWithoutGroupingFieldsGainThem) {
  CreateAndOpen(Prefix());
  CloseAccounting(*acc_);
  StoreOldTable(
      "tblAccount",
      [](db::TableDef& d) {
        // Removing every field whose name starts with "Grouping" gives the older accounts
        // structure.
        std::erase_if(d.fields, [](const db::FieldDef& f) { return f.name.starts_with("Grouping"); });
      },
      [](db::Table& t) {
        t.Set("No", std::int64_t{1920});
        t.Set("NativeName", std::string("Bank"));
        t.Set("OpenBalance", 100.0);
      });
  Reopen();
  EXPECT_TRUE(Contains(messages_.Texts(RecordedMessages::Entry::kInformation),
                       "The Accounts table will now be updated:\n\nSome field(s) will be added."));
  // Only fields are added and the balances stay, so no recalculation is asked for, unlike after
  // the resize above.
  EXPECT_FALSE(acc_->recalc_needed_after_open);
  EXPECT_EQ(db_->ReadStructure(Prefix() + "A").fields, catalogue::ByComponent("tblAccount")->def.fields);
  auto& account = acc_->table("tblAccount");
  ASSERT_TRUE(account.FindKey({std::int64_t{1920}}));
  EXPECT_EQ(account.AsFloat("OpenBalance"), 100.0);
  EXPECT_TRUE(account.IsNull("GroupingCode"));
}

TEST_P(OpeningTest, QuickVoucherLinesAreRecreatedEmpty) {
  CreateAndOpen(Prefix());
  CloseAccounting(*acc_);
  // Dropping the last field gives an outdated quick voucher details table holding one record.
  StoreOldTable(
      "tblQuickD", [](db::TableDef& d) { d.fields.pop_back(); }, [](db::Table& t) { t.Set("No", std::int64_t{1}); });
  Reopen();
  EXPECT_TRUE(Contains(messages_.Texts(RecordedMessages::Entry::kWarning), "Quickvoucher Details"));
  // This table is recreated empty rather than converted: its record is gone, a warning names it,
  // and its structure equals the catalogue's.
  EXPECT_EQ(acc_->table("tblQuickD").RecordCount(), 0);
  EXPECT_EQ(db_->ReadStructure(Prefix() + "Q").fields, catalogue::ByComponent("tblQuickD")->def.fields);
}

QV_ON_EVERY_BACKEND(OpeningTest);

}  // namespace
}  // namespace qv::accounting
