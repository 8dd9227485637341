#pragma once
// The setup pages' explanatory texts: labels that wrap at the page's width.
#include <QLabel>
#include <QString>

namespace qv::desktop {

inline QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace qv::desktop
