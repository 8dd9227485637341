/*
 * Serves a database table to Qt views without loading it whole. Rows are read in blocks of
 * kBlockRows through a private reader cursor and cached up to kMaxBlocks, and the least recently
 * used block is evicted first. Reload must run before any data is served: it clears the caches and
 * counts the rows, or under a filter collects the bookmarks of the passing rows. To reach a row,
 * the reader steps from the nearest known position, or uses one positional read when every known
 * position is far away. A second cursor counts key ranges so RowOfSource can map the source's
 * current record to a row.
 */
#include "desktop/models/lazy_table_model.h"

#include <algorithm>

#include "base/error.h"

namespace qv::desktop {
namespace {
// Known positions kept for stepping; beyond this the oldest knowledge is dropped.
constexpr size_t kMaxAnchors = 4096;
// Beyond this distance from the nearest known row one positional read costs
// less than stepping.
constexpr std::int64_t kPositionalReadRows = 4 * LazyTableModel::kBlockRows;
}  // namespace

// Both cursors are separate from `source_`, so reading and counting never move the source's
// current record.
LazyTableModel::LazyTableModel(db::Table& source, QObject* parent)
    : QAbstractTableModel(parent),
      source_(source),
      reader_(std::make_unique<db::Table>(source.database(), source.name(), source.def())),
      counter_(std::make_unique<db::Table>(source.database(), source.name(), source.def())) {}

LazyTableModel::~LazyTableModel() = default;

void LazyTableModel::SetColumns(std::vector<LazyColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  endResetModel();
}

void LazyTableModel::SetHeading(int column, const QString& heading) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  columns_[column].heading = heading;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void LazyTableModel::SetColours(CellColour background, CellColour foreground) {
  background_ = std::move(background);
  foreground_ = std::move(foreground);
}

void LazyTableModel::Reload(db::RecordFilter filter) {
  beginResetModel();
  blocks_.clear();
  block_use_.clear();
  anchors_.clear();
  sparse_marks_.clear();
  rows_stepped_ = 0;
  reader_row_ = -1;
  // The module's cursor may have been renamed for another accounting.
  for (auto* t : {reader_.get(), counter_.get()}) {
    // A cursor is closed and re-pointed only when its name differs from the source's name or when
    // it is inactive.
    if (t->name() != source_.name() || !t->active()) {
      if (t->active()) t->Close();
      t->SetName(source_.name());
      t->SetDef(source_.def());
    }
  }
  // While the source is inactive the count stays 0 and the views show nothing.
  count_ = 0;
  if (source_.active()) {
    if (!reader_->active()) reader_->Open();
    if (!counter_->active()) counter_->Open();
    reader_->SetIndex(source_.index_name());
    counter_->SetIndex(source_.index_name());
    sparse_ = static_cast<bool>(filter);
    reader_->SetFilter(filter);
    reader_->SetFiltered(sparse_);
    if (sparse_) {
      // The engine counts without the filter; a filtered register is listed
      // by the bookmarks of its passing rows.
      for (reader_->First(); !reader_->IsEmpty();) {
        sparse_marks_.push_back(reader_->GetBookmark());
        ++rows_stepped_;
        reader_->Next();
        // Next past the last passing row sets Eof, which ends the scan, while IsEmpty stops it at
        // once on an empty result.
        if (reader_->Eof()) break;
      }
      count_ = static_cast<std::int64_t>(sparse_marks_.size());
    } else {
      count_ = reader_->RecordCount();
    }
  }
  endResetModel();
}

void LazyTableModel::Repaint() {
  // Only the cached records are dropped; the count and anchors stay, and the views re-fetch their
  // visible rows.
  blocks_.clear();
  block_use_.clear();
  if (count_ > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int LazyTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Qt rows are int, so a larger count is capped at INT32_MAX.
  return static_cast<int>(std::min<std::int64_t>(count_, INT32_MAX));
}

int LazyTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant LazyTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columnCount()) return {};
  // Every role fetches the record, and the block cache makes repeated role queries for one row
  // cheap.
  const db::Record* record = RecordAt(index.row());
  if (!record) return {};
  switch (role) {
    case Qt::DisplayRole: return columns_[index.column()].text(*record);
    case Qt::TextAlignmentRole: return QVariant::fromValue(columns_[index.column()].alignment);
    case Qt::ToolTipRole:
      if (columns_[index.column()].tooltip) return columns_[index.column()].tooltip(*record);
      return {};
    case Qt::BackgroundRole:
      if (background_)
        if (QColor c = background_(*record, index.row(), index.column()); c.isValid()) return c;
      return {};
    case Qt::ForegroundRole:
      if (foreground_)
        if (QColor c = foreground_(*record, index.row(), index.column()); c.isValid()) return c;
      return {};
    default: return {};
  }
}

QVariant LazyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers number from 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  return columns_[section].heading;
}

const db::Record* LazyTableModel::RecordAt(int row) const {
  if (row < 0 || row >= count_) return nullptr;
  const Block* block = FetchBlock(row / kBlockRows);
  const size_t at = static_cast<size_t>(row % kBlockRows);
  // A block cut short by an engine error has fewer records, so a row past its end yields no
  // record.
  if (!block || at >= block->records.size()) return nullptr;
  return &block->records[at];
}

std::optional<db::Bookmark> LazyTableModel::BookmarkAt(int row) const {
  if (row < 0 || row >= count_) return std::nullopt;
  // A filtered model answers from its bookmark list without reading a block.
  if (sparse_) return sparse_marks_[static_cast<size_t>(row)];
  const Block* block = FetchBlock(row / kBlockRows);
  const size_t at = static_cast<size_t>(row % kBlockRows);
  if (!block || at >= block->marks.size()) return std::nullopt;
  return block->marks[at];
}

void LazyTableModel::Remember(std::int64_t row, db::Bookmark mark) const {
  // When the map is full it is emptied entirely and then refilled from later reads.
  if (anchors_.size() >= kMaxAnchors) anchors_.clear();
  anchors_[row] = mark;
}

// Puts the model's cursor on `row`: stepping from the nearest known row when
// it is near, else by the engine's positional read.
void LazyTableModel::PositionNear(std::int64_t row) const {
  if (sparse_) {
    reader_->GotoBookmark(sparse_marks_[static_cast<size_t>(row)]);
    reader_row_ = row;
    return;
  }
  // The start candidates are row 0, the last row, the reader's current row, and the anchors just
  // above and below `row`; on a tie the earlier candidate wins. For example, with row 90 of 100,
  // the reader at 50 and no anchors, the distances are 90, 9 and 40, so the reader steps 9 times
  // back from Last.
  std::int64_t from = 0;
  std::optional<db::Bookmark> mark;
  auto consider = [&](std::int64_t r, std::optional<db::Bookmark> m) {
    if (std::llabs(r - row) < std::llabs(from - row)) {
      from = r;
      mark = m;
    }
  };
  from = 0;
  consider(count_ - 1, std::nullopt);
  if (reader_row_ >= 0) consider(reader_row_, reader_->GetBookmark());
  auto it = anchors_.lower_bound(row);
  if (it != anchors_.end()) consider(it->first, it->second);
  if (it != anchors_.begin()) {
    --it;
    consider(it->first, it->second);
  }
  // A positional read is used only when every candidate is farther than kPositionalReadRows and
  // GotoPosition succeeds; otherwise even a far row is reached by stepping.
  if (std::llabs(from - row) > kPositionalReadRows && reader_->GotoPosition(row)) {
    reader_row_ = row;
    ++rows_stepped_;
    return;
  }
  if (from == reader_row_ && reader_row_ >= 0) {
    // already there
  } else if (mark) {
    reader_->GotoBookmark(*mark);
  } else if (from == 0) {
    reader_->First();
  } else {
    reader_->Last();
  }
  for (; from < row; ++from, ++rows_stepped_) reader_->Next();
  for (; from > row; --from, ++rows_stepped_) reader_->Prior();
  reader_row_ = row;
}

const LazyTableModel::Block* LazyTableModel::FetchBlock(std::int64_t block) const {
  if (auto it = blocks_.find(block); it != blocks_.end()) {
    // A cache hit moves the block to the front of the usage list.
    block_use_.remove(block);
    block_use_.push_front(block);
    return &it->second;
  }
  const std::int64_t first = block * kBlockRows;
  const std::int64_t end = std::min(first + kBlockRows, count_);
  // A block index beyond the row count has no rows.
  if (first >= end) return nullptr;
  Block fresh;
  try {
    PositionNear(first);
    for (std::int64_t row = first; row < end; ++row) {
      if (row > first) {
        if (sparse_) {
          reader_->GotoBookmark(sparse_marks_[static_cast<size_t>(row)]);
        } else {
          reader_->Next();
          ++rows_stepped_;
        }
        reader_row_ = row;
      }
      // The read stops at an empty cursor, so the block may hold fewer than kBlockRows records.
      if (reader_->IsEmpty()) break;
      fresh.records.push_back(reader_->record());
      fresh.marks.push_back(reader_->GetBookmark());
    }
  } catch (const EngineError&) {
    // A record deleted by another workstation: the rows read so far are shown
    // and the next Reload counts afresh.
    reader_row_ = -1;
  }
  if (!fresh.marks.empty()) {
    // The first and last rows read become anchors, so later PositionNear calls can step from them.
    Remember(first, fresh.marks.front());
    Remember(first + static_cast<std::int64_t>(fresh.marks.size()) - 1, fresh.marks.back());
  }
  // The least recently used block is evicted before the new block is inserted, which keeps at most
  // kMaxBlocks blocks.
  if (blocks_.size() >= kMaxBlocks && !block_use_.empty()) {
    blocks_.erase(block_use_.back());
    block_use_.pop_back();
  }
  block_use_.push_front(block);
  return &blocks_.emplace(block, std::move(fresh)).first->second;
}

int LazyTableModel::RowOfSource() {
  if (!source_.active() || source_.IsEmpty() || count_ == 0) return -1;
  const db::Bookmark mark = source_.GetBookmark();
  if (sparse_) {
    auto it = std::find(sparse_marks_.begin(), sparse_marks_.end(), mark);
    return it == sparse_marks_.end() ? -1 : static_cast<int>(it - sparse_marks_.begin());
  }
  // Unfiltered rows are found by counting keys instead of scanning: with keys A,B,B,B,C and the
  // source on the third B, the range up to B counts 4 and the equal range counts 3, so the first B
  // is row 1. FindKey lands on that first B, and two steps reach row 3.
  const db::IndexDef* index = source_.def().Index(counter_->index_name());
  if (!index) return -1;
  std::vector<db::Value> key;
  for (const auto& f : index->fields) key.push_back(source_.Get(f));
  // Rows before the record's key, then its place among equal keys.
  counter_->SetRange({}, key);
  const std::int64_t at_or_before = counter_->RecordCount();
  counter_->SetRange(key, key);
  const std::int64_t equal = counter_->RecordCount();
  counter_->CancelRange();
  std::int64_t row = at_or_before - equal;
  // A key that the reader cannot find gives -1.
  if (!reader_->FindKey(key)) return -1;
  reader_row_ = row;
  for (std::int64_t k = 0; k < equal && reader_->GetBookmark() != mark; ++k, ++row, ++rows_stepped_) {
    reader_->Next();
    reader_row_ = row + 1;
  }
  // When no record among the equal keys carries the source's bookmark, the answer is -1.
  if (reader_->GetBookmark() != mark) return -1;
  Remember(row, mark);
  return static_cast<int>(row);
}

}  // namespace qv::desktop
