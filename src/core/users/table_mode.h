#pragma once
// What the caller of an edit window asks it to do with a record: show it,
// edit it or add a new one. Handed to the editors and the voucher model
// explicitly; the cursors know nothing of it.

namespace qv::accounting {

enum class TableMode { tmBrowse, tmEdit, tmInsert };

}  // namespace qv::accounting
