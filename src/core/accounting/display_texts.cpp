// The calculated display fields of the data module, as functions of a record.
#include <algorithm>
#include <cstdio>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/data_services.h"
#include "base/text.h"
#include "db/value_text.h"
#include "money/period_array.h"
#include "money/rounding.h"

namespace qv::accounting {

namespace {

constexpr std::int64_t kDebitBit = 128;
constexpr std::int64_t kInUseBit = 128;

const char* const kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
const char* const kDimComponents[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

}  // namespace

std::string DataServices::NameText(std::string_view component, const db::Record& record) {
  if (component == "tblCurrency" || component == "mtblCurrency")
    return CurrencyCode(static_cast<int>(record.AsInt("Idx")));
  return NameOf(component, record);
}

std::string DataServices::NoNameText(std::string_view component, const db::Record& record) {
  return KeyTextOf(component, record) + " " + NameOf(component, record);
}

std::string DataServices::CodeNoText(std::string_view component, const db::Record& record) {
  return KeyTextOf(component, record);
}

std::string DataServices::AccountNoText(const db::Record& record) const {
  if (export_number_display && record.HasField("ExportCodeInt")) return AccountNumberText(record.AsInt("ExportCodeInt"));
  return AccountNumberText(record.AsInt("No"));
}

std::string DataServices::OpenBalText(const db::Record& record) {
  if (NeedsRecalc()) return "";
  return FormatAmount(money::OpeningBalance(record, 1, display_currency_ != 0));
}

std::string DataServices::CloseBalText(const db::Record& record) {
  if (NeedsRecalc()) return "";
  return FormatAmount(money::ClosingBalance(record, acc_.state.this_month, display_currency_ != 0));
}

std::string DataServices::BudgetText(const db::Record& record) {
  if (NeedsRecalc()) return "";
  return FormatAmount(money::BudgetTotal(record, display_currency_ != 0));
}

std::string DataServices::AuditText(const char* format, const db::Record& record, std::string_view date_field,
                                    std::string_view user_field, bool inserting) const {
  if (inserting || !record.HasField(date_field) || record.IsNull(date_field) || !record.HasField(user_field))
    return " ";
  const auto user_no = record.AsInt(user_field);
  if (user_no < 0 || user_no >= static_cast<std::int64_t>(acc_.user_list.size())) return " ";
  const auto* when = std::get_if<db::DateTime>(&record.Get(date_field));
  if (!when) return " ";
  const std::string date = db::FormatDateTime(*when);
  const std::string& user = acc_.user_list[static_cast<size_t>(user_no)];
  std::string out = format;
  out.replace(out.find("%s"), 2, date);
  out.replace(out.find("%s"), 2, user);
  return out;
}

std::string DataServices::AddedText(const db::Record& record, bool inserting) const {
  return AuditText("Added %s by %s", record, "DateAdded", "AddedUser", inserting);
}

std::string DataServices::ModifiedText(const db::Record& record, bool inserting) const {
  return AuditText("Last modified %s by %s", record, "LastModified", "ModifiedUser", inserting);
}

std::string DataServices::GroupText(std::string_view component, const db::Record& record) {
  const std::string_view groups = component == "tblDebCrd" ? "tblDebCrdGrp" : "tblAccGrp";
  const auto group_no = record.AsInt("GroupNo");
  const auto group = FindByNo(groups, group_no);
  if (!group) return std::to_string(group_no) + " [NOT FOUND]";
  return std::to_string(group_no) + " " + NameOf(groups, *group);
}

std::string DataServices::DimCodeText(int level_index, const db::Record& record, bool budget_line) {
  if (level_index < 0 || level_index > 3) return "";
  const char* field = kDimFields[level_index];
  if (!record.HasField(field)) return "";
  const bool is_null = record.IsNull(field);
  if (budget_line && level_index < 2) {
    if (is_null) return "[none]";
    return LUDimName(kDimComponents[level_index], record.AsInt(field), false, false);
  }
  if (is_null) return "";
  return NumberToKeyText(level_index + 2, record.AsInt(field));
}

std::string DataServices::TransText(const db::Record& record) { return TextOfNumber(record.AsInt("TextNo")); }

std::string DataServices::AmountSideText(const db::Record& record, bool debit_side) {
  const bool debit = (record.AsInt("Options") & kDebitBit) != 0;
  if (debit != debit_side) return "";
  const int code = static_cast<int>(record.AsInt("CurrCode") & 0xFF);
  const double sum = record.AsFloat("Sum");
  if (code == 0) {
    if (display_currency_ == 0) return FormatAmount(sum);
    return FormatAmount(ConvertAt(static_cast<std::uint16_t>(record.AsInt("Date")), sum));
  }
  if (code == display_currency_ + 1) return FormatAmount(sum);
  return "[Only " + CurrencyCode(code - 1) + "]";
}

std::string DataServices::DebitText(const db::Record& record) { return AmountSideText(record, true); }
std::string DataServices::CreditText(const db::Record& record) { return AmountSideText(record, false); }

std::string DataServices::ExRateText(const db::Record& record) const {
  return FormatWithPicture(RateAt(static_cast<std::uint16_t>(record.AsInt("Date"))), "####.####");
}

std::string DataServices::BudgetResultText(const db::Record& record) {
  return FormatAmount(record.AsFloat(display_currency_ != 0 ? "ForResult" : "Result"));
}

std::string DataServices::CurrBudSumText(const db::Record& budget_line) {
  const std::string field = "Bud" + std::to_string(acc_.state.current_budget);
  if (!budget_line.HasField(field)) return "";
  return FormatAmount(budget_line.AsFloat(field));
}

std::string DataServices::CurrBudPerCText(const db::Record& budget_line, double calced_budget) {
  if (calced_budget == 0.0) return "**";
  const std::string field = "Bud" + std::to_string(acc_.state.current_budget);
  const double amount = budget_line.HasField(field) ? budget_line.AsFloat(field) : 0.0;
  const double percent = money::RoundTo(amount / calced_budget * 100.0, 0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", percent == 0.0 ? 0.0 : percent);
  return buffer;
}

// --- record filters ---

db::RecordFilter DataServices::FilterAccounts() {
  return [this](const db::Record& r) {
    if (balance_filter_state == 0 && r.AsBool("Balance")) return false;
    if (balance_filter_state == 1 && !r.AsBool("Balance")) return false;
    return !used_only || (r.AsInt("Options") & kInUseBit) != 0;
  };
}

db::RecordFilter DataServices::FilterUsedDims() {
  return [this](const db::Record& r) { return !used_only || (r.AsInt("Options") & kInUseBit) != 0; };
}

db::RecordFilter DataServices::AccGrpFilter() {
  return [this](const db::Record& r) {
    if (balance_filter_state == 0) return !r.AsBool("Balance");
    if (balance_filter_state == 1) return r.AsBool("Balance");
    return true;
  };
}

db::RecordFilter DataServices::DebCrdGrpFilter() {
  return [this](const db::Record& r) {
    if (balance_filter_state == 2) return r.AsInt("GroupType") != 1;
    if (balance_filter_state == 3) return r.AsInt("GroupType") != 0;
    return true;
  };
}

db::RecordFilter DataServices::FilterBudgetItems() {
  return [this](const db::Record& r) {
    for (int i = 0; i < 4; ++i) {
      const auto& list = dim_filter_lists[i];
      if (list.empty()) continue;
      if (std::find(list.begin(), list.end(), r.AsInt(kDimFields[i])) == list.end()) return false;
    }
    return true;
  };
}

db::RecordFilter DataServices::FilterDimTransactions() {
  return [this, budget_items = FilterBudgetItems()](const db::Record& r) {
    const auto period = r.AsInt("Period");
    if (period < from_period || period > to_period) return false;
    const auto account = r.AsInt("AccNo");
    if (account < lowest_account || account > highest_account) return false;
    return !dim_filter_active || budget_items(r);
  };
}

db::RecordFilter DataServices::FilterFor(std::string_view component) {
  if (component == "tblAccount" || component == "mtblAccReport") return FilterAccounts();
  if (component == "tblDebCrd" || component == "tblDept" || component == "tblDim1" || component == "tblDim2" ||
      component == "tblDim3")
    return FilterUsedDims();
  if (component == "tblAccGrp") return AccGrpFilter();
  if (component == "tblDebCrdGrp") return DebCrdGrpFilter();
  if (component == "tblBudgetD") return FilterBudgetItems();
  if (component == "tblTrans" || component == "tblImpExp" || component == "mtblTransReport")
    return FilterDimTransactions();
  return {};
}

}  // namespace qv::accounting
