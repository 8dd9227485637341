#pragma once
// The data module's shared services (`TAccounting`): level and key texts,
// number and code conversions, name lookups, the display texts of records,
// the record filters, the transaction-text register, the recalculation flag,
// the display currency with its rate list and the formatting of amounts.
// Windows, reports and the recalculation use these and never filter, look up
// or convert on their own. One instance lives in each Accounting
// (Accounting::data()); it works on the module's table cursors and restores
// their index and position where it has to move them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/record.h"
#include "db/table.h"

namespace qv::accounting {

class Accounting;

// --- day-month words (month * 256 + day; 0 = no date) and period names ---

inline constexpr std::uint16_t kFirstOfJanuaryWord = 257;
inline constexpr std::uint16_t kEndOfRatesWord = 65535;
inline constexpr int kClosingPeriod = 13;

inline constexpr std::uint16_t MakeDayMonth(int day, int month) {
  return static_cast<std::uint16_t>(month * 256 + day);
}
inline constexpr int DayOf(std::uint16_t word) { return word & 0xFF; }
inline constexpr int MonthOf(std::uint16_t word) { return word >> 8; }
// True for a day that exists in the month of the accounting year (leap years
// by the Gregorian rule); month 13 is the closing period with days 1..30.
bool IsValidDayMonth(std::int64_t word, int year);
// Four digits "DDMM" as typed; 0 for any other length, a non-number, a day or
// month of 0, or a day the month of `year` does not have.
std::uint16_t DayMonthFromText(std::string_view text, int year);
// "DDMM" (day then month, four digits); "" for 0.
std::string DayMonthText(std::uint16_t word);
// "January" .. "December", "13di Veviz" for 13; "" outside 1..13.
std::string PeriodName(int period);

// --- amount formatting ---

// Separators of formatted numbers. The defaults are the C locale's: "," for
// thousands and "." for decimals; a front end passes the workstation's.
struct NumberSeparators {
  char thousands = ',';
  char decimal = '.';
};

// The picture used when a currency has none: "###,###,###" plus "." and one
// "#" per decimal when decimals >= 1.
std::string DefaultPicture(int decimals);
// Formats with a display picture such as "###,###.##": the value is rounded
// half to even to the picture's decimals (characters after its "."), shown
// with exactly that many decimals and at least one integer digit, digits
// grouped by three when the integer part of the picture has a ","; a minus
// sign leads negative values. Digits beyond the picture's width are shown
// in full. An empty picture formats as DefaultPicture(0).
std::string FormatWithPicture(double value, std::string_view picture, NumberSeparators separators = {});

// --- exchange-rate list ---

struct RateEntry {
  std::uint16_t day_month = 0;
  double rate = 0.0;
};

// The rate rule on a list in date order (an end entry may close it): the rate
// of the last entry whose day-month word is not after `day_month` (compared as
// unsigned 16-bit numbers), the first entry's rate for a date before all
// entries, 0 for an empty list. The end entry itself never answers a real date.
double RateFromList(const std::vector<RateEntry>& list, std::uint16_t day_month);

// --- the services ---

class DataServices {
 public:
  // `acc` is not owned and outlives the services.
  explicit DataServices(Accounting& acc);

  // --- shared in-memory state, set by the windows that own it ---

  // -1 all records; 0 result accounts/groups only; 1 balance-sheet ones only;
  // 2 debtor groups only (GroupType 0); 3 creditor groups only (GroupType 1).
  int balance_filter_state = -1;
  // Hide accounts, debtors/creditors, departments and dimensions without the in-use bit.
  bool used_only = false;
  // Numbers allowed for department, Dim1, Dim2, Dim3; an empty list allows all.
  std::array<std::vector<std::int64_t>, 4> dim_filter_lists;
  // Set by the report selection when any dimension list is not empty.
  bool dim_filter_active = false;
  // Transaction filter ranges, both ends inclusive.
  int from_period = 1;
  int to_period = kClosingPeriod;
  std::int64_t lowest_account = INT32_MIN;
  std::int64_t highest_account = INT32_MAX;
  // Show account numbers as their ExportCodeInt.
  bool export_number_display = false;

  // Resets the in-memory state to its defaults and reads the display currency
  // from `tblSave` (rebuilding the rate list). Called when an accounting opens.
  void Reset();

  // --- levels and keys ---

  // Dimension level of a component: tblAccount/tblCorporate 0, tblDebCrd 1, tblDept 2, tblDim1 3, tblDim2 4, tblDim3 and "tblUDim" 5.
  // Any other shows "GetTableNo: Unknown table" (warning) and answers 0.
  int GetTableNo(std::string_view component);
  // True for tblExpGrp, false for mtblAccReport; otherwise IsAlphaLevelNo of its level.
  bool IsAlphaLevel(std::string_view component);
  // True when 2 <= level < dimension level count and the profile marks the level alphanumeric.
  bool IsAlphaLevelNo(int level) const;
  // "Code" for an alphanumeric department or dimension table, else "No".
  std::string KeyFieldName(std::string_view component);
  // The key text of the current record of the module's table (asterisk form
  // for a negative No, the code on an alphanumeric level); "" when closed or empty.
  std::string KeyText(std::string_view component);

  // Number -> key text on a level: the packed code's text on an alphanumeric
  // level, else decimal with the asterisk form for negatives.
  std::string NumberToKeyText(int level, std::int64_t number) const;
  // Key text -> number: packed code on an alphanumeric level, else decimal
  // ("*12" -> -12, a lone "*" -> 0); -1 for an empty text or an invalid number.
  std::int64_t KeyTextToNumber(int level, std::string_view text) const;
  // Stores the converted text into `field` of a table in Edit/Insert state;
  // an empty (blank) text clears the field. False (nothing stored) for an invalid number.
  bool KeyTextToField(int level, std::string_view text, db::Table& table, std::string_view field) const;
  // Transaction entry: the number and the text to show again (the code upper
  // cased, or the number in decimal with the asterisk form); number -1 when
  // the text is empty or invalid.
  struct EntryKey {
    std::int64_t number = -1;
    std::string text;
  };
  EntryKey EntryKeyOf(int level, std::string_view text) const;

  // The profile's caption of a level in use (0..dim level count - 1) in
  // `language`; for a level not in use "" when `blank`, else "Department",
  // "1st Dimension", "2nd Dimension", "3rd Dimension" (levels 2..5).
  std::string LevelCaption(int language, int level, bool blank) const;
  // The form that answers "" for every level not in use.
  std::string LevelCaption(int language, int level) const { return LevelCaption(language, level, true); }
  // Whether the controls of level index 0..3 (department..Dim3) are shown.
  bool ShowLevelControls(int level_index) const;

  // Name lookup of `number` in a component's table (searched on "idxNo"
  // through a second cursor): "[none]" for a null number with key ("" without);
  // "[NOT FOUND]" when no record matches; with key, key text + " " + name,
  // without key the name. A negative number asked on tblAccount is looked up
  // in tblDebCrd. An engine failure shows "Exception in LUDimName" and answers
  // the text built so far.
  std::string LUDimName(std::string_view component, std::int64_t number, bool is_null, bool with_key);
  // "Name" for tables without NativeName, else "ForeignName" when the
  // accounting language (`AccLang`) is not 0, else "NativeName"; mtblAccReport
  // always follows the language.
  std::string NameFieldName(std::string_view component);
  // Key text + " " + name of the record with that number; "" when absent.
  std::string KeyAndName(std::string_view component, std::int64_t number);

  // --- display texts of a record of `component` ---

  std::string NameText(std::string_view component, const db::Record& record);    // _Name
  std::string NoNameText(std::string_view component, const db::Record& record);  // _NoName
  std::string CodeNoText(std::string_view component, const db::Record& record);  // _CodeNo
  // Account number display: No, or ExportCodeInt in export-number display; asterisk form.
  std::string AccountNoText(const db::Record& record) const;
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

  // --- record filters (the table's predicate while its filter is on) ---

  db::RecordFilter FilterAccounts();           // tblAccount, mtblAccReport
  db::RecordFilter FilterUsedDims();           // tblDebCrd, tblDept, tblDim1..3
  db::RecordFilter AccGrpFilter();             // tblAccGrp
  db::RecordFilter DebCrdGrpFilter();          // tblDebCrdGrp
  db::RecordFilter FilterBudgetItems();        // tblBudgetD
  db::RecordFilter FilterDimTransactions();    // tblTrans, tblImpExp, mtblTransReport
  // The predicate the module uses for a component; empty for a table without one.
  db::RecordFilter FilterFor(std::string_view component);

  // --- transaction-text register ---

  // The number of a text: trimmed, first letter upper-cased, found on
  // "idxText" (no regard to case) or appended with No = FFLastVacantNo(...,1),
  // Used = 0. An empty text gives 0 and stores nothing; so does a text not yet
  // stored when the logged-in user may not enter vouchers (rights below 2).
  std::int64_t TextNumberFor(std::string_view text);
  // The text of a number, or "".
  std::string TextOfNumber(std::int64_t number);
  // Recounts Used of every text from all transactions, offers to erase the
  // unused ones (asked through Messages) and reports the result text followed
  // by `closing_text` (Information). Returns the number of texts erased.
  // Needs administration rights (an error otherwise, nothing changed).
  Result<int> PurgeTransactionTexts(const std::string& closing_text);

  // --- recalculation flag and locks ---

  // NeedRecalc of tblSave; true when tblSave is closed.
  bool NeedsRecalc();
  // Sets NeedRecalc, LastModified = the last-modified time (now when none is
  // kept), posts; clears the arrays-resized flag (Accounting::recalc_needed_after_open).
  void MarkNeedRecalc();
  // Clears NeedRecalc and sets LastUpdated = now.
  void ClearNeedRecalc();
  // LockedUntil of tblSave > 0; false when closed.
  bool HasLockedPeriods();
  // True when no period is locked, or the record has no opening balance and
  // no in-use bit; otherwise only when its GroupNo is not found in `group_component`.
  bool GroupChangeAllowed(const db::Record& record, std::string_view group_component);
  // Whether tblBudgetM has a budget for BudDept, BudDim1..3 of tblSave ("idxAllDims").
  bool BudgetExists();
  // CalcedBudget (CalcedForBudget when `foreign`) of `acc_report_record` while
  // the dimension filter is active, else of `account_record`; null gives 0.
  double BudgetTotalForReport(bool foreign, const db::Record& account_record,
                              const db::Record* acc_report_record = nullptr) const;
  // A transaction's amount for sums: ConvertAt(rate_date, Sum) for currency
  // code 0, Sum for the display currency's code, 0 for any other; negated
  // when the debit bit (Options 128) is clear.
  double SignedAmount(const db::Record& transaction, std::uint16_t rate_date) const;

  // --- display currency and rates ---

  // From a two-entry list (`updated`: 0 native, 1 the updated currency) or a
  // full list (the index). Stores tblSave.CurrentCurrency when it differs,
  // rebuilds the rate list and takes the currency's picture and decimals.
  // An index without a currency is ignored.
  void SetDisplayCurrency(int index, bool updated);
  int DisplayCurrency() const { return display_currency_; }
  std::string DisplayCurrencyCode() const;
  const std::string& DisplayPicture() const { return display_picture_; }
  int DisplayDecimals() const { return display_decimals_; }
  // All currency codes, or (only_two) the native and the updated currency.
  std::vector<std::string> FillCurrencyList(bool only_two) const;
  // Code of currency `index`; "" for an index without a currency.
  std::string CurrencyCode(int index) const;
  // Rereads the display currency's rates from tblCurrency ("idxCurr_Date")
  // and closes the list with (65535, 0). Call after tblCurrency opens or posts.
  void RebuildRateList();
  const std::vector<RateEntry>& rate_list() const { return rate_list_; }
  // Rate of the display currency at a day-month word (RateFromList on the list).
  double RateAt(std::uint16_t day_month) const;
  // Rate of any currency at a day-month word, read from tblCurrency; 0 without records.
  double RateOf(int currency, std::uint16_t day_month);
  double ConvertAt(std::uint16_t day_month, double amount) const { return RateAt(day_month) * amount; }
  // value * scale with the display picture.
  std::string FormatAmount(double value, NumberSeparators separators = {}) const;
  double scale = 1.0;

  // A second cursor on the component's stored table with `index`, so the
  // module's cursor (index, range, filter, position) stays as it is. Throws
  // the general engine error for an unknown component.
  std::unique_ptr<db::Table> Cursor(std::string_view component, const std::string& index);

 private:
  // The module's cursor of a component; nullptr for an unknown one.
  db::Table* TableOf(std::string_view component);
  // The record with that `No` (searched on "idxNo"); nullopt when absent.
  std::optional<db::Record> FindByNo(std::string_view component, std::int64_t number);
  int LevelOf(std::string_view component) const;
  std::string KeyTextOf(std::string_view component, const db::Record& record);
  void ApplyDisplayCurrency(int index);
  std::string NameOf(std::string_view component, const db::Record& record);
  std::string AmountSideText(const db::Record& record, bool debit_side);
  std::string AuditText(const char* format, const db::Record& record, std::string_view date_field,
                        std::string_view user_field, bool inserting) const;

  Accounting& acc_;
  int display_currency_ = 0;
  std::string display_picture_ = DefaultPicture(2);
  int display_decimals_ = 2;
  std::vector<RateEntry> rate_list_{{kEndOfRatesWord, 0.0}};
};

}  // namespace qv::accounting
