#pragma once
// A demo accounting with a few master records, and the steps the editor
// tests repeat: positioning a register for an editor, locking months,
// counting records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "masterdata/account_editor.h"
#include "support/accounting_fixture.h"

namespace qv::test {

class MasterDataTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  MasterDataTest() : fx(GetParam()) {
    fx.AddAccount(1920, "Bank", true, 1);
    fx.AddAccount(3000, "Sales", false, 3);
    fx.AddDebCred(1234, "Customer");
    fx.AddDimension(3, 1000, "Project thousand");
  }

  // Puts the register's cursor on record `no` (or leaves it for adding), as
  // the browse window does before opening an editor.
  // The account editor opened on account `no` in `mode`.
  std::unique_ptr<masterdata::AccountEditor> OpenAccount(std::int64_t no, accounting::TableMode mode) {
    Position("tblAccount", no, mode);
    auto editor = std::make_unique<masterdata::AccountEditor>(fx.acc(), fx.messages());
    editor->Open(mode);
    return editor;
  }

  db::Table& Position(const std::string& component, std::int64_t no, accounting::TableMode mode) {
    auto& t = fx.table(component);
    t.SetIndex("idxNo");
    if (mode != accounting::TableMode::tmInsert) {
      EXPECT_TRUE(t.FindKey({no})) << component << " " << no;
    }
    return t;
  }

  void SetField(const std::string& component, std::int64_t no, const std::string& field, db::Value value) {
    auto& t = fx.table(component);
    t.SetIndex("idxNo");
    ASSERT_TRUE(t.FindKey({no}));
    t.Edit();
    t.Set(field, std::move(value));
    t.Post();
  }

  void LockUntil(int month) {
    auto& save = fx.table("tblSave");
    save.First();
    save.Edit();
    save.Set("LockedUntil", std::int64_t{month});
    save.Post();
  }

  std::int64_t Count(const std::string& component) {
    auto& t = fx.table(component);
    t.CancelRange();
    return t.RecordCount();
  }

  // A copy of the stored record, read through a cursor of its own.
  db::Record Stored(const std::string& component, std::int64_t no) {
    auto& t = fx.table(component);
    db::Table cursor(fx.db(), t.name(), t.def());
    cursor.Open();
    cursor.SetIndex("idxNo");
    EXPECT_TRUE(cursor.FindKey({no})) << component << " " << no;
    db::Record copy(&t.def());
    copy.values() = cursor.record().values();
    return copy;
  }

  OpenAccounting fx;
};

}  // namespace qv::test
