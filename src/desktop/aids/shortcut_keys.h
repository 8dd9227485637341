#pragma once
// Shortcut codes of keys pressed in the desktop: a Qt key with its modifiers
// becomes the stored code (virtual key code in the low byte, Shift/Ctrl/Alt
// flags above it, see vouchers/entry_aids.h) and a stored code is shown in
// Qt's key sequence notation ("Ctrl+F1").
#include <QKeySequence>
#include <QString>

class QKeyEvent;

namespace qv::desktop {

// The virtual key code of a Qt key; 0 for keys without one (modifier keys included).
int VirtualKeyOf(int qt_key);
// The Qt key of a virtual key code; 0 when unknown.
int QtKeyOf(int virtual_key);

// The shortcut code of a key press; 0 for a key without a code.
int ShortCutOf(int qt_key, Qt::KeyboardModifiers modifiers);
int ShortCutOf(const QKeyEvent* key);

// The code as a key sequence, and as its text ("" for 0).
QKeySequence KeySequenceOf(int shortcut);
QString ShortCutText(int shortcut);

}  // namespace qv::desktop
