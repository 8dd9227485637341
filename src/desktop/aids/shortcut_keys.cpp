/*
 * Translates between Qt key codes and the virtual key codes used in stored shortcuts, and between
 * shortcut numbers and Qt key sequences. ShortCutOf packs a key press through
 * vouchers::MakeShortCut; KeySequenceOf and ShortCutText unpack a shortcut for display.
 */
#include "desktop/aids/shortcut_keys.h"

#include <QKeyEvent>

#include "vouchers/entry_aids.h"

namespace qv::desktop {
namespace {

struct KeyPair {
  int qt;
  int vk;
};

// Keys whose virtual key code is not their character code.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},   {Qt::Key_Return, 0x0D},      {Qt::Key_Enter, 0x0D},
    {Qt::Key_Escape, 0x1B},       {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},  {Qt::Key_Left, 0x25},        {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},        {Qt::Key_Down, 0x28},  {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Equal, 0xBB}, {Qt::Key_Comma, 0xBC},       {Qt::Key_Minus, 0xBD},
    {Qt::Key_Period, 0xBE},       {Qt::Key_Slash, 0xBF}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
};

}  // namespace

int VirtualKeyOf(int qt_key) {
  // Qt's codes for A-Z and 0-9 equal their character codes, so these keys pass through unchanged.
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) return qt_key;
  // Function keys map by offset, e.g. F3 becomes kVirtualKeyF1 + 2.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return vouchers::kVirtualKeyF1 + (qt_key - Qt::Key_F1);
  for (const auto& k : kKeys)
    if (k.qt == qt_key) return k.vk;
  // Any other key, lone modifier keys included, gives 0.
  return 0;
}

int QtKeyOf(int vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= vouchers::kVirtualKeyF1 && vk < vouchers::kVirtualKeyF1 + 24)
    return Qt::Key_F1 + (vk - vouchers::kVirtualKeyF1);
  // Key_Return and Key_Enter share one value; the search stops at the first match, so the reverse
  // lookup gives Key_Return.
  for (const auto& k : kKeys)
    if (k.vk == vk) return k.qt;
  return 0;
}

int ShortCutOf(int qt_key, Qt::KeyboardModifiers modifiers) {
  // Only Shift, Ctrl and Alt count; other modifiers, such as the keypad flag, are dropped.
  return vouchers::MakeShortCut(VirtualKeyOf(qt_key), modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                                modifiers & Qt::AltModifier);
}

int ShortCutOf(const QKeyEvent* key) { return ShortCutOf(key->key(), key->modifiers()); }

QKeySequence KeySequenceOf(int shortcut) {
  const int key = QtKeyOf(vouchers::ShortCutKey(shortcut));
  // A shortcut whose key has no Qt counterpart shows as an empty sequence.
  if (key == 0) return {};
  Qt::KeyboardModifiers mods;
  if (shortcut & vouchers::kShortCutShift) mods |= Qt::ShiftModifier;
  if (shortcut & vouchers::kShortCutCtrl) mods |= Qt::ControlModifier;
  if (shortcut & vouchers::kShortCutAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

QString ShortCutText(int shortcut) { return KeySequenceOf(shortcut).toString(QKeySequence::PortableText); }

}  // namespace qv::desktop
