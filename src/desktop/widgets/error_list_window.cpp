/*
 * Supplies the errors dialog and the desktop ErrorList that feeds it during a long operation. The
 * dialog keeps no member pointers: its accessors find the label and text box again by the object
 * names set in the constructor. ErrorListWindow creates the dialog only when the first error line
 * arrives and shows it without blocking, appends every line, and ShowModal then reopens the same
 * dialog modally with the final message.
 */
#include "desktop/widgets/error_list_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/widgets/help.h"

namespace qv::desktop {

TfrmErrorList::TfrmErrorList(QWidget* parent) : QDialog(parent) {
  setObjectName("frmErrorList");
  setWindowTitle("Errors encountered...");
  setProperty("helpContext", help_context::kErrorList);
  auto* message = new QLabel(this);
  message->setObjectName("lblMessage");
  message->setWordWrap(true);
  auto* lines = new QPlainTextEdit(this);
  lines->setObjectName("memErrors");
  lines->setReadOnly(true);
  lines->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message);
  layout->addWidget(lines, 1);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(560, 360);
}

// These lookups depend on the object names "lblMessage" and "memErrors" given in the constructor;
// renaming either one breaks them.
void TfrmErrorList::SetMessageLine(const QString& text) { findChild<QLabel*>("lblMessage")->setText(text); }
QString TfrmErrorList::MessageLine() const { return findChild<QLabel*>("lblMessage")->text(); }
void TfrmErrorList::AppendLine(const QString& text) { findChild<QPlainTextEdit*>("memErrors")->appendPlainText(text); }

QStringList TfrmErrorList::Lines() const {
  const QString all = findChild<QPlainTextEdit*>("memErrors")->toPlainText();
  // An empty text gives an empty list rather than one empty string; otherwise each newline
  // separates one line.
  return all.isEmpty() ? QStringList{} : all.split('\n');
}

// Deletes the dialog even though it also has a parent, so its life ends with this object. When no
// line ever arrived, the pointer is null and the delete does nothing.
ErrorListWindow::~ErrorListWindow() { delete window_; }

void ErrorListWindow::AddErrorLine(const std::string& text) {
  if (!window_) {
    window_ = new TfrmErrorList(parent_);
    // Any message from an earlier use is cleared while the lines are still arriving.
    window_->SetMessageLine({});
    window_->show();
  }
  window_->AppendLine(QString::fromStdString(text));
}

void ErrorListWindow::ShowModal(const std::string& message_line) {
  // With no lines there is no window, so the message line is dropped and nothing is shown.
  if (!window_) return;
  window_->SetMessageLine(QString::fromStdString(message_line));
  // The window is still showing without modality; hiding it first lets exec show it again as a
  // modal dialog.
  window_->hide();
  window_->exec();
}

}  // namespace qv::desktop
