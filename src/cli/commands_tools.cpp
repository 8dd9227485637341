// The tools window's maintenance and the year-end steps, for scripts:
// lock-month, reindex and year-end create|copy|balances.
#include <climits>
#include <iostream>

#include <fmt/format.h>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/year_end_marks.h"
#include "base/text.h"
#include "catalogue/catalogue.h"
#include "command_registry.h"
#include "session.h"
#include "tools/balance_copy.h"
#include "tools/month_lock_question.h"
#include "tools/name_copy.h"
#include "tools/next_year.h"
#include "tools/reindex.h"

namespace qv::cli {
namespace {

// A refusal of the core: its text on standard error, status 1.
int Refused(const std::string& message) {
  // Refusals of the core exit with status 1.
  std::cerr << "quorvant-cli: " << message << "\n";
  return 1;
}

int OpenFailed(const std::string& message) {
  // Exits with status 2. It serves failures to open the accounting and also bad option values in
  // copy and balances.
  std::cerr << "quorvant-cli: " << message << "\n";
  return 2;
}

// Takes a command's own --yes out of its arguments.
std::vector<std::string> TakeYes(Session& session, const std::vector<std::string>& args) {
  // Removes every --yes wherever it appears and answers the session's questions with 'y'. The
  // remaining arguments keep their order, so the command name stays first.
  std::vector<std::string> rest;
  for (const auto& a : args) {
    if (a == "--yes") session.messages().SetAnswer('y');
    else rest.push_back(a);
  }
  return rest;
}

int LockMonth(Session& session, const std::vector<std::string>& all) {
  const auto args = TakeYes(session, all);
  // Only the command name may remain once --yes is taken out.
  if (args.size() != 1) return UsageError(all[0]);
  auto opened = session.Open();
  if (!opened) return OpenFailed(opened.error());
  auto& acc = **opened;
  PrintedErrors errors;
  auto locked = tools::AskAndLockNextMonth(acc, errors);
  if (!locked) return Refused(locked.error());
  // An empty result means no month was locked, which exits as refused. A value is printed both as
  // a period name and as a number.
  if (!*locked) return Refused("Nothing was locked.");
  std::cout << fmt::format("Locked until {} (LockedUntil {})\n", accounting::PeriodName(**locked), **locked);
  return 0;
}

int Reindex(Session& session, const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return OpenFailed(opened.error());
  auto rebuilt = tools::RebuildAllIndexes(**opened);
  if (!rebuilt) return Refused(rebuilt.error());
  std::cout << fmt::format("Rebuilt the indexes of {} tables\n", *rebuilt);
  return 0;
}

int Create(Session& session, const std::vector<std::string>& args) {
  // Only "year-end create" is accepted, with no further arguments.
  if (args.size() != 2) return UsageError("year-end");
  auto opened = session.Open();
  if (!opened) return OpenFailed(opened.error());
  auto created = tools::CreateNextYear(**opened);
  if (!created) return Refused(created.error());
  if (!*created) return Refused("Nothing was created.");
  // The new prefix is read back through YearsOf after the creation.
  std::cout << "Next year's accounting " << tools::YearsOf(**opened).next_prefix << " is ready\n";
  return 0;
}

// "A,L,B": table letters; a letter of an item with several tables (B or F
// for the budget) chooses the whole item.
Result<std::set<std::string>> ComponentsFromLetters(const std::string& list) {
  std::set<std::string> components;
  for (const auto& token : text::Split(list, ',')) {
    // Each token is trimmed and uppercased; only a single letter is looked up, and anything else
    // gives a null entry.
    const std::string letter = text::Upper(text::Trim(token));
    const auto* entry = letter.size() == 1 ? catalogue::ByLetter(letter[0]) : nullptr;
    const tools::NameCopyItem* chosen = nullptr;
    // When several items contain the component, the last one found wins.
    for (const auto& item : tools::NameCopyItems())
      for (const auto& c : item.components)
        if (entry && c == entry->component) chosen = &item;
    // An unknown letter, or an empty token as in "A,,L", is refused with the letters of every
    // copyable component.
    if (!chosen) {
      std::string letters;
      for (const auto& item : tools::NameCopyItems())
        for (const auto& c : item.components) letters += catalogue::ByComponent(c)->letter;
      return Error{"--tables: " + token + " is not a table the year end copies (letters " + letters + ")"};
    }
    // The whole item is added, so "b" selects every budget table. The set merges items named
    // twice.
    components.insert(chosen->components.begin(), chosen->components.end());
  }
  return components;
}

int Copy(Session& session, const std::vector<std::string>& args) {
  std::optional<std::string> tables;
  std::optional<int> texts_min;
  bool no_texts = false;
  // Options start after "year-end copy".
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--tables" && i + 1 < args.size()) {
      tables = args[++i];
    } else if (args[i] == "--texts-min" && i + 1 < args.size()) {
      const auto n = text::ParseInt(args[++i]);
      // --texts-min takes a number from 0 to 65535.
      if (!n || *n < 0 || *n > 65535) return OpenFailed("--texts-min needs a number from 0 to 65535");
      texts_min = static_cast<int>(*n);
    } else if (args[i] == "--no-texts") {
      no_texts = true;
    } else {
      return UsageError("year-end");
    }
  }
  std::set<std::string> components;
  // The letter list is parsed before the accounting is opened, so a bad list fails without opening
  // it.
  if (tables) {
    auto parsed = ComponentsFromLetters(*tables);
    if (!parsed) return OpenFailed(parsed.error());
    components = *parsed;
  }
  auto opened = session.Open();
  if (!opened) return OpenFailed(opened.error());
  auto& acc = **opened;
  // Starts from the accounting's default choice; --tables replaces its components and --texts-min
  // its minimum.
  auto choice = tools::DefaultNameCopyChoice(acc);
  if (tables) choice.components = components;
  if (texts_min) choice.texts_min = *texts_min;
  // The texts flag is always overwritten: true unless --no-texts was given.
  choice.texts = !no_texts;
  auto copied = tools::CopyReusableData(acc, choice);
  if (!copied) return Refused(copied.error());
  for (const auto& [component, added] : copied->added) std::cout << fmt::format("{}: {} added\n", component, added);
  for (const auto& component : copied->skipped) std::cout << fmt::format("{}: skipped\n", component);
  // The text count is printed only when texts were copied.
  if (choice.texts) std::cout << fmt::format("tblTransTxt: {} added\n", copied->texts_added);
  return 0;
}

int Balances(Session& session, const std::vector<std::string>& args) {
  // Starts with nothing ticked, so only the items named are carried.
  tools::BalanceChoice choice{false, false, false, 0, std::nullopt};
  std::optional<std::int64_t> result_account;
  // --budget N counts once. --result-account is taken back out of the count, so "balances
  // --result-account 2990" still counts 0 and falls back to the dialog's defaults, keeping 2990.
  int given = 0;  // items named
  for (size_t i = 2; i < args.size(); ++i) {
    ++given;
    if (args[i] == "--accounts") {
      choice.accounts = true;
    } else if (args[i] == "--debcred") {
      choice.debcred = true;
    } else if (args[i] == "--rates") {
      choice.rates = true;
    } else if (args[i] == "--budget" && i + 1 < args.size()) {
      const auto n = text::ParseInt(args[++i]);
      if (!n || *n < 1 || *n > 4) return OpenFailed("--budget needs a budget version from 1 to 4");
      choice.budget_version = static_cast<int>(*n);
    } else if (args[i] == "--result-account" && i + 1 < args.size()) {
      const auto n = text::ParseInt(args[++i]);
      // Accepts 1 to INT32_MAX.
      if (!n || *n < 1 || *n > INT32_MAX) return OpenFailed("--result-account needs an account number");
      result_account = *n;
      --given;
    } else {
      return UsageError("year-end");
    }
  }
  // Without choices, what the dialog ticks at start.
  if (given == 0) choice = tools::BalanceChoice{};
  // Set after the possible reset so the given account survives it.
  choice.result_account = result_account;
  auto opened = session.Open();
  if (!opened) return OpenFailed(opened.error());
  auto& acc = **opened;
  // Carrying accounts needs an account for the year's result, either from --result-account or from
  // the accounting's ResultAccount.
  if (choice.accounts && !choice.result_account && !accounting::ResultAccount(acc))
    return Refused(
        "No account receives the year's result: give it with --result-account N (an equity account), or set "
        "ResultAccount with `options --set`.");
  auto carried = tools::CarryBalancesForward(acc, choice);
  if (!carried) return Refused(carried.error());
  if (carried->recalculated) std::cout << "This year's balances were recalculated first\n";
  std::cout << fmt::format(
      "opening balances: {} accounts, {} debtors/creditors, {} missing next year; 1 January rates: {}; budget lines: "
      "{}\n",
      carried->accounts, carried->debcred, carried->missing, carried->rates, carried->budget_lines);
  if (choice.accounts)
    std::cout << fmt::format("year's result: {}\n", acc.display_currency().FormatAmount(carried->year_result));
  std::cout << tools::OpeningCheckText(acc, carried->opening_difference) << "\n";
  // Everything is printed first. Status 1 then flags accounts missing next year, items missing
  // tables, or any opening difference, compared exactly against 0.0.
  if (carried->missing > 0 || !carried->items_missing_tables.empty() || carried->opening_difference != 0.0) return 1;
  return 0;
}

int YearEnd(Session& session, const std::vector<std::string>& all) {
  // --yes is taken out wherever it stands, and the second argument then chooses the step. Every
  // usage error is reported under "year-end".
  const auto args = TakeYes(session, all);
  if (args.size() < 2) return UsageError("year-end");
  if (args[1] == "create") return Create(session, args);
  if (args[1] == "copy") return Copy(session, args);
  if (args[1] == "balances") return Balances(session, args);
  return UsageError("year-end");
}

// Each CommandRegistrar constant registers a command with its usage line and description during
// static initialization.
const CommandRegistrar kLockMonth("lock-month", {LockMonth, "lock-month [--yes]",
                                                 "recalculate and lock the month after the last locked one"});
const CommandRegistrar kReindex("reindex", {Reindex, "reindex", "rebuild every index of the accounting"});
const CommandRegistrar kYearEnd(
    "year-end", {YearEnd,
                 "year-end create | copy [--tables A,L,...] [--texts-min N] [--no-texts] | "
                 "balances [--accounts] [--debcred] [--rates] [--budget N] [--result-account N]  [--yes]",
                 "carry this year into the next: create its accounting, copy reusable data, carry balances forward"});

}  // namespace
}  // namespace qv::cli
