/*
 * Checks the fixed table catalogue and the creation of its tables. The first tests inspect the
 * static specs: count, order, letters, components, name lookups, indexes, required fields, field
 * lists and the in-memory definitions. They also check how the dimension level count decides which
 * tables take part and which appear in the accounting, backup and transfer lists. The CreateTables
 * fixture then runs CreateAccountingTables against a fresh database of each backend. It reads the
 * stored structures back, including how existing tables are replaced and what is left after a
 * failure.
 */
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/error.h"
#include "db/table.h"
#include "support/test_db.h"

namespace qv::catalogue {
namespace {

// Keeps only the names, in stored order, so whole field lists can be compared without spelling out
// types.
std::vector<std::string> FieldNames(const db::TableDef& def) {
  std::vector<std::string> names;
  for (const auto& f : def.fields) names.push_back(f.name);
  return names;
}

TEST(Catalogue, TwentyFiveTablesInOrderWithUniqueLettersAndComponents) {
  const auto& tables = Tables();
  ASSERT_EQ(tables.size(), 25u);
  std::string letters;
  std::set<std::string> components;
  for (size_t i = 0; i < tables.size(); ++i) {
    // Each spec's position must equal its place in Tables().
    EXPECT_EQ(tables[i].position, static_cast<int>(i));
    letters += tables[i].letter;
    components.insert(tables[i].component);
  }
  EXPECT_EQ(letters, "MQRZSUVTXAGLHBFIJCEKOD123");
  // 25 distinct components for 25 tables shows none is shared.
  EXPECT_EQ(components.size(), 25u);
  std::string sorted_letters = letters;
  std::string order = CreationOrder();
  std::sort(sorted_letters.begin(), sorted_letters.end());
  // Sorting puts the digits 1, 2, 3 before the capital letters, so CreationOrder must be exactly
  // the table letters in ascending order.
  EXPECT_EQ(order, sorted_letters) << "creation order must be every letter once, digits first";
}

TEST(Catalogue, TextsOfTheCatalogueOrder) {
  const TableSpec* g = ByLetter('G');
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->component, "tblAccGrp");
  EXPECT_EQ(g->description, "Account groups");
  EXPECT_EQ(g->display_name, "Account groups");
  EXPECT_EQ(ByComponent("tblFavText")->display_name, "Favorite Texts");
  EXPECT_EQ(ByComponent("tblDim2")->display_name, "Dimension #2");
  EXPECT_EQ(ByComponent("tblNothing"), nullptr);
  // TableDescription accepts a lower-case letter; a letter or digit with no table gives an empty
  // text.
  EXPECT_EQ(TableDescription('g'), "Account groups");
  EXPECT_EQ(TableDescription('l'), "Debtors/Creditors");
  EXPECT_EQ(TableDescription('N'), "");
  EXPECT_EQ(TableDescription('4'), "");
  EXPECT_EQ(ByTableName("XYZ0104A")->component, "tblAccount");
  // ByTableName needs the prefix followed by exactly one table letter; the bare prefix and an
  // unrelated name find nothing.
  EXPECT_EQ(ByTableName("XYZ0104"), nullptr);
  EXPECT_EQ(ByTableName("Items"), nullptr);
}

TEST(Catalogue, IndexesNameExistingFieldsAndOnlyDebtorNumbersDescend) {
  for (const auto& entry : Tables()) {
    std::set<std::string> names;
    for (const auto& index : entry.def.indexes) {
      EXPECT_TRUE(names.insert(index.name).second) << entry.component << " repeats " << index.name;
      EXPECT_FALSE(index.fields.empty()) << entry.component << "." << index.name;
      for (const auto& field : index.fields)
        EXPECT_GE(entry.def.FieldIndex(field), 0) << entry.component << "." << index.name << " names " << field;
      // Across all tables, the one descending index allowed is idxNo of table L.
      EXPECT_EQ(index.descending, entry.letter == 'L' && index.name == "idxNo") << entry.component << "." << index.name;
    }
    std::set<std::string> fields;
    for (const auto& f : entry.def.fields)
      EXPECT_TRUE(fields.insert(f.name).second) << entry.component << "." << f.name;
  }
  EXPECT_TRUE(ByLetter('S')->def.indexes.empty());
  EXPECT_TRUE(ByLetter('O')->def.indexes.empty());
}

TEST(Catalogue, BlockSizesAndRequiredFields) {
  for (const auto& entry : Tables()) {
    // Table O alone uses 8192-byte blocks; every other table uses 4096.
    EXPECT_EQ(entry.def.block_size, entry.letter == 'O' ? 8192 : 4096) << entry.component;
    std::vector<std::string> required;
    for (const auto& f : entry.def.fields)
      if (f.required) required.push_back(f.name);
    std::vector<std::string> expected;
    // Only tables A and K have required fields, and they must appear in this order.
    if (entry.letter == 'A') expected = {"No", "NativeName"};
    if (entry.letter == 'K') expected = {"No", "NativeName", "NativeHeader"};
    EXPECT_EQ(required, expected) << entry.component;
  }
}

TEST(Catalogue, FieldsInStoredOrderWithTypesAndWidths) {
  using T = db::FieldType;
  const auto& voucher = ByComponent("tblVoucher")->def;
  const std::vector<db::FieldDef> expected = {
      {"No", T::U16},         {"Period", T::U8},          {"Date", T::U16},     {"Options", T::U8},
      {"CurrCode", T::U16},   {"DateAdded", T::DateTime}, {"AddedUser", T::U8}, {"LastModified", T::DateTime},
      {"ModifiedUser", T::U8}};
  // Comparing whole FieldDef lists checks the stored order as well as names and types.
  EXPECT_EQ(voucher.fields, expected);

  const auto& budget_m = ByComponent("tblBudgetM")->def;
  EXPECT_EQ(FieldNames(budget_m),
            (std::vector<std::string>{"No", "BudgetRef", "NativeName", "ForeignName", "Responsible", "Notes", "DeptNo",
                                      "Dim1No", "Dim2No", "Dim3No", "Options", "Result", "ForResult", "AddedUser",
                                      "DateAdded", "ModifiedUser", "LastModified"}));
  EXPECT_EQ(*budget_m.Field("Notes"), (db::FieldDef{"Notes", T::ZStr, 1000}));

  const auto& deb_crd_grp = ByComponent("tblDebCrdGrp")->def;
  EXPECT_EQ(FieldNames(deb_crd_grp),
            (std::vector<std::string>{"No", "ParentNo", "SortValue", "Balance", "GroupType", "Level", "BalanceAccount",
                                      "Options", "NativeName", "ForeignName", "DateAdded", "AddedUser", "LastModified",
                                      "ModifiedUser"}));
  EXPECT_EQ(deb_crd_grp.Field("GroupType")->type, T::I8);

  // Passwords are kept as salted hashes, wider than the login name.
  EXPECT_EQ(*ByComponent("tblUser")->def.Field("Password"), (db::FieldDef{"Password", T::Str, 128}));
  EXPECT_EQ(*ByComponent("tblSave")->def.Field("MeanCurrencies"), (db::FieldDef{"MeanCurrencies", T::Bytes, 2000}));
  EXPECT_EQ(*ByComponent("tblOption")->def.Field("ShareCosts"), (db::FieldDef{"ShareCosts", T::Bytes, 4000}));
  // The expense-group idxNo is ascending and keys on Code rather than No.
  EXPECT_EQ(*ByComponent("tblExpGrp")->def.Index("idxNo"), (db::IndexDef{"idxNo", {"Code"}, false}));

  // The four dimension tables share their fields; the department lacks idxGroupNo.
  const auto& dept = ByComponent("tblDept")->def;
  for (const char* dim : {"tblDim1", "tblDim2", "tblDim3"}) {
    EXPECT_EQ(ByComponent(dim)->def.fields, dept.fields) << dim;
    EXPECT_NE(ByComponent(dim)->def.Index("idxGroupNo"), nullptr) << dim;
  }
  EXPECT_EQ(dept.Index("idxGroupNo"), nullptr);
  // Fixed field counts catch a field added to or dropped from these tables.
  EXPECT_EQ(dept.fields.size(), 24u);
  EXPECT_EQ(ByComponent("tblAccount")->def.fields.size(), 32u);
  EXPECT_EQ(ByComponent("tblDebCrd")->def.fields.size(), 32u);
  EXPECT_EQ(ByComponent("tblSave")->def.fields.size(), 38u);
  EXPECT_EQ(ByComponent("tblOption")->def.fields.size(), 27u);
  EXPECT_EQ(ByComponent("tblTrans")->def.indexes.size(), 11u);
}

TEST(Catalogue, NameListsFollowTheDimensionLevelCount) {
  struct Case {
    int levels;
    size_t in_use;
    std::string backup_last;
  };
  // With 2, 3 and 6 dimension levels, 21, 22 and 25 tables are in use; the adjacent literals join
  // to XYZ01043, the table with letter 3.
  for (const Case& c : {Case{2, 21, "XYZ0104O"}, Case{3, 22, "XYZ0104D"},
                        Case{6, 25,
                             "XYZ0104"
                             "3"}}) {
    const auto used = AccountingTableNames("XYZ0104", c.levels);
    EXPECT_EQ(used.size(), c.in_use) << c.levels;
    const auto backup = BackupTableNames("XYZ0104", c.levels);
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(backup.front(), "XYZ0104Q");
    EXPECT_EQ(backup.back(), c.backup_last) << c.levels;
    // Backups cover every table in use except M, so each backup list is one shorter than the
    // in-use list.
    EXPECT_EQ(backup.size(), c.in_use - 1) << "every table in use but the transfers";
    EXPECT_EQ(std::count(backup.begin(), backup.end(), "XYZ0104M"), 0);
    const auto transfer = TransferTableNames("XYZ0104", c.levels);
    EXPECT_EQ(transfer.front(), "XYZ0104A");
    EXPECT_EQ(transfer.back(), c.backup_last);
    // The transfer list leaves out nine of the in-use tables and begins with the accounts table A.
    EXPECT_EQ(transfer.size(), c.in_use - 9);
    for (const auto& entry : Tables()) {
      // Each catalogue table must be named exactly once when TakesPart accepts it for the level
      // count, and not at all otherwise.
      const bool named = std::count(used.begin(), used.end(), "XYZ0104" + std::string(1, entry.letter)) == 1;
      EXPECT_EQ(named, TakesPart(entry, c.levels)) << entry.component << " at " << c.levels;
    }
  }
  // Table D joins from three levels, table 3 only from six.
  EXPECT_FALSE(TakesPart(*ByLetter('D'), 2));
  EXPECT_TRUE(TakesPart(*ByLetter('D'), 3));
  EXPECT_FALSE(TakesPart(*ByLetter('3'), 5));
  EXPECT_TRUE(TakesPart(*ByLetter('3'), 6));
}

TEST(Catalogue, MemoryTables) {
  // Memory definitions are looked up by their own names and may differ from the stored tables:
  // mtblExpGrp has a 30-wide NativeName against 40 in tblExpGrp.
  const db::TableDef* exp_grp = MemoryTableDef("mtblExpGrp");
  ASSERT_NE(exp_grp, nullptr);
  EXPECT_EQ(exp_grp->Field("NativeName")->size, 30);
  EXPECT_EQ(ByComponent("tblExpGrp")->def.Field("NativeName")->size, 40);
  const db::TableDef* acc_report = MemoryTableDef("mtblAccReport");
  ASSERT_NE(acc_report, nullptr);
  EXPECT_EQ(acc_report->Field("Description"), nullptr);
  EXPECT_EQ(acc_report->Field("Investment"), nullptr);
  // mtblAccReport is tblAccount without its Description and Investment fields.
  EXPECT_EQ(acc_report->fields.size(), ByComponent("tblAccount")->def.fields.size() - 2);
  const db::TableDef* trans_report = MemoryTableDef("mtblTransReport");
  ASSERT_NE(trans_report, nullptr);
  EXPECT_EQ(trans_report->fields, ByComponent("tblTrans")->def.fields);
  EXPECT_EQ(*trans_report->Index("idxDate"), (db::IndexDef{"idxDate", {"Date"}, false}));
  EXPECT_EQ(MemoryTableDef("mtblDim")->fields, ByComponent("tblDept")->def.fields);
  // tblExport is found here although it lacks the mtbl prefix.
  EXPECT_EQ(FieldNames(*MemoryTableDef("tblExport")),
            (std::vector<std::string>{"GroupStr", "DeptNo", "Dim1No", "Dim2No", "Dim3No", "Sum", "ForSum"}));
  EXPECT_EQ(MemoryTableDef("mtblNothing"), nullptr);
}

class CreateTables : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  // Each test gets its own database from the backend its parameter names.
  std::unique_ptr<db::Database> db = test::NewDatabase(GetParam());
};

TEST_P(CreateTables, EveryTableStoredAsDefined) {
  // An empty name list with the last argument true creates all 25 tables.
  CreateAccountingTables(*db, "XYZ0104", {}, true);
  for (const auto& entry : Tables()) {
    const std::string name = "XYZ0104" + std::string(1, entry.letter);
    ASSERT_TRUE(db->TableExists(name)) << name;
    // ReadStructure must return the full definition, fields and indexes, exactly as the catalogue
    // gives it.
    EXPECT_EQ(db->ReadStructure(name), entry.def) << name;
  }
}

TEST_P(CreateTables, OnlyTheNamedTablesAndReplacingExistingOnes) {
  // Lower-case xyz0104d still creates XYZ0104D, and ABC0104V, whose prefix differs from XYZ0104,
  // is not created.
  CreateAccountingTables(*db, "XYZ0104", {"XYZ0104A", "xyz0104d", "ABC0104V"}, false);
  EXPECT_EQ(db->TableNames("XYZ0104"), (std::vector<std::string>{"XYZ0104A", "XYZ0104D"}));
  EXPECT_FALSE(db->TableExists("ABC0104V"));

  db::Table account(*db, "XYZ0104A", ByLetter('A')->def);
  account.Open();
  account.Append();
  account.Set("No", std::int64_t{1000});
  account.Set("NativeName", std::string("Cash"));
  account.Post();
  account.Close();
  // Creating A again over a table holding a record leaves it empty, so an existing table is
  // replaced rather than kept.
  CreateAccountingTables(*db, "XYZ0104", {"XYZ0104A"}, false);
  account.Open();
  EXPECT_TRUE(account.IsEmpty());
}

TEST_P(CreateTables, FailureStopsAndKeepsTheTablesCreatedBefore) {
  // A view occupying a table's name cannot be replaced by a table.
  db->backend().Exec("CREATE VIEW " + db::Database::Quote("XYZ0104D") + " AS SELECT 1 AS x");
  try {
    CreateAccountingTables(*db, "XYZ0104", {}, true);
    FAIL() << "creation over a view succeeded";
  } catch (const EngineError& e) {
    // The failure surfaces as an EngineError with kCreateFailed and a generic message.
    EXPECT_EQ(e.code(), engine_code::kCreateFailed);
    EXPECT_STREQ(e.what(), "Error creating table");
  }
  // Creation goes in CreationOrder, so 1, 2, 3, A, B and C already exist when D fails on the view,
  // and E is never reached.
  for (const char* before : {"XYZ01041", "XYZ01042", "XYZ01043", "XYZ0104A", "XYZ0104B", "XYZ0104C"})
    EXPECT_TRUE(db->TableExists(before)) << before;
  EXPECT_FALSE(db->TableExists("XYZ0104E"));
}

// Instantiates the fixture for each backend.
QV_ON_EVERY_BACKEND(CreateTables);

}  // namespace
}  // namespace qv::catalogue
