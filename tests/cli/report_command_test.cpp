// `report` on the demo accounting with its year of data, read back from the files it writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "cli_runner.h"
#include "support/test_db.h"

namespace qv::test {
namespace {

// DemoDataSuite supplies Report, Path, ReadWholeFile and RunCommand, which the tests below use.
class ReportCommandTest : public DemoDataSuite {};

// Detail lines of a CSV report: those that start with a voucher number and a date.
int DetailLines(const std::string& csv) {
  // Matches lines like "12,2026-03-15," (digits, a comma, a 2026 date, a comma); heading and total
  // rows do not match.
  const std::regex detail("^\\d+,2026-\\d\\d-\\d\\d,");
  std::istringstream lines(csv);
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += std::regex_search(line, detail) ? 1 : 0;
  return count;
}

TEST_F(ReportCommandTest, GeneralLedgerCountsEveryPrintedLine) {
  const auto run = Report("general-ledger --format csv --output '" + Path("gl.csv") + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("page(s) written to"), std::string::npos);
  const std::string csv = ReadWholeFile(Path("gl.csv"));
  // One heading row, then the records; a detail line starts with the voucher
  // number and the date, the last line counts them and totals both columns.
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "Vouch. no:,Date,Per.,Text,Debit,Credit\r");
  const int details = DetailLines(csv);
  std::istringstream lines(csv);
  std::string line, last;
  // Empty lines and lone "\r" lines are skipped, so a trailing line end never becomes the last
  // line.
  while (std::getline(lines, line))
    if (!line.empty() && line != "\r") last = line;
  // Requiring more than 100 lines keeps an empty ledger from passing the count comparison.
  EXPECT_GT(details, 100);
  // The total's count must equal the detail lines counted independently by the regex; the leading
  // ",,," places it in the Text column.
  EXPECT_TRUE(last.starts_with(",,,Total number of transactions: " + std::to_string(details) + ",")) << last;
}

TEST_F(ReportCommandTest, StatementOfOneAccountAsSpreadsheetAndPdf) {
  const auto xlsx = Report("statement --from 1920 --to-period 1 --format xlsx --output '" + Path("st.xlsx") + "'");
  ASSERT_EQ(xlsx.status, 0) << xlsx.out;
  // An xlsx file is a zip archive; unzip -p prints the first worksheet's XML to standard output.
  const auto sheet = RunCommand("unzip -p '" + Path("st.xlsx") + "' xl/worksheets/sheet1.xml").out;
  EXPECT_NE(sheet.find("<t>Balance pr. End of closing period 2025</t>"), std::string::npos);
  EXPECT_NE(sheet.find("<v>640000</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<t>Balance pr. 31. January 2026"), std::string::npos) << sheet;
  // With --to-period 1 the statement ends in January.
  EXPECT_EQ(sheet.find("02.2026"), std::string::npos);  // February is left out

  // Period names are accepted in either case ("March", "march"), and the balance before the period
  // is dated the last day of the previous month.
  const auto pdf = Report("statement --from 1920 --from-period March --to-period march --format pdf --output '" +
                          Path("st.pdf") + "'");
  ASSERT_EQ(pdf.status, 0) << pdf.out;
  const auto text = RunCommand("pdftotext -layout '" + Path("st.pdf") + "' -").out;
  EXPECT_NE(text.find("Account statement for 1920"), std::string::npos) << text;
  EXPECT_NE(text.find("Period: March to March 2026"), std::string::npos);
  EXPECT_NE(text.find("Balance pr. 28. February 2026"), std::string::npos);
}

TEST_F(ReportCommandTest, TransactionsInEveryFormat) {
  // For each of the seven formats the file only has to exist and exceed 100 bytes; the CSV content
  // is checked after the loop.
  for (const char* format : {"pdf", "csv", "xlsx", "html", "svg", "odt", "qrp"}) {
    const std::string path = Path(std::string("tr.") + format);
    const auto run =
        Report(std::string("transactions --from 1 --to 3 --format ") + format + " --output '" + path + "'");
    ASSERT_EQ(run.status, 0) << format << ": " << run.out;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << format;
    EXPECT_GT(st.st_size, 100) << format;
  }
  const std::string csv = ReadWholeFile(Path("tr.csv"));
  EXPECT_NE(csv.find("Vouch.#,Accnt#,"), std::string::npos);
  EXPECT_NE(csv.find("transaction(s) printed"), std::string::npos);
  // "\r\n4," would be a row for voucher 4 starting right after a line end.
  EXPECT_EQ(csv.find("\r\n4,"), std::string::npos);  // voucher 4 is outside the range
}

// Three runs over accounts 3000 to 3100: unfiltered, with --filter-dept 200, and with a filter
// file naming department 200. The two filtered runs must agree and hold fewer, but some, detail
// lines.
TEST_F(ReportCommandTest, ADepartmentFilterFromTheOptionOrAFilterFileLeavesOtherDepartmentsOut) {
  const std::string range = "general-ledger --from 3000 --to 3100 --format csv --output '";
  ASSERT_EQ(Report(range + Path("all.csv") + "'").status, 0);
  ASSERT_EQ(Report(range + Path("d200.csv") + "' --filter-dept 200").status, 0);
  {
    std::ofstream flt(Path("sales.flt"));
    // Each section starts with its name between %% marks followed by its entries; the FiltDim1
    // section here is empty.
    flt << "%%FiltDepts%%\n200 Sales\n%%FiltDim1%%\n";
  }
  ASSERT_EQ(Report(range + Path("file.csv") + "' --filter-file '" + Path("sales.flt") + "'").status, 0);
  const std::string all = ReadWholeFile(Path("all.csv"));
  const std::string d200 = ReadWholeFile(Path("d200.csv"));
  const std::string from_file = ReadWholeFile(Path("file.csv"));
  EXPECT_EQ(DetailLines(from_file), DetailLines(d200));
  EXPECT_LT(DetailLines(d200), DetailLines(all));
  EXPECT_GT(DetailLines(d200), 0);
  // The heading's filter line names the department (on the pages; the
  // spreadsheet formats carry no headings).
  ASSERT_EQ(Report("general-ledger --from 3000 --to 3100 --filter-dept 200 --format pdf --output '" +
                   Path("d200.pdf") + "'").status, 0);
  EXPECT_NE(RunCommand("pdftotext '" + Path("d200.pdf") + "' -").out.find("Department: 200"), std::string::npos);

  // The transaction report shows department 200 alone in its department column.
  ASSERT_EQ(Report("transactions --filter-dept 200 --format csv --output '" + Path("tr200.csv") + "'").status, 0);
  std::istringstream lines(ReadWholeFile(Path("tr200.csv")));
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    // Column three of a row must read 200; the account column may be negative, as in
    // "17,-12,200,".
    const std::regex row("^\\d+,-?\\d+,([^,]*),");
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    ++rows;
    EXPECT_EQ(m[1], "200") << line;
  }
  // More than ten rows shows the check ran over real data.
  EXPECT_GT(rows, 10);
}

TEST_F(ReportCommandTest, VoucherReportAndHardcopyInEveryFormat) {
  for (const char* format : {"pdf", "csv", "xlsx", "html", "svg", "odt", "qrp"}) {
    for (const std::string args : {"vouchers --from 5 --to 9", "voucher --number 8"}) {
      // Files are named after the first word of the arguments, so "vouchers.<format>" and
      // "voucher.<format>" do not overwrite each other.
      const std::string path = Path(args.substr(0, args.find(' ')) + "." + format);
      const auto run = Report(args + " --format " + format + " --output '" + path + "'");
      ASSERT_EQ(run.status, 0) << args << " " << format << ": " << run.out;
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0) << format;
      EXPECT_GT(st.st_size, 100) << format;
    }
  }
  const std::string range = ReadWholeFile(Path("vouchers.csv"));
  EXPECT_NE(RunCommand("pdftotext '" + Path("vouchers.pdf") + "' -").out.find("Voucher report from #5 to #9"),
            std::string::npos);
  // Vouchers 5 to 9 each head a section marked ",#N  -  ", and #10 must not appear.
  for (int v = 5; v <= 9; ++v) EXPECT_NE(range.find(",#" + std::to_string(v) + "  -  "), std::string::npos) << v;
  EXPECT_EQ(range.find(",#10  -  "), std::string::npos);
  const std::string one = ReadWholeFile(Path("voucher.csv"));
  EXPECT_NE(RunCommand("pdftotext '" + Path("voucher.pdf") + "' -").out.find("Single Voucher Report"),
            std::string::npos);
  EXPECT_NE(one.find("Hardcopy voucher details,,,,,,#8  -  "), std::string::npos);
  EXPECT_NE(one.find("Accumulated totals"), std::string::npos);
  EXPECT_NE(one.find("The accountant"), std::string::npos);
}

// All cases share one output path, so the stat check after each run shows that no refusal created
// the file.
TEST_F(ReportCommandTest, RefusalsGiveTheirMessageAndWriteNothing) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const std::string out = " --output '" + Path("refused.csv") + "'";
  {
    std::ofstream bad(Path("bad.flt"));
    // An entry with no %% section name before it.
    bad << "200 Sales\n";
  }
  const Case cases[] = {
      {"statement --from-period 5 --to-period 3 --format csv" + out, 1, "Check report periods!"},
      {"statement --from 99999 --format csv" + out, 1, "#99999 not found!"},
      {"general-ledger --currency ISK --format csv" + out, 1, "The ledger balances are kept in"},
      {"general-ledger --currency XYZ --format csv" + out, 2, "--currency XYZ is not a currency"},
      {"general-ledger --format doc" + out, 2, "--format takes pdf"},
      {"balance-sheet --format csv" + out, 2, "unknown report balance-sheet"},
      {"voucher --format csv" + out, 2, "report voucher needs --number N"},
      {"vouchers --filter-dept 200 --format csv" + out, 2, "report vouchers takes no dimension filter"},
      {"statement --table dept --filter-dept 200 --format csv" + out, 2,
       "report statement takes no dimension filter on that table"},
      {"voucher --number 60000 --format csv" + out, 1, "Voucher #60000 not found!"},
      {"general-ledger --from-period 14 --format csv" + out, 2, "--from-period needs a period"},
      {"general-ledger --filter-dept 999 --format csv" + out, 2, "--filter-dept: Department #999 not found!"},
      {"general-ledger --filter-file '" + Path("missing.flt") + "' --format csv" + out, 2, "missing.flt"},
      {"general-ledger --filter-file '" + Path("bad.flt") + "' --format csv" + out, 2,
       "Listbox name token (%%) not found"},
      {"general-ledger --format csv --output '" + Path("no/such/folder/r.csv") + "'", 1,
       "Cannot write the report to " + Path("no/such/folder/r.csv")},
  };
  for (const auto& c : cases) {
    const auto run = Report(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    struct stat st {};
    // stat returns nonzero when the file does not exist.
    EXPECT_NE(::stat(Path("refused.csv").c_str(), &st), 0) << c.args;
  }
}

TEST_F(ReportCommandTest, AFilterFileEntryThatNamesNoRecordIsRefusedWithItsLine) {
  // Departments are numbers of three digits, Dim2 codes of four characters,
  // Dim3 numbers of two digits.
  const struct {
    std::string entries;
    std::string message;
  } files[] = {
      {"%%FiltDepts%%\n200 Sales\n999\n", "line 3: FiltDepts entry \"999\" names no department"},
      {"%%FiltDepts%%\nabc\n", "line 2: FiltDepts entry \"abc\" is no record number"},
      {"%%FiltDepts%%\n-1\n", "line 2: FiltDepts entry \"-1\" is no record number"},
      {"%%FiltDepts%%\n99999999999999999999\n", "entry \"99999999999999999999\" is a number of more than 3 digits"},
      {std::string("%%FiltDepts%%\n\n20\0" "0\n", 20), "line 3: FiltDepts entry \"20\\x000\" holds a control character"},
      {"%%FiltDepts%%\n%%FiltDim3%%\n123\n", "line 3: FiltDim3 entry \"123\" is a number of more than 2 digits"},
      {"%%FiltDim2%%\nABCDE\n", "line 2: FiltDim2 entry \"ABCDE\" is a code longer than 4 characters"},
  };
  const std::string output = Path("filtered.csv");
  for (const auto& f : files) {
    const std::string flt = Path("entries.flt");
    // Binary mode writes the bytes as given, and trunc makes each case replace the previous file.
    std::ofstream(flt, std::ios::binary | std::ios::trunc) << f.entries;
    const auto run = Report("general-ledger --from 3000 --to 3100 --filter-file '" + flt + "' --format csv --output '" +
                            output + "'");
    EXPECT_EQ(run.status, 2) << f.message << "\n" << run.out;
    EXPECT_NE(run.out.find(f.message), std::string::npos) << run.out;
    struct stat st {};
    EXPECT_NE(::stat(output.c_str(), &st), 0) << f.message;
  }
  // The panel's own entries: all, or a record with its name.
  std::ofstream(Path("sound.flt")) << "%%FiltDepts%%\n200 Sales\n%%FiltDim3%%\n[all]\n";
  const auto sound =
      Report("general-ledger --from 3000 --to 3100 --filter-file '" + Path("sound.flt") + "' --format csv --output '" +
             output + "'");
  EXPECT_EQ(sound.status, 0) << sound.out;
  // A folder is no filter file.
  const auto folder = Report("general-ledger --filter-file '" + Path("") + "' --format csv --output '" + output + "x'");
  EXPECT_EQ(folder.status, 2) << folder.out;
  EXPECT_NE(folder.out.find("is a folder, not a file"), std::string::npos) << folder.out;
}

}  // namespace
}  // namespace qv::test
