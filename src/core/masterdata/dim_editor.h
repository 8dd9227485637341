#pragma once
// The dimension editor (`TfrmEditDim`): one record of the department (level
// 2, tblDept) or of a free dimension (levels 3..5, tblDim1..tblDim3) through
// the record edit cycle. A numeric level is keyed by the typed number (typed
// with the mask's length, leading zeros included: "07" on mask "99" is number
// 7, and the form shows a stored number the same way); a code
// level (alphanumeric in the organisation profile) by a code of the mask's
// length, stored upper-cased in Code and packed into No.
#include <cstdint>
#include <optional>
#include <string>

#include "masterdata/master_editor.h"

namespace qv::masterdata {

// The table of a dimension level: "tblDept", "tblDim1".."tblDim3"; "" outside 2..5.
std::string DimTableOf(int level);
// True for a level 2..5 below the accounting's dimension level count.
bool DimLevelInUse(const accounting::Accounting& acc, int level);

struct DimForm {
  std::string key;           // "Dim no/code:" (edNo): the number or the code as typed
  std::string native_name;   // NativeName
  std::string foreign_name;  // ForeignName
};

struct DimState {
  bool code_level = false;
  bool key_enabled = true;   // a used record keeps its key
  std::string level_name;    // the level's caption in the program language
  std::string caption;       // "Viewing ", "Editing " or "Adding " + level name
  std::string native_label;  // level name + " name (" + native language + ")"
  std::string foreign_label;
  std::string original_name;  // "Original Norwegian text (if any):"
  std::string key_hint;       // the level's mask as "3 digits" or "4 characters"
  std::string focus;          // "No", or "NativeName" when the key is disabled
  std::string added_text;
  std::string modified_text;
};

class DimEditor : public MasterEditor {
 public:
  // `level` 2..5 and in use (DimLevelInUse); throws std::invalid_argument
  // otherwise. `acc` and `messages` are not owned and outlive the editor.
  DimEditor(accounting::Accounting& acc, Messages& messages, int level);

  int level() const { return level_; }
  DimForm form;
  const DimState& state() const { return state_; }
  std::optional<std::int64_t> number_at_open() const { return number_at_open_; }

 protected:
  void Reinit() override;
  void FormToMemory() override;
  std::vector<Problem> Validate() override;
  void BeforeStore(EditAction action) override;
  std::optional<std::string> KeyTakenMessage() override;

 private:
  // The number and code of a valid key text.
  struct Key {
    std::int64_t no = 0;
    std::string code;
  };
  std::optional<Key> KeyOf(const std::string& typed) const;
  std::optional<Problem> CheckKey(Key* key);

  int level_;
  DimState state_;
  DimForm shown_;
  std::optional<std::int64_t> number_at_open_;
};

}  // namespace qv::masterdata
