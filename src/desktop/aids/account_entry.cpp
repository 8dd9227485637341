#include "desktop/aids/account_entry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>

#include "accounting/codes.h"
#include "desktop/widgets/date_stepper.h"

namespace qv::desktop {
namespace {

constexpr int kNumberRole = Qt::UserRole;
constexpr int kOpenTextRole = Qt::UserRole + 1;
constexpr int kRowsAround = 20;

// The open drop-down paints the record's open text; the closed box shows its display text.
class OpenTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = index.data(kOpenTextRole).toString();
  }
};

// A drop-down that asks to be filled just before it opens.
class LookupCombo : public QComboBox {
 public:
  LookupCombo(QWidget* parent, std::function<void()> before_popup)
      : QComboBox(parent), before_popup_(std::move(before_popup)) {}
  void showPopup() override {
    before_popup_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> before_popup_;
};

}  // namespace

TfraAccount::TfraAccount(QWidget* parent) : QWidget(parent) {
  setObjectName("fraAccount");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  lblCaption_ = new QLabel("Account", this);
  edAccount_ = new QLineEdit(this);
  edAccount_->setObjectName("edAccount");
  edAccount_->setMaxLength(16);
  lblCaption_->setBuddy(edAccount_);
  cmbLookup_ = new LookupCombo(this, [this] { FillList(); });
  cmbLookup_->setObjectName("cmbLookup");
  cmbLookup_->setView(new QListView(cmbLookup_));
  cmbLookup_->view()->setItemDelegate(new OpenTextDelegate(cmbLookup_));
  cmbLookup_->setMinimumContentsLength(20);
  udAccount_ = new DateStepper(this);
  udAccount_->setObjectName("udAccount");
  row->addWidget(lblCaption_);
  row->addWidget(edAccount_);
  row->addWidget(cmbLookup_, 1);
  row->addWidget(udAccount_);

  connect(edAccount_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    const int cursor = edAccount_->cursorPosition();
    edAccount_->setText(typed.toUpper());
    edAccount_->setCursorPosition(cursor);
    emit textChanged(edAccount_->text());
  });
  connect(cmbLookup_, &QComboBox::activated, this, [this](int index) {
    SetText(TextOf(cmbLookup_->itemData(index, kNumberRole).toLongLong()));
    emit textChanged(edAccount_->text());
  });
  connect(udAccount_, &DateStepper::stepped, this, &TfraAccount::Step);
  cmbLookup_->installEventFilter(this);
}

TfraAccount::~TfraAccount() = default;

void TfraAccount::Setup(const QString& caption, db::Table& table, bool packed, RecordText closed, RecordText open) {
  lblCaption_->setText(caption);
  cursor_ = std::make_unique<db::Table>(table.database(), table.name(), table.def());
  cursor_->Open();
  cursor_->SetIndex("idxNo");
  packed_ = packed;
  closed_ = std::move(closed);
  open_ = std::move(open);
  FillList();
}

void TfraAccount::SetText(const QString& text) {
  edAccount_->setText(text.toUpper());
  FillList();
}

QString TfraAccount::text() const { return edAccount_->text().trimmed(); }

std::optional<std::int64_t> TfraAccount::number() const { return NumberOf(text()); }

std::optional<std::int64_t> TfraAccount::NumberOf(const QString& text) const {
  if (text.isEmpty()) return std::nullopt;
  if (packed_) return accounting::PackCode(text.toStdString());
  const bool debcred = text.startsWith('*');
  bool ok = false;
  const long long n = (debcred ? text.mid(1) : text).toLongLong(&ok);
  if (!ok || n < 0) return std::nullopt;
  return debcred ? -n : n;
}

QString TfraAccount::TextOf(std::int64_t number) const {
  if (packed_) return QString::fromStdString(accounting::UnpackCode(static_cast<std::int32_t>(number)));
  return QString::fromStdString(accounting::AccountNumberText(number));
}

void TfraAccount::FillList() {
  if (!cursor_) return;
  QSignalBlocker block(cmbLookup_);
  cmbLookup_->clear();
  const auto wanted = number();
  if (wanted) cursor_->FindNearest({*wanted});
  else cursor_->First();
  if (cursor_->IsEmpty()) return;
  for (int i = 0; i < kRowsAround; ++i) {
    cursor_->Prior();
    if (cursor_->Bof()) break;
  }
  int current = -1;
  for (int i = 0; i < 2 * kRowsAround + 1; ++i) {
    const db::Record& r = cursor_->record();
    const std::int64_t no = r.AsInt("No");
    cmbLookup_->addItem(closed_ ? closed_(r) : TextOf(no));
    const int at = cmbLookup_->count() - 1;
    cmbLookup_->setItemData(at, QVariant::fromValue<qlonglong>(no), kNumberRole);
    cmbLookup_->setItemData(at, open_ ? open_(r) : TextOf(no), kOpenTextRole);
    if (wanted && no == *wanted) current = at;
    cursor_->Next();
    if (cursor_->Eof()) break;
  }
  cmbLookup_->setCurrentIndex(current);
}

void TfraAccount::Step(int delta) {
  if (!cursor_) return;
  const auto now = number();
  if (!now) {
    cursor_->First();
  } else if (!cursor_->FindKey({*now})) {
    return;
  } else if (delta > 0) {
    cursor_->Next();
    if (cursor_->Eof()) return;
  } else {
    cursor_->Prior();
    if (cursor_->Bof()) return;
  }
  if (cursor_->IsEmpty()) return;
  SetText(TextOf(cursor_->AsInt("No")));
  emit textChanged(edAccount_->text());
}

bool TfraAccount::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cmbLookup_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    SetText({});
    emit textChanged({});
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv::desktop
