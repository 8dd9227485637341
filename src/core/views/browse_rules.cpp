/*
 * Holds the rules of the browse pages of an accounting. For each page they give its table,
 * caption, sort orders, rights and per-record permissions, and how typed search text becomes an
 * index key and a typed value. They also give column headings, the check-mark column, the
 * exchange-rate text, budget editing and totals, and deleting a record. SearchContextOf reads the
 * accounting once so that SearchKey needs no Accounting. DeleteBrowseRecord checks MayModify, then
 * PermissionsFor, then HasTransactions before it deletes, and finally marks the accounting as
 * needing a recalculation.
 */
#include "views/browse_rules.h"

#include <charconv>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/codes.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/period_lock.h"
#include "accounting/recalc_mark.h"
#include "base/text.h"
#include "money/rounding.h"
#include "users/users.h"

namespace qv::accounting {
namespace {

// An `Options` bit that stops a transaction from being edited, whatever its period.
constexpr int kImportedBit = 64;
// An `Options` bit that stops a record of a ledger page from being deleted. CkMark tests the same
// bit as the literal 128.
constexpr int kInUseBit = 128;
// A search key longer than this is cut to this many characters.
constexpr size_t kMaxSearchKey = 255;

// Succeeds only when the whole text is a decimal integer that fits in 64 bits. A leading '-' is
// accepted, but '+' and spaces are not. "12a", "" and " 5" all give nullopt.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return v;
}

// Level (2..5) whose number a transaction index starts with, -1 for none.
int TransactionDimensionLevel(std::string_view index_name) {
  static constexpr std::array<std::string_view, 4> kIndexes{"idxDeptNo_Per", "idxDim1No_Per", "idxDim2No_Per",
                                                            "idxDim3No_Per"};
  for (int i = 0; i < 4; ++i)
    if (index_name == kIndexes[i]) return i + 2;
  return -1;
}

// `level` must be in 2..5, since it picks entry level-2 of the context. A text that cannot be
// turned into a code gives the key "-1". An alphanumeric level packs the upper-cased text into a
// code number. A numeric level pads a non-negative number with zeros on the right up to the mask
// length: with a four-character mask, "12" becomes "1200".
std::string DimensionKey(int level, std::string_view text, const SearchContext& ctx) {
  const int i = level - 2;
  if (ctx.alphanumeric[i]) {
    if (text.empty()) return "-1";
    return std::to_string(PackCode(text::Upper(text)));
  }
  const auto number = ParseInteger(text);
  if (!number) return "-1";
  std::string digits = std::to_string(*number);
  // Typing the leading digits finds the first number that starts with them.
  if (*number >= 0 && digits.size() < ctx.masks[i].size()) digits.append(ctx.masks[i].size() - digits.size(), '0');
  return digits;
}

// The day-month number of the typed text in the accounting year, written in decimal.
std::string DateKey(std::string_view text, int year) { return std::to_string(DayMonthFromText(text, year)); }

}  // namespace

// Both arrays here are indexed by the page's enum value, so their order must follow the order of
// BrowsePage.
const char* BrowseComponent(BrowsePage page) {
  static constexpr std::array<const char*, kBrowsePageCount> kComponents{
      "tblTrans", "tblBudgetM", "tblCurrency", "tblAccount", "tblDebCrd",
      "tblDept",  "tblDim1",    "tblDim2",     "tblDim3",    "tblFavText"};
  return kComponents[static_cast<int>(page)];
}

const char* BrowseCaption(BrowsePage page) {
  static constexpr std::array<const char*, kBrowsePageCount> kCaptions{
      "&Transactions", "&Budget", "Cu&rrencies", "Acc&ounts", "Debtor&s/Creditors",
      "Dim&0",         "Dim&1",   "Dim2",        "Dim3",      "Fav. Texts"};
  return kCaptions[static_cast<int>(page)];
}

// Relies on the enum order, from accounts through debtors/creditors and Dim0 to Dim3, which is six
// pages.
bool IsLedgerPage(BrowsePage page) { return page >= BrowsePage::kAccounts && page <= BrowsePage::kDim3; }

// Dim0 (enum value 5) gives level 2 and Dim3 (value 8) gives level 5. These match the levels that
// DimensionKey and SearchContext use.
int DimensionLevelOf(BrowsePage page) {
  return page >= BrowsePage::kDim0 && page <= BrowsePage::kDim3 ? static_cast<int>(page) - 3 : -1;
}

// Transactions get five fixed orders plus one order per dimension level in use, captioned from
// `level_captions`. With two levels in use, that is seven entries. The favourite-texts page has no
// sort list.
std::vector<SortEntry> SortList(BrowsePage page, int dim_level_count,
                                const std::array<std::string, 4>& level_captions) {
  switch (page) {
    case BrowsePage::kTransactions: {
      std::vector<SortEntry> list{{"Voucher number", "idxVNo"},
                                  {"Date", "idxDate_VNo"},
                                  {"Period", "idxPeriod_VNo"},
                                  {"Sum", "idxSum"},
                                  {"Account", "idxAccNo_Per"}};
      static constexpr std::array<const char*, 4> kIndexes{"idxDeptNo_Per", "idxDim1No_Per", "idxDim2No_Per",
                                                           "idxDim3No_Per"};
      for (int level = 2; level <= 5; ++level)
        if (LevelInUse(level, dim_level_count)) list.push_back({level_captions[level - 2], kIndexes[level - 2]});
      return list;
    }
    case BrowsePage::kBudget: return {{"Dimensions", "idxAllDims"}, {"No", "idxNo"}, {"Name", "idxNative"}};
    case BrowsePage::kCurrencies: return {{"Currency - Date", "idxCurr_Date"}, {"Date - Entry", "idxDate_No"}};
    case BrowsePage::kAccounts:
      return {{"Number", "idxNo"},
              {"Export code", "idxExportStr"},
              {"Group no.", "idxGroupNo"},
              {"Native name", "idxNativeName"},
              {"Foreign name", "idxForeignName"},
              {"Export no.", "idxExportNo"}};
    case BrowsePage::kPayables: return {{"Number", "idxNo"}, {"Group no.", "idxGroupNo"}, {"Name", "idxName"}};
    case BrowsePage::kDim0:
    case BrowsePage::kDim1:
    case BrowsePage::kDim2:
    case BrowsePage::kDim3:
      return {{"Code / No", "idxNo"},
              {"Group no.", "idxGroupNo"},
              {"Native name", "idxNativeName"},
              {"Foreign name", "idxForeignName"}};
    case BrowsePage::kFavTexts: return {};
  }
  return {};
}

// A position outside the list falls back to the first entry, or to "" for an empty list. On Dim0
// the "Group no." entry sorts by `idxNo` instead.
std::string SortIndexFor(BrowsePage page, const std::vector<SortEntry>& list, int position) {
  if (position < 0 || position >= static_cast<int>(list.size())) return list.empty() ? "" : list.front().index;
  if (page == BrowsePage::kDim0 && list[position].index == "idxGroupNo") return "idxNo";
  return list[position].index;
}

// Levels 0 and 1 change nothing. Level 2 may change transactions only. Levels 3 and 4 may change
// every page.
bool MayModify(BrowsePage page, int rights_level) {
  if (rights_level <= kBrowseOnly) return false;
  if (rights_level == kManageVouchers) return page == BrowsePage::kTransactions;
  return true;
}

// Groups are available only on the accounts and debtors/creditors pages, and only from level 3 up.
bool GroupsEnabled(BrowsePage page, int rights_level) {
  return (page == BrowsePage::kAccounts || page == BrowsePage::kPayables) && rights_level >= kManageAccounts;
}

// All three permissions start granted when modifying is allowed, and are then narrowed.
// Transactions can never be deleted from a browse page. With no current record, edit and delete
// are refused.
RecordPermissions PermissionsFor(BrowsePage page, bool may_modify, const db::Record* record, int locked_until) {
  if (!may_modify) return {};
  RecordPermissions p{true, true, true};
  if (page == BrowsePage::kTransactions) p.may_delete = false;
  if (record) {
    switch (page) {
      case BrowsePage::kTransactions:
        // A transaction is read-only when it carries the imported bit or when its period is
        // locked.
        if ((record->AsInt("Options") & kImportedBit) != 0 ||
            IsPeriodLocked(static_cast<int>(record->AsInt("Period")), locked_until))
          p.may_edit = false;
        break;
      case BrowsePage::kCurrencies:
        // Currency row 0 is the transaction currency and is neither edited nor deleted. Neither is
        // a row whose date falls in a locked month.
        if (record->AsInt("Idx") == 0 ||
            IsPeriodLocked(MonthOf(static_cast<std::uint16_t>(record->AsInt("Date"))), locked_until))
          p.may_edit = p.may_delete = false;
        break;
      default:
        // Budget and favourite texts are not ledger pages, so they keep full permissions here.
        if (IsLedgerPage(page) && (record->AsInt("Options") & kInUseBit) != 0) p.may_delete = false;
        break;
    }
  } else {
    p.may_edit = p.may_delete = false;
  }
  return p;
}

SearchContext SearchContextOf(const Accounting& acc) {
  SearchContext ctx;
  ctx.year = acc.state.year;
  for (int level = 2; level <= 5; ++level) {
    ctx.masks[level - 2] = acc.profile().NumberMask(level);
    // A level that is not in use never counts as alphanumeric, so its search text is parsed as a
    // number.
    ctx.alphanumeric[level - 2] = LevelInUse(level, acc.dim_level_count()) && acc.profile().IsAlphanumeric(level);
  }
  return ctx;
}

// The typed text is trimmed first. A lone "*" becomes "0"; otherwise the first '*' becomes '-', so
// "12*" gives "12-". The key is then built in this order of checks: date orders get a day-month
// key, dimension pages sorted by number get a dimension key, and transactions sorted by a
// dimension index get that level's dimension key. Any other order uses the text as typed. For
// example, Dim1 sorted by `idxNo` with a three-character numeric mask turns " 7 " into "700".
std::string SearchKey(BrowsePage page, std::string_view index_name, std::string_view typed, const SearchContext& ctx) {
  std::string text = text::Trim(typed);
  if (text == "*") {
    text = "0";
  } else if (auto star = text.find('*'); star != std::string::npos) {
    text[star] = '-';
  }
  std::string key;
  const bool date_order = (page == BrowsePage::kTransactions && index_name == "idxDate_VNo") ||
                          (page == BrowsePage::kCurrencies && index_name == "idxDate_No");
  if (date_order) {
    key = DateKey(text, ctx.year);
  } else if (DimensionLevelOf(page) >= 0 && index_name == "idxNo") {
    key = DimensionKey(DimensionLevelOf(page), text, ctx);
  } else if (page == BrowsePage::kTransactions && TransactionDimensionLevel(index_name) >= 0) {
    key = DimensionKey(TransactionDimensionLevel(index_name), text, ctx);
  } else {
    key = std::move(text);
  }
  if (key.size() > kMaxSearchKey) key.resize(kMaxSearchKey);
  return key;
}

// Converts the key to the type of the first field of the table's current index. Every integer
// type, Bool included, is parsed as a 64-bit integer, so "12-" gives nullopt. Date fields and a
// missing index or field also give nullopt.
std::optional<db::Value> SearchValue(const db::Table& table, std::string_view key) {
  const db::IndexDef* index = table.def().Index(table.index_name());
  if (!index || index->fields.empty()) return std::nullopt;
  const db::FieldDef* field = table.def().Field(index->fields.front());
  if (!field) return std::nullopt;
  switch (field->type) {
    case db::FieldType::Bool:
    case db::FieldType::U8:
    case db::FieldType::U16:
    case db::FieldType::U32:
    case db::FieldType::I8:
    case db::FieldType::I16:
    case db::FieldType::I32: {
      auto n = ParseInteger(key);
      if (!n) return std::nullopt;
      return db::Value{*n};
    }
    case db::FieldType::F64: {
      double v = 0;
      // from_chars reads the number independently of the locale, and the whole key must be used
      // up.
      auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
      if (key.empty() || ec != std::errc() || p != key.data() + key.size()) return std::nullopt;
      return db::Value{v};
    }
    case db::FieldType::Date:
    case db::FieldType::DateTime: return std::nullopt;
    default: return db::Value{std::string(key)};
  }
}

// The fixed table is searched first, and the first match wins. Then come the currency and year
// captions, then the level names of the four dimension-code fields. Any other field is headed by
// its own name.
std::string ColumnHeading(std::string_view field, const HeadingContext& ctx) {
  struct Fixed {
    std::string_view field;
    const char* heading;
  };
  static constexpr Fixed kFixed[] = {
      {"Period", "M."},
      {"AccNo", "Acct#"},
      {"_Text", "Text"},
      {"_Debit", "Debit"},
      {"_Credit", "Credit"},
      {"No", "Num."},
      {"Options", "Ck"},
      {"VoucherNo", "Vch#"},
      {"Date", "Date"},
      {"_Group", "Group name"},
      {"GroupNo", "Grp."},
      {"ExportCodeInt", "Alt.\nnum."},
      {"ExportCodeStr", "Exp.\ncode"},
      {"BalanceAccount", "Bal.\nacc#"},
      {"TransCount", "Nmbr.\ntrans."},
      {"Rate", "Exch. rate"},
      {"_CodeNo", "Code"},
      {"_Name", "Name"},
      {"Responsible", "Responsible"},
      {"_Added", "Creation data"},
      {"_Result", "Tot. Budget"},
      {"SortNo", "Sort"},
      {"Text", "Text"},
      {"Idx", "Currency"},
  };
  for (const auto& f : kFixed)
    if (f.field == field) return f.heading;
  if (field == "ExchangedSum") return "Exchanged sum " + ctx.native_currency;
  if (field == "_OpenBal") return money::OpeningBalanceCaption(ctx.year, true, ctx.need_recalc);
  if (field == "_CloseBal") return money::ClosingBalanceCaption(ctx.year, ctx.this_month, true, ctx.need_recalc);
  if (field == "_Budget") return money::BudgetTotalCaption(ctx.year, true, ctx.need_recalc);
  static constexpr std::array<std::string_view, 4> kDimFields{"_DeptCode", "_Dim1Code", "_Dim2Code", "_Dim3Code"};
  for (int i = 0; i < 4; ++i)
    if (field == kDimFields[i]) return ctx.level_names[i];
  return std::string(field);
}

// Bit 128 shows a check mark. On the accounts page, bit 64 shows "C". Any other bits are shown
// together as "+" and their sum. For example, options 195 on accounts give "✓ C +3", but "✓ +67"
// on any other page. Texts are joined by spaces and tooltips by line breaks.
CheckMark CkMark(BrowsePage page, int options) {
  CheckMark mark;
  // Adds a separator only when there is already text before.
  auto add = [&mark](const std::string& text, const std::string& meaning) {
    mark.text += mark.text.empty() ? text : " " + text;
    mark.tooltip += mark.tooltip.empty() ? meaning : "\n" + meaning;
  };
  if (options & 128) add("\u2713", "\u2713 In use: transactions, budget lines or an opening balance");
  int rest = options & ~128;
  if (page == BrowsePage::kAccounts && (rest & 64)) {
    add("C", "C Collective account of a debtor/creditor group");
    rest &= ~64;
  }
  if (rest != 0) add("+" + std::to_string(rest), "+" + std::to_string(rest) + " Other flags");
  return mark;
}

std::string ExchangeRateText(Accounting& acc, const db::Record& transaction) {
  // The rate of the display currency on the transaction's date, which is read as a day number.
  const double rate = acc.display_currency().RateAt(static_cast<std::uint16_t>(transaction.AsInt("Date")));
  // Shortest text that reads back as the same rate, whatever the locale.
  char buffer[64];
  // Sixty-four characters is more than the shortest text of any double needs.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, rate).ptr;
  return "Current transaction's exchange rate:\n\n" + acc.display_currency().CurrencyCode(0) + " against " +
         acc.display_currency().DisplayCurrencyCode() + ": " + std::string(buffer, end);
}

namespace {

// Writes the four budget dimensions into the saved state; null values clear them.
void SetBudgetDimensions(Accounting& acc, const std::vector<db::Value>& dims) {
  // Writes to the current saved-state record and does nothing when that table is closed or empty.
  // `dims` must hold four entries, in the order department, Dim1, Dim2, Dim3.
  auto& save = acc.table("tblSave");
  if (!save.active() || save.IsEmpty()) return;
  save.Edit();
  save.Set("BudDept", dims[0]);
  save.Set("BudDim1", dims[1]);
  save.Set("BudDim2", dims[2]);
  save.Set("BudDim3", dims[3]);
  save.Post();
}

// Reads the four dimension fields from the current record of whichever table it is given, so that
// a budget line can be compared with its master.
std::vector<db::Value> BudgetDimensions(const db::Table& master) {
  std::vector<db::Value> dims;
  for (const char* f : {"DeptNo", "Dim1No", "Dim2No", "Dim3No"}) dims.push_back(master.Get(f));
  return dims;
}

}  // namespace

void PrepareBudgetEdit(Accounting& acc, bool inserting) {
  auto& master = acc.table("tblBudgetM");
  // A new budget, or an empty master, clears the saved dimensions. Otherwise they take the current
  // master's combination.
  if (inserting || master.IsEmpty()) {
    SetBudgetDimensions(acc, std::vector<db::Value>(4));
  } else {
    SetBudgetDimensions(acc, BudgetDimensions(master));
  }
}

std::string BudgetTotalText(Accounting& acc) {
  const auto& module = acc.table("tblBudgetM");
  // A cursor of our own, so the page's cursor keeps its place.
  db::Table master(acc.database(), module.name(), module.def());
  master.Open();
  double sum = 0;
  // Sums `Result` over every master record. An empty table adds nothing and gives a total of 0.
  for (master.First(); !master.IsEmpty() && !master.Eof(); master.Next()) sum += master.AsFloat("Result");
  return "Total budget " + acc.display_currency().CurrencyCode(0) + " " +
         text::Trim(acc.display_currency().FormatAmount(sum));
}

namespace {

// The budget's lines of its dimension combination go first; the restriction
// on the lines is lifted whatever happens, and the master stays when a line
// could not be deleted.
Result<void> DeleteBudget(Accounting& acc) {
  auto& master = acc.table("tblBudgetM");
  auto& lines = acc.table("tblBudgetD");
  const std::vector<db::Value> dims = BudgetDimensions(master);
  // The saved state gets the deleted budget's dimensions before its lines go.
  SetBudgetDimensions(acc, dims);
  // The lines' index is restored afterwards on both the error path and the success path.
  const std::string old_index = lines.index_name();
  try {
    lines.SetIndex("idxDims");
    lines.SetRange(dims, dims);
    // The range holds an empty dimension and dimension 0 alike; only the
    // budget's own combination goes.
    std::vector<db::Bookmark> own;
    // Bookmarks are collected first and deleted afterwards, because deleting while walking the
    // range would move the cursor.
    for (lines.First(); !lines.Eof(); lines.Next())
      if (BudgetDimensions(lines) == dims) own.push_back(lines.GetBookmark());
    for (const auto mark : own) {
      lines.GotoBookmark(mark);
      lines.Delete();
    }
  } catch (const EngineError& e) {
    lines.CancelRange();
    lines.SetIndex(old_index);
    return Error{e.what()};
  }
  lines.CancelRange();
  lines.SetIndex(old_index);
  master.Delete();
  return Ok();
}

}  // namespace

// Only ledger pages may be passed: the page's distance from kAccounts picks the index. Accounts
// and debtors/creditors both search `idxAccNo_Per`, and Dim0 searches `idxDeptNo_Per`.
bool HasTransactions(Accounting& acc, BrowsePage page, std::int64_t number) {
  static constexpr std::array<const char*, 6> kIndexes{"idxAccNo_Per",  "idxAccNo_Per",  "idxDeptNo_Per",
                                                       "idxDim1No_Per", "idxDim2No_Per", "idxDim3No_Per"};
  const int level = static_cast<int>(page) - static_cast<int>(BrowsePage::kAccounts);
  // Lines without a department are not lines of department 0.
  return acc.services().FFKeyExist(acc.table("tblTrans"), kIndexes[level], {db::Value{number}}, true);
}

Result<void> DeleteBrowseRecord(Accounting& acc, BrowsePage page) {
  auto& table = acc.table(BrowseComponent(page));
  // An empty table deletes nothing and still answers Ok.
  if (table.IsEmpty()) return Ok();
  const bool may_modify = MayModify(page, acc.login.rights_level);
  const db::Record current = table.record();
  // The check of the transaction currency comes before the permission check, which would also
  // refuse it, so the more specific message is shown.
  if (page == BrowsePage::kCurrencies && current.AsInt("Idx") < 1)
    return Error{"You cannot delete the transaction currency!"};
  // Because PermissionsFor never grants deletion of transactions, transactions are always refused
  // here.
  if (!PermissionsFor(page, may_modify, &current, acc.state.locked_until).may_delete)
    return Error{"You are not allowed to delete this record."};
  // The in-use bit only knows the lines of the last recalculation.
  if (IsLedgerPage(page) && HasTransactions(acc, page, current.AsInt("No")))
    return Error{acc.display_texts().NoNameText(BrowseComponent(page), current) +
                 "\nhas transactions and cannot be deleted."};
  if (page == BrowsePage::kBudget) {
    // A failed budget deletion returns before the recalculation mark is set.
    if (auto r = DeleteBudget(acc); !r) return r;
  } else {
    table.Delete();
  }
  // Every successful deletion marks the accounting as needing a recalculation.
  acc.recalc_mark().MarkNeedRecalc();
  return Ok();
}

}  // namespace qv::accounting
