/*
 * Creates the two share buttons and keeps their enabled state and captions in step with the
 * voucher editor. Edits to the amount field and focus moves into the editor window re-check
 * enabling. An application-wide event filter refills the presets when the editor is shown and
 * swaps the captions as modifier keys go down and up. A click reads the modifiers held at that
 * moment and maps them with its button to a preset index. It applies that preset to the model,
 * re-checks enabling and passes the outcome to the editor's callback.
 */
#include "desktop/vouchers/sharing_buttons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "vouchers/voucher_model.h"

namespace qv::desktop {

SharingButtons::SharingButtons(QWidget* editor, QLineEdit* amount, QWidget* parent, vouchers::VoucherModel& model,
                               Messages& messages, AfterShare after_share)
    : QObject(editor),
      editor_(editor),
      amount_(amount),
      model_(model),
      messages_(messages),
      after_share_(std::move(after_share)) {
  static const char* const kNames[2] = {"btnSharingA", "btnSharingB"};
  for (int i = 0; i < 2; ++i) {
    buttons_[i] = new QPushButton(parent);
    buttons_[i]->setObjectName(kNames[i]);
    buttons_[i]->setAutoDefault(false);
    // Clicking a button leaves the editor's focused field where it is.
    buttons_[i]->setFocusPolicy(Qt::NoFocus);
    // The buttons stay disabled until RefreshEnabled finds an open, shareable line.
    buttons_[i]->setEnabled(false);
    const auto button = static_cast<vouchers::ShareButton>(i);
    connect(buttons_[i], &QPushButton::clicked, this, [this, button] { Share(button); });
  }
  connect(amount_, &QLineEdit::textEdited, this, [this] { RefreshEnabled(); });
  // focusChanged is application-wide, so only moves that land inside the editor window count.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now->window() == editor_) RefreshEnabled();
  });
  // Modifier keys reach whichever control has the focus; the application
  // sees them all first.
  qApp->installEventFilter(this);
}

// Without this, the application would keep calling a destroyed filter.
SharingButtons::~SharingButtons() { qApp->removeEventFilter(this); }

void SharingButtons::Fill() {
  presets_ = vouchers::ReadPresets(model_.accounting());
  ShowCaptions(0);
}

void SharingButtons::RefreshEnabled() {
  const bool enabled =
      model_.CanSave() && model_.current().is_open() && vouchers::ShareEnabled(model_.current().fields);
  buttons_[0]->setEnabled(enabled);
  buttons_[1]->setEnabled(enabled);
}

void SharingButtons::ShowCaptions(int first_preset) {
  for (int i = 0; i < 2; ++i) {
    QString caption = QString::fromStdString(presets_[first_preset + i].caption);
    // A single "&" would be taken as a mnemonic marker, so it is doubled to show literally.
    caption.replace("&", "&&");
    buttons_[i]->setText(caption);
  }
}

bool SharingButtons::InEditor(QObject* watched) const {
  // Non-widget objects are excluded before the cast. A widget counts when its top-level window is
  // the editor.
  return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == editor_;
}

bool SharingButtons::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // The table is read anew on every show of the editor.
  if (watched == editor_ && type == QEvent::Show) {
    Fill();
  } else if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && InEditor(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool pressed = type == QEvent::KeyPress;
    // Platforms differ in whether a modifier's own event carries it; the key says.
    auto held = [&](Qt::Key own, Qt::KeyboardModifier modifier) {
      // Pressing Shift alone gives true from the key itself. Releasing it gives false even if the
      // modifiers still report Shift.
      return key->key() == own ? pressed : static_cast<bool>(key->modifiers() & modifier);
    };
    // No value from CaptionPreset leaves the captions as they are.
    if (const auto first = vouchers::CaptionPreset(pressed, held(Qt::Key_Shift, Qt::ShiftModifier),
                                                   held(Qt::Key_Control, Qt::ControlModifier)))
      ShowCaptions(*first);
  }
  return QObject::eventFilter(watched, event);
}

void SharingButtons::Share(vouchers::ShareButton button) {
  // The modifiers are read at click time, not taken from the filter's last caption change.
  const auto modifiers = QGuiApplication::keyboardModifiers();
  const int preset = vouchers::PresetIndex(button, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
  const bool shared = static_cast<bool>(vouchers::ApplyShare(model_, presets_, preset, messages_));
  // The share may have changed the line's bits, so enabling is checked again before the editor
  // repaints.
  RefreshEnabled();
  after_share_(shared);
}

}  // namespace qv::desktop
