/*
 * Supplies an in-memory dataset and a band report built over it, so engine tests can page through
 * known rows. RowData is the report's master dataset, walked with First, Next and Eof and read
 * through Text and Number. SampleReport fills a ReportDefinition whose callbacks share the
 * in_group counter. The group header resets it, each printed detail row raises it and picks its
 * stripe colour from it, and the group footer prints it. Generator and AllPages run a
 * BandReportGenerator over that definition.
 */
#pragma once
// A small band report over rows kept in memory, for the engine's tests.
#include <memory>
#include <string>
#include <vector>

#include "reporting/engine/band_report.h"

namespace qv::test {

struct SampleRow {
  std::string group;
  std::string text;
  double amount = 0;
};

class RowData : public report::DataSet {
 public:
  explicit RowData(std::vector<SampleRow> rows) : rows_(std::move(rows)) {}
  void First() override { pos_ = 0; }
  void Next() override { ++pos_; }
  bool Eof() const override { return pos_ >= rows_.size(); }
  // Reads the current row without a bounds check, so call it only while Eof is false. The amount's
  // text is truncated to an integer: 12.7 gives "12". Unknown fields give "".
  std::string Text(std::string_view field) override {
    const auto& r = rows_[pos_];
    if (field == "group") return r.group;
    if (field == "text") return r.text;
    if (field == "amount") return std::to_string(static_cast<long long>(r.amount));
    return "";
  }
  // Only "amount" is numeric; every other field gives nullopt.
  std::optional<double> Number(std::string_view field) override {
    if (field == "amount") return rows_[pos_].amount;
    return std::nullopt;
  }
  size_t position() const { return pos_; }

 private:
  std::vector<SampleRow> rows_;
  size_t pos_ = 0;
};

// Page header "Sample" with the page number, a group per `group` value with
// a footer counting its rows, detail rows, a summary and a page footer.
struct SampleReport {
  // data is initialised from rows before this body runs. def.master and the lambdas hold pointers
  // to this object, so it must stay at its address while a generator uses def.
  explicit SampleReport(std::vector<SampleRow> rows) : data(std::move(rows)) {
    def.title = "Sample";
    def.master = &data;
    def.page_header = report::Band(report::BandKind::PageHeader, 8);
    def.page_header->AddLabel("title", 0, 100, report::Align::Left, "Sample");
    def.page_header->AddPageNumber("page", 150, 40);
    def.column_header = report::Band(report::BandKind::ColumnHeader, 5);
    def.column_header->AddLabel("h1", 0, 50, report::Align::Left, "Text");
    def.column_header->AddLabel("h2", 150, 40, report::Align::Right, "Amount, total");
    report::Group group;
    // The group expression reads the current row's group value.
    group.expression = [this] { return data.Text("group"); };
    group.header.AddData("g", "group", 0, 100).caption = "";
    group.header.before_print = [this](report::Band&, bool&) { in_group = 0; };
    group.footer = report::Band(report::BandKind::GroupFooter, 5);
    group.footer->AddLabel("count", 0, 100);
    group.footer->before_print = [this](report::Band& band, bool&) {
      band.Item("count").caption = std::to_string(in_group) + " rows";
      band.frame_bottom = true;
    };
    def.groups.push_back(std::move(group));
    def.detail = report::Band(report::BandKind::Detail, 5);
    def.detail->AddData("text", "text", 0, 100);
    def.detail->AddData("amount", "amount", 150, 40, report::Align::Right);
    // Rows whose text is "skip" are not printed and not counted. Counts 1, 2, 3 give white, the
    // colour, white, so each group's first printed row is white.
    def.detail->before_print = [this](report::Band& band, bool& print) {
      print = data.Text("text") != "skip";
      if (print) ++in_group;
      band.colour = in_group % 2 == 0 ? 0xDDEEFF : report::kWhite;
    };
    def.summary = report::Band(report::BandKind::Summary, 5);
    def.summary->AddLabel("end", 0, 100, report::Align::Left, "End of sample");
    def.page_footer = report::Band(report::BandKind::PageFooter, 5);
    def.page_footer->AddLabel("foot", 0, 100, report::Align::Left, "footer");
  }

  std::unique_ptr<report::BandReportGenerator> Generator() {
    return std::make_unique<report::BandReportGenerator>(def);
  }
  std::vector<report::Page> AllPages() {
    auto gen = Generator();
    std::vector<report::Page> pages;
    while (auto p = gen->NextPage()) pages.push_back(std::move(*p));
    return pages;
  }

  RowData data;
  report::ReportDefinition def;
  int in_group = 0;
};

// Integer division groups the rows: n = 5, per_group = 2 gives G0, G0, G1, G1, G2. per_group must
// be positive. Each row's amount equals its index.
inline std::vector<SampleRow> ManyRows(int n, int per_group) {
  std::vector<SampleRow> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({"G" + std::to_string(i / per_group), "row " + std::to_string(i), static_cast<double>(i)});
  return rows;
}

}  // namespace qv::test
