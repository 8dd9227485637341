/*
 * Checks RunGate, which checks the selected organisation, office and year, asks whether to create
 * a missing accounting, runs the login through the AskCredentials callback and opens the
 * accounting, and also checks how LogOff, CloseAccounting and SaveAccountingState keep each
 * accounting's saved state. Each test builds a new database for its backend and an Accounting on
 * it with the demo profile. Answer scripts the credentials given at each login prompt and records
 * the LoginCode the prompt was shown with, so a test can check the sequence of prompts as well as
 * the outcome. StoredSave reads an accounting's tblSave row on its own cursor so that the stored
 * values can be compared with the in-memory state.
 */
#include <gtest/gtest.h>

#include "accounting/gate.h"
#include "accounting/recalc_mark.h"
#include "catalogue/catalogue.h"
#include "profiles/profile_store.h"
#include "support/test_db.h"

namespace qv::accounting {
namespace {

class GateTest : public ::testing::TestWithParam<test::BackendKind> {
 protected:
  void SetUp() override {
    db_ = test::NewDatabase(GetParam());
    acc_ = std::make_unique<Accounting>(*db_, messages_, progress_);
    acc_->SetProfile(DemoProfile());
  }

  // Answers the login dialog from a list; records the codes it was shown.
  AskCredentials Answer(std::vector<Credentials> answers) {
    // mutable lets the lambda use up its own copy of the list. Once the list is empty, each call
    // returns nullopt, but the code is still recorded.
    return [this, answers = std::move(answers)](LoginCode last) mutable -> std::optional<Credentials> {
      asked_.push_back(last);
      if (answers.empty()) return std::nullopt;
      auto c = answers.front();
      answers.erase(answers.begin());
      return c;
    };
  }

  std::unique_ptr<db::Database> db_;
  RecordedMessages messages_;
  NoProgress progress_;
  // Members are destroyed in reverse order of declaration, so acc_ goes before the database and
  // the message recorders it was built on.
  std::unique_ptr<Accounting> acc_;
  std::vector<LoginCode> asked_;
};

TEST_P(GateTest, RefusesAnIncompleteSelection) {
  // An organisation given as "0" is refused before anything is created: the database either has no
  // tables or none with the prefix of organisation 01 for 2026.
  auto result = RunGate(*acc_, "0", 2026, Answer({}));
  EXPECT_EQ(result.outcome, GateOutcome::kBadSelection);
  EXPECT_EQ(messages_.Texts(RecordedMessages::Entry::kWarning).at(0),
            "Please select a proper organisation, office and year.");
  EXPECT_TRUE(db_->TableNames().empty() || db_->TableNames(DemoProfile().Prefix("01", 2026)).empty());
}

TEST_P(GateTest, CreatesLogsInOpensAndThenRechecksOnly) {
  // The prompts show no user id first, then an unknown user after "wrong", then a wrong password
  // after "VOMEK". "Admin" with "vomek" then succeeds and is stored as "ADMIN". Opening a new
  // accounting warns once for each currency but one.
  auto first = RunGate(*acc_, "01", 2026, Answer({{"wrong", "x"}, {"admin", "VOMEK"}, {"Admin", "vomek"}}));
  ASSERT_EQ(first.outcome, GateOutcome::kOpened);
  EXPECT_TRUE(first.newly_opened);
  EXPECT_EQ(first.opened.warnings.size(), DemoProfile().currencies.size() - 1);
  EXPECT_EQ(asked_, (std::vector<LoginCode>{LoginCode::kNoUserId, LoginCode::kUnknownUser, LoginCode::kWrongPassword}));
  EXPECT_EQ(acc_->login.user_id, "ADMIN");
  EXPECT_EQ(acc_->login.rights_level, kAdministration);

  asked_.clear();
  // A second gate on the open accounting with the same login asks nothing and reports it as not
  // newly opened.
  auto second = RunGate(*acc_, "01", 2026, Answer({}));
  EXPECT_EQ(second.outcome, GateOutcome::kOpened);
  EXPECT_FALSE(second.newly_opened);
  EXPECT_TRUE(asked_.empty());

  // A changed password ends the login at the next gate.
  auto& users = acc_->table("tblUser");
  ASSERT_TRUE(users.FindKey({std::string("ADMIN")}));
  UserForm form = FormFromRecord(users.record());
  form.password = "new secret";
  form.password_changed = true;
  // The change is saved through SaveUser as administrator, and the next gate, with no answers
  // left, ends the login.
  ASSERT_TRUE(SaveUser(users, form, 0, kAdministration).ok());
  auto third = RunGate(*acc_, "01", 2026, Answer({}));
  EXPECT_EQ(third.outcome, GateOutcome::kNotLoggedIn);
  EXPECT_FALSE(acc_->login.LoggedIn());
}

TEST_P(GateTest, FirstAdministratorPasswordComesFromTheSetting) {
  // The setting takes the place of "vomek" as the first administrator's password, so the old
  // password is refused.
  acc_->first_admin_password = "from the settings";
  auto refused = RunGate(*acc_, "01", 2026, Answer({{"ADMIN", "vomek"}}));
  EXPECT_EQ(refused.outcome, GateOutcome::kNotLoggedIn);
  auto opened = RunGate(*acc_, "01", 2026, Answer({{"ADMIN", "from the settings"}}));
  EXPECT_EQ(opened.outcome, GateOutcome::kOpened);
}

TEST_P(GateTest, NoToTheCreateQuestionStops) {
  // Declining the question about creating the accounting stops the gate before any login prompt.
  messages_.default_answer = false;
  auto result = RunGate(*acc_, "02", 2025, Answer({{"ADMIN", "vomek"}}));
  EXPECT_EQ(result.outcome, GateOutcome::kNotCreated);
  EXPECT_TRUE(asked_.empty());
}

TEST_P(GateTest, ResizedArraysMarkTheAccountingForRecalculation) {
  ASSERT_EQ(RunGate(*acc_, "01", 2026, Answer({{"ADMIN", "vomek"}})).outcome, GateOutcome::kOpened);
  EXPECT_FALSE(acc_->recalc_mark().NeedsRecalc());
  // The accounting is closed and logged off before its stored structure is changed under it.
  CloseAccounting(*acc_);
  LogOff(*acc_);

  const std::string name = DemoProfile().Prefix("01", 2026) + "A";
  db::TableDef old_def = db_->ReadStructure(name);
  for (auto& f : old_def.fields)
    if (f.name == "baForeignLedge") f.size = 96;
  db_->CreateTable(name, old_def);

  acc_ = std::make_unique<Accounting>(*db_, messages_, progress_);
  acc_->SetProfile(DemoProfile());
  ASSERT_EQ(RunGate(*acc_, "01", 2026, Answer({{"ADMIN", "vomek"}})).outcome, GateOutcome::kOpened);
  EXPECT_TRUE(acc_->recalc_mark().NeedsRecalc());
}

// The stored tblSave of an accounting, read on a cursor of its own.
db::Record StoredSave(db::Database& db, const std::string& prefix) {
  const auto* entry = catalogue::ByComponent("tblSave");
  db::Table save(db, prefix + entry->letter, entry->def);
  save.Open();
  save.First();
  EXPECT_FALSE(save.IsEmpty());
  // The cursor's record refers to the cursor's structure; the copy to the catalogue's.
  db::Record copy(&entry->def);
  for (const auto& field : entry->def.fields) copy.Set(field.name, save.Get(field.name));
  return copy;
}

// The first accounting's state is changed in memory, and LogOff stores it with that accounting.
// The next gate opens a new one that must not inherit any of these values.
TEST_P(GateTest, SavedStateOfOneAccountingNeverReachesTheNext) {
  const Credentials admin{"ADMIN", "vomek"};
  ASSERT_EQ(RunGate(*acc_, "01", 2026, Answer({admin})).outcome, GateOutcome::kOpened);
  auto& st = acc_->state;
  // A new accounting's name language follows the program's language.
  const int default_lang = st.acc_lang;
  st.locked_until = 13;
  st.this_month = 4;
  st.last_month = 5;
  st.updated_currency = 2;
  st.acc_lang = 1 - default_lang;
  st.current_budget = 3;
  st.backed_up = true;
  LogOff(*acc_);

  // A new accounting after a log-off starts from the defaults and stores them.
  ASSERT_EQ(RunGate(*acc_, "02", 2025, Answer({admin})).outcome, GateOutcome::kOpened);
  // The defaults are this_month and last_month 12, updated_currency 0, current_budget 1 and not
  // backed up, and CloseAccounting stores them in the new accounting's tblSave.
  EXPECT_EQ(st.year, 2025);
  EXPECT_EQ(st.locked_until, 0);
  EXPECT_EQ(st.this_month, 12);
  EXPECT_EQ(st.last_month, 12);
  EXPECT_EQ(st.updated_currency, 0);
  EXPECT_EQ(st.acc_lang, default_lang);
  EXPECT_EQ(st.current_budget, 1);
  EXPECT_FALSE(st.backed_up);
  CloseAccounting(*acc_);
  const db::Record fresh = StoredSave(*db_, DemoProfile().Prefix("02", 2025));
  EXPECT_EQ(fresh.AsInt("LockedUntil"), 0);
  EXPECT_FALSE(fresh.AsBool("BackedUp"));

  // The first accounting kept its own state when the gate left it.
  const db::Record first = StoredSave(*db_, DemoProfile().Prefix("01", 2026));
  EXPECT_EQ(first.AsInt("LockedUntil"), 13);
  EXPECT_EQ(first.AsInt("CurrentBudget"), 3);
  EXPECT_EQ(first.AsString("LastUser"), "ADMIN");
}

// A last_modified set 400 days back is stored by SaveAccountingState and read back unchanged by
// the next gate.
TEST_P(GateTest, SavingTheStateKeepsTheLatestChange) {
  const Credentials admin{"ADMIN", "vomek"};
  ASSERT_EQ(RunGate(*acc_, "01", 2026, Answer({admin})).outcome, GateOutcome::kOpened);
  const db::DateTime long_ago = db::Now() - std::chrono::hours(24 * 400);
  acc_->state.last_modified = long_ago;
  SaveAccountingState(*acc_);
  LogOff(*acc_);
  ASSERT_EQ(RunGate(*acc_, "01", 2026, Answer({admin})).outcome, GateOutcome::kOpened);
  ASSERT_EQ(acc_->state.last_modified, long_ago);

  // An edit stamps the one in-memory time, which the close then stores.
  const db::DateTime before_edit = db::Now();
  auto& accounts = acc_->table("tblAccGrp");
  accounts.First();
  ASSERT_FALSE(accounts.IsEmpty());
  accounts.Edit();
  // change_flag lets StampRecord stamp the edit, which moves state.last_modified to the current
  // time, and CloseAccounting then stores that time.
  acc_->services().change_flag = true;
  acc_->services().StampRecord(accounts, acc_->login.user_no, false);
  accounts.Post();
  CloseAccounting(*acc_);
  const db::Record stored = StoredSave(*db_, DemoProfile().Prefix("01", 2026));
  EXPECT_GE(std::get<db::DateTime>(stored.Get("LastModified")), before_edit);

  // A state read before another workstation's later change does not undo it.
  auto& save = acc_->table("tblSave");
  save.Open();
  save.First();
  save.Edit();
  // Another workstation's later LastModified is stored, and then the in-memory time is set back to
  // an hour before it. Saving does not overwrite the later stored time.
  save.Set("LastModified", before_edit + std::chrono::hours(1));
  save.Post();
  acc_->state.last_modified = before_edit;
  SaveAccountingState(*acc_);
  EXPECT_EQ(std::get<db::DateTime>(StoredSave(*db_, DemoProfile().Prefix("01", 2026)).Get("LastModified")),
            before_edit + std::chrono::hours(1));
}

QV_ON_EVERY_BACKEND(GateTest);

}  // namespace
}  // namespace qv::accounting
