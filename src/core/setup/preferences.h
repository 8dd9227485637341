#pragma once
// The preferences of the setup window's "&Assignments" and "&Options" pages
// as named fields of the single `tblOption` record, for `quorvant-cli
// options`: read them as texts, and change several at once after checking
// every one. The changes are stored through StorePreferenceForm
// (preference_form.h), with the window's checks; only administrators change them.
#include <string>
#include <utility>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::setup {

enum class PreferenceKind {
  kFlag,    // false/true, written "no"/"yes"
  kNumber,  // a whole number from `low` to `high`; a choice list stores its item index
  kText,    // at most `high` characters
};

struct PreferenceField {
  std::string name;  // the field of tblOption ("VoucherDelay")
  PreferenceKind kind;
  long long low = 0;
  long long high = 0;
  std::string caption;               // the window's caption of the field
  std::vector<std::string> choices;  // the list's items by stored value, when it is a list
  bool read_only = false;            // shown, not changed (the paper size)
};

// The fields in the window's order; the requirement flags only for the
// dimension levels in use.
std::vector<PreferenceField> PreferenceFields(accounting::Accounting& acc);

struct PreferenceValue {
  const PreferenceField* field;  // points into the list it was read with
  std::string text;              // "yes", "12", "" for none
};
// The stored values of `fields` (an empty record gives empty texts).
std::vector<PreferenceValue> ReadPreferences(accounting::Accounting& acc, const std::vector<PreferenceField>& fields);

// Sets the named fields (names compared without regard to case) from their
// texts and stores the preferences whole (StorePreferenceForm: the modification
// stamp, the colours in memory follow). Every change is checked first, so an
// unknown or read-only name or a value out of range stores nothing and the
// error names it. Refused below administrator rights.
Result<void> SetPreferences(accounting::Accounting& acc,
                            const std::vector<std::pair<std::string, std::string>>& changes);

}  // namespace qv::setup
