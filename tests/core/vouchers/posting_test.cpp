// Posting: numbering, what is written and remembered, the data-written flag,
// rights, and a failed write that must leave the stored voucher untouched.
#include <gtest/gtest.h>

#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "accounting/text_register.h"
#include "db/backend.h"
#include "voucher_test_support.h"
#include "vouchers/register_cache.h"

namespace qv::vouchers {
namespace {

using test::BackendKind;
using test::VoucherFixture;

class PostingTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override { v = std::make_unique<VoucherFixture>(GetParam()); }
  VoucherModel& model() { return *v->model; }

  // The stored lines of a voucher as "AccNo/Sum/Options" texts.
  std::vector<std::string> StoredLines(std::int64_t voucher_no) {
    auto copy = OpenWorkingCopy(v->fx.acc(), v->session, voucher_no);
    EXPECT_TRUE(copy) << copy.error();
    std::vector<std::string> out;
    for (const auto& l : copy->lines)
      out.push_back(std::to_string(l.AsInt("No")) + ":" + std::to_string(l.AsInt("AccNo")) + "/" +
                    std::to_string(l.AsFloat("Sum")) + "/" + std::to_string(l.AsInt("Options")));
    return out;
  }

  PostResult SaveNew(double amount) {
    v->NewVoucher();
    EXPECT_TRUE(v->Line("*12", amount, "Invoice 7"));
    EXPECT_TRUE(v->Line("3000", -amount, "Invoice 7", "100"));
    auto saved = model().Save(SaveAction::kSave);
    EXPECT_TRUE(saved) << saved.error();
    return saved ? saved->posted : PostResult{};
  }

  std::unique_ptr<VoucherFixture> v;
};

TEST_P(PostingTest, NewVouchersAreNumberedAndWrittenWithTheirRememberedValues) {
  v->SetSingle("tblOption", "AutoBal1", std::int64_t{1920});
  const auto first = SaveNew(80);
  EXPECT_EQ(first.voucher_no, 1);
  EXPECT_TRUE(first.is_new && first.written);
  EXPECT_EQ(model().header().NumberLabel(), "New");  // "Save" goes on with a new voucher

  // The last line is on the autobalance account: the line before it is remembered.
  ASSERT_TRUE(v->Line("7000", 40, "Office chairs", "200", "10"));
  ASSERT_TRUE(model().Autobalance(1));
  auto saved = model().Save(SaveAction::kSaveClose);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->posted.voucher_no, 2);
  EXPECT_TRUE(saved->close);
  EXPECT_EQ(StoredLines(1), (std::vector<std::string>{"1:-12/80.000000/160", "2:3000/80.000000/0"}));
  EXPECT_EQ(StoredLines(2), (std::vector<std::string>{"1:7000/40.000000/128", "2:1920/40.000000/32"}));

  auto& save = v->fx.table("tblSave");
  save.Refresh();
  save.First();
  EXPECT_EQ(save.AsInt("LastVoucherDate"), 3 * 256 + 15);
  EXPECT_EQ(save.AsInt("LastVoucherPer"), 3);
  EXPECT_EQ(save.AsInt("LastTransAccNo"), 7000);
  EXPECT_EQ(save.AsInt("LastTransDept"), 200);
  EXPECT_EQ(save.AsInt("LastTransDim1"), 10);
  EXPECT_EQ(v->fx.acc().text_register().TextOfNumber(save.AsInt("LastTransTxtNo")), "Office chairs");
  EXPECT_DOUBLE_EQ(save.AsFloat("LastTransSum"), 40);
  EXPECT_EQ(save.AsInt("LastTransOptions"), 128);
  EXPECT_DOUBLE_EQ(v->session.run_voucher_total, 120);

  auto& vouchers = v->fx.table("tblVoucher");
  vouchers.SetIndex("idxNo");
  ASSERT_TRUE(vouchers.FindKey({std::int64_t{2}}));
  EXPECT_EQ(vouchers.AsInt("CurrCode"), 26 * 256);  // year stamp of 2026 in the high byte
  EXPECT_EQ(vouchers.AsInt("AddedUser"), 0);
  EXPECT_FALSE(vouchers.IsNull("DateAdded"));

  // The next new voucher takes the date and period of the last one.
  ASSERT_TRUE(model().Prepare(accounting::TableMode::tmInsert, 0));
  EXPECT_EQ(model().header().date_text, "1503");
  EXPECT_EQ(model().header().period, 3);
}

TEST_P(PostingTest, AnUnchangedVoucherIsWrittenButDoesNotNeedRecalculation) {
  SaveNew(80);
  ASSERT_TRUE(MarkIfWritten(v->fx.acc(), v->session));
  v->fx.acc().recalc_mark().ClearNeedRecalc();

  ASSERT_TRUE(model().Prepare(accounting::TableMode::tmEdit, 1));
  EXPECT_EQ(model().header().NumberLabel(), "#1");
  EXPECT_EQ(model().lines()[0].account_text, "*12");
  auto same = model().Save(SaveAction::kSaveClose);
  ASSERT_TRUE(same) << same.error();
  EXPECT_FALSE(same->posted.written);
  EXPECT_FALSE(MarkIfWritten(v->fx.acc(), v->session));
  EXPECT_FALSE(v->fx.acc().recalc_mark().NeedsRecalc());

  ASSERT_TRUE(model().Prepare(accounting::TableMode::tmEdit, 1));
  ASSERT_TRUE(model().OpenLine());
  v->Fill("*12", 90, "Invoice 7");
  ASSERT_TRUE(model().KeepLine());
  model().SetActiveRow(1);
  ASSERT_TRUE(model().OpenLine());
  v->Fill("3000", -90, "Invoice 7", "100");
  auto changed = model().Save(SaveAction::kSaveClose);
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(changed->posted.written);
  EXPECT_EQ(StoredLines(1), (std::vector<std::string>{"1:-12/90.000000/160", "2:3000/90.000000/0"}));
  EXPECT_TRUE(MarkIfWritten(v->fx.acc(), v->session));
  EXPECT_TRUE(v->fx.acc().recalc_mark().NeedsRecalc());
}

TEST_P(PostingTest, AVoucherOfALockedMonthIsNeitherWrittenNorMovedOut) {
  SaveNew(80);  // March
  // Another workstation locks January to March after this one checked a new voucher.
  v->NewVoucher();
  ASSERT_TRUE(v->Line("1920", 5));
  ASSERT_TRUE(v->Line("3000", -5, "Goods", "100"));
  ASSERT_TRUE(model().Validate());
  v->SetSingle("tblSave", "LockedUntil", std::int64_t{3});
  EXPECT_EQ(PostVoucher(v->fx.acc(), v->session, model().Draft(), accounting::TableMode::tmInsert).error(),
            "Voucher Period already locked!");
  EXPECT_EQ(NextVoucherNumber(v->fx.acc()), 2);

  // The stored voucher of March opens for looking only, even in edit mode,
  // and cannot be moved to an open month.
  ASSERT_TRUE(model().Prepare(accounting::TableMode::tmEdit, 1));
  EXPECT_FALSE(model().CanSave());
  EXPECT_EQ(model().header().hint, "Voucher period locked.  No Editing...");
  model().SetPeriod(4);
  auto draft = model().Draft();
  draft.period = 4;
  EXPECT_EQ(PostVoucher(v->fx.acc(), v->session, draft, accounting::TableMode::tmEdit).error(),
            "Voucher Period already locked!");
  EXPECT_EQ(StoredLines(1), (std::vector<std::string>{"1:-12/80.000000/160", "2:3000/80.000000/0"}));
}

TEST_P(PostingTest, SavingNeedsVoucherRights) {
  v->NewVoucher();
  ASSERT_TRUE(v->Line("1920", 5));
  ASSERT_TRUE(v->Line("3000", -5, "Goods", "100"));
  v->fx.acc().login.rights_level = accounting::kBrowseOnly;
  EXPECT_FALSE(model().CanSave());
  EXPECT_EQ(PostVoucher(v->fx.acc(), v->session, model().Draft(), accounting::TableMode::tmInsert).error(),
            "User restricted from saving changes");
  EXPECT_EQ(NextVoucherNumber(v->fx.acc()), 1);
}

TEST_P(PostingTest, AFailedWriteLeavesTheStoredVoucherExactlyAsBefore) {
  SaveNew(80);
  const auto before = StoredLines(1);
  // The engine refuses any line of 666: the failure comes after the header
  // was updated and the old lines were deleted.
  const std::string trans = v->fx.table("tblTrans").name();
  auto& backend = v->fx.db().backend();
  if (GetParam() == BackendKind::Sqlite) {
    backend.Exec("CREATE TRIGGER refuse_666 BEFORE INSERT ON \"" + trans +
                 "\" WHEN NEW.\"Sum\" = 666 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    backend.Exec(
        "CREATE FUNCTION refuse_666() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN IF NEW.\"Sum\" = 666 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END$$");
    backend.Exec("CREATE TRIGGER refuse_666 BEFORE INSERT ON \"" + trans +
                 "\" FOR EACH ROW EXECUTE FUNCTION refuse_666()");
  }
  ASSERT_TRUE(model().Prepare(accounting::TableMode::tmEdit, 1));
  ASSERT_TRUE(v->Line("7000", 666));
  ASSERT_TRUE(v->Line("1920", -666));
  EXPECT_THROW((void)model().Save(SaveAction::kSaveClose), EngineError);
  EXPECT_EQ(StoredLines(1), before);
  auto copy = OpenWorkingCopy(v->fx.acc(), v->session, 1);
  EXPECT_TRUE(copy->header.IsNull("LastModified"));
  EXPECT_FALSE(v->session.data_written);

  // A new voucher that fails takes no number.
  v->NewVoucher();
  ASSERT_TRUE(v->Line("7000", 666));
  ASSERT_TRUE(v->Line("1920", -666));
  EXPECT_THROW((void)model().Save(SaveAction::kSave), EngineError);
  EXPECT_EQ(NextVoucherNumber(v->fx.acc()), 2);
}

TEST_P(PostingTest, CloseCheckAsksOnlyWhenSomethingWouldBeLost) {
  SaveNew(80);
  ASSERT_TRUE(model().Prepare(accounting::TableMode::tmEdit, 1));
  v->fx.messages().log.clear();       // the questions of creating the accounting
  EXPECT_TRUE(model().CloseCheck());  // unchanged: no question
  EXPECT_TRUE(v->fx.messages().Texts(RecordedMessages::Entry::kConfirm).empty());

  // A new voucher always asks; No keeps the editor open.
  v->NewVoucher();
  model().CancelLine();
  v->fx.messages().answers = {false, true};
  EXPECT_FALSE(model().CloseCheck());
  EXPECT_EQ(model().header().mode, accounting::TableMode::tmInsert);
  EXPECT_TRUE(model().CloseCheck());
  EXPECT_EQ(model().header().mode, accounting::TableMode::tmBrowse);
  const auto asked = v->fx.messages().Texts(RecordedMessages::Entry::kConfirm);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Voucher / transactions data has been modified\ndo you really want to cancel the changes??");
}

// The mark is stored with the voucher: a program that dies before any editor
// closes (or a CLI run cut short) still leaves the balances marked stale.
TEST_P(PostingTest, TheFirstSavedVoucherMarksTheAccountingInItsOwnTransaction) {
  v->fx.acc().recalc_mark().ClearNeedRecalc();
  SaveNew(80);
  EXPECT_TRUE(v->session.data_written);  // MarkIfWritten has not run
  EXPECT_TRUE(v->fx.acc().recalc_mark().NeedsRecalc());

  // A save that fails takes its mark back with everything else.
  v->fx.acc().recalc_mark().ClearNeedRecalc();
  const std::string trans = v->fx.table("tblTrans").name();
  auto& backend = v->fx.db().backend();
  if (GetParam() == BackendKind::Sqlite)
    backend.Exec("CREATE TRIGGER refuse_all BEFORE INSERT ON \"" + trans +
                 "\" BEGIN SELECT RAISE(ABORT, 'refused'); END");
  else backend.Exec("CREATE RULE refuse_all AS ON INSERT TO \"" + trans + "\" DO INSTEAD SELECT 1/0");
  v->NewVoucher();
  ASSERT_TRUE(v->Line("7000", 5));
  ASSERT_TRUE(v->Line("1920", -5));
  EXPECT_THROW((void)model().Save(SaveAction::kSave), EngineError);
  EXPECT_FALSE(v->fx.acc().recalc_mark().NeedsRecalc());
}

TEST_P(PostingTest, EveryLineMustPassTheStoredLineRules) {
  v->NewVoucher();
  ASSERT_TRUE(v->Line("1920", 5));
  ASSERT_TRUE(v->Line("3000", -5, "Goods", "100"));
  ASSERT_TRUE(model().Validate());
  const struct {
    void (*spoil)(VoucherDraft&);
    const char* expected;
  } cases[] = {
      {[](VoucherDraft& d) { d.lines[1].acc_no = 0; }, "Line 2: field AccNo: the account number is 0"},
      {[](VoucherDraft& d) { d.date = 2 * 256 + 29; },
       "Line 1: field Date: 541 (day 29 of month 2) is not a date of 2026"},
      {[](VoucherDraft& d) { d.period = 0; }, "Line 1: field Period: 0 is not a period 1..13"},
      {[](VoucherDraft& d) { d.lines[0].sum = 1e300; }, "Line 1: field Sum: the amount must be below"},
      {[](VoucherDraft& d) { d.lines[1].dims[0] = 1000; },
       "Line 2: field DeptNo: Department number 1000 has more than 3 digits"},
  };
  for (const auto& c : cases) {
    auto draft = model().Draft();
    c.spoil(draft);
    auto posted = PostVoucher(v->fx.acc(), v->session, draft, accounting::TableMode::tmInsert);
    ASSERT_FALSE(posted) << c.expected;
    EXPECT_EQ(posted.error().rfind(c.expected, 0), 0u) << posted.error();
  }
  EXPECT_EQ(NextVoucherNumber(v->fx.acc()), 1);
}

TEST_P(PostingTest, LineChecksRefuseTextsAndAmountsThatCannotBeStored) {
  v->NewVoucher();
  const struct {
    std::string text;
    double amount;
    std::string expected;
  } cases[] = {
      {std::string("Sa\0le", 5), 5, "Error in Text: control character U+0000 at character 3"},
      {"Sa\xFFle", 5, "Error in Text: invalid UTF-8 at byte 3"},
      {std::string(46, 'x'), 5, "Error in Text: text longer than 45 characters"},
      {"Big", 12345678901234567.89, "Error in Sum: the amount must be below 10000000000000 (15 digits)"},
      {"Big", 1e300, "Error in Sum: the amount must be below 10000000000000 (15 digits)"},
  };
  for (const auto& c : cases) {
    auto kept = v->Line("1920", c.amount, c.text);
    ASSERT_FALSE(kept) << c.expected;
    EXPECT_EQ(kept.error(), c.expected);
    model().CancelLine();
  }
  EXPECT_TRUE(v->Line("1920", 9999999999999.99, std::string(45, 'x')));
}

// A failing engine is an engine failure, never a line refused for its text.
TEST_P(PostingTest, AnEngineFailureStoringATextIsNoRefusal) {
  v->NewVoucher();
  v->fx.db().backend().Exec("DROP TABLE \"" + v->fx.table("tblTransTxt").name() + "\"");
  EXPECT_THROW((void)v->Line("1920", 5, "A text never seen"), EngineError);
}

// A batch keeps its good vouchers when one in the middle is refused, stores
// nothing before it commits, and nothing at all when it is dropped.
TEST_P(PostingTest, ABatchKeepsItsGoodVouchersPastARefusalAndStoresNothingUntilCommitted) {
  v->fx.acc().recalc_mark().ClearNeedRecalc();
  v->SetSingle("tblSave", "LockedUntil", std::int64_t{3});
  v->NewVoucher();
  model().SetPeriod(5);
  ASSERT_TRUE(v->Line("1920", 5));
  ASSERT_TRUE(v->Line("3000", -5, "Goods", "100"));
  const auto good = model().Draft();
  auto locked = good;
  locked.period = 2;  // a month locked since the voucher was checked

  PostingBatch batch(v->fx.acc());
  v->session.batch = &batch;
  batch.Begin();
  const auto save = [&](const VoucherDraft& d) {
    return PostVoucher(v->fx.acc(), v->session, d, accounting::TableMode::tmInsert);
  };
  auto first = save(good);
  auto refused = save(locked);
  auto second = save(good);
  ASSERT_TRUE(first && second);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Voucher Period already locked!");
  EXPECT_EQ(first->voucher_no, 1);
  EXPECT_EQ(second->voucher_no, 2);
  EXPECT_EQ(batch.lines(), 4u);
  batch.Commit();
  EXPECT_EQ(StoredLines(2), (std::vector<std::string>{"1:1920/5.000000/160", "2:3000/5.000000/0"}));
  EXPECT_TRUE(v->fx.acc().recalc_mark().NeedsRecalc());
  EXPECT_EQ(NextVoucherNumber(v->fx.acc()), 3);

  // Dropped without a commit: neither the voucher nor the mark stays.
  v->fx.acc().recalc_mark().ClearNeedRecalc();
  {
    PostingBatch dropped(v->fx.acc());
    v->session.batch = &dropped;
    dropped.Begin();
    ASSERT_TRUE(save(good));
  }
  v->session.batch = nullptr;
  EXPECT_EQ(NextVoucherNumber(v->fx.acc()), 3);
  EXPECT_FALSE(v->fx.acc().recalc_mark().NeedsRecalc());
}

// Within a batch, texts new to the accounting are numbered from the copy
// the batch reads again under its lock, as the register would number them
// (the highest free number below the highest in use, then above it), and
// stored in the batch's transaction: gone again when it is dropped.
TEST_P(PostingTest, ABatchNumbersNewTextsAsTheRegisterDoesAndDropsThemWithItself) {
  auto& acc = v->fx.acc();
  const auto add_text = [&](std::int64_t no, const std::string& text) {
    auto cursor = acc.codes().Cursor("tblTransTxt", "idxNo");
    db::Record r(&cursor->def());
    r.Set("No", no);
    r.Set("Text", text);
    r.Set("Used", std::int64_t{0});
    cursor->AppendRecord(r);
  };
  const auto stored_text = [&](std::int64_t no) {
    auto cursor = acc.codes().Cursor("tblTransTxt", "idxNo");
    return cursor->FindKey({db::Value{no}}) ? cursor->AsString("Text") : std::string("(none)");
  };
  add_text(1, "Alpha");
  add_text(3, "Gamma");
  add_text(4, "Beta");
  RegisterCache cache(acc);
  EXPECT_EQ(cache.TextNumberFor("alpha"), 1);  // the copy is read here
  add_text(6, "Delta");                        // stored elsewhere meanwhile

  {
    PostingBatch batch(acc);
    batch.UseRegisterCache(&cache);
    batch.Begin();
    EXPECT_EQ(cache.TextNumberFor("DELTA"), 6);
    EXPECT_EQ(cache.TextNumberFor("epsilon"), 5);
    EXPECT_EQ(cache.TextNumberFor("Zeta"), 2);
    EXPECT_EQ(cache.TextNumberFor("Eta"), 7);
    EXPECT_EQ(cache.TextNumberFor("ZETA"), 2);
    EXPECT_EQ(stored_text(5), "Epsilon");
  }
  EXPECT_EQ(stored_text(5), "(none)");
  EXPECT_EQ(stored_text(7), "(none)");

  PostingBatch batch(acc);
  batch.UseRegisterCache(&cache);
  batch.Begin();
  EXPECT_EQ(cache.TextNumberFor("Eta"), 5);
  batch.Commit();
  EXPECT_EQ(stored_text(5), "Eta");
  EXPECT_EQ(acc.text_register().TextNumberFor("eta"), 5);
  // Outside a batch a new text goes through the register again.
  EXPECT_EQ(cache.TextNumberFor("Theta"), 2);
  EXPECT_EQ(stored_text(2), "Theta");
}

QV_ON_EVERY_BACKEND(PostingTest);

}  // namespace
}  // namespace qv::vouchers
