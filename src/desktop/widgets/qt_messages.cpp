/*
 * Implements the Messages interface with Qt message and input boxes. Each box is parented to the
 * modal widget or active window when there is one, else to the configured parent. That parent's
 * help context, found by HelpContextOf walking up the parent chain, decides whether a Help button
 * is added. Information, Warning, Error and Confirm all go through Show, which sounds the tone and
 * reopens the box after each Help click; Input uses a text input dialog instead.
 */
#include "desktop/widgets/qt_messages.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "desktop/widgets/help.h"
#include "desktop/widgets/tone.h"

namespace qv::desktop {
namespace {

QWidget* BoxParent(QWidget* fallback) {
  // The box goes over whichever window currently takes input, so it is not hidden behind it.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return fallback;
}

}  // namespace

int HelpContextOf(const QWidget* window) {
  for (const QWidget* w = window; w; w = w->parentWidget()) {
    const QVariant v = w->property("helpContext");
    // Only a positive property counts; 0 or an unset property falls through to the name lookup and
    // then to the parent.
    if (v.isValid() && v.toInt() > 0) return v.toInt();
    // The object-name lookup applies only to top-level windows, not to child widgets.
    if (w->isWindow())
      if (const int context = WindowHelpContext(w->objectName())) return context;
  }
  return 0;
}

int QtMessages::Show(int icon, const std::string& text, bool question) {
  QWidget* parent = BoxParent(parent_);
  const int help_context = HelpContextOf(parent);
  // Callers pass QMessageBox icon values as int; the cast restores the enum.
  QMessageBox box(static_cast<QMessageBox::Icon>(icon), QApplication::applicationDisplayName(),
                  QString::fromStdString(text), QMessageBox::NoButton, parent);
  box.setObjectName("messageBox");
  QPushButton* answer = nullptr;
  if (question) {
    box.addButton(QMessageBox::Yes);
    answer = box.addButton(QMessageBox::No);
  } else {
    answer = box.addButton(QMessageBox::Ok);
  }
  // Without a positive context there is no Help button, and help stays null, which ends the loop
  // below after one exec.
  QAbstractButton* help = help_context > 0 ? box.addButton(QMessageBox::Help) : nullptr;
  // The answer, not Help, has the focus: Return and Space both give it. Set
  // once every button is in, as adding one moves the focus.
  box.setDefaultButton(answer);
  Tone();
  // The Help button of a message box closes it; show the topic and ask again.
  for (;;) {
    box.exec();
    if (!help || box.clickedButton() != help) break;
    ShowHelp(help_context);
  }
  // For a question box this is Yes or No, which Confirm compares against Yes.
  return box.standardButton(box.clickedButton());
}

void QtMessages::Information(const std::string& text) { Show(QMessageBox::Information, text, false); }
void QtMessages::Warning(const std::string& text) { Show(QMessageBox::Warning, text, false); }
void QtMessages::Error(const std::string& text) { Show(QMessageBox::Critical, text, false); }

bool QtMessages::Confirm(const std::string& text) {
  return Show(QMessageBox::Question, text, true) == QMessageBox::Yes;
}

std::optional<std::string> QtMessages::Input(const std::string& caption, const std::string& prompt,
                                             const std::string& initial) {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(BoxParent(parent_), QString::fromStdString(caption), QString::fromStdString(prompt),
                            QLineEdit::Normal, QString::fromStdString(initial), &ok);
  // A cancelled dialog gives nullopt, which is kept apart from an accepted empty string.
  if (!ok) return std::nullopt;
  return answer.toStdString();
}

}  // namespace qv::desktop
