#include "table_export.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

namespace qv::report {

namespace {

struct Column {
  double left = 0, right = 0;
  std::string heading;
};

double Overlap(double left, double right, const Column& c) {
  return std::min(right, c.right) - std::max(left, c.left);
}

// Texts of one printed line grouped by their height on the page, top first.
std::vector<std::vector<const TextItem*>> SubRows(std::vector<const TextItem*> texts) {
  std::stable_sort(texts.begin(), texts.end(), [](const TextItem* a, const TextItem* b) { return a->y < b->y; });
  std::vector<std::vector<const TextItem*>> rows;
  for (const TextItem* t : texts) {
    if (rows.empty() || std::abs(rows.back().front()->y - t->y) > 0.5) rows.emplace_back();
    rows.back().push_back(t);
  }
  return rows;
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

class Tabulator {
 public:
  void AddPage(const Page& page) {
    std::map<int, std::vector<const TextItem*>> lines;
    for (const auto& t : page.texts)
      if (!t.text.empty()) lines[t.line].push_back(&t);
    for (auto& [line, texts] : lines) {
      const TextRole role = texts.front()->role;
      if (role == TextRole::ColumnTitle) TakeTitles(texts);
      else if (role == TextRole::Body)
        for (const auto& row : SubRows(texts)) AddRow(row);
    }
  }

  ReportTable Finish(int pages) {
    // Columns left to right; those added for untitled texts fall in place.
    std::vector<std::size_t> order(columns_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return columns_[a].left < columns_[b].left; });
    ReportTable table;
    table.pages = pages;
    for (std::size_t i : order) table.headings.push_back(columns_[i].heading);
    for (auto& cells : rows_) {
      std::vector<TableCell> row(columns_.size());
      for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] < cells.size()) row[k] = std::move(cells[order[k]]);
      table.rows.push_back(std::move(row));
    }
    return table;
  }

 private:
  // The first column titles make the columns; a title band with several rows
  // (a caption over the columns' own) takes the row with the most titles.
  void TakeTitles(const std::vector<const TextItem*>& texts) {
    if (titled_) return;
    titled_ = true;
    const auto rows = SubRows(texts);
    const auto widest = std::max_element(rows.begin(), rows.end(),
                                         [](const auto& a, const auto& b) { return a.size() < b.size(); });
    std::vector<const TextItem*> titles = *widest;
    std::stable_sort(titles.begin(), titles.end(), [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
    for (const TextItem* t : titles) columns_.push_back({t->x, t->x + t->width, OneLine(t->text)});
  }

  // The column the text overlaps most; among columns it overlaps nearly as
  // much, the one holding the edge it is aligned to (an account name that
  // starts at the account column and runs on over the next ones).
  std::size_t ColumnOf(const TextItem& t) {
    constexpr double kNearly = 3;  // millimetres
    const double left = t.x, right = t.x + std::max(t.width, 0.01);
    const double anchor = t.align == Align::Left ? left : t.align == Align::Right ? right : (left + right) / 2;
    std::size_t best = columns_.size();
    double best_overlap = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const double o = Overlap(left, right, columns_[i]);
      if (o > best_overlap + 1e-9) {
        best_overlap = o;
        best = i;
      }
    }
    if (best == columns_.size()) {
      columns_.push_back({left, right, std::string()});
      return best;
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Column& c = columns_[i];
      if (Overlap(left, right, c) >= best_overlap - kNearly && anchor >= c.left - 0.5 && anchor <= c.right + 0.5)
        return i;
    }
    return best;
  }

  void AddRow(const std::vector<const TextItem*>& texts) {
    std::vector<TableCell> cells;
    for (const TextItem* t : texts) {
      const std::size_t c = ColumnOf(*t);
      if (cells.size() <= c) cells.resize(c + 1);
      TableCell& cell = cells[c];
      if (cell.Empty()) {
        cell.text = t->text;
        cell.number = t->value;
        cell.date = t->date;
      } else {
        // Two texts under one heading read as one.
        cell.text += ' ' + t->text;
        cell.number.reset();
        cell.date = 0;
      }
    }
    rows_.push_back(std::move(cells));
  }

  std::vector<Column> columns_;
  std::vector<std::vector<TableCell>> rows_;
  bool titled_ = false;
};

}  // namespace

ReportTable TabulateReport(PageSource& source) {
  Tabulator tabulator;
  int pages = 0;
  while (auto page = source.NextPage()) {
    tabulator.AddPage(*page);
    ++pages;
  }
  return tabulator.Finish(pages);
}

std::string PlainNumber(double value) {
  // Sums of amounts carry binary noise far below any currency's decimals.
  double v = std::nearbyint(value * 1e6) / 1e6;
  if (v == 0) v = 0;  // no "-0"
  return fmt::format("{}", v);
}

std::string IsoDate(std::int32_t yyyymmdd) {
  return fmt::format("{:04}-{:02}-{:02}", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

}  // namespace qv::report
