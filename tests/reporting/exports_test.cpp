/*
 * Tests report exports. A sample report's page generator goes to ExportReport in each format, and
 * the written file is read back with outside tools or readers to check its texts, its row layout
 * and its error messages. The tests also cover the table flattening behind CSV and XLSX, the
 * painter's clipping, the saved report file's round trip, and its refusal of damaged or foreign
 * bytes. Other tests check that a failed or interrupted export leaves no file behind and that
 * temporaries of ended processes are swept. Files go into dir_ from TempDir, and several tests
 * list that folder and expect it empty, so it must start empty for each test.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <QImage>
#include <QPainter>

#include "reporting/engine/exports.h"
#include "reporting/engine/painter.h"
#include "reporting/engine/report_file.h"
#include "reporting/engine/table_export.h"
#include "outside_readers.h"
#include "sample_report.h"
#include "support/test_db.h"

namespace qv::test {
namespace {

// Runs the command through popen, with stderr thrown away, and returns all of its stdout read in
// 4096-byte chunks. A reader tool that is missing therefore gives empty text, which the callers'
// find checks then fail on.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  std::array<char, 4096> buf{};
  while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  ::pclose(pipe);
  return out;
}

// True whenever stat succeeds, so folders count as well as files; used to prove nothing is left at
// a target that failed.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Rows chosen for quoting: a comma, embedded double quotes and non-ASCII text, plus a fractional
// amount. The last row is in group B, so the export has two group headers and two count lines.
std::vector<SampleRow> QuotingRows() {
  return {{"A", "plain", 1250.5}, {"A", "with, comma", 2}, {"A", "say \"hi\"", 3}, {"B", "æøå €", 4}};
}

// The SampleReport and its generator both live until ExportReport returns. On success the value
// holds the written count, which the callers compare with 1 to show that several pages came out.
Result<int> Export(std::vector<SampleRow> rows, report::ExportFormat format, const std::string& path) {
  SampleReport r(std::move(rows));
  auto gen = r.Generator();
  return report::ExportReport(*gen, format, path);
}

class ExportsTest : public ::testing::Test {
 protected:
  std::string dir_ = TempDir();
};

// A field gets quotes only for a comma, a double quote or a line break, and inner quotes are
// doubled. For example, say "x" becomes "say ""x""" inside outer quotes, and an empty field stays
// empty rather than becoming "".
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {{"plain", "plain"},
                                                       {"a,b", "\"a,b\""},
                                                       {"say \"x\"", "\"say \"\"x\"\"\""},
                                                       {"two\nlines", "\"two\nlines\""},
                                                       {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(report::CsvField(in), out) << in;
}

// One heading row from the column titles, then the body rows with each text
// under its title: no page headings, page footers or repeated titles, amounts
// as plain numbers.
TEST_F(ExportsTest, CsvIsOneTableUnderTheColumnTitles) {
  const std::string path = dir_ + "/r.csv";
  auto written = Export(QuotingRows(), report::ExportFormat::Csv, path);
  ASSERT_TRUE(written) << written.error();
  // Every row ends in CRLF and has two fields. Group headers ("A,") and count lines ("3 rows,")
  // carry an empty second field, and only "Amount, total" needs quotes among the titles.
  EXPECT_EQ(ReadWholeFile(path),
            "Text,\"Amount, total\"\r\nA,\r\nplain,1250.5\r\n\"with, comma\",2\r\n\"say \"\"hi\"\"\",3\r\n3 rows,\r\n"
            "B,\r\næøå €,4\r\n1 rows,\r\nEnd of sample,\r\n");

  // Over several pages the titles come once and every row stays whole.
  written = Export(ManyRows(150, 40), report::ExportFormat::Csv, path);
  ASSERT_TRUE(written);
  // 150 rows span several pages, so the single title row checked below means that titles repeated
  // per page were dropped.
  EXPECT_GT(*written, 1);
  // kCsvReader gives each row as its fields joined by "|", hence "Text|Amount, total".
  const auto rows = ReadBack(kCsvReader, path);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "Text|Amount, total");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Text|Amount, total"), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "footer|"), 0);
  // Rows 0, 77 and 149 lie on the first, a middle and the last page, and each must appear exactly
  // once: no row is split or repeated at a page break.
  for (int i : {0, 77, 149})
    EXPECT_EQ(std::count(rows.begin(), rows.end(), fmt::format("row {}|{}", i, i)), 1) << i;
  EXPECT_EQ(rows.back(), "End of sample|");
}

TEST_F(ExportsTest, XlsxHasOneHeadingRowAndNumberCellsUnderTheAmountTitle) {
  const std::string path = dir_ + "/r.xlsx";
  auto written = Export(ManyRows(150, 40), report::ExportFormat::Xlsx, path);
  ASSERT_TRUE(written) << written.error();
  ASSERT_GT(*written, 1);
  const auto rows = ReadBack(kXlsxReader, path);
  ASSERT_EQ(rows.size(), 1u + 4 * (1 + 1) + 150 + 1);  // titles, per group header and count, rows, summary
  EXPECT_EQ(rows[0], "A=text:Text B=text:Amount, total");
  EXPECT_EQ(rows[1], "A=text:G0");
  EXPECT_EQ(rows[2], "A=text:row 0 B=number:0");
  // Group 0 takes indices 1 to 42 (header, 40 rows, count) and group 1 takes 43 to 84. Group 2's
  // header is then at 85 and its rows start at 86 with row 80, so index 101 holds row 95.
  EXPECT_EQ(rows[101], "A=text:row 95 B=number:95");  // the third group's sixteenth row
  EXPECT_EQ(rows.back(), "A=text:End of sample");

  written = Export(QuotingRows(), report::ExportFormat::Xlsx, path);
  ASSERT_TRUE(written);
  const auto quoting = ReadBack(kXlsxReader, path);
  ASSERT_GE(quoting.size(), 8u);
  // XLSX cells keep texts unquoted and amounts as number cells. Index 7 is group B's first row:
  // titles at 0, A at 1, three rows at 2 to 4, the count at 5 and B at 6.
  EXPECT_EQ(quoting[2], "A=text:plain B=number:1250.5");
  EXPECT_EQ(quoting[3], "A=text:with, comma B=number:2");
  EXPECT_EQ(quoting[7], "A=text:æøå € B=number:4");
}

// A text under no title gets a column of its own, placed where it prints;
// two texts under one title share its cell.
TEST(ReportTable, TextsUnderNoTitleGetTheirOwnColumn) {
  report::Page page;
  page.line_count = 3;
  // Each text's y is derived from its line, so line order and vertical order agree.
  const auto text = [&](int line, double x, double width, std::string s, report::TextRole role,
                        std::optional<double> value = std::nullopt) {
    report::TextItem t;
    t.line = line;
    t.x = x;
    t.width = width;
    t.y = line * 5;
    t.text = std::move(s);
    t.role = role;
    t.value = value;
    page.texts.push_back(t);
  };
  text(0, 80, 30, "Budget", report::TextRole::ColumnTitle);
  text(0, 120, 30, "Actual", report::TextRole::ColumnTitle);
  text(1, 10, 60, "3000 Sales", report::TextRole::Body);
  text(1, 80, 30, "-22,492,224.00", report::TextRole::Body, -22492224.0);
  text(1, 120, 30, "12.50", report::TextRole::Body, 12.5);
  text(2, 10, 40, "Total", report::TextRole::Body);
  text(2, 40, 30, "of sales", report::TextRole::Body);
  struct OnePage : report::PageSource {
    std::optional<report::Page> page;
    // Exchange hands the page out once and then yields nullopt, which ends TabulateReport's
    // reading.
    std::optional<report::Page> NextPage() override { return std::exchange(page, std::nullopt); }
    std::string Title() const override { return "t"; }
  } source;
  source.page = page;
  const auto table = report::TabulateReport(source);
  EXPECT_EQ(table.headings, (std::vector<std::string>{"", "Budget", "Actual"}));
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0][0].text, "3000 Sales");
  // The cell's number comes from the item's value, not from its printed text with grouping commas.
  EXPECT_EQ(table.rows[0][1].number, -22492224.0);
  EXPECT_EQ(report::PlainNumber(*table.rows[0][1].number), "-22492224");
  // In binary, 0.1 + 0.2 is slightly above 0.3, yet PlainNumber prints "0.3", so float noise never
  // reaches the file.
  EXPECT_EQ(report::PlainNumber(0.1 + 0.2), "0.3");
  EXPECT_EQ(table.rows[1][0].text, "Total of sales");
  EXPECT_TRUE(table.rows[1][1].Empty());
}

TEST_F(ExportsTest, PdfSvgOdtAndHtmlCarryTheTexts) {
  struct Case {
    report::ExportFormat format;
    std::string reader;
  };
  // Each format is turned into searchable text: pdftotext for PDF, the raw file for SVG and HTML,
  // and content.xml unzipped from the ODT.
  const Case cases[] = {{report::ExportFormat::Pdf, "pdftotext -layout '{}' -"},
                        {report::ExportFormat::Svg, "cat '{}'"},
                        {report::ExportFormat::Odt, "unzip -p '{}' content.xml"},
                        {report::ExportFormat::Html, "cat '{}'"}};
  for (const auto& c : cases) {
    const auto& info = report::InfoOf(c.format);
    const std::string path = dir_ + "/r." + info.extension;
    auto written = Export(ManyRows(150, 40), c.format, path);
    ASSERT_TRUE(written) << written.error();
    EXPECT_GT(*written, 1) << info.name;
    std::string command = c.reader;
    // The single-quoted {} placeholder in the template is replaced by the file path.
    command.replace(command.find("{}"), 2, path);
    const std::string text = Output(command);
    // "40 rows" is a group's count line, and "page 2" can only appear when a second page was
    // produced.
    for (const char* expected : {"row 0", "row 149", "40 rows", "End of sample", "page 2"})
      EXPECT_NE(text.find(expected), std::string::npos) << info.name << " lacks " << expected;
  }
  // r.pdf is still there from the loop, and pdfinfo's page size line must name A4.
  EXPECT_NE(Output("pdfinfo '" + dir_ + "/r.pdf'").find("A4"), std::string::npos);
}

TEST_F(ExportsTest, SavedReportReopensToIdenticalPages) {
  SampleReport r(ManyRows(300, 7));
  const auto pages = r.AllPages();
  const std::string path = dir_ + "/r.QRP";
  auto gen = r.Generator();
  ASSERT_TRUE(report::ExportReport(*gen, report::ExportFormat::Qrp, path));
  auto loaded = report::ReadReportFile(path);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->title, "Sample");
  ASSERT_EQ(loaded->pages.size(), static_cast<int>(pages.size()));
  // The loaded pages must equal the generator's pages one by one, so every stored field has to
  // survive the write and the read.
  for (int i = 0; i < loaded->pages.size(); ++i) EXPECT_EQ(loaded->pages.At(i), pages[static_cast<size_t>(i)]);
}

// Files of the first layout, without the texts' dates, roles and clipping, still open.
TEST_F(ExportsTest, ASavedReportOfTheFirstVersionStillOpens) {
  // Fixed files kept in the source tree under QV_SOURCE_DIR, one in the first layout and one in
  // the current one.
  const std::string folder = std::string(QV_SOURCE_DIR) + "/tests/fuzz/corpus/report_file/";
  auto old = report::ReadReportFile(folder + "version1.QRP");
  ASSERT_TRUE(old) << old.error();
  ASSERT_EQ(old->pages.size(), 1);
  const auto page = old->pages.At(0);
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_EQ(page.texts[1].text, "1,250.50");
  EXPECT_EQ(page.texts[1].value, 1250.5);
  // Fields absent from the first layout come back as defaults: date 0 and role Body.
  EXPECT_EQ(page.texts[1].date, 0);
  EXPECT_EQ(page.texts[0].role, report::TextRole::Body);
  auto current = report::ReadReportFile(folder + "two_pages.QRP");
  ASSERT_TRUE(current) << current.error();
  ASSERT_EQ(current->pages.size(), 2);
  EXPECT_EQ(current->pages.At(1).texts[0].role, report::TextRole::ColumnTitle);
  EXPECT_EQ(current->pages.At(1).texts[1].date, 20260110);
  EXPECT_TRUE(current->pages.At(1).texts[1].clip);
}

// A clipped text leaves the page beyond its box white; an unclipped one runs on.
TEST(Painter, AClippedTextStopsAtItsBox) {
  // At 8 dots per mm, the 100 by 20 mm page becomes an 800 by 160 pixel image; dots per meter are
  // 8000 to match.
  constexpr double kDotsPerMm = 8;
  const auto ink_right_of = [&](bool clip, double edge_mm) {
    report::Page page;
    page.width = 100;
    page.height = 20;
    report::TextItem t;
    t.x = 5;
    t.y = 5;
    t.width = 20;
    t.height = 5;
    t.text = "A very long text that runs far beyond its column";
    t.clip = clip;
    page.texts.push_back(t);
    QImage image(static_cast<int>(page.width * kDotsPerMm), static_cast<int>(page.height * kDotsPerMm),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(kDotsPerMm * 1000));
    image.setDotsPerMeterY(static_cast<int>(kDotsPerMm * 1000));
    QPainter painter(&image);
    report::RenderPage(page, painter, kDotsPerMm);
    painter.end();
    // Counts the pixels with gray below 128 from column edge_mm * 8 to the right edge.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = static_cast<int>(edge_mm * kDotsPerMm); x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
  };
  // The box runs from x 5 for 20 mm and so ends at 25 mm. Beyond 25.5 mm (pixel 204) a clipped
  // text must leave no ink, while an unclipped one must.
  EXPECT_EQ(ink_right_of(true, 25.5), 0);
  EXPECT_GT(ink_right_of(false, 25.5), 0);
  EXPECT_GT(ink_right_of(true, 10), 0);  // the text's start is still there
}

TEST_F(ExportsTest, DamagedTruncatedForeignAndOtherVersionFilesAreRefused) {
  const std::string good = dir_ + "/good.QRP";
  {
    SampleReport r(ManyRows(100, 10));
    auto gen = r.Generator();
    ASSERT_TRUE(report::ExportReport(*gen, report::ExportFormat::Qrp, good));
  }
  const std::string bytes = ReadWholeFile(good);
  struct Case {
    std::string name;
    std::string content;
    std::string message;
  };
  std::string flipped = bytes;
  // XOR with a non-zero mask always changes the byte, so the middle of a valid file no longer
  // matches its content.
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x5A);
  std::string other_version = bytes;
  other_version[11] = 3;  // the version number follows the 8-byte mark, big-endian
  const Case cases[] = {
      {"flipped", flipped, "damaged or incomplete"},
      {"truncated", bytes.substr(0, bytes.size() - 9), "damaged or incomplete"},
      {"cut in a page", bytes.substr(0, bytes.size() / 3), "damaged or incomplete"},
      {"other version", other_version, "version 3; this program reads versions 1 to 2"},
      {"not a report", "%PDF-1.4 something else", "is not a Quorvant report file"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_ + "/bad.QRP";
    // Every case overwrites the same bad.QRP before it is read.
    std::ofstream(path, std::ios::binary) << c.content;
    auto loaded = report::ReadReportFile(path);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_NE(loaded.error().find(c.message), std::string::npos) << c.name << ": " << loaded.error();
  }
  auto missing = report::ReadReportFile(dir_ + "/none.QRP");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "File does not exist");
}

TEST_F(ExportsTest, AnUnwritablePathGivesAMessageAndLeavesNothingBehind) {
  ::mkdir((dir_ + "/locked").c_str(), 0500);
  for (const auto& info : report::ExportFormats()) {
    for (const std::string& path :
         {dir_ + "/missing/r." + std::string(info.extension), dir_ + "/locked/r." + std::string(info.extension)}) {
      if (::geteuid() == 0 && path.find("/locked/") != std::string::npos) continue;  // root writes anywhere
      auto written = Export(ManyRows(10, 5), info.format, path);
      ASSERT_FALSE(written) << path;
      EXPECT_NE(written.error().find("Cannot write the report to " + path), std::string::npos) << written.error();
      EXPECT_FALSE(Exists(path));
    }
  }
  // Nothing at all, temporaries included, may remain in the locked folder after every format has
  // failed there.
  EXPECT_EQ(Output("ls -A '" + dir_ + "/locked'"), "");
}

TEST_F(ExportsTest, AFailedExportKeepsTheEarlierFile) {
  // A target that is a folder cannot be replaced: the old content stays.
  const std::string path = dir_ + "/keep.csv";
  std::ofstream(path) << "earlier";
  ::mkdir((path + ".d").c_str(), 0700);
  // The first export overwrites the "earlier" text, so its CSV rows are found in the file.
  auto ok = Export(ManyRows(3, 5), report::ExportFormat::Csv, path);
  ASSERT_TRUE(ok);
  EXPECT_NE(ReadWholeFile(path).find("row 2"), std::string::npos);
  // The target is the folder made above; writing onto it must fail.
  auto onto_folder = Export(ManyRows(3, 5), report::ExportFormat::Xlsx, path + ".d");
  EXPECT_FALSE(onto_folder);
}

// The first page of a sample, then the engine failure a lost server gives.
class FailingSource : public report::PageSource {
 public:
  // sample_ is declared before pages_, so it is built first and its Generator can be taken in this
  // initializer.
  FailingSource() : sample_(ManyRows(3, 5)), pages_(sample_.Generator()) {}
  std::optional<report::Page> NextPage() override {
    // The first call yields a real page and each later call throws, so the export fails after
    // something has already been written.
    if (++calls_ > 1) throw EngineError(engine_code::kConnectionLost, "server closed the connection");
    return pages_->NextPage();
  }
  std::string Title() const override { return pages_->Title(); }

 private:
  SampleReport sample_;
  std::unique_ptr<report::BandReportGenerator> pages_;
  int calls_ = 0;
};

TEST_F(ExportsTest, AnEngineFailureWhileWritingLeavesNoTemporary) {
  for (const auto& info : report::ExportFormats()) {
    const std::string path = dir_ + "/r." + std::string(info.extension);
    FailingSource source;
    // ExportReport must let the EngineError through, and the folder listing must then be empty:
    // neither the target nor a temporary remains.
    EXPECT_THROW((void)report::ExportReport(source, info.format, path), EngineError) << info.name;
    EXPECT_EQ(Output("ls -A '" + dir_ + "'"), "") << info.name;
  }
}

TEST_F(ExportsTest, TemporariesOfAKilledRunAreRemovedThoseOfALiveOneKept) {
  // A process that has ended, and two that run: this one and the first.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string path = dir_ + "/r.pdf";
  // Names a temporary ".<target>.<pid>.tmp" beside the target and dates it an hour back.
  const auto made = [&](pid_t pid, const std::string& target = "r.pdf") {
    const std::string temp = dir_ + "/." + target + "." + std::to_string(pid) + ".tmp";
    std::ofstream(temp) << "partial";
    std::filesystem::last_write_time(temp, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return temp;
  };
  const auto stale = made(ended);
  const auto own = made(::getpid());
  const auto other = made(1);
  const auto other_report = made(ended, "other.pdf");
  // Only the ended process's temporary for r.pdf is removed and reported. Those of this process
  // and of pid 1, and the one for another target, stay.
  EXPECT_EQ(report::RemoveStaleReportTemporaries(path), std::vector<std::string>{stale});
  EXPECT_FALSE(Exists(stale));
  for (const auto& kept : {own, other, other_report}) EXPECT_TRUE(Exists(kept)) << kept;
}

}  // namespace
}  // namespace qv::test
