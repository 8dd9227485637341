/*
 * Builds the browse grid's columns for each page. Each cell's text is a function of the record
 * that reads the accounting's display texts, codes or shown currency when the cell is drawn.
 * Shared builders add the date, dimension, check-mark and balance columns that several pages
 * reuse. IsFillColumn names the one column per page that takes the spare width. BrowseCellColour
 * picks a cell's text colour from the record's Options bits, the locked periods and the
 * accounting's stored colours.
 */
#include "desktop/browse/browse_columns.h"

#include <QDate>
#include <QLocale>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/period_lock.h"
#include "db/value_text.h"
#include "desktop/widgets/form_widgets.h"

namespace qv::desktop {

using accounting::BrowsePage;

namespace {

// A stored day-month word as a date of the accounting year in the user's
// locale; a date of the closing period has no calendar date and is shown
// as the period's name and its day.
QString DateText(std::uint16_t word, int year) {
  // A stored 0 is an empty date and shows as blank.
  if (word == 0) return {};
  const int month = accounting::MonthOf(word);
  if (month == accounting::kClosingPeriod)
    return Q(accounting::PeriodName(month)) + ", day " + QString::number(accounting::DayOf(word));
  const QDate date(year, month, accounting::DayOf(word));
  // A day the year lacks, such as 29 February in a non-leap year, falls back to the stored
  // day-month text.
  if (!date.isValid()) return Q(accounting::DayMonthText(word));
  return QLocale().toString(date, QLocale::ShortFormat);
}

}  // namespace

// Example: 0x0000FF gives red 255, green 0, blue 0; the low byte is red.
QColor FromBgr(long long bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

bool IsFillColumn(BrowsePage page, const QString& field) {
  switch (page) {
    case BrowsePage::kTransactions: return field == "_Text";
    case BrowsePage::kCurrencies: return field == "_Added";
    // The favourites page has no column that takes the spare width.
    case BrowsePage::kFavTexts: return false;
    // Every other page widens its name column.
    default: return field == "_Name";
  }
}

std::vector<LazyColumn> BrowseColumns(accounting::Accounting& acc, BrowsePage page) {
  auto& texts = acc.display_texts();
  auto& codes = acc.codes();
  auto& shown = acc.display_currency();
  const std::string component = accounting::BrowseComponent(page);
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  auto plain = [](const char* field) {
    return [f = std::string(field)](const db::Record& r) { return Q(db::ValueToText(r.Get(f))); };
  };
  // The year is copied when the columns are built, so a later change of year in acc.state needs
  // the columns built anew.
  auto date = [year = acc.state.year](const db::Record& r) {
    return DateText(static_cast<std::uint16_t>(r.AsInt("Date")), year);
  };
  // A line kept in another period than its date's month (the month was
  // locked when it was saved) says which period it went to.
  auto line_date = [year = acc.state.year](const db::Record& r) {
    const auto word = static_cast<std::uint16_t>(r.AsInt("Date"));
    const int period = static_cast<int>(r.AsInt("Period"));
    QString text = DateText(word, year);
    // Example: a line dated in March but kept in period 4 shows its date followed by period 4's
    // name in brackets.
    if (word != 0 && period != accounting::MonthOf(word)) text += " (" + Q(accounting::PeriodName(period)) + ")";
    return text;
  };
  auto name = [&texts, component](const db::Record& r) { return Q(texts.NameText(component, r)); };
  std::vector<LazyColumn> cols;
  // A column given no alignment is left-aligned and vertically centred.
  auto add = [&](const char* field, std::function<QString(const db::Record&)> text, Qt::Alignment a = {}) {
    cols.push_back({field, {}, std::move(text), a ? a : (Qt::AlignLeft | Qt::AlignVCenter)});
  };
  // The check-mark column: its text and its tooltip both come from CkMark on the same Options
  // value, so the two always match.
  auto ck = [&] {
    add(
        "Options",
        [page](const db::Record& r) { return Q(accounting::CkMark(page, static_cast<int>(r.AsInt("Options"))).text); },
        Qt::AlignCenter);
    cols.back().tooltip = [page](const db::Record& r) {
      return Q(accounting::CkMark(page, static_cast<int>(r.AsInt("Options"))).tooltip);
    };
  };
  auto dims = [&](bool budget_line) {
    static constexpr const char* kFields[] = {"_DeptCode", "_Dim1Code", "_Dim2Code", "_Dim3Code"};
    // Dimension field i is tested as level i + 2, so the department column asks whether level 2 is
    // in use.
    for (int i = 0; i < 4; ++i)
      if (accounting::LevelInUse(i + 2, acc.dim_level_count()))
        add(kFields[i],
            [&texts, i, budget_line](const db::Record& r) { return Q(texts.DimCodeText(i, r, budget_line)); });
  };
  // The ledger columns that end the account and debtor/creditor lists.
  auto balances = [&] {
    ck();
    add("TransCount", plain("TransCount"), right);
    add(
        "_OpenBal", [&texts](const db::Record& r) { return Q(texts.OpenBalText(r)); }, right);
    add(
        "_CloseBal", [&texts](const db::Record& r) { return Q(texts.CloseBalText(r)); }, right);
  };
  switch (page) {
    case BrowsePage::kTransactions:
      add("VoucherNo", plain("VoucherNo"), right);
      add("Date", line_date);
      add("Period", plain("Period"), right);
      add(
          "AccNo", [&codes](const db::Record& r) { return Q(codes.NumberToKeyText(0, r.AsInt("AccNo"))); }, right);
      dims(false);
      add("_Text", [&texts](const db::Record& r) { return Q(texts.TransText(r)); });
      add(
          "_Debit", [&texts](const db::Record& r) { return Q(texts.DebitText(r)); }, right);
      add(
          "_Credit", [&texts](const db::Record& r) { return Q(texts.CreditText(r)); }, right);
      break;
    case BrowsePage::kBudget:
      dims(true);
      add("_Name", name);
      add("Responsible", plain("Responsible"));
      add(
          "_Result", [&texts](const db::Record& r) { return Q(texts.BudgetResultText(r)); }, right);
      break;
    case BrowsePage::kCurrencies:
      // Every currency's rates are listed together: each row says whose rate it is.
      add("Idx", [&shown](const db::Record& r) { return Q(shown.CurrencyCode(static_cast<int>(r.AsInt("Idx")))); });
      add("Date", date);
      add("VoucherNo", plain("VoucherNo"), right);
      add("Rate", plain("Rate"), right);
      add("ExchangedSum", plain("ExchangedSum"), right);
      add("_Added", [&texts](const db::Record& r) { return Q(texts.AddedText(r, false)); });
      break;
    case BrowsePage::kAccounts:
      add(
          "No", [&codes](const db::Record& r) { return Q(codes.AccountNoText(r)); }, right);
      add("ExportCodeInt", plain("ExportCodeInt"), right);
      add("ExportCodeStr", plain("ExportCodeStr"));
      add("_Name", name);
      add("_Group", [&texts](const db::Record& r) { return Q(texts.GroupText("tblAccount", r)); });
      balances();
      break;
    case BrowsePage::kPayables:
      add(
          "No", [&codes](const db::Record& r) { return Q(codes.NumberToKeyText(1, r.AsInt("No"))); }, right);
      add("_Name", name);
      add("_Group", [&texts](const db::Record& r) { return Q(texts.GroupText("tblDebCrd", r)); });
      add("BalanceAccount", plain("BalanceAccount"), right);
      balances();
      break;
    case BrowsePage::kFavTexts:
      add("SortNo", plain("SortNo"), right);
      add("Text", plain("Text"));
      break;
    default:
      // The remaining pages are code registers: code, group (except on Dim0), name, check mark,
      // count, budget and closing balance.
      add("_CodeNo", [&texts, component](const db::Record& r) { return Q(texts.CodeNoText(component, r)); });
      if (page != BrowsePage::kDim0) add("GroupNo", plain("GroupNo"), right);
      add("_Name", name);
      ck();
      add("TransCount", plain("TransCount"), right);
      add(
          "_Budget", [&texts](const db::Record& r) { return Q(texts.BudgetText(r)); }, right);
      add(
          "_CloseBal", [&texts](const db::Record& r) { return Q(texts.CloseBalText(r)); }, right);
      break;
  }
  return cols;
}

QColor BrowseCellColour(const accounting::Accounting& acc, BrowsePage page, const db::Record& r, const QString& field,
                        int column, const QColor& disabled) {
  // Rates, budgets and favourites have no flags.
  const int options = r.HasField("Options") ? static_cast<int>(r.AsInt("Options")) : 0;
  if (page == BrowsePage::kTransactions) {
    // Bit 32 colours only the account cell. It is tested before the locked check, so that cell
    // keeps colours[2] even on a locked line.
    if (field == "AccNo" && (options & 32)) return FromBgr(acc.state.colours[2]);
    // A stored colour of 0 stands for the system's own disabled colour.
    if ((options & (16 | 64)) ||
        accounting::IsPeriodLocked(static_cast<int>(r.AsInt("Period")), acc.state.locked_until))
      return acc.state.colours[3] != 0 ? FromBgr(acc.state.colours[3]) : disabled;
  }
  // A balance account's number shows in colours[2]. This test comes before Investment, so a record
  // flagged as both shows colours[2].
  if ((page == BrowsePage::kAccounts || page == BrowsePage::kPayables) && field == "No" && r.AsBool("Balance"))
    return FromBgr(acc.state.colours[2]);
  if (page == BrowsePage::kAccounts && field == "No" && r.AsBool("Investment")) return Qt::darkGreen;
  // Column 3 is found by position, not by field: on accounts it is _Name, on payables
  // BalanceAccount.
  if ((page == BrowsePage::kAccounts || page == BrowsePage::kPayables) && column == 3 && (options & 64))
    return Qt::blue;
  return {};
}

}  // namespace qv::desktop
