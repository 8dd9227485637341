#pragma once
// The four message boxes of the program (confirmation, warning, error,
// information), each preceded by the tone, and the one-line input box. A box
// gets a Help button when the active window has a help context (the
// "helpContext" property); Help opens that topic and leaves the box open.
#include <functional>
#include <optional>
#include <string>

#include "base/messages.h"

class QWidget;

namespace qv::desktop {

class QtMessages : public Messages {
 public:
  // `parent` (not owned) is the window the boxes are centred on when no
  // other window is active; it may be null.
  explicit QtMessages(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void Information(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Error(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override;

 private:
  int Show(int icon, const std::string& text, bool question);
  QWidget* parent_;
};

// Help context of a window: its "helpContext" property or, for a known
// window, the context of its object name (WindowHelpContext); else that of
// its nearest parent that has one; 0 when none.
int HelpContextOf(const QWidget* window);

}  // namespace qv::desktop
