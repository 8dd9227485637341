/*
 * Edits a record of dimension level 2..5, keyed either by a number or, on a code level, by an
 * upper-cased code packed into No. The constructor refuses a level that is not in use before the
 * base class is built. Reinit derives labels, hints and whether the key is enabled, then fills the
 * form and the shown_ snapshot. KeyOf turns typed text into No and Code. CheckKey applies
 * emptiness, mask length, validity, the level's number check, uniqueness and the in-use rule, in
 * that order. FormToMemory and BeforeStore write the key; KeyTakenMessage repeats the uniqueness
 * test on the No in memory.
 */
#include "masterdata/dim_editor.h"

#include <stdexcept>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/line_rules.h"
#include "base/text.h"
#include "masterdata/lookups.h"
#include "masterdata/register_fields.h"

namespace qv::masterdata {
namespace {

// Options bit set when a record with an opening balance is saved; while it is set, the key field
// stays disabled.
constexpr std::int64_t kInUseBit = 128;

std::string LevelName(accounting::Accounting& acc, int level) {
  return acc.codes().LevelCaption(acc.state.prog_lang, level, false);
}

db::Table& TableOfLevel(accounting::Accounting& acc, int level) {
  // Throwing here, inside the base-class initialiser, means no editor is built for a level outside
  // 2..5 or at or above the level count.
  if (!DimLevelInUse(acc, level))
    throw std::invalid_argument("dimension level " + std::to_string(level) + " is not in use");
  return acc.table(DimTableOf(level));
}

// A code packs losslessly only when made of visible single-byte characters.
bool PackableCode(const std::string& code) {
  for (unsigned char c : code)
    if (c <= 32 || c >= 127) return false;
  return true;
}

// A numeric key as it is typed: the number with leading zeros up to the
// mask's length, so that a stored number always passes the length check.
std::string PaddedNumber(std::int64_t no, size_t width) {
  std::string digits = std::to_string(no);
  // For example, 7 with width 3 becomes "007". Negative numbers and numbers already at or above
  // the width are left unchanged.
  if (no >= 0 && digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string DimTableOf(int level) {
  switch (level) {
    case 2: return "tblDept";
    case 3: return "tblDim1";
    case 4: return "tblDim2";
    case 5: return "tblDim3";
    default: return "";
  }
}

bool DimLevelInUse(const accounting::Accounting& acc, int level) {
  // With a dimension level count of 4, only levels 2 and 3 are in use.
  return level >= 2 && level <= 5 && level < acc.dim_level_count();
}

DimEditor::DimEditor(accounting::Accounting& acc, Messages& messages, int level)
    : MasterEditor(acc, messages, TableOfLevel(acc, level), LevelName(acc, level)), level_(level) {}

void DimEditor::Reinit() {
  auto& memory = cycle_.memory();
  const bool adding = mode() == accounting::TableMode::tmInsert;
  number_at_open_ = adding ? std::nullopt : std::optional<std::int64_t>(memory.AsInt("No"));

  state_ = DimState{};
  state_.code_level = acc_.codes().IsAlphaLevelNo(level_);
  state_.level_name = LevelName(acc_, level_);
  const char* verb = mode() == accounting::TableMode::tmBrowse ? "Viewing " : adding ? "Adding " : "Editing ";
  state_.caption = verb + state_.level_name;
  state_.native_label = state_.level_name + " name (" + NativeLanguageName(acc_) + ")";
  state_.foreign_label = state_.level_name + " name (" + ForeignLanguageName(acc_) + ")";
  state_.original_name = memory.AsString("OriginalName");
  // text::Length measures the mask in characters, the same unit CheckKey uses for the typed key.
  state_.key_hint = LengthHint(text::Length(acc_.profile().NumberMask(level_)), state_.code_level);
  state_.key_enabled = Editing() && (memory.AsInt("Options") & kInUseBit) == 0;
  state_.focus = state_.key_enabled ? "No" : "NativeName";
  state_.added_text = acc_.display_texts().AddedText(memory, adding);
  state_.modified_text = acc_.display_texts().ModifiedText(memory, adding);

  form = DimForm{};
  if (!adding)
    form.key = state_.code_level ? text::Trim(memory.AsString("Code"))
                                 : PaddedNumber(memory.AsInt("No"), text::Length(acc_.profile().NumberMask(level_)));
  for (const auto& t : kDimTexts) form.*t.member = memory.AsString(t.field);
  shown_ = form;
}

std::optional<DimEditor::Key> DimEditor::KeyOf(const std::string& typed) const {
  const std::string trimmed = text::Trim(typed);
  if (state_.code_level) {
    if (trimmed.empty() || !PackableCode(trimmed)) return std::nullopt;
    // Upper-casing before packing makes "ab" and "AB" the same key, with the same No.
    const std::string code = text::Upper(trimmed);
    return Key{accounting::PackCode(code), code};
  }
  const auto n = TypedInteger(trimmed);
  // "07" gives number 7 with Code "7"; a negative number is refused.
  if (!n || *n < 0) return std::nullopt;
  // Numeric levels keep the number's decimal text in Code, as the seeding does.
  return Key{*n, std::to_string(*n)};
}

void DimEditor::FormToMemory() {
  auto& memory = cycle_.memory();
  for (const auto& t : kDimTexts) SetField(memory, t.field, form.*t.member);
  // Only a valid key on an enabled field is written; otherwise No and Code keep their current
  // values.
  if (const auto key = KeyOf(form.key); key && state_.key_enabled) {
    SetField(memory, "No", key->no);
    SetField(memory, "Code", key->code);
  }
}

std::optional<Problem> DimEditor::CheckKey(Key* key) {
  const std::string& name = state_.level_name;
  const std::string trimmed = text::Trim(form.key);
  if (trimmed.empty()) return Problem{"You need to type a " + name + " code", "No"};
  const auto& mask = acc_.profile().NumberMask(level_);
  // The trimmed text must match the mask's length in characters: under mask "999", "7" is refused
  // and "007" passes.
  if (!mask.empty() && text::Length(trimmed) != text::Length(mask))
    return Problem{name + " records must have " + std::to_string(text::Length(mask)) +
                       (state_.code_level ? " characters!" : " digits!"),
                   "No"};
  const auto parsed = KeyOf(trimmed);
  if (!parsed)
    return Problem{
        state_.code_level ? "Please type a valid " + name + " code" : "Please type a valid " + name + " number", "No"};
  // The accounting's own check for this level refuses the number; its message is passed on
  // unchanged.
  if (auto fits = accounting::CheckDimNumber(acc_, level_, parsed->no); !fits) return Problem{fits.error(), "No"};
  if ((!number_at_open_ || parsed->no != *number_at_open_) && NoExists(acc_, DimTableOf(level_), parsed->no))
    return Problem{name + (state_.code_level ? " code is already in use!" : " number is already in use!"), "No"};
  // This rule comes after the format checks, so a malformed change is reported as malformed first.
  if (!state_.key_enabled && trimmed != text::Trim(shown_.key))
    return Problem{"The " + (state_.code_level ? std::string("code") : std::string("number")) + " of a " + name +
                       " record in use cannot be changed!",
                   "No"};
  *key = *parsed;
  return std::nullopt;
}

std::vector<Problem> DimEditor::Validate() {
  Key key;
  if (auto problem = CheckKey(&key)) return {*problem};
  std::vector<Problem> problems;
  const std::string& name = state_.level_name;
  // Both missing names are collected and reported together; the length checks run only once both
  // names are present.
  if (text::Trim(form.native_name).empty())
    problems.push_back({"You must type a native language " + name + " name!", "NativeName"});
  if (text::Trim(form.foreign_name).empty())
    problems.push_back({"You must type a foreign language " + name + " name!", "ForeignName"});
  if (!problems.empty()) return problems;
  for (const auto& t : kDimTexts)
    if (auto too_long = TooLongText(cycle_.memory(), t.field, t.what, form.*t.member); !too_long.empty())
      return {{too_long, t.field}};
  return {};
}

void DimEditor::BeforeStore(EditAction action) {
  auto& memory = cycle_.memory();
  // Unlike FormToMemory, this writes the key without testing key_enabled; for a record in use,
  // Validate has already refused any key that differs from the one shown.
  if (const auto key = KeyOf(form.key)) {
    SetField(memory, "No", key->no);
    SetField(memory, "Code", key->code);
  }
  // SortValue is set only where the level's table has that field.
  if (mode() == accounting::TableMode::tmInsert && memory.HasField("SortValue"))
    SetField(memory, "SortValue", memory.AsInt("No"));
  const bool saving = action == EditAction::kSave || action == EditAction::kSaveClose;
  // Saving a nonzero opening balance marks the record as in use, which disables its key the next
  // time it is opened.
  if (saving && memory.AsFloat("OpenBalance") != 0.0) SetField(memory, "Options", memory.AsInt("Options") | kInUseBit);
}

std::optional<std::string> DimEditor::KeyTakenMessage() {
  const std::int64_t no = cycle_.memory().AsInt("No");
  // The same test as CheckKey, on the No that FormToMemory or BeforeStore put in memory.
  if ((!number_at_open_ || no != *number_at_open_) && NoExists(acc_, DimTableOf(level_), no))
    return state_.level_name + (state_.code_level ? " code is already in use!" : " number is already in use!");
  return std::nullopt;
}

}  // namespace qv::masterdata
