/*
 * Creates controls with the object names that other code looks them up by.
 * ReturnClicksFocusedButton is written for an event filter: it receives each event with its
 * receiver and reports whether it consumed the key.
 */
#include "desktop/widgets/form_widgets.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace qv::desktop {

QLineEdit* NamedEdit(QWidget* parent, const char* name, int max_length) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(max_length);
  return edit;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Not auto-default, so inside a dialog Return in a field never presses this button.
  button->setAutoDefault(false);
  return button;
}

bool ReturnClicksFocusedButton(QObject* receiver, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Only a bare Return or Enter counts. The keypad flag is masked off so keypad Enter qualifies,
  // while Ctrl+Return passes through.
  if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
      (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  auto* button = qobject_cast<QPushButton*>(receiver);
  // An auto-default or default button answers Return by itself.
  if (!button || !button->hasFocus() || !button->isEnabled() || button->autoDefault() || button->isDefault())
    return false;
  // A held key is still consumed, but it clicks only on the first press, not once per repeat.
  if (!key->isAutoRepeat()) button->click();
  return true;
}

}  // namespace qv::desktop
