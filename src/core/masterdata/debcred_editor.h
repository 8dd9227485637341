#pragma once
// The debtor/creditor editor (`TfrmEditDebCred`, "Debtor / Creditor Data"):
// one record of tblDebCrd through the record edit cycle. The person types a
// positive number n (or its shown form *n); the record stores No = -n, with
// one digit less than the number mask of level 1. The group brings its
// collective account into BalanceAccount.
#include <cstdint>
#include <optional>
#include <string>

#include "masterdata/master_editor.h"

namespace qv::masterdata {

struct DebCredForm {
  std::string number;    // "Number:" as typed: 12345 or *12345
  std::string name;      // Name
  std::string address1;  // A1
  std::string address2;  // A2
  std::string zip;
  std::string city;
  std::string phone;
  std::string fax;
  std::string contact;
  std::string description;
  std::int64_t group_no = 0;  // GroupNo; change it through ChooseGroup
  double open_balance = 0.0;  // OpenBalance
};

struct DebCredState {
  bool number_enabled = true;
  bool group_enabled = true;
  bool open_balance_enabled = true;  // only while no month is locked
  std::int64_t balance_account = 0;  // BalanceAccount, from the group
  std::string balance_account_text;  // the account's key text and name, "[NOT FOUND]" or "[none]"
  std::string number_hint;           // one digit less than the level's mask, as "4 digits"
  std::string focus;                 // "No", or "Name" when the number is disabled
  std::int64_t trans_count = 0;
  std::string added_text;
  std::string modified_text;
};

class DebCredEditor : public MasterEditor {
 public:
  static constexpr const char* kCaption = "Debtor / Creditor Data";

  // `acc` and `messages` are not owned and outlive the editor.
  DebCredEditor(accounting::Accounting& acc, Messages& messages);

  DebCredForm form;
  const DebCredState& state() const { return state_; }
  // The stored (negative) number when the record was opened; nullopt when adding.
  std::optional<std::int64_t> number_at_open() const { return number_at_open_; }

  // Closing the group list: BalanceAccount := the group's BalanceAccount.
  // Refused in view mode, by the group-change rule and for a missing group.
  Result<void> ChooseGroup(std::int64_t group_no);

 protected:
  void Reinit() override;
  void FormToMemory() override;
  std::vector<Problem> Validate() override;
  void BeforeStore(EditAction action) override;
  std::optional<std::string> KeyTakenMessage() override;

 private:
  Result<void> ApplyGroupChoice(std::int64_t group_no);
  void ShowBalanceAccount();
  // The typed number n (positive), from "n" or "*n".
  std::optional<std::int64_t> TypedNumber() const;
  std::optional<Problem> CheckOtherFields();

  DebCredState state_;
  DebCredForm shown_;
  std::optional<std::int64_t> number_at_open_;
};

}  // namespace qv::masterdata
