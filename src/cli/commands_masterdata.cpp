// Commands that add and change accounts, debtors/creditors, departments,
// dimension records and budgets through the same editors as the windows: the
// record is opened in its editor, the options fill the form, and "Save+Close"
// (for a budget "Save values") runs the editor's checks and stores it. A
// refused record prints the editor's message and stores nothing.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "accounting/codes.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "base/input_file.h"
#include "base/text.h"
#include "cli_io.h"
#include "command_registry.h"
#include "masterdata/account_editor.h"
#include "masterdata/budget_editor.h"
#include "masterdata/budget_reveal.h"
#include "masterdata/debcred_editor.h"
#include "masterdata/dim_editor.h"
#include "masterdata/register_fields.h"
#include "session.h"

namespace qv::cli {
namespace {

using masterdata::EditAction;

// The usage text is printed with a "usage: " prefix and the command exits with kUsage.
int Usage(const std::string& usage) { return Fail("usage: " + usage, exit_code::kUsage); }

// Newlines become spaces, so an editor's message of two lines prints as one line with a space
// where the break was.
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
  // Arguments not starting with --, in command-line order.
  std::vector<std::string> positional;
  // Option name without its dashes, mapped to its value; a repeated option keeps the last value.
  std::map<std::string, std::string> fields;
};

// Each --name=value is split at its first '=', so --name=a=b gives name "name" and value "a=b"; an
// option without '=' or not in `known` fails the whole split.
Result<Arguments> SplitArguments(const std::vector<std::string>& args, const std::set<std::string>& known) {
  Arguments out;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything without the leading -- is positional, including a single-dash word or a negative
    // number such as -5.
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

// An absent option keeps `current`, a blank value clears it to 0, and anything else must parse as
// a whole number.
Result<std::int64_t> IntegerOption(const Arguments& a, const std::string& name, std::int64_t current) {
  const auto it = a.fields.find(name);
  if (it == a.fields.end()) return current;
  if (text::Trim(it->second).empty()) return std::int64_t{0};
  const auto n = text::ParseInt(it->second);
  if (!n) return Error{"--" + name + " needs a whole number, not " + it->second};
  return static_cast<std::int64_t>(*n);
}

// Works like IntegerOption but for amounts; a parsed infinity or NaN is refused too, so only
// finite amounts reach the form.
Result<double> AmountOption(const Arguments& a, const std::string& name, double current) {
  const auto it = a.fields.find(name);
  if (it == a.fields.end()) return current;
  if (text::Trim(it->second).empty()) return 0.0;
  const auto x = text::ParseDouble(it->second);
  if (!x || !std::isfinite(*x)) return Error{"--" + name + " needs an amount such as 1250.50, not " + it->second};
  return *x;
}

// Case and surrounding spaces are ignored; unlike the number options, a blank value is not a reset
// but an error.
Result<bool> FlagOption(const Arguments& a, const std::string& name, bool current) {
  const auto it = a.fields.find(name);
  if (it == a.fields.end()) return current;
  const std::string v = text::Lower(text::Trim(it->second));
  if (v == "yes" || v == "true" || v == "1") return true;
  if (v == "no" || v == "false" || v == "0") return false;
  return Error{"--" + name + " needs yes or no, not " + it->second};
}

// A given option replaces the field even when its value is empty, which clears the text.
void TextOption(const Arguments& a, const std::string& name, std::string& field) {
  if (const auto it = a.fields.find(name); it != a.fields.end()) field = it->second;
}

// Runs "Save+Close" and reports the outcome; marks the accounting for
// recalculation when something was written, as the browse window does.
int SaveAndReport(accounting::Accounting& acc, masterdata::MasterEditor& editor, bool adding,
                  const std::function<std::string()>& describe) {
  // Save+Close runs the editor's checks; every problem and any store error are printed, one line
  // each, before the single kRefused status.
  const auto outcome = editor.Press(EditAction::kSaveClose);
  if (!outcome.ok()) {
    for (const auto& problem : outcome.problems) Refuse(problem.message);
    if (!outcome.store_error.empty()) Refuse(outcome.store_error);
    return exit_code::kRefused;
  }
  // Only a save that wrote data marks the accounting for recalculation; an edit with no effective
  // change leaves the mark alone.
  if (editor.data_written()) acc.recalc_mark().MarkNeedRecalc();
  // An add always reports Added; an edit reports Changed or Unchanged by whether data was written.
  std::cout << (adding ? "Added " : editor.data_written() ? "Changed " : "Unchanged ") << describe() << "\n";
  return exit_code::kDone;
}

// Opens the editor; refused (the rights warning) when it fell back to view mode.
// The component's cursor in number order, on the record `no` for an edit;
// nullptr when an edit names no stored record.
db::Table* RecordToChange(accounting::Accounting& acc, const std::string& component, bool adding,
                          std::optional<std::int64_t> no) {
  // The component's shared table object is used, not a copy of it; FindKey positions it on the
  // record, and the describe callbacks later read No and names from this same table.
  auto& table = acc.table(component);
  table.SetIndex("idxNo");
  // An add never looks a record up; an edit gets nullptr when its number did not parse or idxNo
  // has no such No.
  if (!adding && (!no || !table.FindKey({*no}))) return nullptr;
  return &table;
}

bool OpenForChange(masterdata::MasterEditor& editor, bool adding) {
  // Edit mode for an existing record, insert mode for a new one; a mode of tmBrowse after Open is
  // taken as a refusal.
  editor.Open(adding ? accounting::TableMode::tmInsert : accounting::TableMode::tmEdit);
  return editor.mode() != accounting::TableMode::tmBrowse;
}

// Applies --group through the editor's group choice, which also decides what
// else may change (the opening balance among it). An error text on refusal.
template <typename Editor>
std::optional<std::string> ChooseGroupOption(Editor& editor, std::int64_t group) {
  // An unchanged group number skips ChooseGroup, so an edit without --group never reruns the group
  // choice.
  if (group == editor.form.group_no) return std::nullopt;
  if (auto chosen = editor.ChooseGroup(group); !chosen) return chosen.error();
  return std::nullopt;
}

// --group and --opening of the accounts and the debtors/creditors into the
// editor: the group first, through the editor's group choice, as it decides
// whether an opening balance may be typed. An exit status on refusal.
template <typename Editor>
std::optional<int> GroupAndOpeningOptions(const Arguments& a, Editor& editor) {
  // Both values are parsed before anything changes, so a malformed --opening leaves even the group
  // untouched.
  auto group = IntegerOption(a, "group", editor.form.group_no);
  auto opening = AmountOption(a, "opening", editor.form.open_balance);
  if (!group) return Bad(group.error());
  if (!opening) return Bad(opening.error());
  // An absent --group keeps the form's group and so passes without a choice; a blank --group= asks
  // for group 0.
  if (auto refused = ChooseGroupOption(editor, *group)) return Refuse(*refused);
  // With no --opening, AmountOption returned the form's own balance, so this line writes back the
  // same value.
  editor.form.open_balance = *opening;
  return std::nullopt;
}

// The options of a register: `others` and the text fields' options of its field table.
template <typename Table>
std::set<std::string> OptionsOf(std::set<std::string> others, const Table& texts) {
  // `others` is taken by value, so each register gets its own set; any option named in both lists
  // appears once.
  for (const auto& t : texts) others.insert(t.option);
  return others;
}

// Each text field's option, when given, into the form.
template <typename Form, typename Table>
void TextOptions(const Arguments& a, const Table& texts, Form& form) {
  // Each entry's member pointer names the form field its option fills.
  for (const auto& t : texts) TextOption(a, t.option, form.*t.member);
}

// What an add or edit command of the accounts or the debtors/creditors is
// told: its options, its usage, the register's table, what a missing record
// is called, and how the record's number is typed on the command line.
struct RegisterCommand {
  // Held by reference, so the set must outlive the command; the option sets used here are
  // namespace-scope constants.
  const std::set<std::string>& options;
  std::string usage;
  // Table name passed to acc.table and searched through its idxNo index.
  const char* table;
  const char* record_name;
  // Turns the typed NO of an edit into the stored number, or nullopt when it cannot be one, which
  // then reads as no such record.
  std::optional<std::int64_t> (*number)(const std::string& typed);
};

// The run of an add or edit command of a register with groups: the options
// split and checked, the accounting opened, the record an edit names found,
// the editor open for the change with --no and the text fields in its form.
// `fill(arguments, editor)` then takes the register's other options (an exit
// status when one is refused) before the record is saved and reported with
// `describe(table, editor)`.
template <typename Editor, typename Texts, typename Fill, typename Describe>
int ChangeRegisterRecord(Session& session, const std::vector<std::string>& args, bool adding,
                         const RegisterCommand& command, const Texts& texts, Fill fill, Describe describe) {
  auto split = SplitArguments(args, command.options);
  if (!split) return Bad(split.error());
  const auto& a = *split;
  // An add takes no positional argument and an edit takes exactly one, the record's NO.
  if (a.positional.size() != (adding ? 0u : 1u)) return Usage(command.usage);
  auto opened = session.Open();
  if (!opened) return Bad(opened.error());
  auto& acc = **opened;

  std::optional<std::int64_t> no;
  // `no` stays empty for an add, and RecordToChange never returns nullptr for one, so the message
  // below reads positional[0] only for an edit.
  if (!adding) no = command.number(a.positional[0]);
  auto* found = RecordToChange(acc, command.table, adding, no);
  if (!found) return Refuse(fmt::format("There is no {} {}", command.record_name, a.positional[0]));
  // The editor is given `boxes` for its messages and keeps a reference to it, so it is declared
  // before the editor.
  RecordedMessages boxes;
  Editor editor(acc, boxes);
  // An editor left in browse mode means missing rights; the standard rights warning is printed as
  // the refusal.
  if (!OpenForChange(editor, adding)) return Refuse(accounting::RightsWarningText());

  // --no fills the form's number text; on an edit this changes the record's number from the one
  // found.
  TextOption(a, "no", editor.form.number);
  TextOptions(a, texts, editor.form);
  // The text fields are already in the form when `fill` runs; a status from fill stops the command
  // before anything is saved.
  if (const std::optional<int> refused = fill(a, editor)) return *refused;
  // describe runs only after a successful save, reading the table cursor found above and the
  // editor's state.
  return SaveAndReport(acc, editor, adding, [&] { return describe(*found, editor); });
}

// --- accounts ---

const std::set<std::string> kAccountFields =
    OptionsOf({"no", "group", "alt-no", "opening", "investment"}, masterdata::kAccountTexts);

// Account numbers are typed as they are stored, with no conversion.
std::optional<std::int64_t> AccountNumber(const std::string& typed) { return text::ParseInt(typed); }

int AccountCommand(Session& session, const std::vector<std::string>& args, bool adding) {
  const RegisterCommand command{kAccountFields,
                                adding ? "account-add --no=N --name=TEXT --foreign-name=TEXT [--group=N] [...]"
                                       : "account-edit NO [--no=N] [--name=TEXT] [...]",
                                "tblAccount", "account", AccountNumber};
  // --alt-no and --investment are parsed first, but the form takes them only once the group and
  // opening were accepted, so a refusal leaves them as they were.
  const auto fill = [](const Arguments& a, masterdata::AccountEditor& editor) -> std::optional<int> {
    auto& f = editor.form;
    auto alt = IntegerOption(a, "alt-no", f.corporate_no);
    auto investment = FlagOption(a, "investment", f.investment);
    if (!alt) return Bad(alt.error());
    if (!investment) return Bad(investment.error());
    if (auto refused = GroupAndOpeningOptions(a, editor)) return refused;
    f.corporate_no = *alt;
    f.investment = *investment;
    return std::nullopt;
  };
  return ChangeRegisterRecord<masterdata::AccountEditor>(
      session, args, adding, command, masterdata::kAccountTexts, fill,
      [](const db::Table& table, const masterdata::AccountEditor& editor) {
        // The number and name come from the table record; the account type comes from the editor's
        // state after saving.
        return fmt::format("account {} {} ({})", table.AsInt("No"), table.AsString("NativeName"),
                           editor.state().account_type);
      });
}

int AccountAdd(Session& s, const std::vector<std::string>& args) { return AccountCommand(s, args, true); }
int AccountEdit(Session& s, const std::vector<std::string>& args) { return AccountCommand(s, args, false); }

// --- debtors/creditors ---

const std::set<std::string> kDebCredFields = OptionsOf({"no", "group", "opening"}, masterdata::kDebCredTexts);

// Shown as *1234 or typed as 1234: either way the record holds -1234.
std::optional<std::int64_t> DebCredNumber(const std::string& typed_text) {
  // Spaces are trimmed and one leading '*' is dropped, then only a positive number is accepted:
  // *1234 and 1234 both give -1234, while 0, -5 or a lone * give nullopt.
  const std::string typed = text::Trim(typed_text);
  const auto shown = text::ParseInt(!typed.empty() && typed.front() == '*' ? typed.substr(1) : typed);
  if (shown && *shown > 0) return -static_cast<std::int64_t>(*shown);
  return std::nullopt;
}

int DebCredCommand(Session& session, const std::vector<std::string>& args, bool adding) {
  const RegisterCommand command{kDebCredFields,
                                adding ? "debcred-add --no=N --name=TEXT [--group=N] [...]"
                                       : "debcred-edit NO [--no=N] [--name=TEXT] [...]",
                                "tblDebCrd", "debtor/creditor", DebCredNumber};
  return ChangeRegisterRecord<masterdata::DebCredEditor>(
      session, args, adding, command, masterdata::kDebCredTexts,
      [](const Arguments& a, masterdata::DebCredEditor& editor) { return GroupAndOpeningOptions(a, editor); },
      [](const db::Table& table, const masterdata::DebCredEditor&) {
        // The stored negative No is shown both through AccountNumberText and as a raw number, so
        // the user sees both forms.
        return fmt::format("debtor/creditor {} {} (stored as {})", accounting::AccountNumberText(table.AsInt("No")),
                           table.AsString("Name"), table.AsInt("No"));
      });
}

int DebCredAdd(Session& s, const std::vector<std::string>& args) { return DebCredCommand(s, args, true); }
int DebCredEdit(Session& s, const std::vector<std::string>& args) { return DebCredCommand(s, args, false); }

// --- departments and dimensions ---

const std::set<std::string> kDimFields = OptionsOf({"key"}, masterdata::kDimTexts);

std::optional<int> LevelArgument(const std::string& typed) {
  // Level names map to levels 2..5, dept first; the match ignores case and surrounding spaces, so
  // DIM1 gives 3.
  static const std::map<std::string, int> names{{"dept", 2}, {"dim1", 3}, {"dim2", 4}, {"dim3", 5}};
  if (const auto it = names.find(text::Lower(text::Trim(typed))); it != names.end()) return it->second;
  const auto n = text::ParseInt(typed);
  // Otherwise a number from 2 to 5 is taken as the level itself.
  if (n && *n >= 2 && *n <= 5) return static_cast<int>(*n);
  return std::nullopt;
}

int DimCommand(Session& session, const std::vector<std::string>& args, bool adding) {
  const std::string usage = adding ? "dim-add LEVEL --key=KEY --name=TEXT --foreign-name=TEXT"
                                   : "dim-edit LEVEL KEY [--key=KEY] [--name=TEXT] [--foreign-name=TEXT]";
  auto split = SplitArguments(args, kDimFields);
  if (!split) return Bad(split.error());
  const auto& a = *split;
  // An add takes LEVEL only; an edit takes LEVEL and the KEY of the record.
  if (a.positional.size() != (adding ? 1u : 2u)) return Usage(usage);
  const auto level = LevelArgument(a.positional[0]);
  if (!level) return Bad("LEVEL is dept, dim1, dim2, dim3 or 2..5, not " + a.positional[0]);
  auto opened = session.Open();
  if (!opened) return Bad(opened.error());
  auto& acc = **opened;
  // A level the accounting does not use is refused before any table is touched.
  if (!masterdata::DimLevelInUse(acc, *level))
    return Bad(fmt::format("dimension level {} is not in use in this accounting", *level));

  std::optional<std::int64_t> no;
  if (!adding) {
    // KeyTextToNumber gives a negative value for an unknown key; `no` then stays empty and the
    // lookup below fails with "There is no record".
    if (const auto key = acc.codes().KeyTextToNumber(*level, a.positional[1]); key >= 0) no = key;
  }
  // Each level has its own table, found by DimTableOf and searched by idxNo like the registers.
  auto* found = RecordToChange(acc, masterdata::DimTableOf(*level), adding, no);
  if (!found) return Refuse("There is no record " + a.positional[1] + " on this level");
  auto& table = *found;
  RecordedMessages boxes;
  masterdata::DimEditor editor(acc, boxes, *level);
  // The level is passed to the editor, whose state later supplies the level name printed.
  if (!OpenForChange(editor, adding)) return Refuse(accounting::RightsWarningText());

  // --key replaces the key text; on an edit this changes the key of the record found.
  TextOption(a, "key", editor.form.key);
  TextOptions(a, masterdata::kDimTexts, editor.form);
  return SaveAndReport(acc, editor, adding, [&] {
    // The key code is trimmed for printing; the No shown is the stored internal number.
    return fmt::format("{} {} {} (No {})", editor.state().level_name, text::Trim(table.AsString("Code")),
                       table.AsString("NativeName"), table.AsInt("No"));
  });
}

int DimAdd(Session& s, const std::vector<std::string>& args) { return DimCommand(s, args, true); }
int DimEdit(Session& s, const std::vector<std::string>& args) { return DimCommand(s, args, false); }

// --- budgets ---

const std::set<std::string> kBudgetFields{"dept",    "dim1", "dim2",         "dim3",
                                          "version", "name", "foreign-name", "responsible"};

// The combination from --dept, --dim1, --dim2 and --dim3 (key texts).
Result<masterdata::BudgetDims> BudgetDimsOption(accounting::Accounting& acc, const Arguments& a) {
  // Option i stands for level i + 2, so --dept is level 2 and --dim3 is level 5, the same
  // numbering LevelArgument uses.
  static const char* const kOptions[] = {"dept", "dim1", "dim2", "dim3"};
  masterdata::BudgetDims dims;
  for (int i = 0; i < 4; ++i) {
    const auto it = a.fields.find(kOptions[i]);
    // An absent or blank option leaves that dimension unset in the combination.
    if (it == a.fields.end() || text::Trim(it->second).empty()) continue;
    const std::int64_t no = acc.codes().KeyTextToNumber(i + 2, it->second);
    // A key unknown on its level fails the whole combination rather than being skipped.
    if (no < 0) return Error{"--" + std::string(kOptions[i]) + " needs a key of that level, not " + it->second};
    dims[i] = no;
  }
  return dims;
}

std::string DimsText(accounting::Accounting& acc, const masterdata::BudgetDims& dims) {
  // Set dimensions are written back as options joined by spaces, in the order dept, dim1, dim2,
  // dim3.
  static const char* const kOptions[] = {"dept", "dim1", "dim2", "dim3"};
  std::string out;
  for (int i = 0; i < 4; ++i)
    if (dims[i])
      out +=
          fmt::format("{}--{}={}", out.empty() ? "" : " ", kOptions[i], acc.codes().NumberToKeyText(i + 2, *dims[i]));
  // A budget with no dimension set is named "(no dimensions)" in every message.
  return out.empty() ? "(no dimensions)" : out;
}

Result<int> VersionOption(const Arguments& a, const std::string& name, int current) {
  // A blank --version= becomes 0 through IntegerOption and is then refused by the range check.
  auto v = IntegerOption(a, name, current);
  if (!v) return Error{v.error()};
  if (*v < 1 || *v > masterdata::kBudgetVersions) return Error{"--" + name + " is a budget version from 1 to 4"};
  return static_cast<int>(*v);
}

int Budgets(Session& session, const std::vector<std::string>& args) {
  // budgets takes no arguments at all.
  if (args.size() != 1) return UsageError(args[0]);
  auto opened = session.Open();
  if (!opened) return Bad(opened.error());
  auto& acc = **opened;
  // Budget masters are read in idxAllDims order.
  auto masters = acc.codes().Cursor("tblBudgetM", "idxAllDims");
  std::cout << fmt::format("{:>4} {:<12} {:<12} {:<12} {:<12} {:<30} {:<20} {:>18}\n", "No", "Department", "Dim1",
                           "Dim2", "Dim3", "Name", "Responsible", "Total (current)");
  // IsEmpty is tested beside Eof, so an empty master table prints only the heading.
  for (masters->First(); !masters->IsEmpty() && !masters->Eof(); masters->Next()) {
    std::string keys[4];
    static const char* const kFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};
    for (int i = 0; i < 4; ++i)
      if (!masters->IsNull(kFields[i])) keys[i] = acc.codes().NumberToKeyText(i + 2, masters->AsInt(kFields[i]));
    // The master's Result column is printed as the current-version total.
    std::cout << fmt::format("{:>4} {:<12} {:<12} {:<12} {:<12} {:<30} {:<20} {:>18.2f}\n", masters->AsInt("No"),
                             keys[0], keys[1], keys[2], keys[3], masters->AsString("NativeName"),
                             masters->AsString("Responsible"), masters->AsFloat("Result"));
  }
  return exit_code::kDone;
}

// The budget of the combination the options name, opened in its editor.
struct OpenedBudget {
  accounting::Accounting* acc = nullptr;
  Arguments args;
  masterdata::BudgetDims dims;
};

Result<OpenedBudget> OpenBudgetArguments(Session& session, const std::vector<std::string>& args,
                                         std::size_t positional) {
  auto split = SplitArguments(args, kBudgetFields);
  if (!split) return Error{split.error()};
  // A wrong count of positional arguments returns an empty error text, which callers turn into the
  // command's usage error instead of a message.
  if (split->positional.size() != positional) return Error{""};
  auto opened = session.Open();
  if (!opened) return Error{opened.error()};
  // The dimension keys can only be resolved once the accounting is open, since their codes live in
  // it.
  auto dims = BudgetDimsOption(**opened, *split);
  if (!dims) return Error{dims.error()};
  return OpenedBudget{*opened, *split, *dims};
}

int BudgetShow(Session& session, const std::vector<std::string>& args) {
  auto opened = OpenBudgetArguments(session, args, 0);
  if (!opened) return opened.error().empty() ? UsageError(args[0]) : Bad(opened.error());
  auto& acc = *opened->acc;
  RecordedMessages boxes;
  masterdata::BudgetEditor editor(acc, boxes);
  editor.OpenOn(opened->dims, accounting::TableMode::tmBrowse);
  // An absent budget is refused; nothing is created here.
  if (!editor.found()) return Refuse("There is no budget for " + DimsText(acc, opened->dims));
  // Information messages recorded while opening go to standard error, one line each, keeping
  // standard output for the budget's lines.
  for (const auto& text : boxes.Texts(RecordedMessages::Entry::kInformation)) std::cerr << OneLine(text) << "\n";
  // Whether --version was given at all picks the output form; its value is read separately and
  // defaults to the budget's current version.
  const bool one_version = opened->args.fields.count("version") > 0;
  auto version = VersionOption(opened->args, "version", editor.current_version());
  if (!version) return Bad(version.error());
  if (one_version) {
    // The lines as budget-set reads them: account;amount;January..December.
    for (const auto& row : editor.rows()) {
      const bool months = std::any_of(row.months.begin(), row.months.end(), [](double m) { return m != 0.0; });
      // A row is left out when its sum for the version is zero and every month is zero.
      if (row.sums[*version - 1] == 0.0 && !months) continue;
      // Each line is account;amount, followed by a cell per month only when some month is
      // non-zero.
      std::cout << row.acc_no << ";" << masterdata::MonthCellText(row.sums[*version - 1]);
      if (months)
        for (double m : row.months) std::cout << ";" << masterdata::MonthCellText(m);
      std::cout << "\n";
    }
    return exit_code::kDone;
  }
  std::cout << fmt::format("Budget {} / {}  {}\nResponsible: {}\nCurrent version: #{}\n", editor.native_name,
                           editor.foreign_name, DimsText(acc, opened->dims), editor.responsible,
                           editor.current_version());
  std::cout << fmt::format("{:>6} {:<30} {:>16} {:>16} {:>16} {:>16} {:>16}\n", "Acct", "Name", "#1", "#2", "#3", "#4",
                           "Months");
  for (const auto& row : editor.rows()) {
    double months = 0;
    for (double m : row.months) months += m;
    // A row is listed unless all four version sums and its month total are zero; the Months column
    // is the sum of the month cells.
    if (std::all_of(row.sums.begin(), row.sums.end(), [](double x) { return x == 0.0; }) && months == 0.0) continue;
    std::cout << fmt::format("{:>6} {:<30} {:>16.2f} {:>16.2f} {:>16.2f} {:>16.2f} {:>16.2f}\n", row.display_no,
                             row.name, row.sums[0], row.sums[1], row.sums[2], row.sums[3], months);
  }
  // Only the current version's total is printed under the table.
  const auto totals = editor.Totals();
  std::cout << fmt::format("{:>6} {:<30} {:>16} current version total {:.2f}\n", "", "", "", totals.current);
  return exit_code::kDone;
}

// Opens the budget for a change, a new one when none exists and the names
// are given; an error text (already printed) when that is refused.
std::optional<int> OpenForBudgetChange(masterdata::BudgetEditor& editor, RecordedMessages& boxes, OpenedBudget& ob) {
  // The budget is first opened for editing; read-only after that means the rights are missing.
  editor.OpenOn(ob.dims, accounting::TableMode::tmEdit);
  if (editor.read_only()) return Refuse(accounting::RightsWarningText());
  if (!editor.found()) {
    // With no budget for the combination, it is reopened for insert and the message log cleared,
    // so only Continue's errors are printed when Continue does not reach kShown.
    editor.OpenOn(ob.dims, accounting::TableMode::tmInsert);
    boxes.log.clear();
    if (editor.Continue() != masterdata::ContinueOutcome::kShown) {
      for (const auto& text : boxes.Texts(RecordedMessages::Entry::kError)) Refuse(text);
      return exit_code::kRefused;
    }
  }
  // The names apply to a new or an existing budget alike; options not given keep the editor's
  // values.
  TextOption(ob.args, "name", editor.native_name);
  TextOption(ob.args, "foreign-name", editor.foreign_name);
  TextOption(ob.args, "responsible", editor.responsible);
  return std::nullopt;
}

int SaveBudget(accounting::Accounting& acc, masterdata::BudgetEditor& editor, const OpenedBudget& ob,
               const std::string& done) {
  // Read before Save, so the message says Added or Changed by the state the budget was saved from.
  const bool adding = editor.inserting();
  const auto outcome = editor.Save();
  // A refused save prints every problem and any store error, one line each, just as SaveAndReport
  // does.
  if (!outcome.ok()) {
    for (const auto& problem : outcome.problems) Refuse(problem.message);
    if (!outcome.store_error.empty()) Refuse(outcome.store_error);
    return exit_code::kRefused;
  }
  std::cout << (adding ? "Added budget " : "Changed budget ") << DimsText(acc, ob.dims) << ": " << done << "\n";
  return exit_code::kDone;
}

// One line of a budget file onto the budget's rows.
std::optional<std::string> SetBudgetLine(masterdata::BudgetEditor& editor, int version,
                                         const masterdata::BudgetFileLine& line) {
  // Only accounts the budget has a row for are accepted, which the message calls result accounts.
  const auto row = editor.RowOf(line.acc_no);
  if (!row) return fmt::format("account {} is no result account of this accounting", line.acc_no);
  // The amount is set for the chosen version first, then the month cells when the line has them;
  // the first refusal stops the line.
  if (auto set = editor.SetAmount(*row, version, line.amount); !set) return set.error();
  if (line.months)
    if (auto set = editor.SetMonths(*row, *line.months); !set) return set.error();
  return std::nullopt;
}

// The lines of a budget file with their line numbers, every line checked
// before anything is changed.
Result<std::vector<std::pair<int, masterdata::BudgetFileLine>>> ReadBudgetFile(const std::string& path) {
  // InputFileProblem's text, when non-empty, is reported before any stream is opened.
  if (const auto problem = InputFileProblem(path); !problem.empty()) return Error{"cannot read " + problem};
  // Binary mode keeps the bytes as they are; ParseBudgetFileLine receives each line without its
  // newline.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path};
  std::vector<std::pair<int, masterdata::BudgetFileLine>> lines;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Every physical line is counted, including those that carry no budget line, so reported
    // numbers match the file.
    ++number;
    auto parsed = masterdata::ParseBudgetFileLine(line);
    if (!parsed) return Error{fmt::format("{} line {}: {}", path, number, OneLine(parsed.error()))};
    // A parsed empty result is a line with nothing to set and is dropped; its number was still
    // counted.
    if (*parsed) lines.emplace_back(number, **parsed);
  }
  // bad() separates a read failure from the normal end of file that stops getline.
  if (in.bad()) return Error{"cannot read " + path};
  return lines;
}

int SetBudgetLines(masterdata::BudgetEditor& editor, RecordedMessages& boxes, OpenedBudget& opened,
                   const std::string& path, const std::vector<std::pair<int, masterdata::BudgetFileLine>>& lines) {
  if (auto refused = OpenForBudgetChange(editor, boxes, opened)) return *refused;
  // Without --version, the lines go to the budget's current version.
  auto version = VersionOption(opened.args, "version", editor.current_version());
  if (!version) return Bad(version.error());
  // Lines are applied in file order, and the first refused line ends the command before Save runs.
  for (const auto& [number, line] : lines)
    if (auto problem = SetBudgetLine(editor, *version, line))
      return Bad(fmt::format("{} line {}: {}", path, number, OneLine(*problem)));
  // The summary counts the lines applied, that is, every line of the file that held an amount.
  return SaveBudget(*opened.acc, editor, opened,
                    fmt::format("{} line(s) of version #{} set", lines.size(), *version));
}

int BudgetSet(Session& session, const std::vector<std::string>& args) {
  auto opened = OpenBudgetArguments(session, args, 1);
  if (!opened) return opened.error().empty() ? UsageError(args[0]) : Bad(opened.error());
  const std::string path = opened->args.positional[0];
  // The whole file is read and parsed before the budget editor is even built, so a bad line
  // changes nothing.
  const auto lines = ReadBudgetFile(path);
  if (!lines) return Bad(lines.error());
  RecordedMessages boxes;
  masterdata::BudgetEditor editor(*opened->acc, boxes);
  // The budget the windows show as chosen changes only with a change made.
  const auto chosen_before = editor.SavedCombination();
  const int status = SetBudgetLines(editor, boxes, *opened, path, *lines);
  // Every failure path, a refused save included, restores the combination that was chosen before
  // the editor opened this one.
  if (status != exit_code::kDone) editor.RememberCombination(chosen_before);
  return status;
}

int BudgetCopy(Session& session, const std::vector<std::string>& args) {
  auto opened = OpenBudgetArguments(session, args, 2);
  if (!opened) return opened.error().empty() ? UsageError(args[0]) : Bad(opened.error());
  auto& acc = *opened->acc;
  // FROM and TO are plain numbers checked against 1..4 here, not through VersionOption.
  const auto from = text::ParseInt(opened->args.positional[0]);
  const auto to = text::ParseInt(opened->args.positional[1]);
  if (!from || !to || *from < 1 || *from > 4 || *to < 1 || *to > 4)
    return Bad("FROM and TO are budget versions from 1 to 4");
  RecordedMessages boxes;
  masterdata::BudgetEditor editor(acc, boxes);
  // Unlike budget-set, a copy never creates a budget: after the rights check, a missing one is
  // refused.
  editor.OpenOn(opened->dims, accounting::TableMode::tmEdit);
  if (editor.read_only()) return Refuse(accounting::RightsWarningText());
  if (!editor.found()) return Refuse("There is no budget for " + DimsText(acc, opened->dims));
  if (auto copied = editor.CopyVersion(static_cast<int>(*from), static_cast<int>(*to)); !copied)
    return Refuse(copied.error());
  // The copy is stored through SaveBudget, with a summary naming both versions.
  return SaveBudget(acc, editor, *opened, fmt::format("version #{} copied into #{}", *from, *to));
}

// The registrars for the commands above; their usage strings are what PrintCommandUsage and
// UsageError show, while Usage() inside a command prints the texts built in the command functions.
const CommandRegistrar kAccountAdd(
    "account-add",
    {AccountAdd, "account-add --no=N --name=TEXT --foreign-name=TEXT [--group=N] [--opening=AMOUNT] [...]",
     "add an account, checked as the account window checks it"});
const CommandRegistrar kAccountEdit("account-edit",
                                    {AccountEdit, "account-edit NO [the options of account-add]",
                                     "change the given fields of an account, checked as the account window checks it"});
const CommandRegistrar kDebCredAdd("debcred-add",
                                   {DebCredAdd, "debcred-add --no=N --name=TEXT [--group=N] [--city=TEXT] [...]",
                                    "add a debtor/creditor (N or *N, stored as -N)"});
const CommandRegistrar kDebCredEdit("debcred-edit", {DebCredEdit, "debcred-edit NO [the options of debcred-add]",
                                                     "change the given fields of a debtor/creditor (NO as N or *N)"});
const CommandRegistrar kDimAdd("dim-add", {DimAdd, "dim-add LEVEL --key=KEY --name=TEXT --foreign-name=TEXT",
                                           "add a department (dept) or dimension record (dim1..dim3)"});
const CommandRegistrar kDimEdit("dim-edit",
                                {DimEdit, "dim-edit LEVEL KEY [--key=KEY] [--name=TEXT] [--foreign-name=TEXT]",
                                 "change a department or dimension record"});
const CommandRegistrar kBudgets("budgets", {Budgets, "budgets",
                                            "list the budgets with their combinations and current-version totals"});
const CommandRegistrar kBudgetShow(
    "budget-show", {BudgetShow, "budget-show [--dept=KEY] [--dim1=KEY] [--dim2=KEY] [--dim3=KEY] [--version=N]",
                    "show a budget's lines; with --version, that version's lines as budget-set reads them"});
const CommandRegistrar kBudgetSet(
    "budget-set", {BudgetSet,
                   "budget-set FILE [--dept=KEY] [--dim1=KEY] [--dim2=KEY] [--dim3=KEY] [--version=N] [--name=TEXT] "
                   "[--foreign-name=TEXT] [--responsible=TEXT]",
                   "set amounts of a budget version from a file of account;amount[;January..December] lines (a new "
                   "budget needs both names)"});
const CommandRegistrar kBudgetCopy("budget-copy",
                                   {BudgetCopy,
                                    "budget-copy FROM TO [--dept=KEY] [--dim1=KEY] [--dim2=KEY] [--dim3=KEY]",
                                    "copy budget version FROM into version TO in one budget"});

}  // namespace
}  // namespace qv::cli
