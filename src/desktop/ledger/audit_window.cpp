/*
 * Builds and drives the auditor's check window. The constructor stacks a large blue voucher
 * heading, eight word-wrapped lines and a Close button in a vertical layout, then pins the window
 * to the primary screen's top right. Follow reads the current tblTrans record through
 * AuditLinesFor and writes each line, with the direction in red for a debit. It runs on every
 * showing and whenever the browse window calls AuditFollow. ToggleAuditWindow opens or closes a
 * window and hands the keyboard back to the browse grid; closed windows delete themselves, so a
 * holder must not use the pointer after closing.
 */
#include "desktop/ledger/audit_window.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "views/ledger_views.h"

namespace qv::desktop {
namespace {

// Shown in the sum and direction lines while no transaction is followed; the other lines go blank
// instead.
constexpr char kNoData[] = "[no data]";

// Changes only this label's own palette, so every other widget keeps its default text colour.
void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace

TfrmAudit::TfrmAudit(Shell& shell, bool from_transactions_page, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      shell_(shell),
      from_transactions_page_(from_transactions_page) {
  setObjectName("frmAudit");
  setWindowTitle("Auditor's check....");
  setAttribute(Qt::WA_DeleteOnClose);
  // The layout is parented to the window, so AddLine and the Close button reach it through
  // layout().
  new QVBoxLayout(this);

  // The heading's font is enlarged 1.6 times, e.g. 10 pt becomes 16 pt, and made bold.
  lblVoucher = AddLine("lblVoucher", "");
  QFont large = lblVoucher->font();
  large.setPointSizeF(large.pointSizeF() * 1.6);
  large.setBold(true);
  lblVoucher->setFont(large);
  lblVoucher->setAlignment(Qt::AlignCenter);
  SetTextColour(lblVoucher, Qt::blue);

  lblSum = AddLine("lblSum", kNoData);
  lbldirection = AddLine("lbldirection", kNoData);
  lblAccData = AddLine("lblAccData", "");
  lblDeptData = AddLine("lblDeptData", "");
  lblDim1Data = AddLine("lblDim1Data", "");
  lblDim2Data = AddLine("lblDim2Data", "");
  lblDim3Data = AddLine("lblDim3Data", "");
  lblCurrency = AddLine("lblCurrency", "");

  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  layout()->addWidget(btnClose);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

  setMinimumWidth(340);
  // adjustSize fits the window to its lines first, so the remembered default is that fitted size
  // widened to at least 400 pixels; e.g. a fitted 350x300 becomes 400x300, because the height is
  // only compared with 0.
  adjustSize();
  // The size is remembered; the place is always the screen's top right corner.
  RememberGeometry(this, "AuditWindow", size().expandedTo({400, 0}));
  // Placing comes after sizing because the x position subtracts the frame width.
  PlaceAtTopRight();
}

QLabel* TfrmAudit::AddLine(const char* name, const QString& initial) {
  auto* label = new QLabel(initial, this);
  label->setObjectName(name);
  label->setWordWrap(true);
  layout()->addWidget(label);
  return label;
}

void TfrmAudit::PlaceAtTopRight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the window stays wherever the window system put it.
  if (!screen) return;
  const QRect area = screen->geometry();
  // The x is the screen's right edge less the frame width less 1; e.g. a 1920-wide screen at x 0
  // and a 402-pixel frame give 1517. The y is always 1.
  move(area.x() + area.width() - frameGeometry().width() - 1, 1);
}

void TfrmAudit::ShowInitialTexts() {
  for (QLabel* label : {lblVoucher, lblAccData, lblDeptData, lblDim1Data, lblDim2Data, lblDim3Data, lblCurrency})
    label->clear();
  lblSum->setText(kNoData);
  lbldirection->setText(kNoData);
  // Resets the red that a debit line may have left on the direction label.
  SetTextColour(lbldirection, Qt::black);
}

void TfrmAudit::Follow() {
  // A window opened from another page keeps its initial texts, because Follow returns here every
  // time.
  if (!from_transactions_page_) return;
  auto& acc = shell_.acc();
  db::Table& trans = acc.table("tblTrans");
  // An inactive or empty table resets every line rather than leaving the previous record's texts.
  if (!trans.active() || trans.IsEmpty()) {
    ShowInitialTexts();
    return;
  }
  const accounting::AuditLines lines = accounting::AuditLinesFor(acc, trans.record());
  lblVoucher->setText(Q(lines.voucher));
  lblSum->setText(Q(lines.sum));
  lbldirection->setText(Q(lines.direction));
  SetTextColour(lbldirection, lines.debit ? Qt::red : Qt::black);
  lblAccData->setText(Q(lines.account));
  QLabel* dims[] = {lblDeptData, lblDim1Data, lblDim2Data, lblDim3Data};
  // The four labels take lines.dims[0] to lines.dims[3] in order: department first, then
  // dimensions 1 to 3.
  for (size_t i = 0; i < 4; ++i) dims[i]->setText(Q(lines.dims[i]));
  lblCurrency->setText(Q(lines.currency));
}

void TfrmAudit::showEvent(QShowEvent* event) {
  // Filling after the base handler means every showing reflects the record under the cursor at
  // that moment.
  QWidget::showEvent(event);
  Follow();
}

TfrmAudit* ToggleAuditWindow(Shell& shell, QWidget* browse, TfrmAudit* current, bool from_transactions_page) {
  // A visible window is closed and nullptr returned, which the caller keeps as "no window".
  if (current && current->isVisible()) {
    current->close();
    return nullptr;
  }
  // A hidden window may have been opened from another page; a fresh one records the current page.
  if (current) current->close();
  // Browse is the parent, yet the Qt::Window flag set in the constructor still makes the audit
  // window a separate top-level window.
  auto* window = new TfrmAudit(shell, from_transactions_page, browse);
  window->show();
  // Showing the new window takes focus; raising browse and focusing its child named "grid" lets
  // the keyboard go on moving the cursor.
  if (browse) {
    browse->raise();
    browse->activateWindow();
    if (auto* grid = browse->findChild<QAbstractItemView*>("grid")) grid->setFocus();
  }
  return window;
}

void AuditFollow(TfrmAudit* window) {
  if (window) window->Follow();
}

void CloseAuditWindow(TfrmAudit* window) {
  if (window) window->close();
}

}  // namespace qv::desktop
