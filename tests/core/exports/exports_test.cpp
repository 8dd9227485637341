// The pieces of the open exports that the outside tools cannot judge: the
// organisation details, the selection's checks, the refusal of unmapped
// accounts before anything is written, and the amounts' text.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <set>

#include "base/text.h"
#include "demo/demo_plan.h"
#include "exports/journal_file.h"
#include "exports/ledger_data.h"
#include "exports/organisation_details.h"
#include "exports/saft_file.h"
#include "exports/xml_output.h"
#include "support/accounting_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Answers the input boxes from a list; nullopt (cancel) when it runs out.
class ScriptedMessages : public RecordedMessages {
 public:
  // Input is the only prompt this class answers from the script; it still passes each call to the
  // base class so tests can see through Texts(kInput) which boxes were shown.
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override {
    RecordedMessages::Input(caption, prompt, initial);
    // next_input moves on only when an answer is handed out, so once the list is used up every
    // later box is cancelled.
    if (next_input < inputs.size()) return inputs[next_input++];
    return std::nullopt;
  }
  std::vector<std::string> inputs;
  size_t next_input = 0;
};

// Each TEST_P in this suite runs once per engine listed by test::Backends(), through the
// instantiation further down.
class ExportsTest : public ::testing::TestWithParam<test::BackendKind> {};

TEST_P(ExportsTest, OrganisationDetailsAreKeptPerOrganisation) {
  auto db = test::NewDatabase(GetParam());
  exports::OrganisationDetails details;
  details.registration_number = "999 999 999";
  details.contact_first_name = "Kari";
  // With only the registration number and first name set, the last name is the one required field
  // still reported; city and the rest are not required.
  EXPECT_EQ(exports::MissingDetails(details), std::vector<std::string>{"Contact person's last name"});
  details.contact_last_name = "Nordmann";
  details.city = "Tromsø";
  // Stored under "dem" and read back under "DEM", so the organisation code must match whatever its
  // case.
  ASSERT_TRUE(exports::StoreOrganisationDetails(*db, "dem", details));

  const auto read = exports::ReadOrganisationDetails(*db, "DEM");
  EXPECT_EQ(read.registration_number, "999 999 999");
  EXPECT_EQ(read.city, "Tromsø");
  // Country was never set, yet it comes back as "NO", so a default is filled in when the details
  // are stored or read.
  EXPECT_EQ(read.country, "NO");
  EXPECT_TRUE(exports::MissingDetails(read).empty());
  // An organisation with nothing stored gives empty details rather than an error.
  EXPECT_EQ(exports::ReadOrganisationDetails(*db, "ABC").registration_number, "");

  // One bad value stores nothing.
  struct Case {
    // A pointer to a member, so each case overwrites exactly one field of the copy made in the
    // loop.
    std::string exports::OrganisationDetails::*member;
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {&exports::OrganisationDetails::country, "Norway", "two capital letters"},
      {&exports::OrganisationDetails::registration_number, std::string(36, '9'), "more than 35 characters"},
      {&exports::OrganisationDetails::email, "a\tb", "control character"},
  };
  for (const auto& c : cases) {
    auto changed = read;
    // The city changes along with the bad field, so the unchanged city read back proves the whole
    // record was refused, not only the bad field.
    changed.city = "Bodø";
    changed.*c.member = c.value;
    const auto stored = exports::StoreOrganisationDetails(*db, "DEM", changed);
    ASSERT_FALSE(stored) << c.value;
    EXPECT_NE(stored.error().find(c.message), std::string::npos) << stored.error();
    EXPECT_EQ(exports::ReadOrganisationDetails(*db, "DEM").city, "Tromsø");
  }
}

TEST_P(ExportsTest, MissingDetailsAreAskedOnceAndKept) {
  auto db = test::NewDatabase(GetParam());
  ScriptedMessages messages;
  // An empty answer to a required question is asked again; optional ones may stay empty.
  messages.inputs = {"", "912345678", "", "", "", "", "Ola", "Nordmann", "", ""};
  const auto asked = exports::AskMissingDetails(*db, "DEM", messages);
  ASSERT_TRUE(asked);
  // The outer result is the storage outcome; the inner flag is true when the details end up
  // complete and false when a question was cancelled.
  EXPECT_TRUE(*asked);
  const auto details = exports::ReadOrganisationDetails(*db, "DEM");
  EXPECT_EQ(details.registration_number, "912345678");
  EXPECT_EQ(details.contact_last_name, "Nordmann");
  EXPECT_TRUE(exports::MissingDetails(details).empty());

  ScriptedMessages again;
  EXPECT_TRUE(*exports::AskMissingDetails(*db, "DEM", again));
  // With complete details no input box is shown, although this empty script would have cancelled
  // the first one.
  EXPECT_TRUE(again.Texts(RecordedMessages::Entry::kInput).empty());

  ScriptedMessages cancelled;
  // "XYZ" has no stored details and the empty script cancels the first question, so the inner flag
  // is false.
  EXPECT_FALSE(*exports::AskMissingDetails(*db, "XYZ", cancelled));
}

TEST_P(ExportsTest, UnmappedAccountsStopTheExportBeforeAnyFile) {
  test::OpenAccounting fx(GetParam());
  exports::OrganisationDetails details;
  details.registration_number = "999999999";
  details.contact_first_name = "Kari";
  details.contact_last_name = "Nordmann";
  // The details are complete, so the refusal below can only come from the accounts.
  ASSERT_TRUE(exports::StoreOrganisationDetails(fx.db(), fx.acc().profile().code, details));
  fx.AddAccount(1920, "Bank", true);
  fx.AddAccount(3000, "Sales & <services>");
  const std::string target = test::TempDir() + "/out.xml";
  const auto written = exports::WriteSaft(fx.acc(), {{1, 13}, target, "test"});
  ASSERT_FALSE(written);
  // Both new accounts lack a grouping category and code; each is listed by number and name as
  // typed, and "&" and "<>" stay unescaped in the message.
  EXPECT_NE(written.error().find("2 account(s) have no grouping category and code:\n  1920 Bank\n  3000 Sales & <services>"),
            std::string::npos)
      << written.error();
  // The target's directory stays empty, so the refusal came before any output file was created,
  // even a partial one.
  EXPECT_TRUE(fs::is_empty(fs::path(target).parent_path()));
}

// Each instance is named after its backend, so a failure shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, ExportsTest, ::testing::ValuesIn(test::Backends()),
                         [](const auto& info) { return test::BackendName(info.param); });

TEST(ExportSelectionTest, PeriodsWithinTheYearAndInOrder) {
  struct Case {
    int from, to;
    std::string message;  // "" when accepted
  };
  // Periods run from 1 to 13, where 13 is the closing period; ranges of one period are accepted,
  // and a reversed range is named with both numbers.
  const Case cases[] = {
      {1, 13, ""}, {3, 3, ""}, {13, 13, ""}, {0, 3, "within 1..13"}, {1, 14, "within 1..13"},
      {5, 3, "The first period (5) is after the last (3)."},
  };
  for (const auto& c : cases) {
    // Only a substring of the error is compared, so each expected message may be part of a longer
    // text.
    const auto checked = exports::CheckSelection({c.from, c.to});
    if (c.message.empty()) EXPECT_TRUE(checked) << c.from << ".." << c.to;
    else EXPECT_NE(checked.error().find(c.message), std::string::npos) << c.from << ".." << c.to;
  }
}

TEST(ExportTextTest, AmountsAndDates) {
  EXPECT_EQ(exports::AmountText(0.125), "0.12");  // half to even
  EXPECT_EQ(exports::AmountText(0.375), "0.38");
  // A value that rounds to zero is written without a minus sign.
  EXPECT_EQ(exports::AmountText(-0.001), "0.00");
  // Negative amounts keep both decimals and get no thousands separator.
  EXPECT_EQ(exports::AmountText(-1234567.5), "-1234567.50");
  // The second argument packs the period into the high byte and the day into the low one: 3 * 256
  // + 5 = 773 is period 3, day 5.
  EXPECT_EQ(exports::IsoDate(2026, 3 * 256 + 5), "2026-03-05");
  EXPECT_EQ(exports::IsoDate(2026, 13 * 256 + 30), "2026-12-31");  // the closing period
  // The tab and the 0x01 byte each become one space, so the text keeps its length.
  EXPECT_EQ(exports::CleanText("a\tb\x01"), "a b ");
  // A byte that is not valid UTF-8 is written as an escaped hex code instead of being dropped.
  EXPECT_EQ(exports::CleanText("bad \xff byte"), "bad \\xFF byte");
  // The mixed-case "HLedger" still maps to kHledger; an unknown format name gives an empty result.
  EXPECT_EQ(exports::JournalFormatFromText("HLedger"), exports::JournalFormat::kHledger);
  EXPECT_FALSE(exports::JournalFormatFromText("gnucash"));
}

// Every demo account reports under a line of the tax authority's grouping list.
TEST(DemoGroupingTest, EveryDemoAccountHasALineOfTheList) {
  // The list is read from the source tree at run time, so the test fails at once if the file is
  // missing.
  std::ifstream list(std::string(QV_SOURCE_DIR) + "/data/saft/naeringsspesifikasjon.csv");
  ASSERT_TRUE(list);
  std::set<std::pair<std::string, std::string>> lines;
  for (std::string line; std::getline(list, line);) {
    // Only the first and fourth columns form the pair; lines with fewer than four columns, such as
    // a blank last line, are skipped.
    const auto columns = text::Split(line, ';');
    if (columns.size() > 3) lines.insert({columns[0], columns[3]});
  }
  const auto plan = demo::MakeDemoPlan(2026);
  // Without this guard an empty plan would pass the loop below without checking anything.
  ASSERT_FALSE(plan.accounts.empty());
  for (const auto& a : plan.accounts) {
    const auto g = plan.groupings.find(a.no);
    // Each account must have a grouping entry before its pair is looked up in the list.
    ASSERT_NE(g, plan.groupings.end()) << a.no;
    EXPECT_TRUE(lines.count({g->second.category, g->second.code})) << a.no << " " << g->second.category << " "
                                                                    << g->second.code;
  }
}

}  // namespace
}  // namespace qv
