#pragma once
// The preferences of an accounting (its single `tblOption` record) as the
// setup window's assignments and options pages edit them: a value read
// whole, compared with what the window shows to see unposted changes, and
// stored whole by an administrator. Also the rules of those pages that are
// not presentation: which requirement boxes a level count shows, when the
// budget warning text may be typed, the colours in force.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::setup {

// Where the colours stand in `Preferences::colours` and in the accounting's
// in-memory colours (SavedState::colours): report stripes, grid stripes,
// balance rows, disabled (locked-month) cells.
enum ColourIndex { kRepStripe = 0, kGridStripe = 1, kGridBalance = 2, kGridDisabled = 3 };

inline constexpr int kWarnTextWidth = 50;
inline constexpr int kMaxVoucherDelay = 255;
inline constexpr int kMinBottomMargin = 1;
inline constexpr int kMaxBottomMargin = 99;
// "Allow transactions with no budget", "Warn ...", "Deny ..."
inline constexpr int kBudgetCheckModes = 3;

struct Preferences {
  int first_trans_deb = 0;             // FirstTransDeb: 0 debit, 1 credit
  std::array<bool, 4> required{};      // ReqDept, ReqDim1, ReqDim2, ReqDim3
  int check_trans_budget = 0;          // CheckTransBudget: 0 allow, 1 warn, 2 deny
  std::string warn_trans_budget;       // WarnTransBudget
  int voucher_delay = 0;               // VoucherDelay, seconds; 0 = never closes by itself
  int report_paper = 2;                // ReportPaper
  int bottom_margin = 10;              // BottomMargin, mm
  std::array<long long, 4> colours{};  // RepStripeCol, GridStripeCol, GridBalanceCol, GridDisabledCol; 0 = default
  // The equity account that receives the year's result when the balances are
  // carried to next year (kept with the year-end marks); 0 = not chosen.
  std::int64_t result_account = 0;
  bool operator==(const Preferences&) const = default;
};

// The preferences of the open accounting; defaults for an empty table.
Preferences ReadPreferenceForm(accounting::Accounting& acc);

// Checks and posts the preferences into the options record (appending it to
// an empty table), stamped with the logged-in user; the accounting's
// in-memory colours follow. Administrators only. Refused, storing nothing: a
// budget check mode other than 0..2, a first transaction type other than 0
// or 1, a voucher delay outside 0..255, a bottom margin outside 1..99 mm, a
// warning text that is not plain text of at most 50 characters, a negative colour,
// a result account that is not a balance-sheet account of the accounting.
Result<void> StorePreferenceForm(accounting::Accounting& acc, const Preferences& preferences);

// The check boxes ckReqDept, ckReqDim1..3 a dimension level count shows:
// the department above 2 levels, Dim1 above 3, Dim2 above 4, Dim3 above 5.
std::array<bool, 4> RequirementBoxesShown(int dim_level_count);
// level name + " field is required for result accounts."
std::string RequirementCaption(std::string_view level_name);

// The warning text may be typed only while transactions without a budget are warned about or denied.
bool BudgetWarningEnabled(int check_trans_budget);

// A stored colour, or its default for 0 (the disabled cells' default is the
// platform's own colour: 0 stays 0).
long long ColourInForce(const Preferences& preferences, ColourIndex which);

// Sets every empty requirement field of the options record to false and
// posts, as an administrator's first pass into the setup pages does;
// nothing is written when none is empty.
void ClearEmptyRequirements(accounting::Accounting& acc);

}  // namespace qv::setup
