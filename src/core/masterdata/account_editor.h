#pragma once
// The account editor (`TfrmEditAccount`, "Edit account record"): one record
// of tblAccount through the record edit cycle, with the number mask of level
// 0, the unique number, the two names, the account group with its
// balance-sheet flag, the group-change rule and the opening-balance rule.
// The caller positions tblAccount and puts the mode into its TableMode.
#include <cstdint>
#include <optional>
#include <string>

#include "masterdata/master_editor.h"

namespace qv::masterdata {

// What the account window's controls edit.
struct AccountForm {
  std::string number;             // "Account no:" as typed
  std::string native_name;        // NativeName
  std::string foreign_name;       // ForeignName
  std::int64_t group_no = 0;      // GroupNo; change it through ChooseGroup
  std::int64_t corporate_no = 0;  // ExportCodeInt, "Alt. number"; 0 for none
  std::string export_code;        // ExportCodeStr, export group code or number (at most 4)
  double open_balance = 0.0;      // OpenBalance
  bool investment = false;        // "Investment account"
  std::string description;        // at most 150 characters
  std::string grouping_category;  // GroupingCategory of the authority's grouping list
  std::string grouping_code;      // GroupingCode within that category
};

// What the window shows around the form.
struct AccountState {
  bool number_enabled = true;  // a used account cannot be renumbered
  bool group_enabled = true;   // group and export group, by the group-change rule
  bool open_balance_enabled = true;
  bool accumulated = false;  // "(Accumulated)" beside the opening balance
  bool balance = false;      // Balance, from the group
  std::string account_type;  // "Balance account" or "Result account"
  std::string native_label;  // "Name (" + native language + ")"
  std::string foreign_label;
  std::string number_hint;       // the accounts' number mask as "4 digits"
  std::string focus;             // "No", or "NativeName" when the number is disabled
  std::int64_t trans_count = 0;  // "Number of transactions"
  std::int64_t bud_count = 0;    // "Budget entries:"
  std::string added_text;        // _Added and _Modified; blank while adding
  std::string modified_text;
};

class AccountEditor : public MasterEditor {
 public:
  static constexpr const char* kCaption = "Edit account record";

  // `acc` and `messages` are not owned and outlive the editor.
  AccountEditor(accounting::Accounting& acc, Messages& messages);

  AccountForm form;
  const AccountState& state() const { return state_; }
  // The number the record had when it was opened; nullopt when adding.
  std::optional<std::int64_t> number_at_open() const { return number_at_open_; }

  // Closing the group list on a group: the account takes the group's
  // Balance and the group rules run again; form.group_no shows the result.
  // Refused in view mode, when the group-change rule forbids a change, and
  // for a group that does not exist.
  Result<void> ChooseGroup(std::int64_t group_no);
  // "C&opy name": the foreign name becomes the native name.
  void CopyName() { form.native_name = form.foreign_name; }

 protected:
  void Reinit() override;
  void FormToMemory() override;
  std::vector<Problem> Validate() override;
  void BeforeStore(EditAction action) override;
  std::optional<std::string> KeyTakenMessage() override;

 private:
  // Balance from the group, the account type and the opening-balance rule.
  void ApplyGroupRules();
  // The group choice on the memory copy; the form is left to the caller.
  Result<void> ApplyGroupChoice(std::int64_t group_no);
  std::optional<Problem> CheckNumber(std::int64_t* number);
  std::optional<Problem> CheckLockedControls();

  AccountState state_;
  AccountForm shown_;  // the form as filled, to tell what a disabled control would have changed
  std::optional<std::int64_t> number_at_open_;
  std::optional<std::int64_t> typed_number_;
};

}  // namespace qv::masterdata
