#include "painter.h"

#include <optional>

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QString>

namespace qv::report {

namespace {

QColor ToColor(Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

Qt::Alignment ToAlignment(Align align) {
  switch (align) {
    case Align::Right: return Qt::AlignRight | Qt::AlignTop;
    case Align::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

void RenderPage(const Page& page, QPainter& painter, double dots_per_mm) {
  painter.save();
  painter.scale(dots_per_mm, dots_per_mm);  // from here on, millimetres
  painter.fillRect(QRectF(0, 0, page.width, page.height), Qt::white);
  painter.setPen(Qt::NoPen);
  for (const auto& r : page.rects) painter.fillRect(QRectF(r.x, r.y, r.width, r.height), ToColor(r.fill));
  for (const auto& l : page.lines) {
    painter.setPen(QPen(Qt::black, l.pen_width));
    painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
  }
  QFont font("DejaVu Sans");
  const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
  std::optional<QFontMetricsF> metrics;
  double font_size = -1;
  bool bold = false;
  for (const auto& t : page.texts) {
    if (t.text.empty()) continue;
    if (t.font_size != font_size || t.bold != bold || !metrics) {
      font_size = t.font_size;
      bold = t.bold;
      // The painter works in millimetres while a font's point size is taken
      // at the device's resolution: this size comes out at font_size points.
      font.setPointSizeF(font_size * 25.4 / dpi);
      font.setBold(bold);
      painter.setFont(font);
      metrics.emplace(font, painter.device());
    }
    painter.setPen(ToColor(t.colour));
    QString text = QString::fromStdString(t.text);
    if (t.clip) {
      // Each line cut to the box, marked as cut.
      QStringList lines = text.split(QLatin1Char('\n'));
      for (auto& line : lines) line = metrics->elidedText(line, Qt::ElideRight, t.width);
      text = lines.join(QLatin1Char('\n'));
    }
    if (text.contains(QLatin1Char('\n'))) {
      painter.drawText(QRectF(t.x, t.y, t.width, t.height), ToAlignment(t.align) | Qt::TextDontClip, text);
      continue;
    }
    // One line: placed by its advance, which costs far less than laying out a box.
    double x = t.x;
    if (t.align != Align::Left) {
      const double room = t.width - metrics->horizontalAdvance(text);
      x += t.align == Align::Right ? room : room / 2;
    }
    painter.drawText(QPointF(x, t.y + metrics->ascent()), text);
  }
  painter.restore();
}

}  // namespace qv::report
