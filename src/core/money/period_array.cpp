/*
 * Converts the 13-value period arrays to and from bytes in little-endian order. It also does the
 * arithmetic on running year-to-date arrays: balances at period edges, debit turnover over a
 * range, and rebuilding the running arrays from per-period sums.
 */
#include "money/period_array.h"

#include <bit>
#include <cstring>

namespace qv::money {
namespace {

// The stored format is little-endian whatever the machine.
std::uint64_t LoadLittleEndian(const std::uint8_t* p) {
  std::uint64_t v = 0;
  // Reading from byte 7 down to byte 0 leaves byte 0 in the lowest eight bits, whatever the
  // machine's own order.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void StoreLittleEndian(std::uint64_t v, std::uint8_t* p) {
  for (int i = 0; i < 8; ++i) {
    p[i] = static_cast<std::uint8_t>(v & 0xFF);
    v >>= 8;
  }
}

bool ValidPeriod(int p) { return p >= 1 && p <= kPeriods; }

}  // namespace

PeriodArray DecodePeriodArray(std::span<const std::uint8_t> bytes) {
  PeriodArray values{};
  if (bytes.size() != kPeriodArrayBytes) return values;
  // Element k takes bytes 8k to 8k+7; bit_cast reinterprets those 64 bits as the double without
  // any numeric conversion.
  for (int k = 0; k < kPeriods; ++k) values[k] = std::bit_cast<double>(LoadLittleEndian(bytes.data() + 8 * k));
  return values;
}

std::vector<std::uint8_t> EncodePeriodArray(const PeriodArray& values) {
  std::vector<std::uint8_t> bytes(kPeriodArrayBytes);
  for (int k = 0; k < kPeriods; ++k) StoreLittleEndian(std::bit_cast<std::uint64_t>(values[k]), bytes.data() + 8 * k);
  return bytes;
}

LedgerFields LedgerFieldsFor(bool foreign) {
  if (foreign) return {"ForOpenBalance", "baForeignLedge", "baForDebitLedge", "CalcedForBudget"};
  return {"OpenBalance", "baMnthLedge", "baDebitLedge", "CalcedBudget"};
}

double OpeningBalance(double open_balance, const PeriodArray& balance, int p) {
  if (!ValidPeriod(p)) return 0.0;
  // A period opens with the previous period's closing value: p = 3 reads balance[1], the close of
  // period 2.
  return p == 1 ? open_balance : balance[p - 2];
}

double ClosingBalance(const PeriodArray& balance, int p) { return ValidPeriod(p) ? balance[p - 1] : 0.0; }

double DebitTurnover(const PeriodArray& debit, int a, int b) {
  if (!ValidPeriod(a) || !ValidPeriod(b) || b < a) return 0.0;
  // Running totals turn a range into one subtraction: a = 3, b = 5 gives debit[4] - debit[1], the
  // debits of periods 3 to 5.
  return a == 1 ? debit[b - 1] : debit[b - 1] - debit[a - 2];
}

RunningArrays RebuildRunning(double open_balance, const PeriodSums& sums) {
  RunningArrays out;
  double balance = open_balance;
  double debit = 0.0;
  for (int k = 0; k < kPeriods; ++k) {
    // Credits arrive positive and are subtracted. Opening 100 with debit 50 and credit 20 in
    // period 1 gives balance 130 and running debit 50.
    balance += sums.debit[k] - sums.credit[k];
    debit += sums.debit[k];
    out.balance[k] = balance;
    out.debit[k] = debit;
  }
  return out;
}

}  // namespace qv::money
