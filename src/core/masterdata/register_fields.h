#pragma once
// The plain text fields of each master register, described once: the stored
// field, the member of the editor's form, the window's caption and control,
// the command-line option and the field's name in messages. The core editor
// copies and checks them, the window lays them out and binds them, and the
// CLI takes its options from the same table. A field's width is the stored
// field's, read from the record it is written to; the editor refuses a longer
// text on saving. A field with a max_length also stops the typing there.
#include <span>
#include <string>

#include "masterdata/account_editor.h"
#include "masterdata/debcred_editor.h"
#include "masterdata/dim_editor.h"

namespace qv::masterdata {

template <typename Form>
struct TextField {
  const char* field;          // stored field: "A1"
  std::string Form::*member;  // the form's member
  const char* caption;        // the window's label: "Address 1"
  const char* control;        // the window control's object name: "edA1"
  const char* option;         // the command-line option: "address1"
  const char* what;           // the field in a "too long" message: "Address 1"
  bool multi_line = false;    // a memo rather than a one-line field
  int max_length = 0;         // the control takes at most this many characters; 0 for no limit
};

using AccountTextField = TextField<AccountForm>;
using DebCredTextField = TextField<DebCredForm>;
using DimTextField = TextField<DimForm>;

// The account's text fields in the window's order. The window captions the
// two names with the accounting's languages.
inline constexpr AccountTextField kAccountTexts[] = {
    {"NativeName", &AccountForm::native_name, "Name (native)", "edNativeName", "name", "The native name"},
    {"ForeignName", &AccountForm::foreign_name, "Name (foreign)", "edForeignName", "foreign-name", "The foreign name"},
    {"ExportCodeStr", &AccountForm::export_code, "Export group number", "edExpCodeI", "export-code",
     "The export group code", false, 4},
    {"Description", &AccountForm::description, "Description", "memDescription", "description", "The description", true},
    {"GroupingCategory", &AccountForm::grouping_category, "Grouping category", "edGroupingCategory",
     "grouping-category", "The grouping category"},
    {"GroupingCode", &AccountForm::grouping_code, "Grouping code", "edGroupingCode", "grouping-code",
     "The grouping code"},
};

// The debtor/creditor's text fields in the window's order.
inline constexpr DebCredTextField kDebCredTexts[] = {
    {"Name", &DebCredForm::name, "Name:", "edName", "name", "The name"},
    {"A1", &DebCredForm::address1, "Address 1", "edA1", "address1", "Address 1"},
    {"A2", &DebCredForm::address2, "Address 2", "edA2", "address2", "Address 2"},
    {"Zip", &DebCredForm::zip, "Zip Code.", "edZip", "zip", "The zip code"},
    {"City", &DebCredForm::city, "City:", "edCity", "city", "The city"},
    {"Phone", &DebCredForm::phone, "Phone no:", "edPhone", "phone", "The phone number"},
    {"Fax", &DebCredForm::fax, "Fax:", "edFax", "fax", "The fax number"},
    {"Contact", &DebCredForm::contact, "Contact person", "edContact", "contact", "The contact person"},
    {"Description", &DebCredForm::description, "Description", "memDescription", "description", "The description", true},
};

// The department's and dimensions' text fields in the window's order; the
// window captions them with the level's name and the languages.
inline constexpr DimTextField kDimTexts[] = {
    {"NativeName", &DimForm::native_name, "Name (native)", "edNativeName", "name", "The native name"},
    {"ForeignName", &DimForm::foreign_name, "Name (foreign)", "edForeignName", "foreign-name", "The foreign name"},
};

}  // namespace qv::masterdata
