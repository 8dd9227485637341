/*
 * Drives the lookup list and the Favorites check box beside the voucher editor's line fields.
 * Follow reads what the open line holds for a field, asks the EntryLookup for a window of entries
 * around that value and shows it, remembering the field in following_. ReadOn fetches a new window
 * when the focused list reaches its first or last row. PickCurrent and ApplyHotkey write a value
 * into the open line through the voucher model and emit applied with the field and whether the
 * focus should stay.
 */
#include "desktop/aids/voucher_aids.h"

#include <QCheckBox>
#include <QKeyEvent>

#include "desktop/aids/lookup_list.h"
#include "desktop/aids/shortcut_keys.h"
#include "vouchers/voucher_model.h"

namespace qv::desktop {

using vouchers::Field;
using vouchers::LookupKind;

VoucherEntryAids::VoucherEntryAids(accounting::Accounting& acc, vouchers::VoucherModel& model, QWidget* area)
    : QObject(area), model_(model), lookup_(acc) {
  // The list and the check box are children of area, so they are deleted with it, not by this
  // object.
  list_ = new LookupList(area);
  // Reached with F5 and the mouse only, so Tab runs through the line fields alone.
  list_->setFocusPolicy(Qt::ClickFocus);
  favourites_ = new QCheckBox("Fa&vorites", area);
  favourites_->setObjectName("chkFavorites");
  favourites_->setFocusPolicy(Qt::ClickFocus);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { PickCurrent(); });
  connect(list_, &QListWidget::currentRowChanged, this, &VoucherEntryAids::ReadOn);
  // Toggling Favorites refills the list for the text field and moves the focus into it.
  connect(favourites_, &QCheckBox::toggled, this, [this] {
    Follow(Field::kText);
    FocusList();
  });
}

VoucherEntryAids::~VoucherEntryAids() = default;

// The viewport counts as well, since mouse events on a list widget arrive at its viewport.
bool VoucherEntryAids::Owns(const QObject* widget) const { return widget == list_ || widget == list_->viewport(); }

void VoucherEntryAids::Follow(Field field) {
  // Without an open line the list keeps what it shows.
  if (!model_.current().is_open()) return;
  const auto& line = model_.current().fields;
  std::string typed;
  switch (field) {
    case Field::kText: typed = line.text; break;
    case Field::kAccount: typed = line.account_text; break;
    case Field::kDept:
    case Field::kDim1:
    case Field::kDim2:
    // The field's distance from kDept is the dim_codes slot it reads.
    case Field::kDim3: typed = line.dim_codes[static_cast<int>(field) - static_cast<int>(Field::kDept)]; break;
    default: return;  // the amount has no list: the list keeps what it shows
  }
  following_ = field;
  list_->Show(lookup_.For(field, typed, favourites_->isChecked()));
}

void VoucherEntryAids::ReadOn(int row) {
  // Moving onto the first or last entry read reads a new window around it, so
  // the person can scroll on through a register of any size.
  if (!list_->hasFocus() || (row != 0 && row != list_->count() - 1)) return;
  const vouchers::LookupEntry* entry = list_->CurrentEntry();
  // A favourites list is not fetched again around an entry.
  if (!entry || list_->window().kind == LookupKind::kFavourites) return;
  auto window = lookup_.For(following_, entry->value, favourites_->isChecked());
  // When the new window has the same size and puts the current entry on the same row, it is not
  // shown again, so the list is not refilled with the same content.
  if (window.entries.size() == static_cast<std::size_t>(list_->count()) && window.current == row) return;
  list_->Show(std::move(window));
}

void VoucherEntryAids::FocusList() {
  // With no field followed yet, or an empty list, the focus stays where it is.
  if (following_ == Field::kNone || list_->count() == 0) return;
  list_->setFocus();
}

void VoucherEntryAids::PickCurrent() {
  const vouchers::LookupEntry* entry = list_->CurrentEntry();
  if (!entry || !model_.current().is_open()) return;
  const auto& window = list_->window();
  bool stay = false;
  switch (window.kind) {
    // A favourite fills the text field as a text entry does; only favourites can keep the focus,
    // through dont_jump.
    case LookupKind::kFavourites: stay = entry->dont_jump; [[fallthrough]];
    case LookupKind::kTexts: model_.SetField(Field::kText, entry->value); break;
    case LookupKind::kAccounts:
    case LookupKind::kDebCreds: model_.SetField(Field::kAccount, entry->value); break;
    // DimField turns the window's level index into the line's dimension field.
    case LookupKind::kDimension: model_.SetField(vouchers::DimField(window.level_index), entry->value); break;
    case LookupKind::kNone: return;
  }
  // following_ is the field the list was filled for; the editor uses it to place the focus.
  emit applied(following_, stay);
}

bool VoucherEntryAids::ApplyHotkey(const QKeyEvent* key) {
  if (!favourites_->isChecked() || !model_.current().is_open()) return false;
  // A key without Shift, Ctrl or Alt is left to the text field for typing.
  if (!(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) return false;
  const auto favourite = lookup_.FavouriteFor(ShortCutOf(key));
  if (!favourite) return false;
  model_.SetField(Field::kText, favourite->text);
  // The list now counts as following the text field, as after Follow(kText).
  following_ = Field::kText;
  emit applied(Field::kText, favourite->dont_jump);
  return true;
}

}  // namespace qv::desktop
