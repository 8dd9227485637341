/*
 * Packs a Page's display list into compressed bytes and back, keeps a report's pages packed in a
 * PageStore, and reads and writes the saved-report file. The file holds an 8-byte magic, the
 * format version, the title, then one record per page (a page tag, the packed bytes and their
 * SHA-256 hash), and finally an end tag and the page count. WriteReportFile packs each page as the
 * source yields it. ReadReportFile checks every hash and unpacks every page before it accepts the
 * file. Pages from files in the current version are kept as read, while older pages are unpacked
 * in their own layout and repacked in the current one.
 */
#include "report_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <fmt/format.h>

namespace qv::report {

namespace {

// These 8 bytes are written raw, without a length prefix, and compared byte by byte when a file is
// read.
constexpr char kMagic[8] = {'Q', 'V', 'R', 'E', 'P', 'O', 'R', 'T'};
// Each page record starts with this tag; the end record with kEndTag.
constexpr quint8 kPageTag = 1;
constexpr quint8 kEndTag = 0;

// Strings go out as QByteArray, so each has a 32-bit length prefix; ReadString reads the same form
// back.
QDataStream& operator<<(QDataStream& out, const std::string& s) { return out << QByteArray::fromStdString(s); }

void ReadString(QDataStream& in, std::string& s) {
  QByteArray b;
  in >> b;
  s = b.toStdString();
}

// Each page record carries this hash of its packed bytes, so damage inside a page is found before
// it is unpacked.
QByteArray Hash(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

}  // namespace

QByteArray PackPage(const Page& page) {
  QByteArray raw;
  QDataStream out(&raw, QIODevice::WriteOnly);
  // The stream version and double precision are fixed so that packed bytes do not depend on the Qt
  // version that reads them.
  out.setVersion(QDataStream::Qt_6_0);
  out.setFloatingPointPrecision(QDataStream::DoublePrecision);
  // The field order here is the page layout; UnpackPage must read the same fields in the same
  // order.
  out << page.width << page.height << qint32(page.line_count);
  out << quint32(page.rects.size());
  for (const auto& r : page.rects) out << r.x << r.y << r.width << r.height << quint32(r.fill);
  out << quint32(page.lines.size());
  for (const auto& l : page.lines) out << l.x1 << l.y1 << l.x2 << l.y2 << l.pen_width;
  out << quint32(page.texts.size());
  for (const auto& t : page.texts) {
    // A value is stored as a flag plus a double, with 0 when there is none, so every text record
    // has the same fields.
    out << t.x << t.y << t.width << t.height << t.text << t.font_size << t.bold << quint8(t.align) << quint32(t.colour)
        << qint32(t.line) << t.value.has_value() << t.value.value_or(0.0) << qint32(t.date) << quint8(t.role)
        << t.clip;
  }
  // Fast compression, as pages are packed while they are made; the result
  // keeps the room reserved for the worst case unless squeezed.
  QByteArray packed = qCompress(raw, 1);
  packed.squeeze();
  return packed;
}

// Reads fields in the order PackPage writes them. Fields from version 2 are read only when
// `version` is at least 2, so version 1 texts keep their default date, role and clip.
std::optional<Page> UnpackPage(const QByteArray& packed, quint32 version) {
  const QByteArray raw = qUncompress(packed);
  // qUncompress gives empty bytes for input it cannot inflate, so those bytes are not a page.
  if (raw.isEmpty()) return std::nullopt;
  QDataStream in(raw);
  in.setVersion(QDataStream::Qt_6_0);
  in.setFloatingPointPrecision(QDataStream::DoublePrecision);
  Page page;
  qint32 line_count = 0;
  quint32 n = 0;
  in >> page.width >> page.height >> line_count >> n;
  page.line_count = line_count;
  // Counts are bounded by the bytes left, so damaged counts cannot ask for huge vectors.
  const auto fits = [&](quint32 count, int item_bytes) {
    // The count times the size of one item must not exceed the unpacked size, and the stream must
    // still be healthy.
    return in.status() == QDataStream::Ok && static_cast<qint64>(count) * item_bytes <= raw.size();
  };
  // 36 bytes is one rect: four doubles and a 32-bit fill.
  if (!fits(n, 36)) return std::nullopt;
  page.rects.resize(n);
  for (auto& r : page.rects) {
    quint32 fill = 0;
    in >> r.x >> r.y >> r.width >> r.height >> fill;
    r.fill = fill;
  }
  in >> n;
  // 40 bytes is one line: five doubles.
  if (!fits(n, 40)) return std::nullopt;
  page.lines.resize(n);
  for (auto& l : page.lines) in >> l.x1 >> l.y1 >> l.x2 >> l.y2 >> l.pen_width;
  in >> n;
  // 50 bytes is a lower bound for one text record.
  if (!fits(n, 50)) return std::nullopt;
  page.texts.resize(n);
  for (auto& t : page.texts) {
    quint8 align = 0;
    quint32 colour = 0;
    qint32 line = 0;
    bool has_value = false;
    double value = 0;
    in >> t.x >> t.y >> t.width >> t.height;
    ReadString(in, t.text);
    in >> t.font_size >> t.bold >> align >> colour >> line >> has_value >> value;
    // Enum values out of range mean damaged bytes, so they are rejected instead of being cast.
    if (align > static_cast<quint8>(Align::Center)) return std::nullopt;
    t.align = static_cast<Align>(align);
    if (version >= 2) {
      qint32 date = 0;
      quint8 role = 0;
      in >> date >> role >> t.clip;
      if (role > static_cast<quint8>(TextRole::PageFooter)) return std::nullopt;
      t.date = date;
      t.role = static_cast<TextRole>(role);
    }
    t.colour = colour;
    t.line = line;
    if (has_value) t.value = value;
  }
  // Leftover bytes also reject the page, so a page must use its bytes exactly.
  if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
  return page;
}

Page PageStore::At(int index) const {
  // Out-of-range indexes and bytes that do not unpack both give an empty A4 page.
  if (index < 0 || index >= size()) return Page{};
  return UnpackPage(packed_[static_cast<size_t>(index)]).value_or(Page{});
}

std::size_t PageStore::Bytes() const {
  std::size_t n = 0;
  for (const auto& p : packed_) n += static_cast<std::size_t>(p.size());
  return n;
}

std::optional<Page> StoredPages::NextPage() {
  // store_ is a reference, so the store must outlive this source. Each call hands out the next
  // page once.
  if (next_ >= store_.size()) return std::nullopt;
  return store_.At(next_++);
}

Result<int> WriteReportFile(PageSource& source, const std::string& path) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly))
    return Error{fmt::format("Cannot write the report to {}: {}", path, file.errorString().toStdString())};
  QDataStream out(&file);
  out.setVersion(QDataStream::Qt_6_0);
  // Always written in the current version, with the title right after it.
  out.writeRawData(kMagic, sizeof kMagic);
  out << kReportFileVersion << source.Title();
  quint32 pages = 0;
  while (auto page = source.NextPage()) {
    const QByteArray packed = PackPage(*page);
    // Each page is packed and hashed as it arrives, so the source is never held in memory as a
    // whole.
    out << kPageTag << packed << Hash(packed);
    ++pages;
  }
  // The trailing count lets a reader tell a complete file from one cut off after a whole page
  // record.
  out << kEndTag << pages;
  // QSaveFile replaces the target only on commit(), so a stream error leaves any earlier file in
  // place.
  if (out.status() != QDataStream::Ok || !file.commit())
    return Error{fmt::format("Cannot write the report to {}: {}", path, file.errorString().toStdString())};
  return static_cast<int>(pages);
}

Result<SavedReport> ReadReportFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // A missing file gets its own short message, separate from the open error.
  if (!file.exists()) return Error{"File does not exist"};
  if (!file.open(QIODevice::ReadOnly))
    return Error{fmt::format("Cannot read {}: {}", path, file.errorString().toStdString())};
  const auto damaged = [&] {
    return Error{fmt::format("{} is not a readable report file: it is damaged or incomplete.", path)};
  };
  QDataStream in(&file);
  in.setVersion(QDataStream::Qt_6_0);
  char magic[sizeof kMagic] = {};
  // Reading too few bytes and reading the wrong bytes are both reported as not being a report
  // file.
  if (in.readRawData(magic, sizeof magic) != sizeof magic || !std::equal(magic, magic + sizeof magic, kMagic))
    return Error{fmt::format("{} is not a Quorvant report file.", path)};
  quint32 version = 0;
  in >> version;
  if (in.status() != QDataStream::Ok) return damaged();
  // Versions outside the range the program reads get a message naming both the file's version and
  // the supported range.
  if (version < kOldestReportFileVersion || version > kReportFileVersion)
    return Error{fmt::format("{} is a report file of version {}; this program reads versions {} to {}.", path,
                             version, kOldestReportFileVersion, kReportFileVersion)};
  SavedReport report;
  ReadString(in, report.title);
  for (;;) {
    // Starts at a value that is neither tag; a failed read is caught by the status check below.
    quint8 tag = 0xFF;
    in >> tag;
    if (in.status() != QDataStream::Ok) return damaged();
    if (tag == kEndTag) break;
    if (tag != kPageTag) return damaged();
    QByteArray packed, hash;
    in >> packed >> hash;
    // A hash mismatch or a short read rejects the whole file.
    if (in.status() != QDataStream::Ok || hash != Hash(packed)) return damaged();
    // Current-version pages are unpacked only to check them, then stored as the same bytes.
    if (version == kReportFileVersion) {
      if (!UnpackPage(packed)) return damaged();
      report.pages.AddPacked(std::move(packed));
    } else {
      // Older pages are unpacked in their own layout and repacked by Add in the current one.
      auto page = UnpackPage(packed, version);
      if (!page) return damaged();
      report.pages.Add(*page);
    }
  }
  quint32 count = 0;
  in >> count;
  // The stored count must match the pages read, and nothing may follow it.
  if (in.status() != QDataStream::Ok || count != static_cast<quint32>(report.pages.size()) || !in.atEnd())
    return damaged();
  return report;
}

}  // namespace qv::report
