// Movement export at the branch office and import at the main office, on one
// database with both accountings, on every backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "accounting/amount_format.h"
#include "accounting/gate.h"
#include "accounting/text_register.h"
#include "profiles/profile_store.h"
#include "support/accounting_fixture.h"
#include "transfer/file_io.h"
#include "transfer/movement_file.h"
#include "transfer/movements.h"
#include "vouchers/posting.h"

namespace qv::transfer {
namespace {

using test::BackendKind;

struct Line {
  std::int64_t acc_no;
  double amount;  // debit above zero
  std::optional<std::int64_t> dept = std::nullopt;
};

// Builds one voucher dated day 10 of the period's month from the given lines and posts it through
// a fresh session. The sign of each amount picks the side and the stored sum is its absolute
// value: {3000, 250.5, 1} becomes a debit of 250.5 on department 1, and {-1234, -250.5} a credit
// of 250.5. It returns the voucher number, or 0 after a failed expectation, so callers can compare
// numbers without crashing.
std::int64_t Post(accounting::Accounting& acc, int period, const std::vector<Line>& lines) {
  vouchers::PostingSession session;
  vouchers::VoucherDraft draft;
  draft.period = period;
  draft.date = accounting::MakeDayMonth(10, period);
  for (const auto& l : lines) {
    vouchers::DraftLine d;
    d.acc_no = l.acc_no;
    d.dims[0] = l.dept;
    d.sum = std::abs(l.amount);
    d.options = l.amount > 0 ? kOptionDebit : 0;
    draft.lines.push_back(d);
  }
  auto posted = vouchers::PostVoucher(acc, session, draft, accounting::TableMode::tmInsert);
  // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
  // returning void.
  EXPECT_TRUE(posted) << posted.error();
  return posted ? posted->voucher_no : 0;
}

// Keeps two accountings on one database, run once per backend: the main office through the
// OpenAccounting fixture, and a branch office opened on main's database through the login gate.
class MovementsTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override {
    main = std::make_unique<test::OpenAccounting>(GetParam());
    for (auto n : {1920, 3000, 4000}) main->AddAccount(n, "Account " + std::to_string(n), n == 1920);
    main->AddDebCred(1234, "Customer");
    main->AddDimension(2, 1, "Sales");
    // The branch borrows branch_messages and progress; their members are declared before branch,
    // so they are built before it and destroyed after it.
    branch = std::make_unique<accounting::Accounting>(main->db(), branch_messages, progress);
    branch->SetProfile(accounting::DemoProfile());
    // The branch opens as office "02" for 2026. That year decides the last-day-of-February date
    // checked in the first test.
    auto gate = accounting::RunGate(*branch, "02", 2026, [](accounting::LoginCode) {
      return std::optional<accounting::Credentials>({"ADMIN", "vomek"});
    });
    ASSERT_EQ(gate.outcome, accounting::GateOutcome::kOpened);
    folder = test::TempDir();
  }

  // Gives the branch the debtor row with No -1234 that the first test posts on. Main gets the same
  // debtor through AddDebCred(1234), and the file carries it as account -1234.
  void BranchDebtor() {
    auto& t = branch->table("tblDebCrd");
    t.Append();
    t.Set("No", std::int64_t{-1234});
    t.Set("Name", std::string("Customer"));
    t.Set("Balance", true);
    t.Set("GroupNo", std::int64_t{1});
    t.Post();
  }

  std::unique_ptr<test::OpenAccounting> main;
  // Collects the branch's messages. The unbalanced export is checked here for exactly one error.
  RecordedMessages branch_messages;
  NoProgress progress;
  std::unique_ptr<accounting::Accounting> branch;
  std::string folder;
};

// Posts three branch vouchers, and only the first reaches the file. The second nets to zero on
// account 4000, and the third is in period 3, so the period 2 export holds two records: 3000 and
// -1234.
TEST_P(MovementsTest, BranchMonthArrivesAsOneImportedVoucher) {
  BranchDebtor();
  Post(*branch, 2, {{3000, 250.5, 1}, {-1234, -250.5}});
  Post(*branch, 2, {{4000, 100}, {4000, -100}});  // cancels to nothing
  Post(*branch, 3, {{3000, 999}, {1920, -999}});  // another month
  // Export needs the period locked. RefusalsChangeNothing shows an unlocked period is refused.
  branch->state.locked_until = 2;

  // Passing the folder a second time also writes EXPORT.CSV there. That is why the folder holds
  // exactly two entries.
  auto exported = ExportMovements(*branch, folder, 2, folder);
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_TRUE(exported->balanced);
  EXPECT_EQ(exported->records, 2);
  EXPECT_EQ(std::filesystem::path(exported->path).filename(), "DEM0226#.X02");
  // Nothing but the file and the debug file: no temporary left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  const auto csv = test::ReadWholeFile(folder + "/EXPORT.CSV");
  EXPECT_NE(csv.find("Text;AccNo;DeptNo;Dim1No;Dim2No;Dim3No;Debit;Credit\r\n"), std::string::npos);
  EXPECT_NE(csv.find(";-1234"), std::string::npos);
  EXPECT_NE(csv.find(";250.50\r\n"), std::string::npos);

  // The records come back in account order, so the debtor's negative number sorts first.
  auto file = DecodeTransferFile(*ReadFileBytes(exported->path));
  ASSERT_TRUE(file) << file.error();
  ASSERT_EQ(file->records.size(), 2u);
  EXPECT_EQ(file->records[0].acc_no, -1234);  // idxAccNo_Dim order
  // The credit line on the debtor carries only the balance-sheet flag, and no department because
  // its Line had none.
  EXPECT_EQ(file->records[0].options, kOptionBalanceSheet);
  EXPECT_EQ(file->records[0].dims[0], kNoDimension);
  EXPECT_EQ(file->records[1].acc_no, 3000);
  EXPECT_EQ(file->records[1].options, kOptionDebit);
  EXPECT_EQ(file->texts, std::vector<std::string>{"Branch office: Account movements"});

  auto described = DescribeMovementFile(exported->path);
  ASSERT_TRUE(described) << described.error();
  EXPECT_EQ((*described)[1], "Account movements voucher from the Branch office office.\n");
  EXPECT_EQ((*described)[2], "Accounting period: February, 2026\n");
  // The fourth description line is only checked as a prefix, found at position 0, since the rest
  // names whoever prepared the file.
  EXPECT_EQ((*described)[3].rfind("File prepared by ", 0), 0u) << (*described)[3];
  EXPECT_EQ((*described)[4], "This voucher contains 2 transactions.");

  auto& acc = main->acc();
  // A voucher already in main's period 1 shows that the import takes the next free number, not a
  // number of its own.
  const auto existing = Post(acc, 1, {{3000, 10}, {1920, -10}});
  auto imported = ImportMovements(acc, exported->path);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->voucher_no, existing + 1);
  EXPECT_EQ(imported->lines, 2);

  auto& voucher = main->table("tblVoucher");
  voucher.SetIndex("idxNo");
  ASSERT_TRUE(voucher.FindKey({imported->voucher_no}));
  // The imported voucher is dated the last day of the exported month: February 28.
  EXPECT_EQ(voucher.AsInt("Date"), accounting::MakeDayMonth(28, 2));  // 2026 is no leap year
  EXPECT_EQ(voucher.AsInt("Period"), 2);
  auto& trans = main->table("tblTrans");
  trans.SetIndex("idxVNo");
  trans.SetRange({imported->voucher_no}, {imported->voucher_no});
  std::vector<std::string> lines;
  // Renders each imported line as "No:AccNo/Dept/Options/Text", with "-" for a null department.
  // The Options values are compared as the raw numbers the import stores.
  for (trans.First(); !trans.Eof(); trans.Next())
    lines.push_back(std::to_string(trans.AsInt("No")) + ":" + std::to_string(trans.AsInt("AccNo")) + "/" +
                    (trans.IsNull("DeptNo") ? "-" : std::to_string(trans.AsInt("DeptNo"))) + "/" +
                    std::to_string(trans.AsInt("Options")) + "/" +
                    acc.text_register().TextOfNumber(trans.AsInt("TextNo")));
  // Clears the range so the later SetRange calls on the same table start afresh.
  trans.CancelRange();
  EXPECT_EQ(lines, (std::vector<std::string>{"1:-1234/-/96/Branch office: Account movements",
                                             "2:3000/1/192/Branch office: Account movements"}));

  // The same file again is refused, naming the voucher it made; forced, it is booked again.
  auto again = ImportMovements(acc, exported->path);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().find("voucher #" + std::to_string(imported->voucher_no)), std::string::npos);
  // With force the duplicate check is bypassed, and the file books a second voucher with the next
  // number.
  auto forced = ImportMovements(acc, exported->path, {.force = true, .debug_folder = {}});
  ASSERT_TRUE(forced) << forced.error();
  EXPECT_EQ(forced->voucher_no, imported->voucher_no + 1);

  // Back to the ledger before both imports, as restoring an older backup
  // leaves it, and a voucher of our own takes the first import's number: the
  // remembered fingerprint names a voucher that is no import, so the file is
  // booked again without being forced.
  for (auto no : {imported->voucher_no, forced->voucher_no}) {
    trans.SetRange({no}, {no});
    // The loop has no Next: it relies on Delete leaving the cursor on the following row until Eof.
    for (trans.First(); !trans.Eof();) trans.Delete();
    trans.CancelRange();
    ASSERT_TRUE(voucher.FindKey({no}));
    voucher.Delete();
  }
  // With both imports gone, this ordinary voucher gets the number the first import had. The
  // remembered number then points at a voucher that is not an import.
  EXPECT_EQ(Post(acc, 1, {{3000, 5}, {1920, -5}}), imported->voucher_no);
  auto after_restore = ImportMovements(acc, exported->path);
  ASSERT_TRUE(after_restore) << after_restore.error();
  EXPECT_EQ(after_restore->voucher_no, imported->voucher_no + 1);
}

// Posts debit 100 against credit 90. Export still writes the file but flags it unbalanced and
// reports one error, and main's import refuses it.
TEST_P(MovementsTest, UnbalancedMonthIsExportedWithAnErrorAndRefusedAtImport) {
  Post(*branch, 1, {{3000, 100}, {1920, -90}});
  branch->state.locked_until = 1;
  auto exported = ExportMovements(*branch, folder, 1);
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_FALSE(exported->balanced);
  ASSERT_EQ(branch_messages.Texts(RecordedMessages::Entry::kError).size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(exported->path));

  auto imported = ImportMovements(main->acc(), exported->path);
  ASSERT_FALSE(imported);
  EXPECT_NE(imported.error().find("do not balance"), std::string::npos) << imported.error();
}

// Each refusal leaves things as they were. No export refusal writes into the folder, and the
// locked import leaves tblVoucher empty.
TEST_P(MovementsTest, RefusalsChangeNothing) {
  Post(*branch, 4, {{3000, 5}, {1920, -5}});
  branch->state.locked_until = 3;
  // Only period 4 has a voucher, so the locked period 2 has nothing to export.
  auto empty = ExportMovements(*branch, folder, 2);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "No vouchers registered for this period!\nExport aborted.");
  EXPECT_FALSE(ExportMovements(*branch, folder, 4));      // not locked
  EXPECT_FALSE(ExportMovements(main->acc(), folder, 1));  // the main office does not export
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  branch->state.locked_until = 4;
  auto exported = ExportMovements(*branch, folder, 4);
  ASSERT_TRUE(exported) << exported.error();
  auto& acc = main->acc();
  // Main locks April too, so the import is refused there even though the branch could export it.
  acc.state.locked_until = 4;
  auto locked = ImportMovements(acc, exported->path);
  ASSERT_FALSE(locked);
  EXPECT_NE(locked.error().find("April is locked here"), std::string::npos) << locked.error();
  EXPECT_TRUE(main->table("tblVoucher").IsEmpty());
  auto not_importing = ImportMovements(*branch, exported->path);  // the branch office does not import
  ASSERT_FALSE(not_importing);
  EXPECT_EQ(not_importing.error(), "This office does not import movements from other offices.");

  auto missing = ImportMovements(acc, folder + "/nothing#.X04");
  ASSERT_FALSE(missing);
  // A missing file is refused with its full path in the message.
  EXPECT_EQ(missing.error(), "Cannot open transfer file " + folder + "/nothing#.X04");
}

// Every changed copy of a valid export must be refused with nothing booked. Only then does the
// unchanged file import.
TEST_P(MovementsTest, AFileTheMainOfficeCannotHoldIsRefusedWhole) {
  Post(*branch, 2, {{3000, 250.5, 1}, {1920, -250.5}});
  branch->state.locked_until = 2;
  auto exported = ExportMovements(*branch, folder, 2);
  ASSERT_TRUE(exported) << exported.error();
  const auto sound = DecodeTransferFile(*ReadFileBytes(exported->path));
  ASSERT_TRUE(sound) << sound.error();

  // Copies the decoded file and applies one change. It re-encodes the copy under another name,
  // imports it, and checks that both tables stayed empty. It returns the error text, or "imported"
  // if the import went through.
  const auto refused = [&](const std::function<void(TransferFile&)>& change) {
    TransferFile file = *sound;
    change(file);
    const std::string path = folder + "/changed#.X02";
    EXPECT_TRUE(WriteFileReplacing(path, *EncodeTransferFile(file)));
    auto imported = ImportMovements(main->acc(), path);
    EXPECT_TRUE(main->table("tblVoucher").IsEmpty());
    EXPECT_TRUE(main->table("tblTrans").IsEmpty());
    return imported ? std::string("imported") : imported.error();
  };
  // Every record the main office lacks is named, and nothing is booked.
  EXPECT_EQ(refused([](TransferFile& f) {
              // Four unknown references across both records. The message lists all of them in
              // record order, calling dims[0] a department and dims[1] a project.
              f.records[0].acc_no = 9999;
              f.records[0].dims[0] = 999;
              f.records[1].acc_no = -4321;
              f.records[1].dims[1] = 7;
            }),
            "The file names records this office does not have: account 9999, department 999, "
            "debtor/creditor *4321, project 7. Nothing was imported.");
  // Only a known outlying office sends movements.
  EXPECT_EQ(refused([](TransferFile& f) { f.header.office_position = 9; }),
            "The file comes from office position 9, which is no office of this organisation.");
  // Position 0 is refused as the importing office itself. Position 9 is refused as outside the
  // organisation.
  EXPECT_EQ(refused([](TransferFile& f) { f.header.office_position = 0; }),
            "The file comes from office position 0, this office (Main office) itself.");
  // A file without movements is nothing to import: no empty voucher.
  EXPECT_EQ(refused([](TransferFile& f) { f.records.clear(); }),
            "The file holds no movements: there is nothing to import.");

  // After all the refusals, the untouched export still imports.
  auto imported = ImportMovements(main->acc(), exported->path);
  EXPECT_TRUE(imported) << imported.error();
}

QV_ON_EVERY_BACKEND(MovementsTest);

}  // namespace
}  // namespace qv::transfer
