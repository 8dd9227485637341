// `saft`, `export-journal` and `saft-details` on the demo accounting with its
// year of data. The files are read by outside tools: xmllint against the tax
// authority's schema, and hledger.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "support/test_db.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The SAF-T schema file under the source tree. SchemaProblems hands it to xmllint for every
// exported audit file.
const std::string kSchema = std::string(QV_SOURCE_DIR) + "/data/saft/Norwegian_SAF-T_Financial_Schema_v_1.30.xsd";

// Most tests share the suite's demo folder_, set up once. Tests that change accounts or create a
// new year use a CliFolder of their own, filled by OwnDemoYear, so the shared one keeps its
// mapping and data.
class ExportsCommandTest : public DemoDataSuite {
 protected:
  // A demo year of its own with the organisation details the audit file needs,
  // for a test that changes what the shared one must keep.
  static void OwnDemoYear(CliFolder& own, const std::string& env) {
    // An ASSERT in this helper only returns from the helper on failure. Callers therefore wrap it
    // in ASSERT_NO_FATAL_FAILURE to stop the test too.
    ASSERT_EQ(own.Cli("demo --with-data", env).status, 0);
    ASSERT_EQ(own.Cli("saft-details --set RegistrationNumber=999999999 --set ContactFirstName=Kari "
                      "--set ContactLastName=Nordmann",
                      env)
                  .status,
              0);
  }
  // Runs once for the suite, after the base suite's set-up. It adds registration, contact and
  // address details to the shared accounting, so every export in the suite starts from those.
  // OwnDemoYear sets registration and contact but no address.
  static void SetUpTestSuite() {
    DemoDataSuite::SetUpTestSuite();
    ASSERT_EQ(folder_
                  ->Cli("saft-details --set RegistrationNumber=999999999 --set ContactFirstName=Kari "
                        "--set ContactLastName=Nordmann --set Street=Storgata --set City=Oslo --set PostalCode=0155",
                        kEnv)
                  .status,
              0);
  }
  CliRun Cli(const std::string& args) { return folder_->Cli(args, kEnv); }

  // xmllint's verdict on a file; "" when it validates.
  static std::string SchemaProblems(const std::string& file) {
    // Returns xmllint's output only on failure, so a test compares with "" and sees the schema
    // errors in the failure message.
    const auto run = RunCommand("xmllint --noout --schema '" + kSchema + "' '" + file + "'");
    return run.status == 0 ? std::string() : run.out;
  }

  // The closing balance of every account at `period`, from `balances`.
  std::map<std::string, double> Closing(int period) {
    // Each non-empty line of the output is one JSON object, keyed here by its "key" field. A line
    // that is not JSON makes nlohmann::json::parse throw and fails the test.
    const auto run = folder_->Cli("balances accounts --period " + std::to_string(period), kEnv, false);
    std::map<std::string, double> closing;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      const auto j = nlohmann::json::parse(line);
      closing[j["key"].get<std::string>()] = j["closing"].get<double>();
    }
    return closing;
  }

  // Rounds to two decimals so ledger doubles compare with the file's two-decimal amounts: 1234.567
  // becomes 123456.7, rounds to 123457, and gives 1234.57.
  static double Cents(double x) { return std::round(x * 100.0) / 100.0; }
};

// The amounts of the elements named `tag` inside each <Account> of the file,
// keyed by AccountID, debit positive.
std::map<std::string, double> AccountFigures(const std::string& xml, const std::string& prefix) {
  std::map<std::string, double> figures;
  // The lazy [\s\S]*? takes the first Debit or Credit balance element after each AccountID. A
  // credit is stored negated, so <ClosingCreditBalance>50.00< gives -50.
  const std::regex account(
      "<Account>\\s*<AccountID>([^<]*)</AccountID>[\\s\\S]*?<" + prefix + "(Debit|Credit)Balance>([^<]*)<");
  for (std::sregex_iterator it(xml.begin(), xml.end(), account), end; it != end; ++it) {
    const double amount = std::stod((*it)[3]);
    figures[(*it)[1]] = (*it)[2] == "Debit" ? amount : -amount;
  }
  return figures;
}

// Returns the text of the first <tag> element, or "" when the opening tag is absent. The + 2 skips
// the angle brackets: for TotalDebit, 10 letters plus 2 gives the 12 characters of "<TotalDebit>".
std::string Between(const std::string& xml, const std::string& tag) {
  const auto start = xml.find("<" + tag + ">");
  if (start == std::string::npos) return "";
  const auto from = start + tag.size() + 2;
  return xml.substr(from, xml.find("</" + tag + ">", from) - from);
}

TEST_F(ExportsCommandTest, DemoYearValidatesAndAgreesWithTheLedger) {
  const auto run = Cli("saft --output '" + Path("year.xml") + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(SchemaProblems(Path("year.xml")), "");
  const std::string xml = ReadWholeFile(Path("year.xml"));

  // Every account's closing balance is the ledger's at period 13, and the
  // debits and credits of the year balance.
  const auto closing = Closing(13);
  const auto in_file = AccountFigures(xml, "Closing");
  // Equal sizes and a lookup for every ledger account mean the file has one closing balance per
  // account, no more and no fewer.
  ASSERT_EQ(in_file.size(), closing.size());
  for (const auto& [no, amount] : closing) EXPECT_DOUBLE_EQ(in_file.at(no), Cents(amount)) << no;
  // The totals are compared as text, so debit and credit must also be formatted alike.
  EXPECT_EQ(Between(xml, "TotalDebit"), Between(xml, "TotalCredit"));
  EXPECT_GT(std::stod(Between(xml, "TotalDebit")), 0.0);

  // The total debit is the sum of the accounts' debits of the year.
  const auto balances = folder_->Cli("balances accounts --period 13", kEnv, false);
  // Sums the year's debit column of every account, which is compared with the file's total within
  // half a cent to absorb double rounding.
  double debit = 0;
  std::istringstream lines(balances.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) debit += nlohmann::json::parse(line)["debit"].get<double>();
  // Debtor/creditor lines count on their collective accounts' debits too.
  EXPECT_NEAR(std::stod(Between(xml, "TotalDebit")), Cents(debit), 0.005);

  // The demo's customers and suppliers, its dimensions, and its vouchers kept
  // only in euros (no kroner in the ledger, the euro amount beside).
  EXPECT_NE(xml.find("<Customer>"), std::string::npos);
  EXPECT_NE(xml.find("<Supplier>"), std::string::npos);
  EXPECT_NE(xml.find("<AnalysisType>AVD</AnalysisType>"), std::string::npos);
  // A native amount of 0.00 followed by the EUR code marks a line kept only in euros.
  EXPECT_TRUE(std::regex_search(xml, std::regex("<Amount>0.00</Amount>\\s*<CurrencyCode>EUR</CurrencyCode>")));
}

TEST_F(ExportsCommandTest, SelectionsNarrowTheEntriesAndTheBalances) {
  struct Case {
    std::string periods;
    int from, to;
  };
  // The second case gives the first period as the month name March, which must resolve to period
  // 3.
  const Case cases[] = {{"--from-period 3 --to-period 3", 3, 3}, {"--from-period March --to-period 5", 3, 5}};
  for (const auto& c : cases) {
    const auto run = Cli("saft " + c.periods + " --output '" + Path("part.xml") + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(SchemaProblems(Path("part.xml")), "") << c.periods;
    const std::string xml = ReadWholeFile(Path("part.xml"));
    EXPECT_EQ(Between(xml, "PeriodStart"), std::to_string(c.from));
    const auto opening = AccountFigures(xml, "Opening");
    // Opening balances must equal the closing balances of the period before the first one chosen:
    // for from 3 that is Closing(2).
    for (const auto& [no, amount] : Closing(c.from - 1)) EXPECT_DOUBLE_EQ(opening.at(no), Cents(amount)) << no;
    const auto closing = AccountFigures(xml, "Closing");
    for (const auto& [no, amount] : Closing(c.to)) EXPECT_DOUBLE_EQ(closing.at(no), Cents(amount)) << no;
    const std::regex period("<Period>(\\d+)</Period>");
    // Every <Period> element in the file must lie inside the chosen range.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), period); it != std::sregex_iterator(); ++it) {
      const int p = std::stoi((*it)[1]);
      EXPECT_TRUE(p >= c.from && p <= c.to) << p;
    }
  }
}

// An accounting without vouchers (next year's, its registers copied and no
// balances carried yet): no entries, and still a valid file.
TEST_F(ExportsCommandTest, AnEmptySelectionIsAValidFile) {
  CliFolder own;
  const std::string env = "QUORVANT_PASSWORD=vomek";
  ASSERT_NO_FATAL_FAILURE(OwnDemoYear(own, env));
  // year-end create and copy change which accounting exists, so they run in the test's own folder.
  // The new prefix is read from the output and passed with --prefix.
  const auto created = own.Cli("year-end create --yes", env);
  ASSERT_EQ(created.status, 0) << created.out;
  std::smatch next;
  ASSERT_TRUE(std::regex_search(created.out, next, std::regex("accounting (\\S+) is ready"))) << created.out;
  ASSERT_EQ(own.Cli("year-end copy --yes", env).status, 0);
  const std::string target = own.dir() + "/empty.xml";
  const auto run =
      own.Cli("--prefix " + next[1].str() + " saft --from-period 2 --to-period 2 --output '" + target + "'", env);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(SchemaProblems(target), "");
  const std::string xml = ReadWholeFile(target);
  EXPECT_EQ(Between(xml, "NumberOfEntries"), "0");
  EXPECT_EQ(Between(xml, "TotalDebit"), "0.00");
  // With no entries, the file has no Journal element at all, yet it passes the schema and reports
  // 0 entries and 0.00 debit.
  EXPECT_EQ(xml.find("<Journal>"), std::string::npos);
}

TEST_F(ExportsCommandTest, BadInputIsRefusedAndLeavesNothing) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const std::string target = Path("bad.xml");
  const Case cases[] = {
      {"saft --from-period 0 --output '" + target + "'", 2, "1..13"},
      {"saft --to-period 14 --output '" + target + "'", 2, "1..13"},
      {"saft --from-period 5 --to-period 3 --output '" + target + "'", 2, "The first period (5) is after the last (3)"},
      {"saft", 2, "--output FILE is required"},
      {"export-journal --format gnucash --output '" + target + "'", 2, "hledger, ledger or beancount"},
      {"saft --output '" + Path("no/such/folder/x.xml") + "'", 1, "Cannot write the audit file to"},
      {"saft-details --set Country=Norway", 2, "Country must be two capital letters"},
  };
  // Each bad call must give its status and message. Status 2 is for arguments and 1 for a file
  // that cannot be written.
  for (const auto& c : cases) {
    const auto run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
  }
  // Neither the target nor any temporary file whose name holds .bad.xml may be left behind by a
  // refused export.
  EXPECT_FALSE(fs::exists(target));
  for (const auto& entry : fs::directory_iterator(folder_->dir()))
    EXPECT_EQ(entry.path().filename().string().find(".bad.xml"), std::string::npos) << entry.path();

  // A read-only folder: the temporary cannot be made beside the target.
  const std::string locked = Path("locked");
  // Mode 0500 takes away write permission. Root ignores it, so the check runs only for other
  // users. The folder is set back to 0700 afterwards so it can be removed.
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  if (::geteuid() != 0) {
    const auto run = Cli("saft --output '" + locked + "/x.xml'");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(fs::is_empty(locked));
  }
  ::chmod(locked.c_str(), 0700);
}

TEST_F(ExportsCommandTest, UnmappedAccountsAndAwkwardNamesInANewAccount) {
  // Its own accounting, so the shared demo keeps its mapping.
  CliFolder own;
  const std::string env = "QUORVANT_PASSWORD=vomek";
  ASSERT_NO_FATAL_FAILURE(OwnDemoYear(own, env));
  const std::string awkward = "R&D <\"Ærø\" 'Δοκιμή'>";
  // The name holds &, <, >, double and single quotes and non-ASCII letters. Each '\'' ends the
  // shell's single-quoted text, adds a quote and reopens it.
  ASSERT_EQ(own.Cli("account-add --no=7800 --name='" + std::string("R&D <\"Ærø\" ") + "'\\''Δοκιμή'\\''>' "
                    "--foreign-name='" + std::string("R&D <\"Ærø\" ") + "'\\''Δοκιμή'\\''>' --group=6",
                    env)
                .status,
            0);
  const std::string target = own.dir() + "/out.xml";
  auto run = own.Cli("saft --output '" + target + "'", env);
  // An account with no grouping category and code stops the export with status 1. It is named in
  // the message, and no file is written.
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("1 account(s) have no grouping category and code:\n  7800 " + awkward), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(target));

  // Once mapped, the export validates, and the XML writes &, <, > and the double quote as entities
  // while the single quote stays as it is.
  ASSERT_EQ(own.Cli("account-edit 7800 --grouping-category=annenDriftskostnad --grouping-code=7700", env).status, 0);
  run = own.Cli("saft --output '" + target + "'", env);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(SchemaProblems(target), "");
  const std::string xml = ReadWholeFile(target);
  EXPECT_NE(xml.find("<AccountDescription>R&amp;D &lt;&quot;Ærø&quot; 'Δοκιμή'&gt;</AccountDescription>"), std::string::npos);

  const std::string journal = own.dir() + "/out.journal";
  ASSERT_EQ(own.Cli("export-journal --format hledger --output '" + journal + "'", env).status, 0);
  // hledger must accept the journal, in which the same name appears unescaped.
  const auto check = RunCommand("hledger -f '" + journal + "' check");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(ReadWholeFile(journal).find("7800 R&D <\"Ærø\" 'Δοκιμή'>"), std::string::npos);
}

// hledger's balance of each top account (debtors/creditors included through
// their sub-accounts), in the native commodity.
std::map<std::string, double> HledgerBalances(const std::string& journal) {
  // --depth 1 keeps top accounts, -N drops the total row, and the first CSV line is a heading.
  // Rows whose account text does not start with digits and a space are skipped.
  const auto run = RunCommand("hledger -f '" + journal + "' balance --depth 1 --flat -N -O csv", false);
  std::map<std::string, double> balances;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);  // heading
  const std::regex row("^\"(\\d+) [^\"]*\",\"([^\"]*)\"$");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    // "1,234.50 NOK", or one row or one text per commodity when there are several.
    const std::string amounts = m[2];
    std::smatch a;
    // Thousands commas are removed, so "1,234.50 NOK" gives 1234.5. A row without a NOK amount
    // records 0 through emplace, which leaves an amount already stored for that account untouched.
    if (std::regex_search(amounts, a, std::regex("(-?[\\d,]+\\.\\d+) NOK"))) {
      std::string digits = a[1];
      digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
      balances[m[1]] = std::stod(digits);
    } else {
      balances.emplace(m[1], 0.0);
    }
  }
  return balances;
}

TEST_F(ExportsCommandTest, HledgerReadsTheDemoJournalAndAgreesToTheCent) {
  const std::string journal = Path("demo.journal");
  const auto run = Cli("export-journal --format hledger --output '" + journal + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto check = RunCommand("hledger -f '" + journal + "' check");
  ASSERT_EQ(check.status, 0) << check.out;
  const auto hledger = HledgerBalances(journal);
  // An account hledger does not list is compared as 0. The tolerance of 0.001 asks for equality to
  // the cent.
  for (const auto& [no, amount] : Closing(13)) {
    const auto it = hledger.find(no);
    EXPECT_NEAR(it == hledger.end() ? 0.0 : it->second, Cents(amount), 0.001) << no;
  }
  const std::string text = ReadWholeFile(journal);
  // These markers show that debtor/creditor sub-accounts, department tags, euro-only amounts and
  // their rates reach the journal.
  EXPECT_NE(text.find(":*"), std::string::npos);          // a debtor/creditor sub-account
  EXPECT_NE(text.find("; dept: "), std::string::npos);   // a department tag
  EXPECT_NE(text.find(" EUR\n"), std::string::npos);     // an amount kept only in euros
  EXPECT_NE(text.find("; rate: "), std::string::npos);   // with the day's rate
}

TEST_F(ExportsCommandTest, LedgerAndBeancountJournalsCarryEveryPosting) {
  for (const char* format : {"ledger", "beancount"}) {
    const std::string file = Path(std::string("demo.") + format);
    const auto run = Cli(std::string("export-journal --format ") + format + " --output '" + file + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("posting(s) written"), std::string::npos);
    const std::string text = ReadWholeFile(file);
    // The two formats name accounts differently: beancount opens Assets:1920-Bank-account, while
    // ledger writes 1920 Bank account.
    EXPECT_NE(text.find(std::string(format) == "beancount" ? "open Assets:1920-Bank-account" : "1920 Bank account"),
              std::string::npos)
        << format;
  }
}

// 20,000 generated lines posted from a file on top of the demo year: hledger
// agrees with the ledger's closing balances.
TEST(ExportsGeneratedYearTest, HledgerAgreesOnTwentyThousandLines) {
  // Not part of the suite: it posts into a demo year of its own, so the shared folder keeps its
  // balances.
  CliFolder folder;
  const std::string env = "QUORVANT_PASSWORD=vomek";
  ASSERT_EQ(folder.Cli("demo --with-data", env).status, 0);
  const std::string post = folder.dir() + "/year.csv";
  {
    std::ofstream out(post);
    out << "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit\n";
    const char* debits[] = {"6300", "6540", "7140", "1920", "1700"};
    const char* credits[] = {"1920", "2770", "3000", "3100", "1920"};
    for (int v = 0; v < 5000; ++v) {
      // Months run from 4 to 12 and days from 1 to 28, so every date is valid. For v = 30, that
      // gives month 7 and date "0307".
      const int month = v % 9 + 4;  // the demo locks January to March
      const std::string date = fmt::format("{:02}{:02}", v % 28 + 1, month);
      // For v = 3 the amount is 100 + 111 + 0.03 = 211.03. Each half writes the same formatted
      // half amount as debit and credit, so every voucher balances. Two halves of two lines under
      // one key give 4 lines per voucher and 20,000 lines in all.
      const double amount = 100.0 + (v * 37 % 9000) + (v % 100) / 100.0;
      const int k = v % 5;
      for (int half = 0; half < 2; ++half) {
        const std::string key = "G" + std::to_string(v);
        out << key << ';' << date << ';' << month << ";;Line " << v << ';' << debits[k] << ";100;;;;"
            << fmt::format("{:.2f}", amount / 2) << ";\n";
        out << key << ';' << date << ';' << month << ";;Line " << v << ';' << credits[k] << ";100;;;;;"
            << fmt::format("{:.2f}", amount / 2) << "\n";
      }
    }
  }
  const auto posted = folder.Cli("post '" + post + "'", env);
  // Only the last 2000 characters of a long output are shown on failure.
  ASSERT_EQ(posted.status, 0) << posted.out.substr(posted.out.size() > 2000 ? posted.out.size() - 2000 : 0);
  EXPECT_NE(posted.out.find("5000 of 5000 vouchers posted"), std::string::npos);
  // The closing balances compared below are read after recalc has run on the posted lines.
  ASSERT_EQ(folder.Cli("recalc", env).status, 0);
  const std::string journal = folder.dir() + "/year.journal";
  const auto run = folder.Cli("export-journal --format hledger --output '" + journal + "'", env);
  ASSERT_EQ(run.status, 0) << run.out;
  const auto check = RunCommand("hledger -f '" + journal + "' check");
  ASSERT_EQ(check.status, 0) << check.out;
  const auto hledger = HledgerBalances(journal);
  const auto balances = folder.Cli("balances accounts --period 13", env, false);
  std::istringstream lines(balances.out);
  int compared = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    const std::string no = j["key"];
    const auto it = hledger.find(no);
    EXPECT_NEAR(it == hledger.end() ? 0.0 : it->second, std::round(j["closing"].get<double>() * 100) / 100, 0.001)
        << no;
    ++compared;
  }
  // At least one account must be compared, so an empty balances output cannot pass unnoticed.
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace qv::test
