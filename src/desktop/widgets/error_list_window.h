#pragma once
// The error list window (`TfrmErrorList`, "Errors encountered..."): a message
// line above a scrolling text with one line per problem, and "Close".
#include <string>

#include <QDialog>

#include "base/messages.h"

class QLabel;
class QPlainTextEdit;

namespace qv::desktop {

class TfrmErrorList : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmErrorList(QWidget* parent = nullptr);
  void SetMessageLine(const QString& text);
  QString MessageLine() const;
  void AppendLine(const QString& text);
  QStringList Lines() const;
};

// The ErrorList of a long operation on the desktop: the first line creates
// the window, clears its message line and shows it without blocking; later
// lines are appended. The owner sets the message line and shows the window
// modally at the end (ShowModal), then drops this object, which frees it.
class ErrorListWindow : public ErrorList {
 public:
  explicit ErrorListWindow(QWidget* parent = nullptr) : parent_(parent) {}
  ~ErrorListWindow() override;
  void AddErrorLine(const std::string& text) override;
  // Null until the first line.
  TfrmErrorList* window() const { return window_; }
  // Sets the message line and shows the list modally; nothing without lines.
  void ShowModal(const std::string& message_line);

 private:
  QWidget* parent_;
  TfrmErrorList* window_ = nullptr;
};

}  // namespace qv::desktop
