// The master-data import from text files and the export-group clean-up, on
// every engine.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "accounting/codes.h"
#include "accounting/key_codes.h"
#include "setup/import_file.h"
#include "setup/master_import.h"
#include "support/accounting_fixture.h"

namespace qv {
namespace {

using setup::ImportErase;
using setup::ImportOptions;
using setup::ImportTarget;
using Kind = RecordedMessages::Entry;

// Runs the master-data import and the export-group clean-up against each database engine through a
// parameterised fixture. Each test writes a text file into a temporary folder, calls ImportMasters
// for one target table, and reads the table back keyed by No through the idxNo cursor to compare
// whole tables before and after. The returned report carries the counts (imported, existing, bad,
// without_key, lines) and the per-line errors. Messages meant for the user go to the fixture's
// recorded messages, which some tests read and one pre-answers.
class MasterImportTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  MasterImportTest() : fx_(GetParam()), acc_(fx_.acc()), dir_(test::TempDir()) {}

  std::string WriteFile(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Wraps ImportMasters so that a failed call is recorded as a test failure and yields an empty
  // report, letting the test go on to its checks; tests that expect a refusal call ImportMasters
  // directly.
  setup::ImportReport Import(ImportTarget target, const std::string& path, ImportOptions options = {},
                             const setup::ImportProgressFn& progress = {}) {
    auto report = setup::ImportMasters(acc_, target, path, options, progress);
    EXPECT_TRUE(report) << report.error();
    return report ? *report : setup::ImportReport{};
  }

  // Every record of the table by `No`.
  std::map<long long, db::Record> Records(const std::string& component) {
    std::map<long long, db::Record> out;
    auto cursor = acc_.codes().Cursor(component, "idxNo");
    // emplace keeps the first record seen for a No and ignores any later one with the same key.
    for (cursor->First(); !cursor->Eof(); cursor->Next()) out.emplace(cursor->AsInt("No"), cursor->record());
    return out;
  }

  // Reduces Records to one text field per No, NativeName by default; the debtor/creditor table is
  // read through its Name field instead.
  std::map<long long, std::string> Names(const std::string& component, const std::string& field = "NativeName") {
    std::map<long long, std::string> out;
    for (const auto& [no, r] : Records(component)) out[no] = r.AsString(field);
    return out;
  }

  test::OpenAccounting fx_;
  accounting::Accounting& acc_;
  std::string dir_;
};

TEST_P(MasterImportTest, CsvFilesSplitAtSemicolonsOthersAtTabsAndTheHeadingIsNeverImported) {
  struct Case {
    std::string file;
    std::string content;
    std::map<long long, std::string> names;
  };
  // The cases expect the separator to follow the last extension, whatever its case: plan.Csv
  // splits at semicolons, while .txt and .CSV.txt split at tabs, so a semicolon stays inside the
  // name. The first line is a heading and never becomes a record, even when it starts with a
  // number such as 1.
  const Case cases[] = {
      {"plan.txt", "1\tHeading\n1000\tCash; petty\tKasse\n", {{1000, "Cash; petty"}}},
      {"plan.Csv", "1;Heading\n1010; Bank ;Bank\r\n1020;Giro\tA\n", {{1010, "Bank"}, {1020, "Giro\tA"}}},
      {"plan.CSV.txt", "No\tName\n1030\tPost;office\n", {{1030, "Post;office"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The cases share one table, so names already there before the import are erased from the
    // result and only what this case added is compared.
    const auto before = Names("tblAccount");
    auto report = setup::ImportMasters(acc_, ImportTarget::kAccounts, WriteFile(c.file, c.content), {});
    ASSERT_TRUE(report) << report.error();
    auto after = Names("tblAccount");
    for (const auto& [no, name] : before) after.erase(no);
    if (c.file == "plan.Csv") {
      // A tab is a control character: the line is reported, nothing imported.
      EXPECT_EQ(report->imported, 0);
      ASSERT_EQ(report->errors.size(), 1u);
      EXPECT_EQ(report->errors[0].line, 3);
      EXPECT_NE(report->errors[0].message.find("control character"), std::string::npos) << report->errors[0].message;
      EXPECT_TRUE(after.empty());
      // Here the second option lets the import skip the bad line and keep the good one, so 1010 is
      // imported with the blanks around " Bank " trimmed.
      auto skipping =
          setup::ImportMasters(acc_, ImportTarget::kAccounts, WriteFile(c.file, c.content), {ImportErase::kNo, true});
      ASSERT_TRUE(skipping);
      EXPECT_EQ(skipping->imported, 1);
      EXPECT_EQ(Names("tblAccount").at(1010), "Bank");
      continue;
    }
    EXPECT_EQ(after, c.names);
    EXPECT_EQ(report->imported, 1);
    EXPECT_EQ(report->lines, 1);
  }
  // Each of the other cases imports one record, so the last information message reports 1.
  EXPECT_EQ(fx_.messages().Texts(Kind::kInformation).back(), "Successfully imported 1 records.");
}

TEST_P(MasterImportTest, CodeTablesStorePackedCodesAndNumericTablesTheNumberAsCode) {
  // Level 4 (the second dimension) is keyed by codes in the demo profile.
  Import(ImportTarget::kDim2, WriteFile("products.txt", "Code\tName\tForeign\nab1\tWidget\tDings\n  zz \tGizmo\n"));
  const auto products = Records("tblDim2");
  ASSERT_EQ(products.size(), 2u);
  // Codes are trimmed and upper-cased before packing, so "ab1" is stored as AB1 and " zz " as ZZ,
  // whose key the test expects to be 'Z' * 256 + 'Z'. The foreign name is also copied to
  // OriginalName, and the login user and the date are stamped on the record.
  const auto& widget = products.at(accounting::PackCode("AB1"));
  EXPECT_EQ(widget.AsString("Code"), "AB1");
  EXPECT_EQ(widget.AsString("NativeName"), "Widget");
  EXPECT_EQ(widget.AsString("ForeignName"), "Dings");
  EXPECT_EQ(widget.AsString("OriginalName"), "Dings");
  EXPECT_EQ(widget.AsInt("AddedUser"), acc_.login.user_no);
  EXPECT_FALSE(widget.IsNull("DateAdded"));
  EXPECT_EQ(products.at('Z' * 256 + 'Z').AsString("Code"), "ZZ");

  // A numeric table such as tblDim1 is keyed by the number and stores its decimal text as the
  // Code.
  Import(ImportTarget::kDim1, WriteFile("projects.txt", "No\tName\n42\tFortytwo\n"));
  EXPECT_EQ(Records("tblDim1").at(42).AsString("Code"), "42");

  Import(ImportTarget::kExportGroups, WriteFile("groups.csv", "Code;Name\nx1;Exports\n"));
  const auto groups = Records("tblExpGrp");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.begin()->first, accounting::PackCode("X1"));
  EXPECT_EQ(groups.begin()->second.AsString("Code"), "X1");

  // Debtors/creditors are stored as given, and may be written as shown.
  Import(ImportTarget::kDebCred, WriteFile("debcred.txt", "No\tName\n-1234\tCustomer\n*77\tSupplier\n"));
  // -1234 is kept as given and *77 is stored as -77: the star is another way of writing a negative
  // debtor/creditor number.
  EXPECT_EQ(Names("tblDebCrd", "Name"), (std::map<long long, std::string>{{-1234, "Customer"}, {-77, "Supplier"}}));
}

TEST_P(MasterImportTest, TheCorporatePlanTakesHeadingsFromTheFirstNumberedLineOfASection) {
  Import(ImportTarget::kCorporate, WriteFile("corporate.txt",
                                             "No\tName\tForeign\n"
                                             "\tAssets\tEiendeler\n"
                                             "100\tCash\tKasse\n"
                                             "110\tBank\tBank\n"
                                             "Liabilities\n"
                                             "200\tLoans\tLån\n"
                                             "0\tZero\n"));
  // Lines without a number, the empty first column and the single word Liabilities, start a
  // section and are not stored, which leaves four records. Only the first numbered line of a
  // section gets headers, taken from its own two names, so 110 and 0 get empty ones; 0 is accepted
  // as a key in this table.
  const auto plan = Records("tblCorporate");
  ASSERT_EQ(plan.size(), 4u);
  const auto header = [&](long long no) {
    return plan.at(no).AsString("NativeHeader") + "|" + plan.at(no).AsString("ForeignHeader");
  };
  EXPECT_EQ(header(100), "Cash|Kasse");
  EXPECT_EQ(header(110), "|");
  EXPECT_EQ(header(200), "Loans|Lån");
  EXPECT_EQ(header(0), "|");
}

TEST_P(MasterImportTest, ExistingKeysAreSkippedAndEraseLeavesOnlyTheImportedRecords) {
  fx_.AddAccount(1000, "Kept");
  fx_.AddAccount(9000, "Old");
  const auto path = WriteFile("accounts.txt", "No\tName\n1000\tReplaced\n2000\tNew\n2000\tTwice\n");
  // Account 1000 already exists and the second 2000 repeats one in the same file, so existing
  // counts both; only "2000 New" is imported and "Kept" is not overwritten.
  auto first = Import(ImportTarget::kAccounts, path);
  EXPECT_EQ(first.imported, 1);
  EXPECT_EQ(first.existing, 2);
  EXPECT_EQ(Names("tblAccount"), (std::map<long long, std::string>{{1000, "Kept"}, {2000, "New"}, {9000, "Old"}}));
  EXPECT_EQ(Import(ImportTarget::kAccounts, path).imported, 0);

  // The pre-set answer says yes to the confirmation, so kAsk shows kEraseQuestion and the table is
  // emptied before the import: 9000 goes and 1000 takes the name from the file.
  fx_.messages().answers = {true};
  auto erased = Import(ImportTarget::kAccounts, path, {ImportErase::kAsk});
  EXPECT_TRUE(erased.erased);
  EXPECT_EQ(fx_.messages().Texts(Kind::kConfirm).back(), setup::kEraseQuestion);
  EXPECT_EQ(Names("tblAccount"), (std::map<long long, std::string>{{1000, "Replaced"}, {2000, "New"}}));
}

TEST_P(MasterImportTest, ABadFourthColumnImportsNothingAndNamesTheLine) {
  fx_.AddAccount(9000, "Old");
  const auto path = WriteFile("accounts.txt",
                              "No\tName\tForeign\tExport\n"
                              "1000\tCash\t\t10\n"
                              "1010\tBank\t\t12a\n"
                              "x\tnot a key\t\tzz\n"
                              "1020\t\n"
                              "1030\tSafe\t\t\n");
  auto report = Import(ImportTarget::kAccounts, path, {ImportErase::kYes});
  EXPECT_EQ(report.imported, 0);
  EXPECT_FALSE(report.erased);
  ASSERT_EQ(report.errors.size(), 2u);
  EXPECT_EQ(report.errors[0].line, 3);
  EXPECT_EQ(report.errors[0].message, "column 4: \"12a\" is not a whole number");
  EXPECT_EQ(report.errors[1].line, 5);
  EXPECT_EQ(report.without_key, 1);
  EXPECT_EQ(Names("tblAccount"), (std::map<long long, std::string>{{9000, "Old"}}));

  auto skipping = Import(ImportTarget::kAccounts, path, {ImportErase::kNo, true});
  EXPECT_EQ(skipping.imported, 2);
  EXPECT_EQ(skipping.bad, 2);
  const auto accounts = Records("tblAccount");
  EXPECT_EQ(accounts.at(1000).AsInt("ExportCodeInt"), 10);
  EXPECT_TRUE(accounts.at(1030).IsNull("ExportCodeInt"));
  EXPECT_FALSE(accounts.contains(1010));
}

TEST_P(MasterImportTest, BadKeysAndTooLongNamesAreReportedNotCut) {
  struct Case {
    ImportTarget target;
    std::string line;
    std::string problem;
  };
  // 9223372036854775808 is one above the largest signed 64-bit value, and 99999999999 is refused
  // with the same text, so the record-number range is narrower than 64 bits; the star form is
  // checked the same way.
  const Case cases[] = {
      {ImportTarget::kAccounts, "0\tZero", "the account number 0 is not above 0"},
      {ImportTarget::kAccounts, "99999999999\tHuge", "the number 99999999999 is outside the range of a record number"},
      {ImportTarget::kAccounts, "99999999999999999999\tHuger",
       "the number 99999999999999999999 is outside the range of a record number"},
      {ImportTarget::kAccounts, "9223372036854775808\tJust over",
       "the number 9223372036854775808 is outside the range of a record number"},
      {ImportTarget::kDebCred, "*99999999999999999999\tHuge",
       "the number *99999999999999999999 is outside the range of a record number"},
      // Accounts have the four digits of their mask, debtors/creditors at most four.
      {ImportTarget::kAccounts, "5\tShort", "the account number 5 does not have 4 digits"},
      {ImportTarget::kAccounts, "123456\tLong", "the account number 123456 does not have 4 digits"},
      {ImportTarget::kDebCred, "-99999999\tWide", "the debtor/creditor number -99999999 has more than 4 digits"},
      {ImportTarget::kAccounts, "1000\t" + std::string(31, 'n'),
       "column 2: NativeName: text longer than 30 characters"},
      {ImportTarget::kDebCred, "55\tPositive",
       "the debtor/creditor number 55 is not stored negative (write -55 or *55)"},
      {ImportTarget::kDim2, "abcde\tLong code", "the code \"abcde\" is longer than 4 characters"},
      {ImportTarget::kDim3, "123\tRegion", "Region number 123 has more than 2 digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto report = Import(c.target, WriteFile("bad.txt", "heading\n" + c.line + "\n"));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].line, 2);
    EXPECT_EQ(report.errors[0].message, c.problem);
  }
}

TEST_P(MasterImportTest, FilesThatAreNotUtf8AreReadAsWindows1252) {
  // These bytes are not valid UTF-8, so the whole file is decoded as Windows-1252, where F8, 80,
  // FC, 93 and 94 are ø, €, ü and the two curly quotes.
  auto report = Import(ImportTarget::kAccounts, WriteFile("old.txt",
                                                          "Nr\tNavn\n1000\tK\xF8"
                                                          "benhavn \x80\tZ\xFCrich \x93quoted\x94\n"));
  EXPECT_TRUE(report.read_as_windows1252);
  const auto account = Records("tblAccount").at(1000);
  EXPECT_EQ(account.AsString("NativeName"), "København €");
  EXPECT_EQ(account.AsString("ForeignName"), "Zürich “quoted”");

  // A file that starts with the UTF-8 byte order mark is read as UTF-8 and its ø comes through
  // unchanged.
  report = Import(ImportTarget::kAccounts, WriteFile("new.txt", "\xEF\xBB\xBFNr\tNavn\n1010\tKøbenhavn\n"));
  EXPECT_FALSE(report.read_as_windows1252);
  EXPECT_EQ(Names("tblAccount").at(1010), "København");
  // A byte the code page leaves undefined is kept, and so refused as a control character.
  report = Import(ImportTarget::kAccounts, WriteFile("odd.txt", "Nr\tNavn\n1020\tA\x81\xE6\n"));
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].message.find("U+0081"), std::string::npos);
}

TEST_P(MasterImportTest, AFailureWhileWritingLeavesTheTableAsItWas) {
  fx_.AddAccount(9000, "Old");
  std::string content = "No\tName\n";
  for (int no = 1000; no < 1500; ++no) content += std::to_string(no) + "\tAccount\n";
  const auto path = WriteFile("many.txt", content);
  // The progress callback receives each line's number with the text "Processing item #n"; throwing
  // at item 450 breaks off the import partway through the file.
  const auto abort_late = [](long long line, long long, const std::string& text) {
    EXPECT_EQ(text, "Processing item #" + std::to_string(line));
    if (line == 450) throw EngineError(engine_code::kConnectionLost, "lost");
  };
  EXPECT_THROW((void)setup::ImportMasters(acc_, ImportTarget::kAccounts, path, {ImportErase::kYes}, abort_late),
               EngineError);
  // After the exception the table holds only 9000, so neither the erase nor the rows before item
  // 450 remain; a normal import afterwards adds all 500.
  EXPECT_EQ(Names("tblAccount"), (std::map<long long, std::string>{{9000, "Old"}}));
  EXPECT_EQ(Import(ImportTarget::kAccounts, path).imported, 500);
}

TEST_P(MasterImportTest, RefusedBelowAdministratorAndForUnusedLevelsOrMissingFiles) {
  EXPECT_FALSE(setup::ImportMasters(acc_, ImportTarget::kAccounts, dir_ + "/absent.txt", {}));
  // kManageAccounts is below administrator, so both the import and the clean-up are refused.
  acc_.login.rights_level = accounting::kManageAccounts;
  auto refused = setup::ImportMasters(acc_, ImportTarget::kAccounts, WriteFile("a.txt", "h\n1\tA\n"), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "You must have administrator rights to import master data.");
  EXPECT_FALSE(setup::CleanUpExportGroups(acc_));

  // With 4 levels the project level (Dim1) is in use but the second dimension is not, so its
  // import is refused.
  test::OpenAccounting small(GetParam(), 4);
  EXPECT_FALSE(setup::ImportTargetInUse(small.acc(), ImportTarget::kDim2));
  EXPECT_TRUE(setup::ImportTargetInUse(small.acc(), ImportTarget::kDim1));
  EXPECT_EQ(setup::ImportButtonCaption(small.acc(), ImportTarget::kDim1), "Import Project Table");
  EXPECT_FALSE(setup::ImportMasters(small.acc(), ImportTarget::kDim2, WriteFile("d.txt", "h\nAB\tA\n"), {}));
}

TEST_P(MasterImportTest, TheCleanUpDeletesExportGroupsThatRepeatTheNumberBeforeThem) {
  auto& groups = fx_.table("tblExpGrp");
  for (const auto& [code, no] : std::vector<std::pair<std::string, int>>{{"A", 5}, {"B", 5}, {"C", 7}, {"D", 5}}) {
    groups.Append();
    groups.Set("Code", code);
    groups.Set("No", std::int64_t{no});
    groups.Post();
  }
  // In the order they were appended the numbers are 5, 5, 7, 5: only B repeats the number right
  // before it, so one group is deleted and D, which follows C's 7, stays.
  auto cleaned = setup::CleanUpExportGroups(acc_);
  ASSERT_TRUE(cleaned) << cleaned.error();
  EXPECT_EQ(cleaned->deleted, 1);
  EXPECT_EQ(cleaned->remaining, 3);
  EXPECT_EQ(fx_.messages().Texts(Kind::kInformation).back(),
            "Export group table purged!\n\n1 excess Export Groups deleted.\n3 unique Export Groups remaining.");
  std::vector<std::string> codes;
  auto cursor = acc_.codes().Cursor("tblExpGrp", "idxNo");
  for (cursor->First(); !cursor->Eof(); cursor->Next()) codes.push_back(cursor->AsString("Code"));
  EXPECT_EQ(codes, (std::vector<std::string>{"A", "C", "D"}));
}

QV_ON_EVERY_BACKEND(MasterImportTest);

}  // namespace
}  // namespace qv
