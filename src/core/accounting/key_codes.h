#pragma once
// Levels and keys of the data module: level and key texts, number and code
// conversions, level captions and name lookups. Works on the module's table
// cursors; lookups read through a second cursor so the module's cursor keeps
// its index and position. One instance lives in each Accounting
// (Accounting::codes()).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/record.h"
#include "db/table.h"

namespace qv::accounting {

class Accounting;

class KeyCodes {
 public:
  // `acc` is not owned and outlives the service.
  explicit KeyCodes(Accounting& acc);

  // Dimension level of a component: tblAccount/tblCorporate 0, tblDebCrd 1, tblDept 2, tblDim1 3, tblDim2 4, tblDim3
  // and "tblUDim" 5. Any other shows "GetTableNo: Unknown table" (warning) and answers 0.
  int GetTableNo(std::string_view component);
  // True for tblExpGrp, false for mtblAccReport; otherwise IsAlphaLevelNo of its level.
  bool IsAlphaLevel(std::string_view component);
  // True when 2 <= level < dimension level count and the profile marks the level alphanumeric.
  bool IsAlphaLevelNo(int level) const;
  // "Code" for an alphanumeric department or dimension table, else "No".
  std::string KeyFieldName(std::string_view component);
  // The key text of the current record of the module's table (asterisk form
  // for a negative No, the code on an alphanumeric level); "" when closed or empty.
  std::string KeyText(std::string_view component);
  // The key text of a record of `component`.
  std::string KeyTextOf(std::string_view component, const db::Record& record);

  // Number -> key text on a level: the packed code's text on an alphanumeric
  // level, else decimal with the asterisk form for negatives.
  std::string NumberToKeyText(int level, std::int64_t number) const;
  // Key text -> number: packed code on an alphanumeric level, else decimal
  // ("*12" -> -12, a lone "*" -> 0); -1 for an empty text or an invalid number.
  std::int64_t KeyTextToNumber(int level, std::string_view text) const;
  // Stores the converted text into `field` of a table in Edit/Insert state;
  // an empty (blank) text clears the field. False (nothing stored) for an invalid number.
  bool KeyTextToField(int level, std::string_view text, db::Table& table, std::string_view field) const;
  // Transaction entry: the number and the text to show again (the code upper
  // cased, or the number in decimal with the asterisk form); number -1 when
  // the text is empty or invalid.
  struct EntryKey {
    std::int64_t number = -1;
    std::string text;
  };
  EntryKey EntryKeyOf(int level, std::string_view text) const;

  // Account number display: No, or ExportCodeInt while export numbers are
  // shown; asterisk form.
  std::string AccountNoText(const db::Record& record) const;
  // Whether account numbers show as their ExportCodeInt (the browse window's
  // choice); off when an accounting opens.
  void SetExportNumbers(bool on) { export_numbers_ = on; }
  bool export_numbers() const { return export_numbers_; }

  // The profile's caption of a level in use (0..dim level count - 1) in
  // `language`; for a level not in use "" when `blank`, else "Department",
  // "1st Dimension", "2nd Dimension", "3rd Dimension" (levels 2..5).
  std::string LevelCaption(int language, int level, bool blank) const;
  // The form that answers "" for every level not in use.
  std::string LevelCaption(int language, int level) const { return LevelCaption(language, level, true); }
  // Whether the controls of level index 0..3 (department..Dim3) are shown.
  bool ShowLevelControls(int level_index) const;

  // Name lookup of `number` in a component's table (searched on "idxNo"
  // through a second cursor): "[none]" for a null number with key ("" without);
  // "[NOT FOUND]" when no record matches; with key, key text + " " + name,
  // without key the name. A negative number asked on tblAccount is looked up
  // in tblDebCrd. An engine failure shows "Exception in LUDimName" and answers
  // the text built so far.
  std::string LUDimName(std::string_view component, std::int64_t number, bool is_null, bool with_key);
  // "Name" for tables without NativeName, else "ForeignName" when the
  // accounting language (`AccLang`) is not 0, else "NativeName"; mtblAccReport
  // always follows the language.
  std::string NameFieldName(std::string_view component);
  // The record's name in that field; "" when it has none.
  std::string NameOf(std::string_view component, const db::Record& record);
  // Key text + " " + name of the record with that number; "" when absent.
  std::string KeyAndName(std::string_view component, std::int64_t number);
  // The record with that `No` (searched on "idxNo"); nullopt when absent.
  std::optional<db::Record> FindByNo(std::string_view component, std::int64_t number);

  // A second cursor on the component's stored table with `index`, so the
  // module's cursor (index, range, filter, position) stays as it is. Throws
  // the general engine error for an unknown component.
  std::unique_ptr<db::Table> Cursor(std::string_view component, const std::string& index);

 private:
  // The module's cursor of a component; nullptr for an unknown one.
  db::Table* TableOf(std::string_view component);
  int LevelOf(std::string_view component) const;

  Accounting& acc_;
  bool export_numbers_ = false;
};

}  // namespace qv::accounting
