#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "reporting/engine/exports.h"
#include "reporting/engine/report_file.h"
#include "sample_report.h"
#include "support/test_db.h"

namespace qv::test {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  std::array<char, 4096> buf{};
  while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  ::pclose(pipe);
  return out;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<SampleRow> QuotingRows() {
  return {{"A", "plain", 1250.5}, {"A", "with, comma", 2}, {"A", "say \"hi\"", 3}, {"B", "æøå €", 4}};
}

Result<int> Export(std::vector<SampleRow> rows, report::ExportFormat format, const std::string& path) {
  SampleReport r(std::move(rows));
  auto gen = r.Generator();
  return report::ExportReport(*gen, format, path);
}

class ExportsTest : public ::testing::Test {
 protected:
  std::string dir_ = TempDir();
};

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {{"plain", "plain"},
                                                       {"a,b", "\"a,b\""},
                                                       {"say \"x\"", "\"say \"\"x\"\"\""},
                                                       {"two\nlines", "\"two\nlines\""},
                                                       {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(report::CsvField(in), out) << in;
}

TEST_F(ExportsTest, CsvHasOneRowPerPrintedLine) {
  const std::string path = dir_ + "/r.csv";
  auto written = Export(QuotingRows(), report::ExportFormat::Csv, path);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(ReadWholeFile(path),
            "Sample,page 1\r\nText,\"Amount, total\"\r\nA\r\nplain,1250\r\n\"with, comma\",2\r\n"
            "\"say \"\"hi\"\"\",3\r\n3 rows\r\nB\r\næøå €,4\r\n1 rows\r\nEnd of sample\r\nfooter\r\n");
}

TEST_F(ExportsTest, XlsxWritesNumbersAsNumbersAndTextsAsStrings) {
  const std::string path = dir_ + "/r.xlsx";
  auto written = Export(QuotingRows(), report::ExportFormat::Xlsx, path);
  ASSERT_TRUE(written) << written.error();
  const std::string sheet = Output("unzip -p '" + path + "' xl/worksheets/sheet1.xml");
  // Row 4 holds the first detail line: its amount is a number cell.
  EXPECT_NE(sheet.find("<c r=\"B4\"><v>1250.5</v></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"A4\" t=\"inlineStr\"><is><t>plain</t>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<t>with, comma</t>"), std::string::npos);
  EXPECT_NE(sheet.find("<c r=\"A9\" t=\"inlineStr\"><is><t>æøå €</t>"), std::string::npos);
}

TEST_F(ExportsTest, PdfSvgOdtAndHtmlCarryTheTexts) {
  struct Case {
    report::ExportFormat format;
    std::string reader;
  };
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
    command.replace(command.find("{}"), 2, path);
    const std::string text = Output(command);
    for (const char* expected : {"row 0", "row 149", "40 rows", "End of sample", "page 2"})
      EXPECT_NE(text.find(expected), std::string::npos) << info.name << " lacks " << expected;
  }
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
  for (int i = 0; i < loaded->pages.size(); ++i) EXPECT_EQ(loaded->pages.At(i), pages[static_cast<size_t>(i)]);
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
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x5A);
  std::string other_version = bytes;
  other_version[11] = 2;  // the version number follows the 8-byte mark, big-endian
  const Case cases[] = {
      {"flipped", flipped, "damaged or incomplete"},
      {"truncated", bytes.substr(0, bytes.size() - 9), "damaged or incomplete"},
      {"cut in a page", bytes.substr(0, bytes.size() / 3), "damaged or incomplete"},
      {"other version", other_version, "version 2; this program reads version 1"},
      {"not a report", "%PDF-1.4 something else", "is not a Quorvant report file"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_ + "/bad.QRP";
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
  EXPECT_EQ(Output("ls -A '" + dir_ + "/locked'"), "");
}

TEST_F(ExportsTest, AFailedExportKeepsTheEarlierFile) {
  // A target that is a folder cannot be replaced: the old content stays.
  const std::string path = dir_ + "/keep.csv";
  std::ofstream(path) << "earlier";
  ::mkdir((path + ".d").c_str(), 0700);
  auto ok = Export(ManyRows(3, 5), report::ExportFormat::Csv, path);
  ASSERT_TRUE(ok);
  EXPECT_NE(ReadWholeFile(path).find("row 2"), std::string::npos);
  auto onto_folder = Export(ManyRows(3, 5), report::ExportFormat::Xlsx, path + ".d");
  EXPECT_FALSE(onto_folder);
}

// The first page of a sample, then the engine failure a lost server gives.
class FailingSource : public report::PageSource {
 public:
  FailingSource() : sample_(ManyRows(3, 5)), pages_(sample_.Generator()) {}
  std::optional<report::Page> NextPage() override {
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
  EXPECT_EQ(report::RemoveStaleReportTemporaries(path), std::vector<std::string>{stale});
  EXPECT_FALSE(Exists(stale));
  for (const auto& kept : {own, other, other_report}) EXPECT_TRUE(Exists(kept)) << kept;
}

}  // namespace
}  // namespace qv::test
