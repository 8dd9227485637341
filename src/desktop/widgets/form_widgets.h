#pragma once
// Small makers shared by the windows: core texts into Qt, and controls named
// the way tests and the help pages find them.
#include <string>

#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace qv::desktop {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// A field with its object name and length limit.
QLineEdit* NamedEdit(QWidget* parent, const char* name, int max_length);

// A button that Enter in a field never presses (it is no auto-default).
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);

}  // namespace qv::desktop
