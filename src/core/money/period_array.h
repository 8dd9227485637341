#pragma once
// Period ledger arrays: 13 doubles in a 104-byte field, element k for period
// k + 1, stored little-endian IEEE 754 back to back. Running arrays hold
// year-to-date values (debit positive, credit negative).
//
// The record readers and writers are templates over anything that offers
// HasField/AsBytes/AsFloat (and Set for writing), which db::Record and
// db::Table both do; this keeps the money layer free of the engine.
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv::money {

inline constexpr int kPeriods = 13;
inline constexpr std::size_t kPeriodArrayBytes = kPeriods * sizeof(double);

using PeriodArray = std::array<double, kPeriods>;

// The 13 values of a stored field; anything but exactly 104 bytes (a null
// field included) reads as 13 zeros.
PeriodArray DecodePeriodArray(std::span<const std::uint8_t> bytes);
// All 104 bytes of a field.
std::vector<std::uint8_t> EncodePeriodArray(const PeriodArray& values);

template <typename R>
concept FieldSource = requires(const R& r, std::string_view f) {
  { r.HasField(f) } -> std::convertible_to<bool>;
  { r.AsBytes(f) } -> std::convertible_to<std::vector<std::uint8_t>>;
  { r.AsFloat(f) } -> std::convertible_to<double>;
};

template <typename R>
concept FieldTarget = FieldSource<R> && requires(R& r, std::string_view f, std::vector<std::uint8_t> b) {
  r.Set(f, std::move(b));
};

// 13 zeros when the record lacks the field or it is null or malformed.
template <FieldSource R>
PeriodArray ReadPeriodArray(const R& record, std::string_view field) {
  if (!record.HasField(field)) return PeriodArray{};
  const std::vector<std::uint8_t> bytes = record.AsBytes(field);
  return DecodePeriodArray(bytes);
}

// Replaces all 104 bytes. A db::Table must be in Edit or Insert state (its
// Set throws otherwise); a missing field throws as the record's Set does.
template <FieldTarget R>
void WritePeriodArray(R& record, std::string_view field, const PeriodArray& values) {
  record.Set(field, EncodePeriodArray(values));
}

// Names of the fields a reader uses for the native or the foreign currency.
struct LedgerFields {
  std::string_view open_balance;
  std::string_view balance_array;
  std::string_view debit_array;
  std::string_view budget_total;
};
LedgerFields LedgerFieldsFor(bool foreign);

// --- arithmetic on the arrays themselves (periods 1..13; others give 0) ---
// Balance at the start of period p: the opening balance for p = 1, else the
// closing balance of period p - 1.
double OpeningBalance(double open_balance, const PeriodArray& balance, int p);
// Balance at the end of period p.
double ClosingBalance(const PeriodArray& balance, int p);
// Sum of debits of periods a..b from the running debit array; 0 unless 1 <= a <= b <= 13.
double DebitTurnover(const PeriodArray& debit, int a, int b);

// --- the same on a record (any table that has the fields) ---
template <FieldSource R>
double FieldOrZero(const R& record, std::string_view field) {
  return record.HasField(field) ? record.AsFloat(field) : 0.0;
}

template <FieldSource R>
double OpeningBalance(const R& record, int p, bool foreign) {
  const auto f = LedgerFieldsFor(foreign);
  if (p == 1) return FieldOrZero(record, f.open_balance);
  return OpeningBalance(0.0, ReadPeriodArray(record, f.balance_array), p);
}

template <FieldSource R>
double ClosingBalance(const R& record, int p, bool foreign) {
  return ClosingBalance(ReadPeriodArray(record, LedgerFieldsFor(foreign).balance_array), p);
}

template <FieldSource R>
double DebitTurnover(const R& record, int a, int b, bool foreign) {
  return DebitTurnover(ReadPeriodArray(record, LedgerFieldsFor(foreign).debit_array), a, b);
}

// Debits minus credits of periods a..b; 0 unless 1 <= a <= b <= 13.
template <FieldSource R>
double NetMovement(const R& record, int a, int b, bool foreign) {
  if (a < 1 || b < a || b > kPeriods) return 0.0;
  return ClosingBalance(record, b, foreign) - OpeningBalance(record, a, foreign);
}

// Credits of periods a..b as a positive amount; 0 unless 1 <= a <= b <= 13.
template <FieldSource R>
double CreditTurnover(const R& record, int a, int b, bool foreign) {
  return DebitTurnover(record, a, b, foreign) - NetMovement(record, a, b, foreign);
}

// CalcedBudget or CalcedForBudget; 0 when null or absent.
template <FieldSource R>
double BudgetTotal(const R& record, bool foreign) {
  return FieldOrZero(record, LedgerFieldsFor(foreign).budget_total);
}

// --- rebuilding the running arrays from per-period sums ---
// Per-period sums of one currency: debits and credits as positive amounts,
// element k for period k + 1.
struct PeriodSums {
  PeriodArray debit{};
  PeriodArray credit{};
};

struct RunningArrays {
  PeriodArray balance{};  // opening balance plus net movement of periods 1..k+1
  PeriodArray debit{};    // debits of periods 1..k+1
};

RunningArrays RebuildRunning(double open_balance, const PeriodSums& sums);

// Writes baMnthLedge/baDebitLedge from OpenBalance and `native`, and
// baForeignLedge/baForDebitLedge from ForOpenBalance and `foreign`; the
// budget arrays baCalcedBudget/baCalcedForBudget, where the table has them,
// become 13 zeros. The record must be writable (Edit or Insert state).
template <FieldTarget R>
void WriteRebuiltArrays(R& record, const PeriodSums& native, const PeriodSums& foreign) {
  for (const bool is_foreign : {false, true}) {
    const auto f = LedgerFieldsFor(is_foreign);
    const auto running = RebuildRunning(FieldOrZero(record, f.open_balance), is_foreign ? foreign : native);
    WritePeriodArray(record, f.balance_array, running.balance);
    WritePeriodArray(record, f.debit_array, running.debit);
  }
  for (const std::string_view budget : {"baCalcedBudget", "baCalcedForBudget"})
    if (record.HasField(budget)) WritePeriodArray(record, budget, PeriodArray{});
}

}  // namespace qv::money
