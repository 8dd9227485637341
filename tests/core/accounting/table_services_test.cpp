/*
 * Exercises TableServices on each database backend. It covers vacant and last numbers found
 * through an index, key checks and copies that must not move the caller's cursor, and stamping of
 * audit fields. It also covers opening tables whose stored structure differs from the catalogue,
 * with the reasons handed to an upgrade routine as a bitmask, and the open, unfilter, close and
 * erase cycle over a list of tables. Each test gets a new database from the parameter, plus a
 * recorded-messages sink and a last-modified slot given to the services, and the sink is checked
 * to prove that the quiet paths post nothing.
 */
#include "accounting/table_services.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/catalogue.h"
#include "support/test_db.h"

namespace qv::accounting {
namespace {

using test::BackendKind;

// Prefix joined with a catalogue letter to name an accounting table, e.g. XYZ0104V for the table
// the tests call vouchers.
const std::string kPrefix = "XYZ0104";

// A small table with a signed 32-bit No and a Name of size 20, indexed by No alone and by Name
// then No, so key checks can be tried on a number and on a string.
db::TableDef NumbersDef() {
  db::TableDef def;
  def.fields = {{"No", db::FieldType::I32}, {"Name", db::FieldType::Str, 20}};
  def.indexes = {{"idxNo", {"No"}, false}, {"idxName", {"Name", "No"}, false}};
  return def;
}

const db::TableDef& Defined(char letter) { return catalogue::ByLetter(letter)->def; }

class TableServicesTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  // A table "Numbers" holding the numbers in the order given.
  std::unique_ptr<db::Table> Numbers(const std::vector<int>& numbers) {
    // The table is created on every call, so callers that build a second one close and drop the
    // first before reusing the name.
    db->CreateTable("Numbers", NumbersDef());
    auto table = std::make_unique<db::Table>(*db, "Numbers", NumbersDef());
    table->Open();
    for (int n : numbers) {
      table->Append();
      table->Set("No", std::int64_t{n});
      table->Set("Name", "n" + std::to_string(n));
      table->Post();
    }
    // Leaves idxNo active so rows are read in number order, not in the order they were appended.
    table->SetIndex("idxNo");
    return table;
  }

  // Stores `letter`'s table with a changed structure, as an older version left it.
  void StoreOld(char letter, const std::function<void(db::TableDef&)>& change) {
    // Starts from the catalogue definition, so the stored table differs only by the change and
    // TryToOpen has exactly that difference to detect.
    db::TableDef old = Defined(letter);
    change(old);
    db->CreateTable(kPrefix + letter, old);
  }

  // Members are initialised in declaration order, so db exists before the helpers use it, and
  // messages and last_modified exist before services is built from them.
  std::unique_ptr<db::Database> db = test::NewDatabase(GetParam());
  RecordedMessages messages;
  std::optional<db::DateTime> last_modified;
  TableServices services{messages, last_modified};
};

TEST_P(TableServicesTest, LastVacantNumber) {
  struct Case {
    long long start;
    std::vector<int> numbers;
    long long expected;
  };
  // The cases set the rule. An empty table gives start. Otherwise the result is the highest vacant
  // number at or above start and below the largest used number, or one past the largest when there
  // is no such gap. E.g. start 3 with 1,2,5,6 leaves 3 and 4 vacant and gives 4, and start 10 with
  // 1,2,3 has no gap above 10 and gives 4. Duplicates, as in 0,1,1,2, are tolerated.
  const Case cases[] = {
      {0, {}, 0},           {7, {}, 7},         {0, {0, 1, 2}, 3},    {0, {0, 1, 2, 6}, 5}, {0, {1, 2, 3}, 0},
      {1, {1, 2, 3}, 4},    {1, {1, 2, 5}, 4},  {0, {5}, 4},          {0, {0, 1, 1, 2}, 3}, {3, {1, 2, 5, 6}, 4},
      {3, {1, 2, 3, 4}, 5}, {10, {1, 2, 3}, 4}, {0, {6, 2, 0, 1}, 5},  // stored out of order: the index decides
  };
  for (const auto& c : cases) {
    auto table = Numbers(c.numbers);
    EXPECT_EQ(services.FFLastVacantNo(*table, "idxNo", c.start, "No"), c.expected)
        << "start " << c.start << ", " << c.numbers.size() << " numbers";
    // Closed and dropped so that the next case's Numbers can create the same name again.
    table->Close();
    db->DropTable("Numbers");
  }
}

// Numbering on from the end reads only the new records; a record deleted
// below them since is still found as a gap.
TEST_P(TableServicesTest, LastVacantNumberFollowsATableNumberedOnAndOpenedUp) {
  auto table = Numbers({1, 2, 3, 4, 5});
  auto add = [&](long long n) {
    table->Append();
    table->Set("No", std::int64_t{n});
    table->Set("Name", "n" + std::to_string(n));
    table->Post();
  };
  // Numbers 1 to 5 leave no gap, so the answer is one past the top.
  EXPECT_EQ(services.FFLastVacantNo(*table, "idxNo", 1, "No"), 6);
  add(6);
  add(7);
  EXPECT_EQ(services.FFLastVacantNo(*table, "idxNo", 1, "No"), 8);
  ASSERT_TRUE(table->FindKey({std::int64_t{3}}));
  table->Delete();
  add(8);
  // After 3 is deleted and 8 added, the gap at 3 beats 9, so a deletion below records that were
  // already counted must still be seen.
  EXPECT_EQ(services.FFLastVacantNo(*table, "idxNo", 1, "No"), 3);
  add(3);
  // With 3 filled again there is no gap, so the answer is one past 8.
  EXPECT_EQ(services.FFLastVacantNo(*table, "idxNo", 1, "No"), 9);
  ASSERT_TRUE(table->FindKey({std::int64_t{8}}));
  table->Delete();
  // Deleting the top record 8 makes 8 one past the new top, 7.
  EXPECT_EQ(services.FFLastVacantNo(*table, "idxNo", 1, "No"), 8);
}

TEST_P(TableServicesTest, LastNumberAndNextVacantFromText) {
  auto table = Numbers({});
  // An empty table gives 0 as its last number.
  EXPECT_EQ(services.FFLastNumber(*table, "idxNo", "No"), 0);
  table->Close();
  db->DropTable("Numbers");

  table = Numbers({3, 9, 4, 1, 2});
  EXPECT_EQ(services.FFLastNumber(*table, "idxNo", "No"), 9);
  // With 1,2,3,4,9 the vacancies below 9 are 5 to 8, so both empty text and " 4 " give 8, while
  // text 9 gives one past the top. Surrounding blanks are accepted.
  EXPECT_EQ(*services.NextVacantNoStr(*table, "", "idxNo"), 8);
  EXPECT_EQ(*services.NextVacantNoStr(*table, " 4 ", "idxNo"), 8);
  EXPECT_EQ(*services.NextVacantNoStr(*table, "9", "idxNo"), 10);
  // Letters, trailing characters, fractions and a leading sign are all refused with the same
  // message.
  for (const char* bad : {"abc", "12x", "1.5", "*3"}) {
    const auto result = services.NextVacantNoStr(*table, bad, "idxNo");
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error(), "Please enter a valid number!");
  }
}

// FFKeyExist and FFLastVacantNo search on a cursor of their own. Afterwards the caller's table
// still stands on 2 under idxNo, and Next moves to 5.
TEST_P(TableServicesTest, SecondCursorLeavesTheCallersCursorAlone) {
  auto table = Numbers({1, 2, 5, 8});
  ASSERT_TRUE(table->FindKey({std::int64_t{2}}));
  EXPECT_TRUE(services.FFKeyExist(*table, "idxNo", {std::int64_t{5}}));
  EXPECT_FALSE(services.FFKeyExist(*table, "idxNo", {std::int64_t{7}}));
  EXPECT_TRUE(services.FFKeyExist(*table, "idxName", {std::string("N8")}));  // keys ignore letter case
  EXPECT_EQ(services.FFLastVacantNo(*table, "idxNo", 0, "No"), 7);
  EXPECT_EQ(table->AsInt("No"), 2);
  EXPECT_EQ(table->index_name(), "idxNo");
  table->Next();
  EXPECT_EQ(table->AsInt("No"), 5);
}

TEST_P(TableServicesTest, OpenTableCopyStandsOnTheSameRecord) {
  auto table = Numbers({4, 1, 3});
  table->SetFilter([](const db::Record& r) { return r.AsInt("No") != 3; });
  table->SetFiltered(true);
  table->First();
  // With 3 hidden, the idxNo order is 1, 4, so the second row is 4.
  table->Next();
  ASSERT_EQ(table->AsInt("No"), 4);

  // The filter is handed to the copy explicitly. The copy must open on the source's index and
  // record and stay filtered, and the source must not move.
  auto copy = services.MakeOpenTableCopy(*table, [](const db::Record& r) { return r.AsInt("No") != 3; });
  ASSERT_TRUE(copy->active());
  EXPECT_EQ(copy->index_name(), "idxNo");
  EXPECT_EQ(copy->AsInt("No"), 4);
  EXPECT_TRUE(copy->filtered());
  copy->First();
  copy->Next();
  EXPECT_EQ(copy->AsInt("No"), 4) << "the filter skips 3";
  EXPECT_EQ(table->AsInt("No"), 4);
}

// The texts table has no audit fields, so stamping changes nothing there. Vouchers get DateAdded
// and AddedUser when a record is added, and LastModified and ModifiedUser when it is edited.
// last_modified stays empty through the additions and is set by the edit made after change_flag is
// raised.
TEST_P(TableServicesTest, StampRecord) {
  catalogue::CreateAccountingTables(*db, kPrefix, {kPrefix + "V", kPrefix + "X"}, false);
  db::Table texts(*db, kPrefix + "X", Defined('X'));
  texts.Open();
  texts.Append();
  texts.Set("No", std::int64_t{1});
  services.StampRecord(texts, 3, true);  // no audit fields: nothing to set
  services.StampRecord(texts, 3, false);
  texts.Post();
  EXPECT_EQ(texts.AsInt("No"), 1);
  EXPECT_FALSE(services.last_modified.has_value());

  db::Table vouchers(*db, kPrefix + "V", Defined('V'));
  vouchers.Open();
  vouchers.Append();
  vouchers.Set("No", std::int64_t{1});
  // Taken before any stamp, so every stamped time must be no earlier.
  const auto before = db::Now();
  services.StampRecord(vouchers, 3, true);
  vouchers.Post();
  EXPECT_GE(std::get<db::DateTime>(vouchers.Get("DateAdded")), before);
  EXPECT_EQ(vouchers.AsInt("AddedUser"), 3);
  EXPECT_TRUE(vouchers.IsNull("LastModified"));
  EXPECT_TRUE(vouchers.IsNull("ModifiedUser"));
  EXPECT_FALSE(services.last_modified.has_value());

  services.change_flag = true;
  vouchers.Edit();
  services.StampRecord(vouchers, 4, false);
  vouchers.Post();
  EXPECT_GE(std::get<db::DateTime>(vouchers.Get("LastModified")), before);
  EXPECT_EQ(vouchers.AsInt("ModifiedUser"), 4);
  // The edit keeps the adding user's stamp.
  EXPECT_EQ(vouchers.AsInt("AddedUser"), 3);
  ASSERT_TRUE(services.last_modified.has_value());
  EXPECT_GE(*services.last_modified, before);
}

// TryToOpen returns 1 for a table that does not exist and 0 once the table is open. Neither path
// calls the upgrade routine or posts a message.
TEST_P(TableServicesTest, TryToOpenMissingAndCurrentTables) {
  std::vector<int> calls;
  services.SetUpgradeRoutine([&](db::Table&, int reasons) { calls.push_back(reasons); });
  ASSERT_TRUE(services.HasUpgradeRoutine());

  db::Table account(*db, kPrefix + "A", Defined('A'));
  EXPECT_EQ(services.TryToOpen(account), 1);
  EXPECT_FALSE(account.active());
  EXPECT_TRUE(messages.log.empty()) << "a missing table is reported only by the result";

  catalogue::CreateAccountingTables(*db, kPrefix, {}, true);
  EXPECT_EQ(services.TryToOpen(account), 0);
  EXPECT_TRUE(account.active());
  EXPECT_EQ(services.TryToOpen(account), 0) << "an open table stays open";
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(messages.log.empty());
}

// The routine stands in for the accounting's upgrade: it brings the stored
// table to its definition, so the table opens afterwards.
TEST_P(TableServicesTest, TryToOpenPassesTheReasonsOfAnOlderStructure) {
  // In these cases the reasons are a bitmask: 2 for a field stored with another size or type, 4
  // for a field the store lacks, 8 for a stored field the definition lacks, and 64 for any index
  // difference (a missing index, direction or fields). The U case sets 2, 4 and 8 together.
  struct Case {
    char letter;
    std::function<void(db::TableDef&)> change;
    int reasons;
  };
  auto drop_field = [](const char* name) {
    // Erases the field by its position in the definition, so the stored table lacks just that
    // field.
    return [=](db::TableDef& d) { d.fields.erase(d.fields.begin() + d.FieldIndex(name)); };
  };
  const Case cases[] = {
      {'V', drop_field("CurrCode"), 4},
      {'V',
       [](db::TableDef& d) {
         d.fields.push_back({"DebTotal", db::FieldType::F64});
       },
       8},
      {'A', [](db::TableDef& d) { d.fields[d.FieldIndex("baMnthLedge")].size = 96; }, 2},
      {'T', [](db::TableDef& d) { d.fields[d.FieldIndex("Sum")].type = db::FieldType::I32; }, 2},
      {'U',
       [&](db::TableDef& d) {
         drop_field("Expired")(d);
         d.fields.push_back({"Old", db::FieldType::U8});
         d.fields[d.FieldIndex("Password")].size = 15;
       },
       2 | 4 | 8},
      {'Z', [](db::TableDef& d) { d.indexes.pop_back(); }, 64},
      {'L', [](db::TableDef& d) { d.indexes[0].descending = false; }, 64},
      {'B', [](db::TableDef& d) { d.indexes.pop_back(); }, 64},
      {'F', [](db::TableDef& d) { d.indexes.back().fields.push_back("Notes"); }, 64},
      {'G',
       [](db::TableDef& d) {
         d.indexes.back().fields = {"Balance", "SortValue"};
       },
       64},
      {'H',
       [](db::TableDef& d) {
         d.indexes.back().fields = {"Balance", "SortValue"};
       },
       64},
  };
  for (const auto& c : cases) {
    const std::string name = kPrefix + c.letter;
    StoreOld(c.letter, c.change);
    std::vector<int> calls;
    // Restructure plays the upgrade: it rewrites the stored structure to the definition so that
    // TryToOpen can then open the table.
    services.SetUpgradeRoutine([&](db::Table& t, int reasons) {
      calls.push_back(reasons);
      db->Restructure(t.name(), t.def());
    });
    db::Table table(*db, name, Defined(c.letter));
    EXPECT_EQ(services.TryToOpen(table), 0) << name;
    EXPECT_EQ(calls, std::vector<int>{c.reasons}) << name;
    // The stored structure, indexes included, must now equal the catalogue definition.
    EXPECT_EQ(db->ReadStructure(name), Defined(c.letter)) << name;
    table.Close();

    calls.clear();
    EXPECT_EQ(services.TryToOpen(table), 0) << name;
    EXPECT_TRUE(calls.empty()) << name << ": an upgraded table needs no second upgrade";
    table.Close();
    // Dropped so StoreOld can create the next case's table, since the two V cases share one name.
    db->DropTable(name);
  }
  EXPECT_TRUE(messages.log.empty());
}

TEST_P(TableServicesTest, LifecycleOfAllTables) {
  catalogue::CreateAccountingTables(*db, kPrefix, {kPrefix + "V", kPrefix + "X"}, false);
  db::Table vouchers(*db, kPrefix + "V", Defined('V'));
  db::Table texts(*db, kPrefix + "X", Defined('X'));
  db::Table accounts(*db, kPrefix + "A", Defined('A'));  // never created
  const std::vector<db::Table*> all{&vouchers, &texts, &accounts};

  // Only V and X exist, so the call returns 1, the missing accounts table stays closed, and the
  // other two are open.
  EXPECT_EQ(services.OpenAllTables(all), 1);
  EXPECT_TRUE(vouchers.active());
  EXPECT_TRUE(texts.active());
  EXPECT_FALSE(accounts.active());

  texts.Append();
  texts.Set("No", std::int64_t{1});
  texts.Post();
  texts.SetIndex("idxNo");
  // The range 5..9 excludes the only record, No 1, and the filter hides every row, so a count of 1
  // afterwards shows both were removed.
  texts.SetRange({std::int64_t{5}}, {std::int64_t{9}});
  texts.SetFilter([](const db::Record&) { return false; });
  texts.SetFiltered(true);
  services.RemoveAllFilters(all);
  EXPECT_FALSE(texts.filtered());
  EXPECT_EQ(texts.RecordCount(), 1) << "the range is gone";

  services.CloseAllTables(all);
  EXPECT_FALSE(vouchers.active());
  EXPECT_FALSE(texts.active());

  // The list still holds the never-created accounts table, and erasing it must post nothing.
  services.EraseTables(all);
  EXPECT_FALSE(db->TableExists(kPrefix + "V"));
  EXPECT_FALSE(db->TableExists(kPrefix + "X"));
  EXPECT_TRUE(messages.log.empty()) << "erasing a missing table is silent";
}

QV_ON_EVERY_BACKEND(TableServicesTest);

// ShowMode is static. Browse shows the same text and colour whatever the modified flag, and only
// edit spells that flag out in its text.
TEST(ShowMode, TextAndColourOfEachMode) {
  struct Case {
    accounting::TableMode mode;
    bool modified;
    std::string text;
    int colour;
  };
  const Case cases[] = {
      {accounting::TableMode::tmBrowse, false, "[browse]", 0x008000},
      {accounting::TableMode::tmBrowse, true, "[browse]", 0x008000},
      {accounting::TableMode::tmEdit, true, "[Edit ] Modified", 0xFF0000},
      {accounting::TableMode::tmEdit, false, "[Edit ] NOT modified", 0xFF0000},
      {accounting::TableMode::tmInsert, true, "[Insert ]", 0x0000FF},
  };
  for (const auto& c : cases) {
    const ModeDisplay shown = TableServices::ShowMode(c.mode, c.modified);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.colour, c.colour) << c.text;
  }
}

}  // namespace
}  // namespace qv::accounting
