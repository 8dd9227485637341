/*
 * Fills, draws and sizes the monthly balance window. FormShow runs from each showEvent before the
 * base handler. It asks MonthlyBalanceLines for the lines of the component's current record and
 * splits each into a label and an amount, which it stores under the two item roles. It colours the
 * amount red or blue, and LedgerLineDelegate then paints the label left-aligned and the amount
 * flush right. The width follows the widest line, the height follows the last period with
 * transactions, and every widget is placed by absolute geometry. ShowMonthlyBalances runs a stack
 * window modally, so the window is destroyed when exec returns.
 */
#include "desktop/ledger/ledges_window.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "desktop/app/shell.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "money/period_array.h"
#include "views/ledger_views.h"

namespace qv::desktop {
namespace {

constexpr int kMargin = 8;
// The list begins 32 pixels down; the currency label above it gets 32 - 8 - 4 = 20 pixels of
// height.
constexpr int kListTop = 32;
// The least window width; FormShow widens the window for long lines but never makes it narrower
// than this.
constexpr int kWindowWidth = 300;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
// Space kept between a line's label and its amount.
constexpr int kLineGap = 24;

}  // namespace

void LedgerLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // With the text cleared, the style paints only background, selection and focus, and the delegate
  // draws both texts itself.
  opt.text.clear();
  // Falls back to the application's style when the option carries no widget.
  const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

  const QString amount = index.data(kLedgerAmountRole).toString();
  const QRect rect = opt.rect;
  painter->save();
  painter->setFont(opt.font);
  // The label is always black; only the amount takes the item's foreground colour.
  painter->setPen(Qt::black);
  painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, index.data(kLedgerLabelRole).toString());
  // The amount's trailing blank keeps it off the edge; the two pixels it
  // reaches beyond the item line the figures up with the label's end.
  const int width = opt.fontMetrics.horizontalAdvance(amount);
  // E.g. an item whose right edge is 291 and an amount 60 pixels wide gives x = 291 - 60 + 2 =
  // 233, so the amount ends at 292.
  const QRect amount_rect(rect.right() - width + 2, rect.top(), width, rect.height());
  painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
  painter->drawText(amount_rect, Qt::AlignLeft | Qt::AlignVCenter, amount);
  // Restoring undoes the font and pen changes, so the next item starts from the style's own state.
  painter->restore();
}

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the system buttons,
// which leaves Close (or Esc, through reject) as the way out.
TfrmLedges::TfrmLedges(Shell& shell, std::string component, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      shell_(shell),
      component_(std::move(component)) {
  setObjectName("frmLedges");
  setWindowTitle("Monthly balances");

  lblCurrency = new QLabel(this);
  lblCurrency->setObjectName("lblCurrency");
  QFont bold = lblCurrency->font();
  bold.setBold(true);
  lblCurrency->setFont(bold);
  lblCurrency->setAlignment(Qt::AlignCenter);

  lbLedges = new QListWidget(this);
  lbLedges->setObjectName("lbLedges");
  lbLedges->setItemDelegate(new LedgerLineDelegate(lbLedges));
  // No scroll bars are needed because FormShow makes the list tall enough for every line.
  lbLedges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbLedges->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbLedges->setUniformItemSizes(true);
  // Each line is the font height plus 2 pixels; FormShow gives every item this height and sizes
  // the list from it.
  item_height_ = lbLedges->fontMetrics().height() + 2;

  btnClose = new QPushButton("&Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setAutoDefault(false);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // The size follows the lines on every showing; only the place is remembered.
  RememberGeometry(this, "MonthlyBalances", {kWindowWidth, 200});
}

void TfrmLedges::FormShow() {
  // Cleared first because FormShow runs on every showing and would otherwise append a second set
  // of lines.
  lbLedges->clear();
  auto& acc = shell_.acc();
  lblCurrency->setText("(Amounts in " + Q(acc.display_currency().DisplayCurrencyCode()) + ")");

  // The widest line, label and amount apart, sets the width; 300 pixels at least.
  int widest = 0;
  const QFontMetrics metrics = lbLedges->fontMetrics();
  for (const std::string& line : accounting::MonthlyBalanceLines(acc, component_)) {
    const accounting::LedgerLineParts parts = accounting::SplitLedgerLine(line);
    auto* item = new QListWidgetItem(Q(line), lbLedges);
    item->setData(kLedgerLabelRole, Q(parts.left));
    item->setData(kLedgerAmountRole, Q(parts.right));
    item->setData(Qt::ForegroundRole, QColor(parts.red ? Qt::red : Qt::blue));
    item->setSizeHint(QSize(0, item_height_));
    // A line's width is its label and amount measured apart, without the blank space the delegate
    // leaves between them.
    widest = std::max(widest, metrics.horizontalAdvance(Q(parts.left)) + metrics.horizontalAdvance(Q(parts.right)));
  }
  // E.g. the widest line at 250 pixels with a 1-pixel frame gives 250 + 24 + 16 + 2 = 292, so 300
  // is kept; at 300 pixels the window becomes 342 wide.
  const int window_width = std::max(kWindowWidth, widest + kLineGap + 2 * kMargin + 2 * lbLedges->frameWidth());

  // Clamped to 0..kPeriods, so a state out of range can neither shrink the list below one line nor
  // grow it past the periods.
  const int last_month = std::clamp(acc.state.last_month, 0, money::kPeriods);
  // One line for each of last_month + 1 entries, the opening balance and the periods; e.g.
  // 18-pixel items with last_month 3 give 72 + 6 = 78, and the window is 183 high.
  const int list_height = item_height_ * (last_month + 1) + 6;
  const int window_height = list_height + 105;
  lblCurrency->setGeometry(kMargin, kMargin, window_width - 2 * kMargin, kListTop - kMargin - 4);
  lbLedges->setGeometry(kMargin, kListTop, window_width - 2 * kMargin, list_height);
  // Close is centred 60 pixels above the bottom; e.g. a 300-wide window puts it at x 105.
  btnClose->setGeometry((window_width - kButtonWidth) / 2, window_height - 60, kButtonWidth, kButtonHeight);
  // The fixed size blocks resizing by hand; the next showing computes it again.
  setFixedSize(window_width, window_height);
}

void TfrmLedges::showEvent(QShowEvent* event) {
  // Sizing comes before the base handler, so the window has its final size and layout when it
  // appears.
  FormShow();
  QDialog::showEvent(event);
}

void ShowMonthlyBalances(Shell& shell, QWidget* parent, const std::string& component) {
  TfrmLedges window(shell, component, parent);
  window.exec();
}

}  // namespace qv::desktop
