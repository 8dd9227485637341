// The budget editor: which lines a save keeps, the entry currency, versions,
// the refusals of a new budget, views, and what a recalculation makes of a
// saved budget.
#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "masterdata/budget_editor.h"
#include "money/period_array.h"
#include "recalc/recalculation.h"
#include "support/accounting_fixture.h"
#include "users/users.h"
#include "views/browse_rules.h"

namespace qv::masterdata {
namespace {

using accounting::TableMode;
using qv::RecordedMessages;

// Each test gets its own accounting on the chosen backend, with balance account 1920, four other
// accounts and the records used below: departments 10 and 20 and dimension record 1000.
class BudgetEditorTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  BudgetEditorTest() : fx(GetParam()) {
    fx.AddAccount(1920, "Bank", true);
    for (long long no : {3000, 4000, 6621, 8100}) fx.AddAccount(no, "Account " + std::to_string(no));
    fx.AddDimension(2, 10, "Sales office");
    fx.AddDimension(2, 20, "Workshop");
    fx.AddDimension(3, 1000, "Project");
  }

  // Writes the four dimension choices into the first tblSave record; Existing relies on this
  // record to tell the editor which budget to open.
  void SetSaveDims(const BudgetDims& dims) {
    auto& save = fx.table("tblSave");
    save.First();
    save.Edit();
    const char* fields[] = {"BudDept", "BudDim1", "BudDim2", "BudDim3"};
    for (int i = 0; i < 4; ++i) {
      db::Value v;
      // Slots without a value are written as a default-constructed db::Value, not as 0, because
      // department 0 would be a different budget.
      if (dims[i]) v = *dims[i];
      save.Set(fields[i], v);
    }
    save.Post();
  }

  // A new budget of `dims`, past "Continue", with both descriptions.
  std::unique_ptr<BudgetEditor> New(const BudgetDims& dims) {
    // Clears the saved choice first, so nothing from an earlier case preselects dimensions.
    SetSaveDims({});
    auto editor = std::make_unique<BudgetEditor>(fx.acc(), fx.messages());
    editor->Open(TableMode::tmInsert);
    editor->dims = dims;
    // Continue must reach the amount grid; the descriptions are set afterwards because a save
    // needs both.
    EXPECT_EQ(editor->Continue(), ContinueOutcome::kShown);
    editor->native_name = "Salg";
    editor->foreign_name = "Sales";
    return editor;
  }

  std::unique_ptr<BudgetEditor> Existing(const BudgetDims& dims, TableMode mode = TableMode::tmEdit, char sep = '.') {
    SetSaveDims(dims);
    auto editor = std::make_unique<BudgetEditor>(fx.acc(), fx.messages(), sep);
    editor->Open(mode);
    return editor;
  }

  // Maps an account number to its grid row; a missing account fails the test and row 0 is returned
  // so the caller can go on.
  std::size_t Row(const BudgetEditor& editor, std::int64_t acc_no) {
    const auto row = editor.RowOf(acc_no);
    EXPECT_TRUE(row) << acc_no;
    return row.value_or(0);
  }

  // Reads through a separate cursor on the same table, leaving the fixture's own cursor where it
  // was, and copies each record out in idxNo order.
  std::vector<db::Record> All(const std::string& component) {
    auto& t = fx.table(component);
    db::Table cursor(fx.db(), t.name(), t.def());
    cursor.Open();
    cursor.SetIndex("idxNo");
    std::vector<db::Record> out;
    // IsEmpty is checked first, so an empty table gives an empty vector.
    for (cursor.First(); !cursor.IsEmpty() && !cursor.Eof(); cursor.Next()) {
      db::Record r(&t.def());
      r.values() = cursor.record().values();
      out.push_back(r);
    }
    return out;
  }

  test::OpenAccounting fx;
};

TEST_P(BudgetEditorTest, ALineIsKeptWhenAnyVersionOrMonthHoldsAnAmount) {
  const struct {
    std::array<double, 4> sums;
    double january;
    bool kept;
  } cases[] = {
      {{0.004, 0, 0, 0}, 0, false},  // rounds to nothing at two decimals
      {{0, 0, 0, 0}, 0, false},     {{0.4, 0, 0, 0}, 0, true},
      {{0, 0, 0, 10}, 0, true},     {{2, -1, 0, 0}, 0, true},  // a weighted sum of the versions would be 0
      {{0, 0, 0, 0}, 5, true},
  };
  for (const auto& c : cases) {
    // A new department 10 budget in every case; it is deleted at the end of the loop, so the next
    // Continue does not find it already there.
    auto editor = New({10, std::nullopt, std::nullopt, std::nullopt});
    const auto row = Row(*editor, 3000);
    // Versions are numbered 1 to 4 in SetAmount but kept in sums[0..3] and stored in Bud1 to Bud4.
    for (int v = 0; v < 4; ++v) ASSERT_TRUE(editor->SetAmount(row, v + 1, c.sums[v]));
    BudgetMonths months{};
    months[0] = c.january;
    ASSERT_TRUE(editor->SetMonths(row, months));
    // Account 4000 always gets 100, so a line is always stored and the expected count is 1 or 2.
    ASSERT_TRUE(editor->SetAmount(Row(*editor, 4000), 1, 100));
    ASSERT_TRUE(editor->Save().ok());

    const auto items = All("tblBudgetD");
    ASSERT_EQ(items.size(), c.kept ? 2u : 1u) << c.sums[0] << " " << c.sums[3] << " " << c.january;
    // Numbered from 0 in account order, so a kept 3000 comes first.
    EXPECT_EQ(items[0].AsInt("AccNo"), c.kept ? 3000 : 4000);
    if (c.kept) {
      for (int v = 0; v < 4; ++v) EXPECT_EQ(items[0].AsFloat("Bud" + std::to_string(v + 1)), c.sums[v]);
      EXPECT_EQ(money::ReadPeriodArray(items[0], "baMnthSum")[0], c.january);
    }
    // The master's total is the current version's: version 1 here.
    EXPECT_DOUBLE_EQ(All("tblBudgetM").at(0).AsFloat("Result"), 100 + (c.kept ? c.sums[0] : 0));

    // Remove the budget again for the next case.
    fx.table("tblBudgetM").First();
    // First() puts the master table on the only budget before the browse delete.
    ASSERT_TRUE(accounting::DeleteBrowseRecord(fx.acc(), accounting::BrowsePage::kBudget));
  }
}

TEST_P(BudgetEditorTest, TypedAmountsAreTakenInTheEntryCurrency) {
  auto editor = New({10, std::nullopt, std::nullopt, std::nullopt});
  // With rate 0.125 and entry currency 1, a typed 100 is stored as 100 / 0.125 = 800, and both the
  // row and the total show it again as 100.
  ASSERT_TRUE(editor->SetExchangeRate(0.125));
  editor->SetEntryCurrency(1);
  // Switching the entry currency shows an information box naming its code.
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kInformation).back(),
            "The budget display and edit\ncurrency is currently: " + editor->EntryCurrencyCode() +
                "!\n\nNon-transaction currencies are\nalways displayed in blue.");
  const auto row = Row(*editor, 3000);
  ASSERT_TRUE(editor->EnterAmount(row, "100"));
  EXPECT_EQ(editor->rows()[row].sums[0], 800);
  EXPECT_EQ(editor->CurrentAmount(row), 100);
  EXPECT_EQ(editor->Totals().current, 100);

  // Back in currency 0, typed amounts are stored as they are.
  editor->SetEntryCurrency(0);
  // Spaces and trailing text are ignored, an empty entry or a lone "-" gives 0, and misplaced
  // signs, a second point or an oversized number are refused.
  const struct {
    std::string typed;
    std::optional<double> stored;  // nullopt: refused, the amount stays
  } cases[] = {
      {"1 250.50 kr", 1250.5},
      {"-75", -75},
      {"", 0},
      {"-", 0},
      {"12.345", 12.34},
      {"1-2", std::nullopt},
      {"1.2.3", std::nullopt},
      {"99999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case first enters 7, so a refused entry shows up as the 7 left in place.
    ASSERT_TRUE(editor->EnterAmount(row, "7"));
    const auto entered = editor->EnterAmount(row, c.typed);
    EXPECT_EQ(static_cast<bool>(entered), c.stored.has_value()) << c.typed;
    EXPECT_EQ(editor->rows()[row].sums[0], c.stored.value_or(7)) << c.typed;
  }
  // The entry currency and its rate are kept for the next opening.
  editor->SetEntryCurrency(1);
  ASSERT_TRUE(editor->CloseQuery());
  // A new editor on an empty choice still gets currency 1 and rate 0.125, although this budget was
  // never saved.
  auto again = Existing({});
  EXPECT_EQ(again->entry_currency(), 1);
  EXPECT_EQ(again->exchange_rate(), 0.125);
}

TEST_P(BudgetEditorTest, TheLeftColumnComparesAndCopiesAnotherVersion) {
  auto editor = New({10, std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(editor->SetAmount(Row(*editor, 3000), 1, 500));
  ASSERT_TRUE(editor->SetAmount(Row(*editor, 3000), 2, 200));
  ASSERT_TRUE(editor->SetAmount(Row(*editor, 4000), 1, 40));
  const auto row = Row(*editor, 3000);
  // The left column starts on version 0, titled without a number, which holds no amounts.
  EXPECT_EQ(editor->LeftAmount(row), 0);
  EXPECT_EQ(LeftColumnTitle(editor->left_version()), "Temp. Budget");
  EXPECT_EQ(DifferenceColumnTitle(editor->left_version()), "Left - Center column");

  // In an edit, choosing the current version also changes the accounting's current budget; a view
  // only looks.
  editor->SetCurrentVersion(2);
  editor->SetLeftVersion(1);
  EXPECT_EQ(fx.acc().state.current_budget, 2);
  EXPECT_EQ(CurrentColumnTitle(editor->current_version()), "Current Budget #2");
  EXPECT_EQ(LeftColumnTitle(editor->left_version()), "Temp. Budget #1");
  // Worked through: for 3000 the left side is 500 (version 1), the current is 200 (version 2), the
  // difference is 300; the totals are 500 + 40 = 540 left and 540 - 200 = 340 difference.
  EXPECT_EQ(editor->LeftAmount(row), 500);
  EXPECT_EQ(editor->Difference(row), 300);
  const auto totals = editor->Totals();
  EXPECT_EQ(totals.left, 540);
  EXPECT_EQ(totals.current, 200);
  EXPECT_EQ(totals.difference, 340);

  // The first confirm answer declines the copy and changes nothing; the second accepts it.
  fx.messages().answers = {false, true};
  EXPECT_FALSE(*editor->CopyLeftToCurrent());
  EXPECT_EQ(editor->rows()[row].sums[1], 200);
  EXPECT_TRUE(*editor->CopyLeftToCurrent());
  // After the copy every row's version 2 equals its version 1, so 4000 now has 40 too.
  for (const auto& r : editor->rows()) EXPECT_EQ(r.sums[1], r.sums[0]) << r.acc_no;
  ASSERT_TRUE(editor->Save().ok());
  // 540 is 500 + 40, now held by version 2, which is the current version.
  EXPECT_EQ(All("tblBudgetM").at(0).AsFloat("Result"), 540);  // version 2 is current
}

TEST_P(BudgetEditorTest, ANewBudgetNeedsAFreeCombinationOfExistingRecords) {
  auto first = New({10, std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(first->SetAmount(Row(*first, 3000), 1, 1));
  // A stored department 10 budget, so a second one on the same department is reported as existing.
  ASSERT_TRUE(first->Save().ok());

  const struct {
    BudgetDims dims;
    ContinueOutcome outcome;
    std::string error;
  } cases[] = {
      {{}, ContinueOutcome::kRefused, "You cannot continue with NO budget dimensions selected!"},
      {{10, std::nullopt, std::nullopt, std::nullopt},
       ContinueOutcome::kExists,
       "This budget exist already, please reselect it from browser and edit."},
      {{30, std::nullopt, std::nullopt, std::nullopt}, ContinueOutcome::kRefused, "Department 30 not found!"},
      // Department 0 is another budget than one without a department.
      {{std::nullopt, 1000, std::nullopt, std::nullopt}, ContinueOutcome::kShown, ""},
  };
  for (const auto& c : cases) {
    SetSaveDims({});
    BudgetEditor editor(fx.acc(), fx.messages());
    editor.Open(TableMode::tmInsert);
    editor.dims = c.dims;
    // The log is cleared so that each case sees only its own error.
    fx.messages().log.clear();
    EXPECT_EQ(editor.Continue(), c.outcome) << c.error;
    // The amount grid is shown only when Continue returns kShown.
    EXPECT_EQ(editor.amounts_shown(), c.outcome == ContinueOutcome::kShown);
    if (!c.error.empty()) {
      EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kError), std::vector{c.error});
    }
  }
  // None of the cases saved anything: there is still one master and one line.
  EXPECT_EQ(All("tblBudgetM").size(), 1u);
  EXPECT_EQ(All("tblBudgetD").size(), 1u);
}

TEST_P(BudgetEditorTest, BothDescriptionsAreRequired) {
  const struct {
    std::string native, foreign, warning, focus;
  } cases[] = {
      {"  ", "Salg", "Enter a English Budget description!", "NativeName"},
      {"Sales", "", "Enter an Norwegian (bokmal) Budget description!", "ForeignName"},
  };
  for (const auto& c : cases) {
    // Department 20 can be used in both cases because each save is refused and stores nothing.
    auto editor = New({20, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(editor->SetAmount(Row(*editor, 3000), 1, 5));
    editor->native_name = c.native;
    editor->foreign_name = c.foreign;
    const auto outcome = editor->Save();
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_EQ(outcome.problems[0].message, c.warning);
    EXPECT_EQ(outcome.problems[0].focus, c.focus);
    EXPECT_FALSE(outcome.close);
    // A refused description stores neither the master nor its lines.
    EXPECT_TRUE(All("tblBudgetM").empty());
    EXPECT_TRUE(All("tblBudgetD").empty());
  }
}

TEST_P(BudgetEditorTest, ABudgetReadsBackAndASaveWithoutAmountsKeepsTheMaster) {
  const BudgetDims sales{10, std::nullopt, std::nullopt, std::nullopt};
  const BudgetDims project{std::nullopt, 1000, std::nullopt, std::nullopt};
  // A second budget on dimension record 1000 with an amount in version 3; later saves of the
  // department budget must leave it alone.
  auto other = New(project);
  ASSERT_TRUE(other->SetAmount(Row(*other, 4000), 3, 70));
  ASSERT_TRUE(other->Save().ok());
  auto editor = New(sales);
  BudgetMonths months{};
  months[0] = 100;
  months[5] = 200;
  ASSERT_TRUE(editor->SetMonths(Row(*editor, 3000), months));
  ASSERT_TRUE(editor->SetAmount(Row(*editor, 3000), 1, 300));
  editor->responsible = "Kari";
  ASSERT_TRUE(editor->Save().ok());
  EXPECT_TRUE(editor->data_written());
  // A save marks the accounting as needing a recalculation.
  EXPECT_TRUE(fx.acc().recalc_mark().NeedsRecalc());

  // An item of a balance account has no line: it is named and left out.
  auto& items = fx.table("tblBudgetD");
  // A line for balance account 1920 is added by hand to the department 10 budget.
  items.Append();
  items.Set("No", std::int64_t{9});
  items.Set("AccNo", std::int64_t{1920});
  items.Set("DeptNo", std::int64_t{10});
  items.Set("Bud1", 5.0);
  items.Post();
  editor = Existing(sales);
  // The account is named in an information box, yet the budget still opens and its other lines
  // load.
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kInformation).back(), "Account 1920 not found!!!");
  EXPECT_TRUE(editor->found());
  EXPECT_EQ(editor->responsible, "Kari");
  const auto& row = editor->rows()[Row(*editor, 3000)];
  EXPECT_EQ(row.sums[0], 300);
  // Both monthly amounts read back: 100 in the first month and 200 in the sixth.
  EXPECT_EQ(row.months, months);
  // A budget just read back has no changes.
  EXPECT_FALSE(editor->HasChanges());

  ASSERT_TRUE(editor->SetAmount(Row(*editor, 3000), 1, 0));
  ASSERT_TRUE(editor->SetMonths(Row(*editor, 3000), {}));
  EXPECT_TRUE(editor->HasChanges());
  ASSERT_TRUE(editor->Save().ok());
  // Both masters remain although the department budget now has no lines, and the hand-added 1920
  // line is gone too.
  const auto masters = All("tblBudgetM");
  ASSERT_EQ(masters.size(), 2u);
  const auto stored = All("tblBudgetD");
  ASSERT_EQ(stored.size(), 1u);  // only the other budget's line
  EXPECT_EQ(stored[0].AsFloat("Bud3"), 70);
  // The remaining line is the project budget's, which has no department: DeptNo is null, not 0.
  EXPECT_TRUE(stored[0].IsNull("DeptNo"));
}

TEST_P(BudgetEditorTest, AViewChangesNothing) {
  auto editor = New({10, std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(editor->SetAmount(Row(*editor, 3000), 1, 10));
  ASSERT_TRUE(editor->Save().ok());
  const auto stored = All("tblBudgetD");

  // The same checks run on a browse-mode editor and on an edit that was turned into a view for
  // lack of rights.
  auto check_view = [&](BudgetEditor& view) {
    EXPECT_TRUE(view.read_only());
    const auto row = Row(view, 3000);
    EXPECT_FALSE(view.EnterAmount(row, "99"));
    EXPECT_FALSE(view.SetMonths(row, {1}));
    view.SetLeftVersion(1);
    EXPECT_FALSE(view.CopyLeftToCurrent());
    view.SetCurrentVersion(3);  // looks at version 3 without choosing it
    EXPECT_EQ(fx.acc().state.current_budget, 1);
    view.native_name = "Changed";
    // A field changed on a view does not count as a change, so the save is refused and closing
    // asks nothing.
    EXPECT_FALSE(view.HasChanges());
    EXPECT_FALSE(view.Save().ok());
    EXPECT_TRUE(view.CloseQuery());
    EXPECT_FALSE(view.data_written());
  };
  auto view = Existing({10, std::nullopt, std::nullopt, std::nullopt}, TableMode::tmBrowse);
  check_view(*view);
  // A user below accounts rights opening for an edit is told and gets a view.
  fx.acc().login.rights_level = accounting::kManageVouchers;
  fx.messages().log.clear();
  auto edit = Existing({10, std::nullopt, std::nullopt, std::nullopt}, TableMode::tmEdit);
  // Exactly one warning is shown, the rights text.
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kWarning), std::vector{accounting::RightsWarningText()});
  check_view(*edit);
  // After both views the stored lines are identical in every value.
  EXPECT_EQ(All("tblBudgetD").size(), stored.size());
  EXPECT_EQ(All("tblBudgetD")[0].values(), stored[0].values());
  EXPECT_EQ(All("tblBudgetM").at(0).AsString("NativeName"), "Salg");
}

TEST_P(BudgetEditorTest, ABudgetChangedMeanwhileIsNotOverwritten) {
  const BudgetDims dims{10, std::nullopt, std::nullopt, std::nullopt};
  auto editor = New(dims);
  ASSERT_TRUE(editor->SetAmount(Row(*editor, 3000), 1, 10));
  ASSERT_TRUE(editor->Save().ok());
  // Both editors open the same stored budget; the second saves first, so the first holds a stale
  // copy.
  auto first = Existing(dims);
  auto second = Existing(dims);
  ASSERT_TRUE(second->SetAmount(Row(*second, 4000), 1, 20));
  ASSERT_TRUE(second->Save().ok());

  ASSERT_TRUE(first->SetAmount(Row(*first, 3000), 1, 99));
  const auto outcome = first->Save();
  // The stale save is refused, keeps the editor open and writes nothing, so 3000 stays 10 and the
  // 20 for 4000 is kept.
  EXPECT_EQ(outcome.store_error, accounting::kChangedByAnotherUser);
  EXPECT_FALSE(outcome.close);
  const auto items = All("tblBudgetD");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].AsFloat("Bud1"), 10);
  EXPECT_EQ(items[1].AsFloat("Bud1"), 20);
}

TEST_P(BudgetEditorTest, TwoWorkstationsSavingOneBudgetNeverDuplicateItsLines) {
  const BudgetDims dims{10, std::nullopt, std::nullopt, std::nullopt};
  auto editor = New(dims);
  for (long long no : {3000, 4000, 6621}) ASSERT_TRUE(editor->SetAmount(Row(*editor, no), 1, 10));
  ASSERT_TRUE(editor->Save().ok());
  // A second accounting built on the fixture and used as the other workstation.
  test::OpenAccounting other_ws(fx);
  RecordedMessages other_messages;
  // Both open the stored budget, then each saves the same lines in turn.
  const auto open = [&](accounting::Accounting& acc, RecordedMessages& messages) {
    auto e = std::make_unique<BudgetEditor>(acc, messages);
    // OpenOn takes the dimensions directly instead of reading them through SetSaveDims.
    e->OpenOn(dims, TableMode::tmEdit);
    EXPECT_TRUE(e->found());
    for (long long no : {3000, 4000, 6621}) EXPECT_TRUE(e->SetAmount(Row(*e, no), 2, 20));
    return e;
  };
  auto first = open(fx.acc(), fx.messages());
  auto second = open(other_ws.acc(), other_messages);
  ASSERT_TRUE(first->Save().ok());
  const auto outcome = second->Save();
  // The second save is refused, so the budget still has its three lines and none are duplicated.
  EXPECT_EQ(outcome.store_error, accounting::kChangedByAnotherUser);
  ASSERT_EQ(All("tblBudgetD").size(), 3u);

  // Two new budgets of one combination: the second finds the first's.
  const BudgetDims fresh{20, std::nullopt, std::nullopt, std::nullopt};
  const auto add = [&](accounting::Accounting& acc, RecordedMessages& messages) {
    auto e = std::make_unique<BudgetEditor>(acc, messages);
    e->OpenOn(fresh, TableMode::tmInsert);
    EXPECT_EQ(e->Continue(), ContinueOutcome::kShown);
    e->native_name = "Verksted";
    e->foreign_name = "Workshop";
    for (long long no : {3000, 4000}) EXPECT_TRUE(e->SetAmount(Row(*e, no), 1, 5));
    return e;
  };
  // Both pass Continue for department 20 because neither has saved yet.
  auto one = add(fx.acc(), fx.messages());
  auto two = add(other_ws.acc(), other_messages);
  ASSERT_TRUE(one->Save().ok());
  // The second save fails since the combination now exists; the counts are 2 masters and 3 + 2 = 5
  // lines.
  EXPECT_FALSE(two->Save().ok());
  EXPECT_EQ(All("tblBudgetM").size(), 2u);
  EXPECT_EQ(All("tblBudgetD").size(), 5u);
}

TEST_P(BudgetEditorTest, TheCloseCheckAsksAboutUnsavedChanges) {
  fx.messages().log.clear();
  auto editor = Existing({}, TableMode::tmInsert);
  EXPECT_TRUE(editor->CloseQuery());  // nothing chosen yet: no question
  EXPECT_TRUE(fx.messages().Texts(RecordedMessages::Entry::kConfirm).empty());

  editor = New({10, std::nullopt, std::nullopt, std::nullopt});
  // The first answer "no" keeps the editor open (false); the second, "yes", lets it close (true);
  // the same question is asked both times.
  fx.messages().answers = {false, true};
  EXPECT_FALSE(editor->CloseQuery());
  EXPECT_TRUE(editor->CloseQuery());
  EXPECT_EQ(fx.messages().Texts(RecordedMessages::Entry::kConfirm),
            (std::vector<std::string>(2, "Do you want to quit without saving the changes?")));
  // Quitting without saving stores no master.
  EXPECT_TRUE(All("tblBudgetM").empty());
}

TEST_P(BudgetEditorTest, TheCurrentColumnTotalTakesEveryAccount) {
  auto editor = New({10, std::nullopt, std::nullopt, std::nullopt});
  // 1 + 2 + 40 + 300 = 343, so the current total counts every row, 8100 included.
  for (auto [no, amount] : {std::pair{3000, 1.0}, {4000, 2.0}, {6621, 40.0}, {8100, 300.0}})
    ASSERT_TRUE(editor->SetAmount(Row(*editor, no), 1, amount));
  const auto t = editor->Totals();
  EXPECT_EQ(t.current, 343);
  EXPECT_EQ(t.left, 0);
  EXPECT_EQ(t.difference, 0);
}

TEST_P(BudgetEditorTest, ARecalculationAfterASaveCountsTheCurrentVersion) {
  auto sales = New({10, std::nullopt, std::nullopt, std::nullopt});
  ASSERT_TRUE(sales->SetAmount(Row(*sales, 3000), 1, 1000));
  ASSERT_TRUE(sales->SetAmount(Row(*sales, 3000), 3, 100));
  ASSERT_TRUE(sales->Save().ok());
  auto project = New({std::nullopt, 1000, std::nullopt, std::nullopt});
  ASSERT_TRUE(project->SetAmount(Row(*project, 3000), 3, 50));
  // Makes version 3 the accounting's current budget, which the recalculation then uses for both
  // budgets.
  project->SetCurrentVersion(3);
  ASSERT_TRUE(project->Save().ok());

  // The debtor/creditor groups need a collective account for a clean run.
  auto& groups = fx.table("tblDebCrdGrp");
  for (groups.First(); !groups.Eof(); groups.Next()) {
    groups.Edit();
    groups.Set("BalanceAccount", std::int64_t{1920});
    groups.Post();
  }
  fx.acc().state.updated_currency = 1;
  CollectedErrors errors;
  const auto outcome = recalc::RecalculateBalances(fx.acc(), errors);
  ASSERT_TRUE(outcome) << outcome.error();
  ASSERT_TRUE(outcome->success) << ::testing::PrintToString(errors.lines);
  auto accounts = fx.acc().codes().Cursor("tblAccount", "idxNo");
  ASSERT_TRUE(accounts->FindKey({std::int64_t{3000}}));
  // Only version 3 counts: 100 from the department budget plus 50 from the project one gives 150,
  // from 2 budgets; the 1000 in version 1 is ignored.
  EXPECT_EQ(accounts->AsFloat("CalcedBudget"), 150);
  EXPECT_EQ(accounts->AsInt("BudCount"), 2);
  // The department receives its budget's version 3 amount, 100, and dimension record 1000 receives
  // 50.
  EXPECT_EQ(fx.acc().codes().FindByNo("tblDept", 10)->AsFloat("CalcedBudget"), 100);
  EXPECT_EQ(fx.acc().codes().FindByNo("tblDim1", 1000)->AsFloat("CalcedBudget"), 50);
  // Both masters stay: neither was a placeholder.
  EXPECT_EQ(All("tblBudgetM").size(), 2u);
}

QV_ON_EVERY_BACKEND(BudgetEditorTest);

}  // namespace
}  // namespace qv::masterdata
