#pragma once
// The band report engine: a report definition (page, bands, groups, printable
// items, handlers) and the generator that lays it out page by page into
// display lists. Bands print in this order per page and record: page header,
// its column-title child, group headers (outermost first), detail, sub-detail,
// group footers (innermost first), summary, page footer.
//
// Handlers run while the report is generated, in the caller's thread: the
// report's before-print handler once at the start, a band's before-print
// handler every time the band is about to print (it may change captions,
// colour, frame line and the new-page switch, or leave the band out), and the
// end-of-page handler after each finished page.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page.h"

namespace qv::report {

// The data set whose records drive a band. Text() is the display text of a
// field of the current record, Number() the figure behind it when it shows an
// amount (exports write it as a number), Date() the calendar date behind it
// when it shows one (yyyymmdd; exports write it as a date).
class DataSet {
 public:
  virtual ~DataSet() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual std::string Text(std::string_view field) = 0;
  virtual std::optional<double> Number(std::string_view field) { return std::nullopt; }
  virtual std::int32_t Date(std::string_view field) { return 0; }
};

enum class ItemKind { Label, DataText, PageNumber };

// A printable item of a band; x is millimetres from the left margin.
struct PrintItem {
  ItemKind kind = ItemKind::Label;
  std::string name;
  double x = 0;
  double y = 0;  // millimetres below the band's top
  double width = 40;
  Align align = Align::Left;
  double font_size = 9;
  bool bold = false;
  // A label's text, the leading text of the page number ("page ").
  std::string caption;
  // A label's figure when its caption shows an amount.
  std::optional<double> value;
  // A data text's field, read from `data` (the master data set when null).
  std::string field;
  DataSet* data = nullptr;  // not owned
  bool enabled = true;
  // Cut at the item's right edge when painted, so that a long text cannot run
  // into the next column (exports keep the whole text).
  bool clip = false;
  // May rewrite the text about to print.
  std::function<void(std::string& text)> on_print;
};

enum class BandKind { PageHeader, ColumnHeader, GroupHeader, Detail, SubDetail, GroupFooter, Summary, PageFooter };

struct Band {
  explicit Band(BandKind k = BandKind::Detail, double h = 5) : kind(k), height(h) {}

  BandKind kind;
  double height;  // millimetres; grows to fit a text of several lines
  std::vector<PrintItem> items;
  Rgb colour = kWhite;
  bool frame_bottom = false;  // a line under the band
  bool frame_top = false;     // a line over the band
  // Runs before each printing; `print` = false leaves the band out this time.
  std::function<void(Band& band, bool& print)> before_print;

  // The item of that name; throws std::out_of_range when there is none.
  PrintItem& Item(std::string_view name);
  PrintItem& AddLabel(std::string name, double x, double width, Align align = Align::Left, std::string caption = {});
  PrintItem& AddData(std::string name, std::string field, double x, double width, Align align = Align::Left);
  PrintItem& AddPageNumber(std::string name, double x, double width, Align align = Align::Right);
};

struct Group {
  // Its value is read for each record; a change starts a new group.
  std::function<std::string()> expression;
  Band header{BandKind::GroupHeader};
  std::optional<Band> footer;
  bool new_page = false;  // each group starts a new page
};

struct ReportDefinition {
  std::string title;
  double page_width = 210;  // A4 portrait, millimetres
  double page_height = 297;
  double left_margin = 10, right_margin = 10, top_margin = 10, bottom_margin = 10;

  DataSet* master = nullptr;    // not owned; set before the report runs
  DataSet* sub_data = nullptr;  // iterated from First() for every master record

  std::optional<Band> page_header;
  std::optional<Band> column_header;  // the page header's child
  std::vector<Group> groups;          // outermost first
  std::optional<Band> detail;
  std::optional<Band> sub_detail;
  std::optional<Band> summary;
  std::optional<Band> page_footer;
  bool header_on_first_page = true;
  bool footer_on_last_page = true;

  std::function<void()> before_print;
  std::function<void(int page_number)> end_of_page;

  double PrintableWidth() const { return page_width - left_margin - right_margin; }
};

// Anything that yields finished pages one at a time.
class PageSource {
 public:
  virtual ~PageSource() = default;
  // The next page, or nullopt when the report is complete.
  virtual std::optional<Page> NextPage() = 0;
  virtual std::string Title() const = 0;
};

// Lays a report out page by page: each NextPage() reads only as many records
// as the next page needs, so a viewer can show the first page at once and
// memory stays bounded whatever the report's length.
class BandReportGenerator : public PageSource {
 public:
  // `def` must outlive the generator; `owner` keeps whatever holds it alive.
  explicit BandReportGenerator(ReportDefinition& def, std::shared_ptr<void> owner = {});
  ~BandReportGenerator() override;

  std::optional<Page> NextPage() override;
  std::string Title() const override { return def_.title; }
  int pages_made() const { return page_number_; }

 private:
  void Start();
  void ProcessRecord();
  void Finish();
  void StartPage();
  void EndPage();
  // Prints the band when its handler lets it, starting a new page when it does not fit.
  void PrintBand(Band& band);
  void Emit(const Band& band, double height);
  double BandHeight(const Band& band) const;
  std::string ItemText(const PrintItem& item) const;
  double BodyBottom() const;

  ReportDefinition& def_;
  std::shared_ptr<void> owner_;
  std::deque<Page> ready_;
  std::optional<Page> page_;
  double y_ = 0;
  int page_number_ = 0;
  int body_lines_ = 0;  // bands below the headings on the current page
  bool started_ = false;
  bool done_ = false;
  bool any_record_ = false;
  std::vector<std::string> group_values_;
};

// Runs a source to its end and hands every page to `sink`; returns the count.
int ForEachPage(PageSource& source, const std::function<void(const Page&)>& sink);

}  // namespace qv::report
