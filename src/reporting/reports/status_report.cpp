/*
 * Builds the status and result reports in two stages. LineBuilder walks the group table of the
 * kind depth first and turns each group into a heading line, its ledger rows as record lines and a
 * total line, summing values A..D upward and into grand totals. StatusReport then prints that
 * finished line list. Its detail band reads the line at the data position, hides it or not by the
 * level of detail, and indents, emboldens and fills it by kind. The summary band prints the grand
 * totals under the same value columns.
 */
#include "status_report.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "figure_columns.h"
#include "report_layout.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

// Captions of headings, records and totals are cut to this many characters by text::Left.
constexpr std::size_t kTextLength = 40;
// Layout units of 1/96 inch in millimetres.
constexpr double Units(double n) { return n * 25.4 / 96.0; }

// A group as read from the group table: its number, its sort value and its display name.
struct GroupNode {
  std::int64_t no = 0;
  std::int64_t sort = 0;
  std::string name;
};

class LineBuilder {
 public:
  // Indexes the rows by group number and stable-sorts each list by sort_value, so rows with equal
  // values keep their input order. It then reads the kind's group table through idxParentSort and
  // files every group the kind lets through under its ParentNo. Rows whose group is never reached
  // from the top-level groups print nothing.
  LineBuilder(accounting::Accounting& acc, StatusKind kind, const std::vector<LedgerRow>& rows, bool filtered,
              int detail_level)
      : kind_(kind), filtered_(filtered), detail_level_(detail_level) {
    for (const auto& row : rows) members_[row.group_no].push_back(&row);
    for (auto& [group, members] : members_)
      std::stable_sort(members.begin(), members.end(),
                       [](const LedgerRow* a, const LedgerRow* b) { return a->sort_value < b->sort_value; });
    const char* component = kind == StatusKind::kDebCred ? "tblDebCrdGrp" : "tblAccGrp";
    auto cursor = acc.codes().Cursor(component, "idxParentSort");
    for (cursor->First(); !cursor->Eof(); cursor->Next()) {
      const db::Record& r = cursor->record();
      if (!Visits(r)) continue;
      children_[r.AsInt("ParentNo")].push_back({r.AsInt("No"), r.AsInt("SortValue"), acc.codes().NameOf(component, r)});
    }
  }

  // Starts from the groups filed under parent -1, the top level, and adds each one's A..D sums
  // into the grand totals. The line list is moved out, so Build is meant to run once per builder.
  StatusLines Build() {
    for (const auto& group : Children(-1)) {
      const auto sums = Visit(group, 1);
      for (int i = 0; i < 4; ++i) out_.totals[i] += sums[i];
    }
    return std::move(out_);
  }

 private:
  // Result groups are those without the Balance flag and balance groups those with it;
  // debtor/creditor groups are all but GroupType 1.
  bool Visits(const db::Record& group) const {
    switch (kind_) {
      case StatusKind::kResult: return !group.AsBool("Balance");
      case StatusKind::kBalance: return group.AsBool("Balance");
      case StatusKind::kDebCred: return group.AsInt("GroupType") != 1;
    }
    return false;
  }

  // Returns a static empty list for a group with no children, so callers can loop over the result
  // without checking the lookup.
  const std::vector<GroupNode>& Children(std::int64_t parent) {
    static const std::vector<GroupNode> none;
    const auto it = children_.find(parent);
    return it == children_.end() ? none : it->second;
  }

  // Status kinds give opening, debit, Credit() and closing, with E at 0. The result kind gives
  // movement, budget, their difference and the used share: movement 50 and budget 200 give 50,
  // 200, 150, 25. E is the budget as a share of the unfiltered budget only under a filter, so 200
  // of 400 gives 50. A zero divisor gives 0 instead of a division.
  std::array<double, 5> Values(const LedgerRow& row) const {
    const auto& f = row.figures;
    if (kind_ != StatusKind::kResult) return {f.opening, f.debit, f.Credit(), f.closing, 0};
    const double a = f.Movement();
    const double b = f.budget;
    const double e = filtered_ && row.unfiltered_budget != 0 ? b / row.unfiltered_budget * 100 : 0;
    return {a, b, b - a, b != 0 ? a / b * 100 : 0, e};
  }

  // Emits the heading, then the group's own records, then each child group one level deeper, then
  // the total line, so a total always follows everything under its group. Only A..D are summed; E
  // stays 0 in totals. With detail_level 2 a level-1 total reads "Total X", a level-2 total just
  // "X" and a level-3 total "Subtotal for X".
  std::array<double, 5> Visit(const GroupNode& group, int level) {
    out_.lines.push_back({StatusLineKind::kHeading, text::Left(group.name, kTextLength), level, {}});
    std::array<double, 5> sums{};
    if (const auto it = members_.find(group.no); it != members_.end())
      for (const LedgerRow* row : it->second) {
        StatusLine line{StatusLineKind::kRecord, text::Left(row->key_text + " " + row->name, kTextLength), level,
                        Values(*row)};
        for (int i = 0; i < 4; ++i) sums[i] += line.values[i];
        out_.lines.push_back(std::move(line));
      }
    for (const auto& child : Children(group.no)) {
      const auto child_sums = Visit(child, level + 1);
      for (int i = 0; i < 4; ++i) sums[i] += child_sums[i];
    }
    std::string caption = group.name;
    if (level == 1) caption = "Total " + caption;
    else if (level != detail_level_) caption = "Subtotal for " + caption;
    out_.lines.push_back({StatusLineKind::kTotal, text::Left(caption, kTextLength), level, sums});
    return sums;
  }

  StatusKind kind_;
  bool filtered_;
  int detail_level_;
  std::map<std::int64_t, std::vector<const LedgerRow*>> members_;
  std::map<std::int64_t, std::vector<GroupNode>> children_;
  StatusLines out_;
};

// Position and width of a value column on the page.
struct Column {
  double x, width;
};
// Five result columns, the fifth used only with share_of_all, and four status columns; ColumnCount
// keeps each index within the array of the kind.
constexpr Column kResultColumns[] = {{74, 27}, {102, 27}, {130, 27}, {159, 14}, {176, 14}};
constexpr Column kStatusColumns[] = {{78, 26}, {105, 26}, {132, 26}, {159, 31}};
const char* const kValueNames[] = {"lblA", "lblB", "lblC", "lblD", "lblE"};

// A share of nothing is 0.00, never -0.00.
std::string Percent(double value) { return fmt::format("{:.2f}", value == 0 ? 0.0 : value); }

// Holds the line list and lays out def. The band callbacks capture this and read lines_ at the
// position of data_, which has one row per line.
class StatusReport {
 public:
  StatusReport(accounting::Accounting& acc, StatusLines lines, const StatusReportOptions& options)
      : acc_(acc), lines_(std::move(lines)), data_(lines_.lines.size()), options_(options) {
    Build();
  }

  report::ReportDefinition def;

 private:
  bool Result() const { return options_.kind == StatusKind::kResult; }
  int ColumnCount() const { return Result() && options_.share_of_all ? 5 : 4; }
  Column ColumnAt(int i) const { return Result() ? kResultColumns[i] : kStatusColumns[i]; }
  void AddValueLabels(Band& band) const {
    for (int i = 0; i < ColumnCount(); ++i)
      band.AddLabel(kValueNames[i], ColumnAt(i).x, ColumnAt(i).width, Align::Right);
  }
  void SetValues(Band& band, const std::array<double, 5>& v) const;
  void Build();

  accounting::Accounting& acc_;
  StatusLines lines_;
  RowData data_;
  StatusReportOptions options_;
};

// Status kinds print all four values as amounts. The result kind prints A..C as amounts and D,
// plus E when shown, as percentages, with "---" where the budget or the share is zero.
void StatusReport::SetValues(Band& band, const std::array<double, 5>& v) const {
  for (int i = 0; i < 3; ++i) SetAmount(acc_, band.Item(kValueNames[i]), v[i]);
  if (!Result()) {
    SetAmount(acc_, band.Item(kValueNames[3]), v[3]);
    return;
  }
  // The share used is worked out again from the line's own A and B, so totals show theirs too.
  if (v[1] == 0) SetFigure(band.Item(kValueNames[3]), "---", std::nullopt);
  else SetFigure(band.Item(kValueNames[3]), Percent(v[0] / v[1] * 100), v[0] / v[1] * 100);
  if (ColumnCount() < 5) return;
  if (v[4] == 0) SetFigure(band.Item(kValueNames[4]), "---", std::nullopt);
  else SetFigure(band.Item(kValueNames[4]), Percent(v[4]), v[4]);
}

void StatusReport::Build() {
  SetReportPage(def, acc_);
  def.title = Result() ? "Result report" : "Status report";
  def.master = &data_;
  ReportHeadings headings = options_.headings;
  // Status reports drop the created line from the headings.
  if (!Result()) headings.created.clear();
  def.page_header = HeadingBand(headings, def.PrintableWidth());

  Band titles(BandKind::ColumnHeader, 6);
  const char* const result_titles[] = {"Accounting", "Budget", "Bud.-Acc.", "% used", "% of all"};
  const char* const status_titles[] = {"Opening balance", "Debit", "Credit", "Closing balance"};
  for (int i = 0; i < ColumnCount(); ++i)
    titles.AddLabel(kValueNames[i], ColumnAt(i).x, ColumnAt(i).width, Align::Right,
                    Result() ? result_titles[i] : status_titles[i]);
  Embolden(titles);
  titles.frame_bottom = true;
  def.column_header = std::move(titles);

  Band detail(BandKind::Detail, Units(20));
  detail.AddLabel("lblText", 0, 74);
  AddValueLabels(detail);
  const int detail_level = options_.detail_level;
  // Records are indented one Units(15) step, about 3.97 mm, per level; headings and totals are
  // indented one step less. A level-2 record therefore sits at about 7.94 mm with width 74 minus
  // that. Headings show no values, and level-1 headings use 12-point text. Total lines get rules
  // above and below only when a level of detail is chosen.
  detail.before_print = [this, detail_level](Band& band, bool& print) {
    const StatusLine& line = lines_.lines[data_.pos()];
    print = PrintsAtDetail(line, detail_level);
    if (!print) return;
    const bool record = line.kind == StatusLineKind::kRecord;
    auto& text = band.Item("lblText");
    text.caption = line.text;
    text.x = Units(15) * (record ? line.level : line.level - 1);
    text.width = 74 - text.x;
    text.bold = !record;
    text.font_size = line.kind == StatusLineKind::kHeading && line.level == 1 ? 12 : 10;
    band.height = Units(line.kind == StatusLineKind::kHeading ? 23 : 20);
    const bool heading = line.kind == StatusLineKind::kHeading;
    for (int i = 0; i < ColumnCount(); ++i) band.Item(kValueNames[i]).enabled = !heading;
    if (!heading) SetValues(band, line.values);
    const bool rules = line.kind == StatusLineKind::kTotal && detail_level != 0;
    band.frame_top = rules;
    band.frame_bottom = rules;
  };
  def.detail = std::move(detail);

  Band summary(BandKind::Summary, 8);
  const char* caption = Result()                                ? "Result in the period:"
                        : options_.kind == StatusKind::kBalance ? "Assets - Debts:"
                                                                : "Totals Debitor groups:";
  summary.AddLabel("lblCaption", 0, 74, Align::Left, caption);
  AddValueLabels(summary);
  Embolden(summary);
  summary.frame_top = true;
  // The result summary shows only the summed A..C, and its percentage columns are cleared rather
  // than showing summed shares.
  summary.before_print = [this](Band& band, bool&) {
    const auto& t = lines_.totals;
    for (int i = 0; i < 3; ++i) SetAmount(acc_, band.Item(kValueNames[i]), t[i]);
    if (Result()) {
      for (int i = 3; i < ColumnCount(); ++i) ClearItem(band.Item(kValueNames[i]));
    } else {
      SetAmount(acc_, band.Item(kValueNames[3]), t[3]);
    }
  };
  def.summary = std::move(summary);
}

}  // namespace

StatusLines BuildStatusLines(accounting::Accounting& acc, StatusKind kind, const std::vector<LedgerRow>& rows,
                             bool filtered, int detail_level) {
  return LineBuilder(acc, kind, rows, filtered, detail_level).Build();
}

// Level 0 prints every line. Otherwise lines above the level print, and at the level only its
// totals. With level 2, every level-1 line and the level-2 totals print, while level-2 headings
// and records and all of level 3 are left out.
bool PrintsAtDetail(const StatusLine& line, int detail_level) {
  if (detail_level == 0) return true;
  return line.level < detail_level || (line.kind == StatusLineKind::kTotal && line.level == detail_level);
}

std::unique_ptr<report::PageSource> MakeStatusReport(accounting::Accounting& acc, StatusLines lines,
                                                     const StatusReportOptions& options) {
  // The report object goes to the generator along with def, since the callbacks in def capture it.
  auto report = std::make_shared<StatusReport>(acc, std::move(lines), options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

}  // namespace qv::reports
