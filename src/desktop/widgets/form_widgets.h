#pragma once
// Small makers shared by the windows: core texts into Qt, and controls named
// the way tests and the help pages find them.
#include <string>

#include <QString>

class QEvent;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace qv::desktop {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// `widget` with its object name, for a control made where it is laid out.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// A field with its object name and length limit.
QLineEdit* NamedEdit(QWidget* parent, const char* name, int max_length);

// A button that Enter in a field never presses (it is no auto-default).
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);

// Return or Enter pressed on a push button with the focus clicks it, in every
// window (Qt does so only for a dialog's auto-default buttons). True when the
// key was taken so.
bool ReturnClicksFocusedButton(QObject* receiver, QEvent* event);

}  // namespace qv::desktop
