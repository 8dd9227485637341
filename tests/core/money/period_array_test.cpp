/*
 * Tests how 13 period amounts are stored as 104 bytes of little-endian doubles, and how
 * WriteRebuiltArrays turns per-period debit and credit sums plus an opening balance into running
 * ledger arrays. It also tests the readers built on those arrays: opening and closing balance,
 * turnovers, net movement and budget total. A worked-example fixture fills an in-memory record
 * whose fields LedgerDef declares, and the readers are checked for native and foreign amounts,
 * periods outside the year, null or wrongly sized fields, and records without budget fields. A
 * parameterised test repeats the write and read through a stored table cursor on every backend.
 */
#include "money/period_array.h"

#include <gtest/gtest.h>

#include "db/record.h"
#include "db/table.h"
#include "support/test_db.h"

namespace qv::money {
namespace {

// The ledger fields of a department record, enough for every reader.
db::TableDef LedgerDef(bool with_budget) {
  db::TableDef def;
  def.fields = {
      {"No", db::FieldType::I32}, {"OpenBalance", db::FieldType::F64}, {"ForOpenBalance", db::FieldType::F64}};
  // Each array field is 104 bytes wide, room for 13 eight-byte doubles, the size DecodePeriodArray
  // insists on.
  for (const char* name : {"baMnthLedge", "baForeignLedge", "baDebitLedge", "baForDebitLedge"})
    def.fields.push_back({name, db::FieldType::Bytes, 104});
  // Budget fields exist only when asked for; passing false gives a record shaped like a
  // debtor/creditor one, which TableWithoutBudgetFields relies on.
  if (with_budget) {
    def.fields.push_back({"CalcedBudget", db::FieldType::F64});
    def.fields.push_back({"CalcedForBudget", db::FieldType::F64});
    def.fields.push_back({"baCalcedBudget", db::FieldType::Bytes, 104});
    def.fields.push_back({"baCalcedForBudget", db::FieldType::Bytes, 104});
  }
  return def;
}

PeriodArray Filled(double v) {
  PeriodArray a;
  a.fill(v);
  return a;
}

TEST(PeriodArrayEncoding, LittleEndianDoublesBackToBack) {
  PeriodArray values{};
  values[0] = 1.0;
  values[12] = -2.5;
  const auto bytes = EncodePeriodArray(values);
  ASSERT_EQ(bytes.size(), 104u);
  // 1.0 is 0x3FF0000000000000: the high bytes come last.
  EXPECT_EQ(bytes[6], 0xF0);
  EXPECT_EQ(bytes[7], 0x3F);
  // values[12] lands in bytes 96 to 103, so the first eight bytes belong to values[0] alone.
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(DecodePeriodArray(bytes), values);
}

TEST(PeriodArrayEncoding, WrongSizeReadsAsZeros) {
  // Sizes of zero, one double, one byte short, one byte over and far over all fail the size check;
  // the 0x3F fill makes the bytes non-zero, so an all-zero result shows nothing was decoded.
  for (size_t size : {0u, 8u, 103u, 105u, 2000u}) {
    std::vector<std::uint8_t> bytes(size, 0x3F);
    EXPECT_EQ(DecodePeriodArray(bytes), PeriodArray{}) << size << " bytes";
  }
}

// Opening balance 100, a debit of 50 in period 1 and a credit of 30 in period 3.
class WorkedExample : public ::testing::Test {
 protected:
  void SetUp() override {
    record.Set("OpenBalance", 100.0);
    record.Set("ForOpenBalance", 10.0);
    PeriodSums native;
    native.debit[0] = 50;
    native.credit[2] = 30;
    PeriodSums foreign;
    foreign.debit[0] = 5;
    foreign.credit[2] = 3;
    // Native trace: period 1 ends at 100 + 50 = 150, period 2 keeps 150, and from period 3 on the
    // credit of 30 leaves 120. Foreign: 10 + 5 = 15, then 15 - 3 = 12.
    WriteRebuiltArrays(record, native, foreign);
  }
  db::TableDef def = LedgerDef(true);
  db::Record record{&def};
};

TEST_F(WorkedExample, RunningArrays) {
  PeriodArray balance = Filled(120);
  // The balance array holds the running closing balance of each period, not that period's
  // movement.
  balance[0] = balance[1] = 150;
  EXPECT_EQ(ReadPeriodArray(record, "baMnthLedge"), balance);
  // The debit array is cumulative too: the 50 of period 1 stays in every later period.
  EXPECT_EQ(ReadPeriodArray(record, "baDebitLedge"), Filled(50));
  PeriodArray foreign = Filled(12);
  foreign[0] = foreign[1] = 15;
  EXPECT_EQ(ReadPeriodArray(record, "baForeignLedge"), foreign);
  EXPECT_EQ(ReadPeriodArray(record, "baForDebitLedge"), Filled(5));
  // The budget arrays are written as zeros, not left null.
  EXPECT_FALSE(record.IsNull("baCalcedBudget"));
  EXPECT_EQ(ReadPeriodArray(record, "baCalcedBudget"), PeriodArray{});
}

TEST_F(WorkedExample, Readers) {
  EXPECT_EQ(OpeningBalance(record, 1, false), 100);
  // Period p opens at the closing entry of period p - 1, so period 2 opens at 150; period 1 falls
  // back to OpenBalance.
  EXPECT_EQ(OpeningBalance(record, 2, false), 150);
  EXPECT_EQ(OpeningBalance(record, 3, false), 150);
  EXPECT_EQ(ClosingBalance(record, 3, false), 120);
  EXPECT_EQ(ClosingBalance(record, 13, false), 120);
  // Turnover ranges are inclusive; the only debit is in period 1, so a range starting at period 2
  // gives 0.
  EXPECT_EQ(DebitTurnover(record, 1, 13, false), 50);
  EXPECT_EQ(DebitTurnover(record, 2, 13, false), 0);
  EXPECT_EQ(CreditTurnover(record, 1, 13, false), 30);
  // The credit is in period 3, so periods 1 to 2 miss it and 3 to 3 catches it.
  EXPECT_EQ(CreditTurnover(record, 1, 2, false), 0);
  EXPECT_EQ(CreditTurnover(record, 3, 3, false), 30);
  // Net movement is debit minus credit over the range: 50 - 30 = 20 for the year, 0 - 30 = -30 for
  // periods 2 to 3.
  EXPECT_EQ(NetMovement(record, 1, 13, false), 20);
  EXPECT_EQ(NetMovement(record, 2, 3, false), -30);
}

TEST_F(WorkedExample, ForeignFlagChoosesTheForeignFields) {
  // With the flag set, period 1 opens at ForOpenBalance 10 and period 3 at the foreign running
  // entry 15.
  EXPECT_EQ(OpeningBalance(record, 1, true), 10);
  EXPECT_EQ(OpeningBalance(record, 3, true), 15);
  EXPECT_EQ(ClosingBalance(record, 13, true), 12);
  EXPECT_EQ(CreditTurnover(record, 1, 13, true), 3);
  // BudgetTotal reads the CalcedBudget fields directly, not the budget arrays, which stay zero
  // here.
  record.Set("CalcedBudget", 700.0);
  record.Set("CalcedForBudget", 70.0);
  EXPECT_EQ(BudgetTotal(record, false), 700);
  EXPECT_EQ(BudgetTotal(record, true), 70);
}

TEST_F(WorkedExample, PeriodsOutsideTheYearGiveZero) {
  // Periods 0, 14 and -1 fall outside 1 to 13 and give 0, whether used alone or as either end of a
  // range.
  for (int p : {0, 14, -1}) {
    EXPECT_EQ(OpeningBalance(record, p, false), 0) << p;
    EXPECT_EQ(ClosingBalance(record, p, false), 0) << p;
    EXPECT_EQ(DebitTurnover(record, p, 13, false), 0) << p;
    EXPECT_EQ(DebitTurnover(record, 1, p, false), 0) << p;
  }
  // A reversed range is empty rather than negative.
  EXPECT_EQ(DebitTurnover(record, 3, 1, false), 0);
  EXPECT_EQ(CreditTurnover(record, 3, 1, false), 0);
}

TEST(PeriodArrayRecord, NullArraysReadAsZerosButOpeningBalanceStands) {
  db::TableDef def = LedgerDef(false);
  db::Record record(&def);
  record.Set("OpenBalance", 100.0);
  EXPECT_EQ(ReadPeriodArray(record, "baMnthLedge"), PeriodArray{});
  // Only period 1 reads OpenBalance; later openings and every closing come from the null array and
  // so are 0.
  EXPECT_EQ(OpeningBalance(record, 1, false), 100);
  EXPECT_EQ(OpeningBalance(record, 2, false), 0);
  EXPECT_EQ(ClosingBalance(record, 13, false), 0);
  // ForOpenBalance was never set, so the foreign opening is 0 even though the native one is 100.
  EXPECT_EQ(OpeningBalance(record, 1, true), 0);
}

TEST(PeriodArrayRecord, TableWithoutBudgetFields) {
  // A debtor/creditor record has neither budget totals nor budget arrays.
  db::TableDef def = LedgerDef(false);
  db::Record record(&def);
  EXPECT_EQ(BudgetTotal(record, false), 0);
  EXPECT_EQ(ReadPeriodArray(record, "baCalcedBudget"), PeriodArray{});
  // WriteRebuiltArrays skips budget arrays the record lacks instead of adding them.
  WriteRebuiltArrays(record, PeriodSums{}, PeriodSums{});
  EXPECT_FALSE(record.HasField("baCalcedBudget"));
}

TEST(PeriodArrayRecord, WriteReplacesTheWholeField) {
  db::TableDef def = LedgerDef(false);
  db::Record record(&def);
  record.Set("baMnthLedge", db::Bytes(40, 0xFF));  // a damaged, short field
  // A 40-byte field fails the size check and reads as zeros rather than as a partial array.
  EXPECT_EQ(ReadPeriodArray(record, "baMnthLedge"), PeriodArray{});
  PeriodArray values{};
  // The values run from -3 to 15 in steps of 1.5, so every period differs and a shifted or
  // mixed-up slot would show.
  for (int k = 0; k < kPeriods; ++k) values[k] = k * 1.5 - 3;
  // The write replaces all 104 bytes instead of patching the 40 already there.
  WritePeriodArray(record, "baMnthLedge", values);
  EXPECT_EQ(record.AsBytes("baMnthLedge").size(), 104u);
  EXPECT_EQ(ReadPeriodArray(record, "baMnthLedge"), values);
}

// The arrays go through the engine unchanged and are written on a table cursor
// in Insert and Edit state.
class StoredPeriodArray : public ::testing::TestWithParam<test::BackendKind> {};

TEST_P(StoredPeriodArray, WrittenOnACursorAndReadBack) {
  auto db = test::NewDatabase(GetParam());
  const db::TableDef def = LedgerDef(true);
  db->CreateTable("Ledger", def);
  db::Table table(*db, "Ledger", def);
  table.Open();
  table.Append();
  table.Set("No", std::int64_t{1});
  table.Set("OpenBalance", 100.0);
  PeriodSums sums;
  sums.debit[0] = 50;
  sums.credit[2] = 30;
  WriteRebuiltArrays(table, sums, PeriodSums{});
  table.Post();

  // Closing and reopening makes the reads that follow come from the stored row.
  table.Close();
  table.Open();
  table.First();
  // Closing balance of period 3 is 100 + 50 - 30 = 120.
  EXPECT_EQ(ClosingBalance(table, 3, false), 120);
  EXPECT_EQ(CreditTurnover(table, 1, 13, false), 30);
  EXPECT_EQ(table.AsBytes("baMnthLedge").size(), 104u);

  PeriodArray odd{};
  odd[4] = 0.1;  // not exact in binary: every bit must survive
  // -1e300 sits near the edge of the double range, so it exercises the sign and exponent bytes.
  odd[12] = -1e300;
  table.Edit();
  WritePeriodArray(table, "baForeignLedge", odd);
  table.Post();
  table.Refresh();
  EXPECT_EQ(ReadPeriodArray(table, "baForeignLedge"), odd);
  // Period 5 reads index 4 of baForeignLedge, so 0.1 comes back exactly; this shows period p maps
  // to index p - 1.
  EXPECT_EQ(ClosingBalance(table, 5, true), 0.1);
}

QV_ON_EVERY_BACKEND(StoredPeriodArray);

}  // namespace
}  // namespace qv::money
