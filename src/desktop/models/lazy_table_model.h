#pragma once
// A grid model over one stored table that reads rows only as the view asks
// for them. It keeps a cursor of its own (the data module's cursor is never
// moved by painting), follows that cursor's index and filter, takes its row
// count from the engine's count and caches a bounded number of row blocks.
// A row is reached by stepping from the nearest known position (the first
// row, the last row, or a row read before) when that is a few blocks away,
// and otherwise by the engine's positional read, so showing any part of a
// table of any size costs about one block; a filtered table (the small master
// registers) keeps one bookmark per passing row instead.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include "db/table.h"

namespace qv::desktop {

struct LazyColumn {
  QString field;
  QString heading;
  std::function<QString(const db::Record&)> text;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  // What a cell's text means, shown as its tooltip; none when not set.
  std::function<QString(const db::Record&)> tooltip = {};
};

class LazyTableModel : public QAbstractTableModel {
 public:
  static constexpr int kBlockRows = 64;
  static constexpr int kMaxBlocks = 64;

  // `source` (not owned) is the data module's cursor the model shows.
  explicit LazyTableModel(db::Table& source, QObject* parent = nullptr);
  ~LazyTableModel() override;

  void SetColumns(std::vector<LazyColumn> columns);
  const std::vector<LazyColumn>& columns() const { return columns_; }
  void SetHeading(int column, const QString& heading);
  // Colours of a cell (invalid for the default); row is the model row.
  using CellColour = std::function<QColor(const db::Record& record, int row, int column)>;
  void SetColours(CellColour background, CellColour foreground);

  // Takes over the source's index, range-free order and, when `filter` is
  // given, that predicate; counts the rows and drops every cached row.
  void Reload(db::RecordFilter filter = {});
  // Drops cached rows but keeps the count and order (after a setting that
  // changes the display texts).
  void Repaint();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The record and bookmark of a row; nullptr / nullopt out of range.
  const db::Record* RecordAt(int row) const;
  std::optional<db::Bookmark> BookmarkAt(int row) const;
  // The row of the record the source cursor stands on, -1 when it is empty.
  int RowOfSource();

  // Rows the model's cursor stepped over or read since the last Reload.
  std::int64_t rows_stepped() const { return rows_stepped_; }

 private:
  struct Block {
    std::vector<db::Record> records;
    std::vector<db::Bookmark> marks;
  };
  const Block* FetchBlock(std::int64_t block) const;
  void PositionNear(std::int64_t row) const;
  void Remember(std::int64_t row, db::Bookmark mark) const;

  db::Table& source_;
  std::unique_ptr<db::Table> reader_;
  std::unique_ptr<db::Table> counter_;
  std::vector<LazyColumn> columns_;
  CellColour background_;
  CellColour foreground_;
  bool sparse_ = false;
  std::int64_t count_ = 0;
  std::vector<db::Bookmark> sparse_marks_;
  // Mutable: data() is const in Qt, but reading fills the caches.
  mutable std::int64_t reader_row_ = -1;
  mutable std::unordered_map<std::int64_t, Block> blocks_;
  mutable std::list<std::int64_t> block_use_;
  mutable std::map<std::int64_t, db::Bookmark> anchors_;
  mutable std::int64_t rows_stepped_ = 0;
};

}  // namespace qv::desktop
