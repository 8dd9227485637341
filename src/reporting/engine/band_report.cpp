/*
 * Lays a band report out lazily into Page display lists. NextPage drives a small state machine.
 * Start runs the report handler and opens the first page. Each ProcessRecord prints the footers
 * and headers of changed groups, then the detail and sub-detail bands of one master record. Finish
 * prints the remaining footers and the summary. PrintBand and Emit share the y_ cursor and the
 * open page_; a band that would pass BodyBottom ends the page and starts another. EndPage places
 * the footer and queues the finished page in ready_, from which NextPage hands pages out.
 */
#include "band_report.h"

#include <algorithm>
#include <stdexcept>

namespace qv::report {

namespace {

// 25.4 millimetres per inch over 72 points per inch.
constexpr double kMmPerPoint = 25.4 / 72.0;

// Height of one text line of a font, with the usual leading.
double LineHeight(double font_size) { return font_size * kMmPerPoint * 1.3; }

// The number of newlines plus one: "a\nb" gives 2, and an empty caption still gives 1.
int LineCount(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

PrintItem& Band::Item(std::string_view name) {
  for (auto& item : items)
    if (item.name == name) return item;
  throw std::out_of_range("report band has no item " + std::string(name));
}

PrintItem& Band::AddLabel(std::string name, double x, double width, Align align, std::string caption) {
  PrintItem item;
  item.name = std::move(name);
  item.x = x;
  item.width = width;
  item.align = align;
  item.caption = std::move(caption);
  // The returned reference holds only until the next Add on the same band, since the vector may
  // reallocate.
  return items.emplace_back(std::move(item));
}

PrintItem& Band::AddData(std::string name, std::string field, double x, double width, Align align) {
  // Built as a label, then switched to a data item; its caption stays empty.
  PrintItem& item = AddLabel(std::move(name), x, width, align);
  item.kind = ItemKind::DataText;
  item.field = std::move(field);
  return item;
}

PrintItem& Band::AddPageNumber(std::string name, double x, double width, Align align) {
  // ItemText appends the page number to this caption, giving "page 3".
  PrintItem& item = AddLabel(std::move(name), x, width, align, "page ");
  item.kind = ItemKind::PageNumber;
  return item;
}

std::vector<const TextItem*> Page::LineTexts(int n) const {
  std::vector<const TextItem*> out;
  for (const auto& t : texts)
    if (t.line == n) out.push_back(&t);
  // A stable sort keeps items with equal x in the order they were emitted.
  std::stable_sort(out.begin(), out.end(), [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
  return out;
}

std::string Page::PlainText() const {
  std::string out;
  for (int n = 0; n < line_count; ++n) {
    std::string row;
    for (const TextItem* t : LineTexts(n)) {
      // Empty texts are skipped so that no double spaces appear; a line with no text still yields
      // an empty row.
      if (t->text.empty()) continue;
      if (!row.empty()) row += ' ';
      row += t->text;
    }
    out += row;
    out += '\n';
  }
  return out;
}

BandReportGenerator::BandReportGenerator(ReportDefinition& def, std::shared_ptr<void> owner)
    : def_(def), owner_(std::move(owner)) {}

BandReportGenerator::~BandReportGenerator() = default;

std::optional<Page> BandReportGenerator::NextPage() {
  // One record may finish no page, so a call may take several steps before a page is ready or the
  // report is done.
  while (ready_.empty() && !done_) {
    if (!started_) {
      Start();
    } else if (def_.master && !def_.master->Eof()) {
      ProcessRecord();
    } else {
      Finish();
    }
  }
  // Once done and drained, every further call returns nullopt.
  if (ready_.empty()) return std::nullopt;
  Page page = std::move(ready_.front());
  ready_.pop_front();
  return page;
}

void BandReportGenerator::Start() {
  started_ = true;
  if (def_.before_print) def_.before_print();
  if (def_.master) def_.master->First();
  // Before the first record, any_record_ is false, so changed stays 0 and every group header
  // prints.
  group_values_.assign(def_.groups.size(), std::string());
  StartPage();
}

void BandReportGenerator::ProcessRecord() {
  const size_t n = def_.groups.size();
  std::vector<std::string> values(n);
  for (size_t i = 0; i < n; ++i) values[i] = def_.groups[i].expression ? def_.groups[i].expression() : std::string();
  size_t changed = 0;
  // changed is the index of the outermost group whose value differs, or n when none does:
  // ["A","x"] followed by ["A","y"] gives 1.
  if (any_record_) {
    changed = n;
    for (size_t i = 0; i < n; ++i)
      if (values[i] != group_values_[i]) {
        changed = i;
        break;
      }
    // Footers run from the innermost group outward down to changed; the master has already moved
    // on, so data items in a footer read the new record.
    for (size_t i = n; i-- > changed;)
      if (def_.groups[i].footer) PrintBand(*def_.groups[i].footer);
  }
  group_values_ = values;
  for (size_t i = changed; i < n; ++i) {
    // No page break is made while the page has no body lines, so the first group does not leave an
    // empty page behind.
    if (def_.groups[i].new_page && body_lines_ > 0) {
      EndPage();
      StartPage();
    }
    PrintBand(def_.groups[i].header);
  }
  any_record_ = true;
  if (def_.detail) PrintBand(*def_.detail);
  if (def_.sub_detail && def_.sub_data) {
    // The sub-data set restarts from First() for every master record.
    for (def_.sub_data->First(); !def_.sub_data->Eof(); def_.sub_data->Next()) PrintBand(*def_.sub_detail);
  }
  // The master advances last, so the group expressions and all data items above read the same
  // record.
  def_.master->Next();
}

void BandReportGenerator::Finish() {
  if (any_record_)
    for (size_t i = def_.groups.size(); i-- > 0;)
      if (def_.groups[i].footer) PrintBand(*def_.groups[i].footer);
  if (def_.summary) PrintBand(*def_.summary);
  EndPage();
  done_ = true;
}

void BandReportGenerator::StartPage() {
  ++page_number_;
  page_.emplace();
  page_->width = def_.page_width;
  page_->height = def_.page_height;
  y_ = def_.top_margin;
  body_lines_ = 0;
  if (def_.page_header && (page_number_ > 1 || def_.header_on_first_page)) PrintBand(*def_.page_header);
  if (def_.column_header) PrintBand(*def_.column_header);
}

void BandReportGenerator::EndPage() {
  if (!page_) return;
  if (def_.page_footer && (!done_ || def_.footer_on_last_page)) {
    Band& footer = *def_.page_footer;
    bool print = true;
    if (footer.before_print) footer.before_print(footer, print);
    if (print) {
      // The footer is placed at the page bottom whatever y_ is, and bypasses PrintBand, so it
      // never breaks a page or counts as a body line.
      y_ = def_.page_height - def_.bottom_margin - BandHeight(footer);
      Emit(footer, BandHeight(footer));
    }
  }
  // A page on which every band was left out is no page at all.
  if (page_->line_count > 0) ready_.push_back(std::move(*page_));
  page_.reset();
  // Runs even when the page was dropped for having no lines.
  if (def_.end_of_page) def_.end_of_page(page_number_);
}

double BandReportGenerator::BodyBottom() const {
  // Room for the footer is kept on every page, even when its handler later leaves it out.
  const double footer = def_.page_footer ? BandHeight(*def_.page_footer) : 0.0;
  return def_.page_height - def_.bottom_margin - footer;
}

double BandReportGenerator::BandHeight(const Band& band) const {
  double h = band.height;
  for (const auto& item : band.items)
    if (item.enabled) h = std::max(h, item.y + LineCount(item.caption) * LineHeight(item.font_size));
  return h;
}

std::string BandReportGenerator::ItemText(const PrintItem& item) const {
  switch (item.kind) {
    case ItemKind::Label: return item.caption;
    case ItemKind::PageNumber: return item.caption + std::to_string(page_number_);
    case ItemKind::DataText: {
      DataSet* data = item.data ? item.data : def_.master;
      // No data set, or a data set past its end, yields empty text.
      return data && !data->Eof() ? data->Text(item.field) : std::string();
    }
  }
  return {};
}

void BandReportGenerator::PrintBand(Band& band) {
  bool print = true;
  if (band.before_print) band.before_print(band, print);
  if (!print) return;
  // Headings never cause a page break and are not counted in body_lines_.
  const bool heading = band.kind == BandKind::PageHeader || band.kind == BandKind::ColumnHeader;
  double height = BandHeight(band);
  // The tolerance keeps rounding from breaking a band that fits exactly; a band taller than a
  // whole page body is still emitted on the fresh page.
  if (!heading && y_ + height > BodyBottom() + 1e-9) {
    EndPage();
    StartPage();
  }
  Emit(band, height);
  if (!heading) ++body_lines_;
}

void BandReportGenerator::Emit(const Band& band, double height) {
  Page& page = *page_;
  // Each band takes one logical line index whatever its height; LineTexts and PlainText group
  // texts by it.
  const int line = page.line_count++;
  const double left = def_.left_margin;
  const TextRole role = band.kind == BandKind::PageHeader     ? TextRole::PageHeading
                        : band.kind == BandKind::ColumnHeader ? TextRole::ColumnTitle
                        : band.kind == BandKind::PageFooter   ? TextRole::PageFooter
                                                              : TextRole::Body;
  // The background spans the printable width and is drawn only for non-white bands.
  if (band.colour != kWhite) page.rects.push_back({left, y_, def_.PrintableWidth(), height, band.colour});
  for (const auto& item : band.items) {
    if (!item.enabled) continue;
    std::string text = ItemText(item);
    if (item.on_print) item.on_print(text);
    TextItem t;
    t.x = left + item.x;
    t.y = y_ + item.y;
    t.width = item.width;
    // The text box runs from the item's offset to the band's bottom.
    t.height = height - item.y;
    t.text = std::move(text);
    t.font_size = item.font_size;
    t.bold = item.bold;
    t.align = item.align;
    t.line = line;
    t.role = role;
    t.clip = item.clip;
    if (item.kind == ItemKind::DataText) {
      DataSet* data = item.data ? item.data : def_.master;
      // A figure and a date are attached only to non-empty text, so a blanked cell exports as
      // nothing.
      if (data && !data->Eof() && !t.text.empty()) {
        t.value = data->Number(item.field);
        t.date = data->Date(item.field);
      }
    } else if (item.kind == ItemKind::Label) {
      t.value = item.value;
    }
    page.texts.push_back(std::move(t));
  }
  if (band.frame_top) page.lines.push_back({left, y_, left + def_.PrintableWidth(), y_, 0.2});
  if (band.frame_bottom) page.lines.push_back({left, y_ + height, left + def_.PrintableWidth(), y_ + height, 0.2});
  y_ += height;
}

int ForEachPage(PageSource& source, const std::function<void(const Page&)>& sink) {
  int n = 0;
  // Pulls pages until the source returns nullopt; each page reaches the sink before the next one
  // is made.
  while (auto page = source.NextPage()) {
    sink(*page);
    ++n;
  }
  return n;
}

}  // namespace qv::report
