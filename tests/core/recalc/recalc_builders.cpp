/*
 * Implements the RecalcBooks helpers that write lines, budget items and field values straight into
 * a test accounting's tables and read records back. Appends go through the fixture's module
 * tables. Edits and reads go through private cursors created once per component, opened on idxNo
 * where that index exists, and kept in cursors_ for as long as the books live. Line and item
 * numbers come from counters that start at 1 and grow by one per append.
 */
#include "recalc_builders.h"

#include <stdexcept>

namespace qv::test {
namespace {

// An empty optional leaves the field untouched instead of writing 0, so a line can have no account
// or dimension.
void SetOptional(db::Table& t, const char* field, const std::optional<long long>& v) {
  if (v) t.Set(field, std::int64_t{*v});
}

}  // namespace

// Builds a second cursor on the component's table from its name and definition, once per
// component, and hands out the cached one on later calls.
db::Table* RecalcBooks::Cursor(const std::string& component) {
  auto& slot = cursors_[component];
  if (!slot) {
    auto& module_table = fx_.table(component);
    slot = std::make_unique<db::Table>(fx_.db(), module_table.name(), module_table.def());
    // idxNo is set only where it exists, so FindKey in SetField and Read looks records up by No on
    // those tables.
    if (slot->HasIndex("idxNo")) slot->SetIndex("idxNo");
    slot->Open();
  }
  return slot.get();
}

RecalcBooks::RecalcBooks(OpenAccounting& fx) : fx_(fx) {}

void RecalcBooks::AddLine(const LineSpec& l) {
  auto& t = fx_.table("tblTrans");
  t.Append();
  // Each line gets its own No from the counter, independent of the voucher number.
  t.Set("No", std::int64_t{next_line_++});
  t.Set("VoucherNo", std::int64_t{l.voucher});
  SetOptional(t, "AccNo", l.acc_no);
  SetOptional(t, "DeptNo", l.dept);
  SetOptional(t, "Dim1No", l.dim1);
  SetOptional(t, "Dim2No", l.dim2);
  SetOptional(t, "Dim3No", l.dim3);
  t.Set("Period", std::int64_t{l.period});
  t.Set("Date", std::int64_t{l.date});
  t.Set("Sum", l.sum);
  // The debit flag becomes bit 128 and is ORed with the extra option bits, so options that include
  // 128 also make a line debit.
  t.Set("Options", std::int64_t{(l.debit ? 128 : 0) | l.options});
  t.Set("CurrCode", std::int64_t{l.curr_code});
  t.Post();
}

void RecalcBooks::AddBudgetItem(const BudgetSpec& b) {
  auto& t = fx_.table("tblBudgetD");
  t.Append();
  t.Set("No", std::int64_t{next_item_++});
  SetOptional(t, "AccNo", b.acc_no);
  SetOptional(t, "DeptNo", b.dept);
  SetOptional(t, "Dim1No", b.dim1);
  SetOptional(t, "Dim2No", b.dim2);
  SetOptional(t, "Dim3No", b.dim3);
  t.Set("Bud1", b.bud1);
  t.Set("Bud2", b.bud2);
  t.Set("Bud3", b.bud3);
  t.Set("Bud4", b.bud4);
  t.Post();
}

void RecalcBooks::SetField(const std::string& component, long long no, const std::string& field, db::Value value) {
  auto* t = Cursor(component);
  // A missing No throws, so a wrong number fails the test instead of editing whichever record the
  // cursor was on.
  if (!t->FindKey({std::int64_t{no}})) throw std::runtime_error("no record " + std::to_string(no) + " in " + component);
  t->Edit();
  t->Set(field, std::move(value));
  t->Post();
}

void RecalcBooks::SetOpenBalance(const std::string& component, long long no, double amount) {
  SetField(component, no, "OpenBalance", amount);
}

void RecalcBooks::SetGroupCollective(int group_no, long long account) {
  // A group's BalanceAccount names the collective account its debtors or creditors post to.
  SetField("tblDebCrdGrp", group_no, "BalanceAccount", std::int64_t{account});
}

void RecalcBooks::AddSmallChart() {
  fx_.AddAccount(1000, "Cash", true, 1);
  fx_.AddAccount(1500, "Customers", true, 1);
  fx_.AddAccount(2000, "Equity", true, 2);
  fx_.AddAccount(2400, "Suppliers", true, 2);
  fx_.AddAccount(2900, "Staff", true, 2);
  fx_.AddAccount(3000, "Sales", false, 3);
  SetGroupCollective(1, 1500);
  SetGroupCollective(2, 2400);
  SetGroupCollective(3, 2900);
}

db::Record RecalcBooks::Read(const std::string& component, long long no) {
  auto* t = Cursor(component);
  if (!t->FindKey({std::int64_t{no}})) throw std::runtime_error("no record " + std::to_string(no) + " in " + component);
  return t->record();
}

std::vector<db::Record> RecalcBooks::ReadAll(const std::string& component) {
  auto* t = Cursor(component);
  std::vector<db::Record> out;
  // The loop stops at Eof, and at once on an empty table, copying each record as it passes.
  for (t->First(); !t->Eof() && !t->IsEmpty(); t->Next()) out.push_back(t->record());
  return out;
}

money::PeriodArray RecalcBooks::Array(const std::string& component, long long no, const std::string& field) {
  // Reads the record afresh on each call, so the array reflects the latest recalculation.
  return money::ReadPeriodArray(Read(component, no), field);
}

}  // namespace qv::test
