// Commands that add and change accounts, debtors/creditors, departments and
// dimension records through the same editors as the windows: the record is
// opened in its editor, the options fill the form, and "Save+Close" runs the
// editor's checks and stores it. A refused record prints the editor's
// message and stores nothing.
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "accounting/codes.h"
#include "accounting/data_services.h"
#include "base/text.h"
#include "cli_io.h"
#include "command_registry.h"
#include "masterdata/account_editor.h"
#include "masterdata/debcred_editor.h"
#include "masterdata/register_fields.h"
#include "masterdata/dim_editor.h"
#include "session.h"

namespace qv::cli {
namespace {

using masterdata::EditAction;

int Usage(const std::string& usage) { return Fail("usage: " + usage, exit_code::kUsage); }

std::string OneLine(std::string message) {
  for (auto& c : message)
    if (c == '\n') c = ' ';
  return message;
}

// A refused record or a record not found.
int Refuse(const std::string& message) { return Fail(OneLine(message), exit_code::kRefused); }

// Bad arguments or no accounting.
int Bad(const std::string& message) { return Fail(OneLine(message), exit_code::kUsage); }

// Positional arguments and --field=value options after the command name.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> fields;
};

Result<Arguments> SplitArguments(const std::vector<std::string>& args, const std::set<std::string>& known) {
  Arguments out;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      out.positional.push_back(arg);
      continue;
    }
    const auto eq = arg.find('=');
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (eq == std::string::npos) return Error{"option --" + name + " needs a value: --" + name + "=VALUE"};
    if (!known.count(name)) return Error{"unknown option --" + name};
    out.fields[name] = arg.substr(eq + 1);
  }
  return out;
}

Result<std::int64_t> IntegerOption(const Arguments& a, const std::string& name, std::int64_t current) {
  const auto it = a.fields.find(name);
  if (it == a.fields.end()) return current;
  if (text::Trim(it->second).empty()) return std::int64_t{0};
  const auto n = text::ParseInt(it->second);
  if (!n) return Error{"--" + name + " needs a whole number, not " + it->second};
  return static_cast<std::int64_t>(*n);
}

Result<double> AmountOption(const Arguments& a, const std::string& name, double current) {
  const auto it = a.fields.find(name);
  if (it == a.fields.end()) return current;
  if (text::Trim(it->second).empty()) return 0.0;
  const auto x = text::ParseDouble(it->second);
  if (!x || !std::isfinite(*x)) return Error{"--" + name + " needs an amount such as 1250.50, not " + it->second};
  return *x;
}

Result<bool> FlagOption(const Arguments& a, const std::string& name, bool current) {
  const auto it = a.fields.find(name);
  if (it == a.fields.end()) return current;
  const std::string v = text::Lower(text::Trim(it->second));
  if (v == "yes" || v == "true" || v == "1") return true;
  if (v == "no" || v == "false" || v == "0") return false;
  return Error{"--" + name + " needs yes or no, not " + it->second};
}

void TextOption(const Arguments& a, const std::string& name, std::string& field) {
  if (const auto it = a.fields.find(name); it != a.fields.end()) field = it->second;
}

// Runs "Save+Close" and reports the outcome; marks the accounting for
// recalculation when something was written, as the browse window does.
int SaveAndReport(accounting::Accounting& acc, masterdata::MasterEditor& editor, bool adding,
                  const std::function<std::string()>& describe) {
  const auto outcome = editor.Press(EditAction::kSaveClose);
  if (!outcome.ok()) {
    for (const auto& problem : outcome.problems) Refuse(problem.message);
    if (!outcome.store_error.empty()) Refuse(outcome.store_error);
    return exit_code::kRefused;
  }
  if (editor.data_written()) acc.recalc_mark().MarkNeedRecalc();
  std::cout << (adding ? "Added " : editor.data_written() ? "Changed " : "Unchanged ") << describe() << "\n";
  return exit_code::kDone;
}

// Opens the editor; refused (the rights warning) when it fell back to view mode.
// The component's cursor in number order, on the record `no` for an edit;
// nullptr when an edit names no stored record.
db::Table* RecordToChange(accounting::Accounting& acc, const std::string& component, bool adding,
                          std::optional<std::int64_t> no) {
  auto& table = acc.table(component);
  table.SetIndex("idxNo");
  if (!adding && (!no || !table.FindKey({*no}))) return nullptr;
  return &table;
}

bool OpenForChange(masterdata::MasterEditor& editor, bool adding) {
  editor.Open(adding ? accounting::TableMode::tmInsert : accounting::TableMode::tmEdit);
  return editor.mode() != accounting::TableMode::tmBrowse;
}

// Applies --group through the editor's group choice, which also decides what
// else may change (the opening balance among it). An error text on refusal.
template <typename Editor>
std::optional<std::string> ChooseGroupOption(Editor& editor, std::int64_t group) {
  if (group == editor.form.group_no) return std::nullopt;
  if (auto chosen = editor.ChooseGroup(group); !chosen) return chosen.error();
  return std::nullopt;
}

// --- accounts ---

const std::set<std::string> kAccountFields{"no",     "name",      "foreign-name", "group", "alt-no", "export-code",
                                            "opening", "investment", "description"};

int AccountCommand(Session& session, const std::vector<std::string>& args, bool adding) {
  const std::string usage = adding ? "account-add --no=N --name=TEXT --foreign-name=TEXT [--group=N] [...]"
                                   : "account-edit NO [--no=N] [--name=TEXT] [...]";
  auto split = SplitArguments(args, kAccountFields);
  if (!split) return Bad(split.error());
  const auto& a = *split;
  if (a.positional.size() != (adding ? 0u : 1u)) return Usage(usage);
  auto opened = session.Open();
  if (!opened) return Bad(opened.error());
  auto& acc = **opened;

  std::optional<std::int64_t> no;
  if (!adding) no = text::ParseInt(a.positional[0]);
  auto* found = RecordToChange(acc, "tblAccount", adding, no);
  if (!found) return Refuse("There is no account " + a.positional[0]);
  auto& table = *found;
  RecordedMessages boxes;
  masterdata::AccountEditor editor(acc, boxes);
  if (!OpenForChange(editor, adding)) return Refuse(accounting::RightsWarningText());

  auto& f = editor.form;
  TextOption(a, "no", f.number);
  TextOption(a, "name", f.native_name);
  TextOption(a, "foreign-name", f.foreign_name);
  TextOption(a, "export-code", f.export_code);
  TextOption(a, "description", f.description);
  auto group = IntegerOption(a, "group", f.group_no);
  auto alt = IntegerOption(a, "alt-no", f.corporate_no);
  auto opening = AmountOption(a, "opening", f.open_balance);
  auto investment = FlagOption(a, "investment", f.investment);
  if (!group) return Bad(group.error());
  if (!alt) return Bad(alt.error());
  if (!opening) return Bad(opening.error());
  if (!investment) return Bad(investment.error());
  // The group comes first: it decides whether an opening balance may be typed.
  if (auto refused = ChooseGroupOption(editor, *group)) return Refuse(*refused);
  f.corporate_no = *alt;
  f.open_balance = *opening;
  f.investment = *investment;
  return SaveAndReport(acc, editor, adding, [&] {
    return fmt::format("account {} {} ({})", table.AsInt("No"), table.AsString("NativeName"), editor.state().account_type);
  });
}

int AccountAdd(Session& s, const std::vector<std::string>& args) { return AccountCommand(s, args, true); }
int AccountEdit(Session& s, const std::vector<std::string>& args) { return AccountCommand(s, args, false); }

// --- debtors/creditors ---

std::set<std::string> DebCredOptions() {
  std::set<std::string> options{"no", "group", "opening"};
  for (const auto& t : masterdata::kDebCredTexts) options.insert(t.option);
  return options;
}

int DebCredCommand(Session& session, const std::vector<std::string>& args, bool adding) {
  const std::string usage = adding ? "debcred-add --no=N --name=TEXT [--group=N] [...]"
                                   : "debcred-edit NO [--no=N] [--name=TEXT] [...]";
  auto split = SplitArguments(args, DebCredOptions());
  if (!split) return Bad(split.error());
  const auto& a = *split;
  if (a.positional.size() != (adding ? 0u : 1u)) return Usage(usage);
  auto opened = session.Open();
  if (!opened) return Bad(opened.error());
  auto& acc = **opened;

  std::optional<std::int64_t> no;
  if (!adding) {
    // Shown as *1234 or typed as 1234: either way the record holds -1234.
    const std::string typed = text::Trim(a.positional[0]);
    const auto shown = text::ParseInt(!typed.empty() && typed.front() == '*' ? typed.substr(1) : typed);
    if (shown && *shown > 0) no = -static_cast<std::int64_t>(*shown);
  }
  auto* found = RecordToChange(acc, "tblDebCrd", adding, no);
  if (!found) return Refuse("There is no debtor/creditor " + a.positional[0]);
  auto& table = *found;
  RecordedMessages boxes;
  masterdata::DebCredEditor editor(acc, boxes);
  if (!OpenForChange(editor, adding)) return Refuse(accounting::RightsWarningText());

  auto& f = editor.form;
  TextOption(a, "no", f.number);
  for (const auto& t : masterdata::kDebCredTexts) TextOption(a, t.option, f.*t.member);
  auto group = IntegerOption(a, "group", f.group_no);
  auto opening = AmountOption(a, "opening", f.open_balance);
  if (!group) return Bad(group.error());
  if (!opening) return Bad(opening.error());
  if (auto refused = ChooseGroupOption(editor, *group)) return Refuse(*refused);
  f.open_balance = *opening;
  return SaveAndReport(acc, editor, adding, [&] {
    return fmt::format("debtor/creditor {} {} (stored as {})", accounting::AccountNumberText(table.AsInt("No")),
                       table.AsString("Name"), table.AsInt("No"));
  });
}

int DebCredAdd(Session& s, const std::vector<std::string>& args) { return DebCredCommand(s, args, true); }
int DebCredEdit(Session& s, const std::vector<std::string>& args) { return DebCredCommand(s, args, false); }

// --- departments and dimensions ---

const std::set<std::string> kDimFields{"key", "name", "foreign-name"};

std::optional<int> LevelArgument(const std::string& typed) {
  static const std::map<std::string, int> names{{"dept", 2}, {"dim1", 3}, {"dim2", 4}, {"dim3", 5}};
  if (const auto it = names.find(text::Lower(text::Trim(typed))); it != names.end()) return it->second;
  const auto n = text::ParseInt(typed);
  if (n && *n >= 2 && *n <= 5) return static_cast<int>(*n);
  return std::nullopt;
}

int DimCommand(Session& session, const std::vector<std::string>& args, bool adding) {
  const std::string usage = adding ? "dim-add LEVEL --key=KEY --name=TEXT --foreign-name=TEXT"
                                   : "dim-edit LEVEL KEY [--key=KEY] [--name=TEXT] [--foreign-name=TEXT]";
  auto split = SplitArguments(args, kDimFields);
  if (!split) return Bad(split.error());
  const auto& a = *split;
  if (a.positional.size() != (adding ? 1u : 2u)) return Usage(usage);
  const auto level = LevelArgument(a.positional[0]);
  if (!level) return Bad("LEVEL is dept, dim1, dim2, dim3 or 2..5, not " + a.positional[0]);
  auto opened = session.Open();
  if (!opened) return Bad(opened.error());
  auto& acc = **opened;
  if (!masterdata::DimLevelInUse(acc, *level))
    return Bad(fmt::format("dimension level {} is not in use in this accounting", *level));

  std::optional<std::int64_t> no;
  if (!adding) {
    if (const auto key = acc.codes().KeyTextToNumber(*level, a.positional[1]); key >= 0) no = key;
  }
  auto* found = RecordToChange(acc, masterdata::DimTableOf(*level), adding, no);
  if (!found) return Refuse("There is no record " + a.positional[1] + " on this level");
  auto& table = *found;
  RecordedMessages boxes;
  masterdata::DimEditor editor(acc, boxes, *level);
  if (!OpenForChange(editor, adding)) return Refuse(accounting::RightsWarningText());

  TextOption(a, "key", editor.form.key);
  TextOption(a, "name", editor.form.native_name);
  TextOption(a, "foreign-name", editor.form.foreign_name);
  return SaveAndReport(acc, editor, adding, [&] {
    return fmt::format("{} {} {} (No {})", editor.state().level_name, text::Trim(table.AsString("Code")),
                       table.AsString("NativeName"), table.AsInt("No"));
  });
}

int DimAdd(Session& s, const std::vector<std::string>& args) { return DimCommand(s, args, true); }
int DimEdit(Session& s, const std::vector<std::string>& args) { return DimCommand(s, args, false); }

const CommandRegistrar kAccountAdd(
    "account-add", {AccountAdd,
                    "account-add --no=N --name=TEXT --foreign-name=TEXT [--group=N] [--opening=AMOUNT] [...]",
                    "add an account, checked as the account window checks it"});
const CommandRegistrar kAccountEdit(
    "account-edit", {AccountEdit, "account-edit NO [the options of account-add]",
                     "change the given fields of an account, checked as the account window checks it"});
const CommandRegistrar kDebCredAdd(
    "debcred-add", {DebCredAdd,
                    "debcred-add --no=N --name=TEXT [--group=N] [--city=TEXT] [...]",
                    "add a debtor/creditor (N or *N, stored as -N)"});
const CommandRegistrar kDebCredEdit(
    "debcred-edit", {DebCredEdit, "debcred-edit NO [the options of debcred-add]",
                     "change the given fields of a debtor/creditor (NO as N or *N)"});
const CommandRegistrar kDimAdd("dim-add", {DimAdd, "dim-add LEVEL --key=KEY --name=TEXT --foreign-name=TEXT",
                                           "add a department (dept) or dimension record (dim1..dim3)"});
const CommandRegistrar kDimEdit(
    "dim-edit", {DimEdit, "dim-edit LEVEL KEY [--key=KEY] [--name=TEXT] [--foreign-name=TEXT]",
                 "change a department or dimension record"});

}  // namespace
}  // namespace qv::cli
