/*
 * Builds two band reports over one dimension level's code table. The plan reads every record that
 * passes the display filter into rows of key, name and group name, in number order. Its header,
 * striped detail lines and count summary read those rows by the data position. The group plan uses
 * the group table, in its sorted order, as the master rows, and a map from group number to member
 * lines as sub-data, so each group header is followed by its members indented by tree level. Both
 * objects hold the state that their print callbacks use, so they must outlive the pages.
 */
#include "plan_report.h"

#include <map>
#include <vector>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "figure_columns.h"
#include "report_layout.h"
#include "reports/report_request.h"
#include "views/view_filters.h"

namespace qv::reports {

using report::Align;
using report::Band;
using report::BandKind;

namespace {

// Converts a length given at 96 units per inch to millimetres at 25.4 per inch; for example,
// Units(20) is about 5.29.
constexpr double Units(double n) { return n * 25.4 / 96.0; }

// Level 0 takes the account groups and any other level the debtor/creditor groups; it is only
// called for levels 0 and 1.
const char* GroupComponent(int level) { return level == 0 ? "tblAccGrp" : "tblDebCrdGrp"; }

// Title line and the plan's heading centred below it.
Band PlanHeader(accounting::Accounting& acc, const PlanOptions& options, double width) {
  // The title sits at the top and the heading at y 7 of the 14-high band, both spanning the full
  // printable width.
  Band band(BandKind::PageHeader, 14);
  auto& title = band.AddLabel("lblTitle", 0, width, Align::Left, options.headings.title);
  title.bold = true;
  title.font_size = 12;
  auto& heading = band.AddLabel("lblHeading", 0, width, Align::Center, PlanHeading(acc, options.level));
  heading.y = 7;
  heading.bold = true;
  heading.font_size = 11;
  return band;
}

// The created line at the left, the page word and number at the right.
Band PlanFooter(const PlanOptions& options, double width) {
  Band band(BandKind::PageFooter, 5);
  // The created line stops 30 short of the right edge, so the 30-wide page number fits beside it.
  band.AddLabel("lblCreated", 0, width - 30, Align::Left, options.headings.created).font_size = 7;
  band.AddPageNumber("lblPage", width - 30, 30).caption = options.headings.page_word;
  return band;
}

struct PlanRow {
  std::string key;
  std::string name;
  std::string group;
};

class PlanReport {
 public:
  // The rows are read once here, in idxNo order, so the pages show the table as it was at
  // construction.
  PlanReport(accounting::Accounting& acc, const PlanOptions& options) : acc_(acc) {
    const std::string component = LedgerComponent(options.level);
    auto cursor = acc.codes().Cursor(component, "idxNo");
    cursor->SetFilter(accounting::FilterFor(component, options.view));
    cursor->SetFiltered(true);
    // Only accounts and debtors/creditors (levels 0 and 1) get a group column.
    const bool grouped = options.level <= 1;
    for (cursor->First(); !cursor->Eof(); cursor->Next()) {
      const db::Record& r = cursor->record();
      PlanRow row{acc.codes().KeyTextOf(component, r), acc.codes().NameOf(component, r), ""};
      // A null GroupNo prints "[none]"; otherwise the name is looked up in the group table of the
      // level.
      if (grouped)
        row.group = r.IsNull("GroupNo")
                        ? "[none]"
                        : acc.codes().LUDimName(GroupComponent(options.level), r.AsInt("GroupNo"), false, false);
      rows_.push_back(std::move(row));
    }
    // The master data only counts positions, and the detail band indexes rows_ by that position,
    // so the count must equal rows_.size().
    data_.set_count(rows_.size());
    Build(options, grouped);
  }

  report::ReportDefinition def;

 private:
  void Build(const PlanOptions& options, bool grouped);

  accounting::Accounting& acc_;
  std::vector<PlanRow> rows_;
  RowData data_;
  // Lines printed so far in the current run; it drives the stripe and the summary count.
  int count_ = 0;
};

void PlanReport::Build(const PlanOptions& options, bool grouped) {
  SetReportPage(def, acc_);
  def.title = PlanHeading(acc_, options.level);
  def.master = &data_;
  const double width = def.PrintableWidth();
  def.page_header = PlanHeader(acc_, options, width);
  def.page_footer = PlanFooter(options, width);
  // Resetting at each run start makes a second rendering of the definition count from zero again.
  def.before_print = [this] { count_ = 0; };

  // Without groups the name takes the group column's place.
  const double name_x = grouped ? 80 : 20;
  Band titles(BandKind::ColumnHeader, 6);
  titles.AddLabel("lblNumber", 0, 18, Align::Left, "Num.");
  titles.AddLabel("lblGroup", 20, 58, Align::Left, grouped ? "Group" : "");
  titles.AddLabel("lblName", name_x, width - name_x, Align::Left, "Name");
  Embolden(titles);
  titles.frame_bottom = true;
  def.column_header = std::move(titles);

  Band detail(BandKind::Detail, 4.5);
  detail.AddLabel("lblNumber", 0, 18);
  auto& group = detail.AddLabel("lblGroup", 20, 58);
  group.font_size = 7;
  group.enabled = grouped;
  detail.AddLabel("lblName", name_x, width - name_x);
  const report::Rgb stripe = StripeColour(acc_);
  // count_ is raised before the test, so the 1st, 3rd and 5th lines are striped and the even ones
  // are white; a row with an empty key is always striped.
  detail.before_print = [this, stripe](Band& band, bool&) {
    const PlanRow& row = rows_[data_.pos()];
    ++count_;
    band.Item("lblNumber").caption = row.key;
    band.Item("lblGroup").caption = row.group;
    band.Item("lblName").caption = row.name;
    band.colour = count_ % 2 == 1 || row.key.empty() ? stripe : report::kWhite;
  };
  def.detail = std::move(detail);

  Band summary(BandKind::Summary, 7);
  summary.AddLabel("lblCount", 0, 18, Align::Right);
  summary.AddLabel("lblCaption", 20, 80, Align::Left, "account lines printed");
  Embolden(summary);
  summary.before_print = [this](Band& band, bool&) { band.Item("lblCount").caption = std::to_string(count_); };
  def.summary = std::move(summary);
}

struct PlanGroup {
  std::int64_t no = 0;
  // The group's Level field, which sets its indent and font size in the group header.
  int level = 0;
  std::string name;
};

class GroupPlanReport {
 public:
  GroupPlanReport(accounting::Accounting& acc, const PlanOptions& options) : acc_(acc), members_data_(*this) {
    const std::string ledger = LedgerComponent(options.level);
    const char* groups = GroupComponent(options.level);
    // Debtor/creditor groups all pass; account groups follow the display selection.
    accounting::ViewFilters group_view;
    if (options.level == 0) group_view.balance_filter_state = options.view.balance_filter_state;
    auto group_cursor = acc.codes().Cursor(groups, "idxSorted");
    group_cursor->SetFilter(accounting::FilterFor(groups, group_view));
    group_cursor->SetFiltered(true);
    for (group_cursor->First(); !group_cursor->Eof(); group_cursor->Next()) {
      const db::Record& r = group_cursor->record();
      groups_.push_back({r.AsInt("No"), static_cast<int>(r.AsInt("Level")), acc.codes().NameOf(groups, r)});
    }
    auto cursor = acc.codes().Cursor(ledger, "idxGroupNo");
    cursor->SetFilter(accounting::FilterFor(ledger, options.view));
    cursor->SetFiltered(true);
    // Members are gathered per GroupNo in idxGroupNo order; records without a group are skipped
    // and so print under no group.
    for (cursor->First(); !cursor->Eof(); cursor->Next()) {
      const db::Record& r = cursor->record();
      if (r.IsNull("GroupNo")) continue;
      members_[r.AsInt("GroupNo")].push_back(acc.codes().KeyTextOf(ledger, r) + " " + acc.codes().NameOf(ledger, r));
    }
    // Groups without members still get a master row, so their header prints alone.
    data_.set_count(groups_.size());
    Build(options);
  }

  report::ReportDefinition def;

 private:
  // The current group's records, in sort order.
  class Members : public report::DataSet {
   public:
    explicit Members(GroupPlanReport& report) : report_(report) {}
    // Runs for each master row; it finds the current group's list by number and leaves list_ null
    // when there is none, which makes Eof true at once.
    void First() override {
      pos_ = 0;
      const auto it = report_.members_.find(report_.Group().no);
      list_ = it == report_.members_.end() ? nullptr : &it->second;
    }
    void Next() override { ++pos_; }
    bool Eof() const override { return !list_ || pos_ >= list_->size(); }
    std::string Text(std::string_view) override { return {}; }
    // Valid only while Eof is false.
    const std::string& Current() const { return (*list_)[pos_]; }

   private:
    GroupPlanReport& report_;
    const std::vector<std::string>* list_ = nullptr;
    std::size_t pos_ = 0;
  };

  // The group of the master row at data_'s position; valid only while data_ is on a row.
  const PlanGroup& Group() const { return groups_[data_.pos()]; }
  void Build(const PlanOptions& options);

  accounting::Accounting& acc_;
  std::vector<PlanGroup> groups_;
  std::map<std::int64_t, std::vector<std::string>> members_;
  RowData data_;
  Members members_data_;
  // Position within the current group; each group header sets it to 1.
  int row_ = 0;
  int printed_ = 0;
  // The x of member lines, set by each group header to the group's indent plus Units(20).
  double account_x_ = Units(20);
};

void GroupPlanReport::Build(const PlanOptions& options) {
  SetReportPage(def, acc_);
  def.title = "Group plan";
  def.master = &data_;
  def.sub_data = &members_data_;
  const double width = def.PrintableWidth();
  def.page_header = PlanHeader(acc_, options, width);
  def.page_footer = PlanFooter(options, width);
  def.before_print = [this] {
    row_ = 0;
    printed_ = 0;
  };

  Band titles(BandKind::ColumnHeader, 6);
  titles.AddLabel("lblNumber", 0, 30, Align::Left, "Num.");
  titles.AddLabel("lblName", 30, width - 30, Align::Left, "Name");
  Embolden(titles);
  titles.frame_bottom = true;
  def.column_header = std::move(titles);

  report::Group group;
  // Each group has its own number, so every master row opens a new group and its header prints
  // once.
  group.expression = [this] { return std::to_string(Group().no); };
  group.header = Band(BandKind::GroupHeader, 6);
  group.header.AddLabel("lblGroup", 0, width).bold = true;
  group.header.before_print = [this, width](Band& band, bool&) {
    const PlanGroup& g = Group();
    // Starting at 1 makes row_++ % 2 == 1 true for the first member, so each group's list starts
    // with a stripe.
    row_ = 1;
    auto& caption = band.Item("lblGroup");
    caption.caption = g.name;
    caption.font_size = g.level == 0 ? 12 : 10;
    // Level 0 starts at the margin in 12 point, and level n is indented Units(20 * n) in 10 point;
    // for example, level 2 starts at about 10.58, with its members at about 15.88.
    caption.x = g.level == 0 ? 0 : Units(20 * g.level);
    caption.width = width - caption.x;
    account_x_ = caption.x + Units(20);
  };
  def.groups.push_back(std::move(group));

  Band member(BandKind::SubDetail, 4.5);
  member.AddLabel("lblAccount", 0, width).font_size = 9;
  const report::Rgb stripe = StripeColour(acc_);
  member.before_print = [this, stripe, width](Band& band, bool&) {
    auto& text = band.Item("lblAccount");
    text.caption = members_data_.Current();
    text.x = account_x_;
    text.width = width - account_x_;
    band.colour = row_++ % 2 == 1 ? stripe : report::kWhite;
    // Only member lines are counted for the summary, not group headers.
    ++printed_;
  };
  def.sub_detail = std::move(member);

  Band summary(BandKind::Summary, 7);
  summary.AddLabel("lblCount", 0, 80).bold = true;
  summary.before_print = [this](Band& band, bool&) {
    band.Item("lblCount").caption = std::to_string(printed_) + " accounts printed";
  };
  def.summary = std::move(summary);
}

}  // namespace

// Levels 0 and 1 have fixed headings; the others take the level's caption in the program language.
std::string PlanHeading(accounting::Accounting& acc, int level) {
  if (level == 0) return "Accounts plan";
  if (level == 1) return "Debitor / creditor plan";
  return acc.codes().LevelCaption(acc.state.prog_lang, level) + " plan";
}

std::unique_ptr<report::PageSource> MakePlanReport(accounting::Accounting& acc, const PlanOptions& options) {
  // The definition's callbacks capture this report object, so it is made shared and handed to the
  // generator together with def.
  auto report = std::make_shared<PlanReport>(acc, options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

std::unique_ptr<report::PageSource> MakeGroupPlanReport(accounting::Accounting& acc, const PlanOptions& options) {
  // Only levels 0 and 1 have group tables.
  if (options.level > 1) return nullptr;
  auto report = std::make_shared<GroupPlanReport>(acc, options);
  return std::make_unique<report::BandReportGenerator>(report->def, report);
}

}  // namespace qv::reports
