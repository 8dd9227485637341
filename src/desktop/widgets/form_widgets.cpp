#include "desktop/widgets/form_widgets.h"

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
  button->setAutoDefault(false);
  return button;
}

}  // namespace qv::desktop
