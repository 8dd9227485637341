#pragma once
// A demo accounting with the few accounts, dimensions and settings the
// voucher tests share, and a model over it.
#include <memory>
#include <stdexcept>
#include <string>

#include "support/accounting_fixture.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_model.h"

namespace qv::test {

class VoucherFixture {
 public:
  explicit VoucherFixture(BackendKind kind) : fx(kind) {
    fx.AddAccount(1920, "Bank", true, 1);
    fx.AddAccount(1500, "Customers collective", true, 1);
    fx.AddAccount(3000, "Sales", false, 3);
    fx.AddAccount(7000, "Costs", false, 6);
    fx.AddDebCred(12, "Customer Twelve", 1500);
    fx.AddDimension(3, 10, "Project ten");
    SetField("tblAccount", 1500, "Options", std::int64_t{64});
    // The customers' group sums its members into 1500.
    SetField("tblDebCrdGrp", 1, "BalanceAccount", std::int64_t{1500});
    model = std::make_unique<vouchers::VoucherModel>(fx.acc(), session, fx.messages());
  }

  // Sets a field of the record numbered `no`.
  void SetField(const std::string& component, std::int64_t no, const std::string& field, db::Value value) {
    auto& t = fx.table(component);
    t.SetIndex("idxNo");
    if (!t.FindKey({no})) throw std::runtime_error(component + " has no record " + std::to_string(no));
    t.Edit();
    t.Set(field, std::move(value));
    t.Post();
  }

  // Sets fields of the single preferences or saved-state record.
  void SetSingle(const std::string& component, const std::string& field, db::Value value) {
    auto& t = fx.table(component);
    t.First();
    t.Edit();
    t.Set(field, std::move(value));
    t.Post();
  }

  // Opens a new voucher dated 15 March in period 3.
  void NewVoucher() {
    auto prepared = model->Prepare(accounting::TableMode::tmInsert, 0);
    if (!prepared) throw std::runtime_error(prepared.error());
    (void)model->SetDateText("1503");
    model->SetPeriod(3);
  }

  // Fills the open line; `amount` > 0 is a debit, < 0 a credit.
  void Fill(const std::string& account, double amount, const std::string& text = "Goods", const std::string& dept = "",
            const std::string& dim1 = "") {
    model->SetField(vouchers::Field::kText, text);
    model->SetField(vouchers::Field::kAccount, account);
    model->SetField(vouchers::DimField(0), dept);
    model->SetField(vouchers::DimField(1), dim1);
    model->SetDebit(amount > 0);
    model->SetAmount(amount > 0 ? amount : -amount);
  }

  Result<void> Line(const std::string& account, double amount, const std::string& text = "Goods",
                    const std::string& dept = "", const std::string& dim1 = "") {
    if (model->current().state == vouchers::LineEditState::kNone)
      if (auto added = model->AddLine(); !added) return added;
    Fill(account, amount, text, dept, dim1);
    return model->KeepLine();
  }

  OpenAccounting fx;
  vouchers::PostingSession session;
  std::unique_ptr<vouchers::VoucherModel> model;
};

}  // namespace qv::test
