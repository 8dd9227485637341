/*
 * Builds the data module around one table cursor per catalogue entry, kept in a map by component
 * name for lookups and in catalogue order for iteration, with a parallel flag saying whether each
 * table takes part. The constructor makes the cursors first and the helper services after them,
 * each helper being handed the module itself. SetPrefix must come before any table is used under a
 * new office or year: it closes every cursor, renames it and recomputes the takes-part flags.
 */
#include "accounting/accounting.h"

#include <stdexcept>

#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "accounting/text_register.h"
#include "accounting/upgrade.h"
#include "catalogue/catalogue.h"

namespace qv::accounting {

// `state` is declared before `services_`, so it is already constructed when its `last_modified` is
// handed to the services.
Accounting::Accounting(db::Database& db, Messages& messages, Progress& progress)
    : db_(db), messages_(messages), progress_(progress), services_(messages, state.last_modified) {
  // Index i of `ordered_` and `takes_part_` matches index i of catalogue::Tables(); SetPrefix
  // relies on this. Every table takes part until SetPrefix sets the flags.
  for (const auto& entry : catalogue::Tables()) {
    auto table = std::make_unique<db::Table>(db_, entry.component, entry.def);
    ordered_.push_back(table.get());
    takes_part_.push_back(true);
    tables_[entry.component] = std::move(table);
  }
  services_.SetUpgradeRoutine([this](db::Table& table, int reasons) { UpgradeTable(*this, table, reasons); });
  // The helpers are made only after the table map is filled and the upgrade routine is set.
  codes_ = std::make_unique<KeyCodes>(*this);
  display_texts_ = std::make_unique<DisplayTexts>(*this);
  display_currency_ = std::make_unique<CurrencyDisplay>(*this);
  text_register_ = std::make_unique<TextRegister>(*this);
  recalc_mark_ = std::make_unique<RecalcMark>(*this);
}

Accounting::~Accounting() = default;

db::Table& Accounting::table(const std::string& component) {
  auto it = tables_.find(component);
  // DataServices::TableOf turns this exception into a null pointer.
  if (it == tables_.end()) throw std::out_of_range("unknown table component " + component);
  return *it->second;
}

std::vector<db::Table*> Accounting::tables() { return ordered_; }

std::vector<db::Table*> Accounting::taking_part() {
  std::vector<db::Table*> out;
  for (size_t i = 0; i < ordered_.size(); ++i)
    if (takes_part_[i]) out.push_back(ordered_[i]);
  return out;
}

// Matches by address, so a separate cursor opened on the same table (such as one from
// DataServices::Cursor) answers false.
bool Accounting::TakesPart(const db::Table& table) const {
  for (size_t i = 0; i < ordered_.size(); ++i)
    if (ordered_[i] == &table) return takes_part_[i];
  return false;
}

void Accounting::SetPrefix(const std::string& prefix, int dim_level_count) {
  // Tables are closed before renaming so that no cursor stays open on the previous prefix's table.
  for (auto* t : ordered_) t->Close();
  prefix_ = prefix;
  dim_level_count_ = dim_level_count;
  const auto& specs = catalogue::Tables();
  for (size_t i = 0; i < specs.size(); ++i) {
    // The table name is the prefix followed by the catalogue entry's letter.
    ordered_[i]->SetName(prefix + specs[i].letter);
    takes_part_[i] = catalogue::TakesPart(specs[i], dim_level_count);
  }
}

}  // namespace qv::accounting
