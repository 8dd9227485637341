/*
 * Turns the pages a PageSource yields into one file in a chosen format. ExportReport picks a
 * writer: PDF and SVG paint pages through RenderPage, ODT and HTML copy each page's text rows from
 * PageRows, CSV writes the table from TabulateReport, and XLSX and QRP go to their own writers.
 * Writers that need a file name go through WriteThroughTempPath, and those that write to a device
 * go through WriteThroughSaveFile, so the target is replaced only after a complete write. The
 * inner writing step returns the page count, or -1 for failure. Each writer reads the source as it
 * goes, so it gets the pages the source still yields.
 */
#include "exports.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <fmt/format.h>

#include "base/leftovers.h"
#include "painter.h"
#include "report_file.h"
#include "table_export.h"
#include "xlsx_export.h"

namespace qv::report {

namespace {

// Every export error has this wording, so the message always names the target path and not a
// temporary name.
Error CannotWrite(const std::string& path, const QString& reason) {
  return Error{fmt::format("Cannot write the report to {}: {}", path, reason.toStdString())};
}

// Escapes text for HTML element content and attribute values in double quotes, and turns line
// breaks into <br>; for example "a<b\nc" becomes "a&lt;b<br>c".
std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

// Runs `write` on a save file for the path and commits it.
template <typename Fn>
Result<int> WriteThroughSaveFile(const std::string& path, Fn write) {
  // QSaveFile writes to a temporary file of its own and replaces the target only on commit(); an
  // uncommitted file is discarded when it goes out of scope.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return CannotWrite(path, file.errorString());
  // `write` returns the page count, and a negative count means the content could not be completed.
  const int pages = write(file);
  // When `write` fails, the target is never committed, so a file already at that path is kept.
  if (pages < 0 || !file.commit()) return CannotWrite(path, file.errorString());
  return pages;
}

// Reads the whole source into memory, which WriteSvg needs because it must know the total height
// before it draws.
std::vector<Page> AllPages(PageSource& source) {
  std::vector<Page> pages;
  while (auto page = source.NextPage()) pages.push_back(std::move(*page));
  return pages;
}

// The PDF writer builds every page's content in buffers of a few hundred
// kilobytes that it frees again; with glibc's default thresholds each of them
// is mapped and unmapped afresh, which page faults cost a fifth of the time on
// long reports. Kept in the heap instead, they are reused.
void KeepLargeBuffersInTheHeap() {
#ifdef __GLIBC__
  // Being a static local, this runs once per process, however many PDFs are written. The settings
  // change malloc for the whole process.
  static const bool kTuned = [] {
    // 32 << 20 is 32 MiB, so blocks below that come from the heap; the 64 MiB trim threshold keeps
    // freed memory from being handed straight back.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)kTuned;
#endif
}

Result<int> WritePdf(PageSource& source, const std::string& path) {
  KeepLargeBuffersInTheHeap();
  // The PDF writer closes its device when done, which a QSaveFile does not allow.
  return WriteThroughTempPath(path, [&](const std::string& temp) {
    QPdfWriter pdf(QString::fromStdString(temp));
    pdf.setTitle(QString::fromStdString(source.Title()));
    pdf.setCreator("Quorvant Accounts");
    // Called without first and last, so every page the source yields is painted, each on its own
    // A4 page.
    return PaintPages(source, pdf);
  });
}

Result<int> WriteSvg(PageSource& source, const std::string& path) {
  // One drawing with the pages one below the other.
  const std::vector<Page> pages = AllPages(source);
  // The drawing's width comes from the first page, or 210 mm when there are none. Its height is
  // the sum of the page heights, at least 1 mm, so an empty report still has a valid size.
  return WriteThroughTempPath(path, [&](const std::string& temp) {
    constexpr double kDotsPerMm = 96 / 25.4;
    const double width = pages.empty() ? 210 : pages.front().width;
    double height = 0;
    for (const auto& p : pages) height += p.height;
    QSvgGenerator svg;
    svg.setFileName(QString::fromStdString(temp));
    svg.setTitle(QString::fromStdString(source.Title()));
    svg.setResolution(96);
    // At 96 dpi there are about 3.7795 dots per mm. Three A4 pages (210 by 891 mm) give 793.7 +
    // 0.5, truncated to 794, by 3367.6 + 0.5, truncated to 3368 pixels.
    svg.setSize(QSize(int(width * kDotsPerMm + 0.5), int(std::max(height, 1.0) * kDotsPerMm + 0.5)));
    svg.setViewBox(QRectF(0, 0, width * kDotsPerMm, std::max(height, 1.0) * kDotsPerMm));
    QPainter painter(&svg);
    double top = 0;
    for (const auto& p : pages) {
      painter.save();
      // Each page is shifted down by the heights of the pages before it. save() and restore() keep
      // the shifts from adding up.
      painter.translate(0, top * kDotsPerMm);
      RenderPage(p, painter, kDotsPerMm);
      painter.restore();
      top += p.height;
    }
    // A painter that fails to end returns -1, so the temporary file is removed and never renamed
    // onto the target.
    return painter.end() ? static_cast<int>(pages.size()) : -1;
  });
}

Result<int> WriteOdt(PageSource& source, const std::string& path) {
  // The whole document is built in memory first, so a failure from the source happens before any
  // file is touched.
  QTextDocument doc;
  QTextCursor cursor(&doc);
  int pages = 0;
  bool first_block = true;
  while (auto page = source.NextPage()) {
    bool first_on_page = true;
    for (const auto& row : PageRows(*page)) {
      QString text;
      for (const TextItem* t : row) {
        if (!text.isEmpty()) text += '\t';
        text += QString::fromStdString(t->text);
      }
      QTextBlockFormat format;
      // Every page after the first starts its first row with a page break, keeping the report's
      // paging in the text document.
      if (first_on_page && pages > 0) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      // A new QTextDocument already holds one empty block, so the first row takes that block over
      // instead of leaving an empty paragraph above it.
      if (first_block) {
        cursor.setBlockFormat(format);
        first_block = false;
      } else {
        cursor.insertBlock(format);
      }
      cursor.insertText(text);
      first_on_page = false;
    }
    ++pages;
  }
  // Page numbers count every page the source yielded, including pages that had no text rows.
  return WriteThroughTempPath(path, [&](const std::string& temp) {
    QTextDocumentWriter writer(QString::fromStdString(temp), "odf");
    return writer.write(&doc) ? pages : -1;
  });
}

Result<int> WriteHtml(PageSource& source, const std::string& path) {
  return WriteThroughSaveFile(path, [&](QSaveFile& file) {
    const std::string title = HtmlEscape(source.Title());
    std::string head = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                       "</title>\n<style>table.page{border-collapse:collapse;margin-bottom:2em}"
                       "td{padding:0 .5em}td.n{text-align:right}</style></head><body>\n";
    // The head goes out before any page is read, and each page's table is written as soon as it is
    // built, so only one page is held in memory at a time.
    file.write(head.data(), static_cast<qint64>(head.size()));
    int pages = 0;
    while (auto page = source.NextPage()) {
      // Tables are numbered from 1, which gives ids page1, page2 and so on.
      std::string html = fmt::format("<table class=\"page\" id=\"page{}\">\n", ++pages);
      for (const auto& row : PageRows(*page)) {
        html += "<tr>";
        // Right-aligned texts get class n, which the style in the head aligns to the right.
        for (const TextItem* t : row)
          html += fmt::format("<td{}>{}</td>", t->align == Align::Right ? " class=\"n\"" : "", HtmlEscape(t->text));
        html += "</tr>\n";
      }
      html += "</table>\n";
      file.write(html.data(), static_cast<qint64>(html.size()));
    }
    file.write("</body></html>\n");
    // An HTML file always commits, even with no pages; in that case the page count is 0.
    return pages;
  });
}

Result<int> WriteCsv(PageSource& source, const std::string& path) {
  // The report is tabulated before the file is opened, so the CSV gets rows that span pages and
  // not one block per page.
  const ReportTable table = TabulateReport(source);
  return WriteThroughSaveFile(path, [&](QSaveFile& file) {
    const auto write_row = [&](const auto& cells, const auto& field) {
      std::string csv;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) csv += ',';
        csv += field(cells[i]);
      }
      // Rows end with CR LF, as RFC 4180 asks, and the heading row uses the same rule.
      csv += "\r\n";
      file.write(csv.data(), static_cast<qint64>(csv.size()));
    };
    write_row(table.headings, [](const std::string& h) { return CsvField(h); });
    for (const auto& row : table.rows)
      write_row(row, [](const TableCell& c) {
        // Amounts and dates are written through their underlying value, not their printed text.
        // Other cells are quoted only when needed.
        if (c.number) return PlainNumber(*c.number);
        if (c.date) return IsoDate(c.date);
        return CsvField(c.text);
      });
    // The page count comes from the table, because the source was read by TabulateReport.
    return table.pages;
  });
}

}  // namespace

// Runs a writer that opens a file by name, then renames its temporary file onto `path`. The target
// changes only when the writer returns a non-negative count and the rename succeeds.
Result<int> WriteThroughTempPath(const std::string& path, const std::function<int(const std::string&)>& write) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // For example, "out/r.pdf" written by process 4120 uses "out/.r.pdf.4120.tmp"; the PID keeps two
  // processes writing the same target apart.
  const std::string temp = (folder / fmt::format(".{}.{}.tmp", target.filename().string(), ::getpid())).string();
  {
    // Creating the temporary file here first reports a missing or read-only folder with a readable
    // reason before the writer runs. The file is closed again at the end of this block.
    QFile probe(QString::fromStdString(temp));
    if (!probe.open(QIODevice::WriteOnly)) return CannotWrite(path, probe.errorString());
  }
  std::error_code ec;
  int pages = -1;
  try {
    // The writer may create, fill and close the temporary file itself; only its return value is
    // checked.
    pages = write(temp);
  } catch (...) {
    // An engine failure while the pages are made: the target stays as it
    // was, and so does the folder.
    fs::remove(temp, ec);
    throw;
  }
  // A negative count removes the temporary file and leaves the target as it was.
  if (pages < 0) {
    fs::remove(temp, ec);
    return CannotWrite(path, "the file could not be completed");
  }
  // std::filesystem::rename replaces an existing target. Because the temporary file lies in the
  // same folder, the rename stays on one file system.
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return CannotWrite(path, QString::fromStdString(ec.message()));
  }
  return pages;
}

std::vector<std::string> RemoveStaleReportTemporaries(const std::string& path) {
  const std::filesystem::path target(path);
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // The prefix ".NAME." matches the temporary names that WriteThroughTempPath builds for this
  // target.
  return RemoveLeftovers(folder.string(), "." + target.filename().string() + ".", '.');
}

const std::vector<FormatInfo>& ExportFormats() {
  // Built once and kept for the life of the program. The order here is the order that callers
  // listing the formats get.
  static const std::vector<FormatInfo> formats = {
      {ExportFormat::Qrp, "qrp", "QRP", "Quorvant report (*.QRP)"},
      {ExportFormat::Odt, "odt", "odt", "Rich text as ODF text (*.odt)"},
      {ExportFormat::Xlsx, "xlsx", "xlsx", "Spreadsheet (*.xlsx)"},
      {ExportFormat::Html, "html", "html", "HTML (*.html)"},
      {ExportFormat::Svg, "svg", "svg", "Drawing (*.svg)"},
      {ExportFormat::Csv, "csv", "csv", "Comma separated values (*.csv)"},
      {ExportFormat::Pdf, "pdf", "pdf", "PDF (*.pdf)"},
  };
  return formats;
}

std::optional<ExportFormat> FormatFromName(std::string_view name) {
  // Names are compared exactly, so "PDF" does not match "pdf".
  for (const auto& f : ExportFormats())
    if (name == f.name) return f.format;
  return std::nullopt;
}

const FormatInfo& InfoOf(ExportFormat format) {
  for (const auto& f : ExportFormats())
    if (f.format == format) return f;
  // A value that is not in the list falls back to the first entry.
  return ExportFormats().front();
}

std::string CsvField(std::string_view text) {
  // A field with no comma, quote, CR or LF is returned unchanged.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // Quotes inside are doubled, so `say "hi", x` becomes `"say ""hi"", x"`.
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::vector<std::vector<const TextItem*>> PageRows(const Page& page) {
  // A negative line count gives no rows rather than a huge allocation.
  std::vector<std::vector<const TextItem*>> rows(static_cast<size_t>(std::max(page.line_count, 0)));
  // Texts whose line lies outside 0 to line_count - 1 are dropped.
  for (const auto& t : page.texts)
    if (t.line >= 0 && t.line < page.line_count) rows[static_cast<size_t>(t.line)].push_back(&t);
  std::vector<std::vector<const TextItem*>> out;
  for (auto& row : rows) {
    bool any = false;
    for (const TextItem* t : row) any = any || !t->text.empty();
    // A line whose texts are all empty would make a blank row, so it is skipped.
    if (!any) continue;
    // A stable sort keeps texts with the same x in their order on the page.
    std::stable_sort(row.begin(), row.end(), [](const TextItem* a, const TextItem* b) { return a->x < b->x; });
    out.push_back(std::move(row));
  }
  return out;
}

int PaintPages(PageSource& source, QPagedPaintDevice& device, int first, int last) {
  // Every device page is A4 portrait with no margins, so page millimetres map directly onto the
  // device.
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  // For example, at 1200 dpi this gives about 47.24 device dots per millimetre.
  const double dots_per_mm = device.logicalDpiX() / 25.4;
  int number = 0;
  int painted = 0;
  while (auto page = source.NextPage()) {
    ++number;
    // Pages outside the range are still read from the source, so page numbers stay right; for
    // example, first 2 and last 3 paint only pages 2 and 3.
    if (number < first || (last > 0 && number > last)) continue;
    // begin() opens the first device page itself, so newPage() is called only for the pages after
    // it.
    if (painted == 0) {
      if (!painter.begin(&device)) return -1;
    } else if (!device.newPage()) {
      return -1;
    }
    RenderPage(*page, painter, dots_per_mm);
    ++painted;
  }
  // The count stays 0 for an empty report even though the document holds one blank page.
  if (painted == 0) {
    // An empty report still makes a valid document of one blank page.
    if (!painter.begin(&device)) return -1;
  }
  painter.end();
  return painted;
}

// Dispatches on the format; each case returns that writer's page count or error.
Result<int> ExportReport(PageSource& source, ExportFormat format, const std::string& path) {
  switch (format) {
    case ExportFormat::Pdf: return WritePdf(source, path);
    case ExportFormat::Svg: return WriteSvg(source, path);
    case ExportFormat::Odt: return WriteOdt(source, path);
    case ExportFormat::Xlsx: return WriteXlsx(source, path);
    case ExportFormat::Html: return WriteHtml(source, path);
    case ExportFormat::Csv: return WriteCsv(source, path);
    case ExportFormat::Qrp: return WriteReportFile(source, path);
  }
  // Reached only for a value outside the enum's named cases.
  return Error{"unknown export format"};
}

}  // namespace qv::report
