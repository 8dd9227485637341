#pragma once
// Pages kept compactly (packed and compressed display lists) and the program's
// own saved-report file, which holds the same packed pages; see
// docs/report-file.md for the layout.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "band_report.h"
#include "base/error.h"
#include "page.h"

namespace qv::report {

// Version 2 added each text's date, role and clipping; version 1 files are still read.
inline constexpr quint32 kReportFileVersion = 2;
inline constexpr quint32 kOldestReportFileVersion = 1;

// A page as compressed bytes, and back; nullopt for bytes that are not a page.
// Pages are packed in the current layout and unpacked in that of `version`.
QByteArray PackPage(const Page& page);
std::optional<Page> UnpackPage(const QByteArray& packed, quint32 version = kReportFileVersion);

// The pages of a report held packed: a long report costs a few kilobytes a page.
class PageStore {
 public:
  void Add(const Page& page) { packed_.push_back(PackPage(page)); }
  void AddPacked(QByteArray packed) { packed_.push_back(std::move(packed)); }
  int size() const { return static_cast<int>(packed_.size()); }
  // Page `index` (0-based); an empty A4 page outside the store.
  Page At(int index) const;
  const QByteArray& Packed(int index) const { return packed_.at(static_cast<size_t>(index)); }
  std::size_t Bytes() const;
  void Clear() { packed_.clear(); }

 private:
  std::vector<QByteArray> packed_;
};

// Hands out the pages of a store as a page source (for exports).
class StoredPages : public PageSource {
 public:
  StoredPages(const PageStore& store, std::string title) : store_(store), title_(std::move(title)) {}
  std::optional<Page> NextPage() override;
  std::string Title() const override { return title_; }

 private:
  const PageStore& store_;
  std::string title_;
  int next_ = 0;
};

struct SavedReport {
  std::string title;
  PageStore pages;
};

// Writes a saved-report file from a source (through a temporary file renamed
// at the end); the error names the file and the reason.
Result<int> WriteReportFile(PageSource& source, const std::string& path);
// Reads a saved-report file; a missing, damaged, truncated or other-version
// file gives an error text and nothing else.
Result<SavedReport> ReadReportFile(const std::string& path);

}  // namespace qv::report
