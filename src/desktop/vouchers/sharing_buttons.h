#pragma once
// The voucher editor's two share buttons, `btnSharingA` and `btnSharingB`.
// When the editor window is shown the preset table is read from the cost
// distribution items and the buttons take the captions of presets 0 and 1;
// holding exactly Shift shows presets 2 and 3, exactly Ctrl presets 4 and 5,
// and releasing both returns to 0 and 1. Entering or changing the amount
// field (and every focus move inside the editor) enables them for an open
// line with neither the cost-shared nor the balance-sheet bit, on a voucher
// that may be saved. A click
// applies the preset of its button and the modifiers held (Ctrl decides
// over Shift) to the model's open line and then calls back into the editor.
#include <functional>

#include <QObject>

#include "base/messages.h"
#include "vouchers/cost_sharing.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace qv::vouchers {
class VoucherModel;
}

namespace qv::desktop {

class SharingButtons : public QObject {
  Q_OBJECT

 public:
  // After a share the editor shows the model again; `shared` is false when
  // the share was refused (the editor then focuses the field the model names),
  // true when it ran (the editor focuses the lines grid).
  using AfterShare = std::function<void(bool shared)>;

  // `editor` is the voucher editor window, `amount` its amount field and
  // `parent` the widget the buttons live in (they show and hide with it).
  // None is owned; all outlive this object, as do `model` and `messages`.
  SharingButtons(QWidget* editor, QLineEdit* amount, QWidget* parent, vouchers::VoucherModel& model, Messages& messages,
                 AfterShare after_share);
  ~SharingButtons() override;

  QPushButton* button_a() const { return buttons_[0]; }
  QPushButton* button_b() const { return buttons_[1]; }
  const vouchers::PresetTable& presets() const { return presets_; }

  // Clears and refills the preset table; captions of presets 0 and 1.
  void Fill();
  // Enables the buttons by the open line's bits.
  void RefreshEnabled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCaptions(int first_preset);
  void Share(vouchers::ShareButton button);
  bool InEditor(QObject* watched) const;

  QWidget* editor_;
  QLineEdit* amount_;
  vouchers::VoucherModel& model_;
  Messages& messages_;
  AfterShare after_share_;
  vouchers::PresetTable presets_;
  QPushButton* buttons_[2] = {};
};

}  // namespace qv::desktop
