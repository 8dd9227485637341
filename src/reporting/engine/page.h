#pragma once
// One laid-out page of a report as a plain value: the display list that the
// painter draws and the exports read. Positions and sizes are millimetres from
// the page's top left corner; a page keeps no reference to the data it was
// made from, so finished pages can be stored, saved and reopened alike.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::report {

enum class Align : std::uint8_t { Left, Right, Center };

// 0xRRGGBB.
using Rgb = std::uint32_t;
inline constexpr Rgb kWhite = 0xFFFFFF;
inline constexpr Rgb kBlack = 0x000000;

// What a text is part of: the page's heading or footer, the column titles,
// or the body the exports write as rows under the column titles.
enum class TextRole : std::uint8_t { Body, PageHeading, ColumnTitle, PageFooter };

// One text on the page. `line` numbers the printed band the text belongs to
// (0, 1, ... down the page); texts of one line at one height form one row of
// a spreadsheet or CSV export. `value` holds the figure behind an amount and
// `date` the calendar date behind a date (yyyymmdd, 0 for none) so that
// exports can write them as numbers and dates. A `clip` text is cut at its
// box's right edge when painted.
struct TextItem {
  double x = 0, y = 0, width = 0, height = 0;
  std::string text;
  double font_size = 9;  // points
  bool bold = false;
  Align align = Align::Left;
  Rgb colour = kBlack;
  int line = 0;
  std::optional<double> value;
  std::int32_t date = 0;
  TextRole role = TextRole::Body;
  bool clip = false;
};

// A filled rectangle (band background) or a line (frame under a band, rules).
struct RectItem {
  double x = 0, y = 0, width = 0, height = 0;
  Rgb fill = kWhite;
};

struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double pen_width = 0.2;  // millimetres
};

struct Page {
  double width = 210;  // A4 portrait
  double height = 297;
  std::vector<RectItem> rects;  // drawn first
  std::vector<LineItem> lines;
  std::vector<TextItem> texts;
  int line_count = 0;  // printed bands on the page

  // The texts of printed line `n` in left-to-right order.
  std::vector<const TextItem*> LineTexts(int n) const;
  // Every text of the page in reading order, joined by blanks and line breaks.
  std::string PlainText() const;

  friend bool operator==(const Page&, const Page&) = default;
};

inline bool operator==(const TextItem& a, const TextItem& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.text == b.text &&
         a.font_size == b.font_size && a.bold == b.bold && a.align == b.align && a.colour == b.colour &&
         a.line == b.line && a.value == b.value && a.date == b.date && a.role == b.role && a.clip == b.clip;
}
inline bool operator==(const RectItem& a, const RectItem& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.fill == b.fill;
}
inline bool operator==(const LineItem& a, const LineItem& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.pen_width == b.pen_width;
}

}  // namespace qv::report
