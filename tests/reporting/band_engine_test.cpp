/*
 * Checks the band report engine through a sample report: the order of bands, group headers and
 * footers, suppressed rows, and the summary and page footer. It also covers page breaks that
 * repeat the headings and keep bands above the bottom margin, groups forced onto new pages, pages
 * made on demand, and items disabled or rewritten when printed. Page text is compared line by
 * line.
 */
#include <gtest/gtest.h>

#include "reporting/engine/band_report.h"
#include "sample_report.h"

namespace qv::test {
namespace {

// Splits the page's plain text at each newline. Text after the last newline is dropped, so only
// lines ended by a newline are returned.
std::vector<std::string> Lines(const report::Page& page) {
  std::vector<std::string> out;
  std::string text = page.PlainText();
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

TEST(BandEngine, PrintsBandsInOrderWithGroupsFootersSuppressionAndSummary) {
  // The skip row prints nothing, and group A's footer counts the two rows printed, not the three
  // it was given.
  SampleReport r({{"A", "one", 1}, {"A", "skip", 2}, {"A", "two", 3}, {"B", "three", 4}});
  const auto pages = r.AllPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Lines(pages[0]), (std::vector<std::string>{"Sample page 1", "Text Amount, total", "A", "one 1", "two 3",
                                                       "2 rows", "B", "three 4", "1 rows", "End of sample", "footer"}));
  // The footer's frame line and the second detail row's stripe.
  EXPECT_EQ(pages[0].lines.size(), 2u);
  ASSERT_EQ(pages[0].rects.size(), 1u);
  EXPECT_EQ(pages[0].rects[0].fill, 0xDDEEFFu);
  // Amounts keep their figure for the exports; labels have none.
  const auto row = pages[0].LineTexts(3);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[1]->value, 1.0);
  EXPECT_FALSE(row[0]->value.has_value());
}

TEST(BandEngine, AnEmptyDataSetPrintsHeadingsSummaryAndFooterOnly) {
  SampleReport r({});
  const auto pages = r.AllPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Lines(pages[0]),
            (std::vector<std::string>{"Sample page 1", "Text Amount, total", "End of sample", "footer"}));
}

TEST(BandEngine, BreaksPagesRepeatsHeadingsAndKeepsBandsAboveTheBottomMargin) {
  SampleReport r(ManyRows(200, 1000));
  r.def.bottom_margin = 25;
  const auto pages = r.AllPages();
  ASSERT_GT(pages.size(), 3u);
  int rows = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto lines = Lines(pages[i]);
    EXPECT_EQ(lines.front(), "Sample page " + std::to_string(i + 1));
    EXPECT_EQ(lines[1], "Text Amount, total");
    EXPECT_EQ(lines.back(), "footer");
    for (const auto& t : pages[i].texts) {
      if (t.text == "footer") {
        // With a bottom margin of 25, the footer ends exactly at 297 - 25 = 272, and every other
        // text ends at least 5 above that, by 267.
        EXPECT_NEAR(t.y + t.height, 297 - 25, 1e-9);
      } else {
        EXPECT_LE(t.y + t.height, 297 - 25 - 5 + 1e-9) << t.text;
      }
      if (t.text.rfind("row ", 0) == 0) ++rows;
    }
  }
  EXPECT_EQ(rows, 200);
}

TEST(BandEngine, GroupsOnANewPageWhenTheSwitchIsOn) {
  SampleReport r(ManyRows(6, 2));
  r.def.groups[0].new_page = true;
  const auto pages = r.AllPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(Lines(pages[1])[2], "G1");
  EXPECT_EQ(Lines(pages[2]).back(), "footer");
}

TEST(BandEngine, MakesPagesOnDemandReadingOnlyWhatTheNextPageNeeds) {
  SampleReport r(ManyRows(5000, 50));
  auto gen = r.Generator();
  auto first = gen->NextPage();
  ASSERT_TRUE(first);
  // After the first page, fewer than 200 of the 5000 rows have been read.
  EXPECT_LT(r.data.position(), 200u);
  EXPECT_EQ(gen->pages_made(), 2);  // the second is begun, not finished
  int more = 0;
  while (gen->NextPage()) ++more;
  EXPECT_GT(more, 50);
  EXPECT_FALSE(gen->NextPage());
}

TEST(BandEngine, DisabledItemsAndOnPrintRewriting) {
  SampleReport r({{"A", "one", 1}});
  r.def.page_header->Item("page").enabled = false;
  r.def.detail->Item("text").on_print = [](std::string& text) { text = "<" + text + ">"; };
  const auto lines = Lines(r.AllPages()[0]);
  EXPECT_EQ(lines[0], "Sample");
  EXPECT_EQ(lines[3], "<one> 1");
  // Item throws out_of_range for a name the band does not have.
  EXPECT_THROW(r.def.detail->Item("missing"), std::out_of_range);
}

}  // namespace
}  // namespace qv::test
