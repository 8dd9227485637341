#pragma once
// The calculated display fields of the data module, as functions of a
// record: names, keys, balances and amounts in the display currency, audit
// stamps, groups, dimensions and texts of transactions. One instance lives in
// each Accounting (Accounting::display_texts()).
#include <string>
#include <string_view>

#include "db/record.h"

namespace qv::accounting {

class Accounting;

class DisplayTexts {
 public:
  // `acc` is not owned and outlives the service.
  explicit DisplayTexts(Accounting& acc) : acc_(acc) {}

  std::string NameText(std::string_view component, const db::Record& record);    // _Name
  std::string NoNameText(std::string_view component, const db::Record& record);  // _NoName
  std::string CodeNoText(std::string_view component, const db::Record& record);  // _CodeNo
  // _OpenBal (period 1), _CloseBal (period ThisMonth) and _Budget of accounts,
  // debtors/creditors, departments and dimensions, in the foreign arrays when
  // the display currency is not 0, formatted; "" while NeedsRecalc.
  std::string OpenBalText(const db::Record& record);
  std::string CloseBalText(const db::Record& record);
  std::string BudgetText(const db::Record& record);
  // _Added: "Added %s by %s"; _Modified: "Last modified %s by %s" (date-time
  // "YYYY-MM-DD HH:MM:SS", user id by user number). A single blank while
  // inserting, when the date is null or the user number is not below the number of users.
  std::string AddedText(const db::Record& record, bool inserting) const;
  std::string ModifiedText(const db::Record& record, bool inserting) const;
  // _Group of accounts (tblAccGrp) and debtors/creditors (tblDebCrdGrp): group key + " " + name.
  std::string GroupText(std::string_view component, const db::Record& record);
  // _DeptCode.._Dim3Code (level_index 0..3): the key text of DeptNo..Dim3No.
  // On budget lines (`budget_line`) department and Dim1 show LUDimName without key, with "[none]".
  std::string DimCodeText(int level_index, const db::Record& record, bool budget_line = false);
  // _Text of a transaction: the text of its TextNo.
  std::string TransText(const db::Record& record);
  // _Debit/_Credit of a transaction: "" on the other side; the amount for the
  // display currency by the line's currency code, or "[Only <code>]".
  std::string DebitText(const db::Record& record);
  std::string CreditText(const db::Record& record);
  // _ExRate: the display currency's rate at the line's date, pattern "####.####".
  std::string ExRateText(const db::Record& record) const;
  // _Result of budgets: ForResult when the display currency is not 0, else Result.
  std::string BudgetResultText(const db::Record& record);
  // _CurrBudSum: field "Bud" + CurrentBudget formatted; _CurrBudPerC: that
  // amount as a whole percentage of `calced_budget`, "**" when it is 0.
  std::string CurrBudSumText(const db::Record& budget_line);
  std::string CurrBudPerCText(const db::Record& budget_line, double calced_budget);

 private:
  std::string AmountSideText(const db::Record& record, bool debit_side);
  std::string AuditText(const char* format, const db::Record& record, std::string_view date_field,
                        std::string_view user_field, bool inserting) const;

  Accounting& acc_;
};

}  // namespace qv::accounting
