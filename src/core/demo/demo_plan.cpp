/*
 * Builds a complete, repeatable year of demo bookkeeping as plain data: master data, dimension
 * codes, monthly exchange rates, favourites, vouchers and budgets, all from a generator seeded by
 * the year. MakeDemoPlan assembles the static tables first and makes the opening balance sheet
 * balance through other equity. It then draws the rates and hands one shared Random to
 * VoucherMaker, which walks the months and carries open invoices, VAT terms and payroll taxes from
 * one month into later ones. Budgets are derived last from the finished vouchers. Every draw comes
 * from the same generator, so changing the order of calls changes all later figures.
 */
#include "demo/demo_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace qv::demo {
namespace {

// SplitMix64: small, fast and fully specified, so every compiler and
// standard library gives the same sequence (std:: distributions do not).
class Random {
 public:
  // The whole sequence depends only on the seed, so the same seed always yields the same demo
  // data.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Each call advances the state by a fixed increment and mixes the result with shifts and
  // multiplications; the state itself is only ever the running sum.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from lo to hi, both included.
  long long Between(long long lo, long long hi) { return lo + static_cast<long long>(Next() % (hi - lo + 1)); }
  // Whole units from lo to hi, with random cents when `cents`.
  long long Amount(long long lo, long long hi, bool cents) {
    // Amounts are in minor units: Amount(150, 1'800, true) gives a whole number from 150 to 1,800
    // times 100 plus 0 to 99, so 15,000 to 180,099.
    const long long whole = Between(lo, hi);
    const long long fraction = cents ? Between(0, 99) : 0;
    return whole * 100 + fraction;
  }
  // Draws an index from 0 to size-1 through Between, so the picks use the same shared sequence as
  // every other draw.
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Between(0, static_cast<long long>(items.size()) - 1))];
  }

 private:
  // Read and written only by Next.
  std::uint64_t state_;
};

// Every amount in the plan is in øre, so kroner figures from the tables are multiplied by this
// before use.
constexpr long long kKroner = 100;  // cents per native unit
constexpr int kVatPercent = 25;

// Rounds half up for non-negative amounts: net 10,001 gives (250,025+50)/100 = 2,500, while net
// 10,002 gives (250,050+50)/100 = 2,501.
long long Vat(long long net) { return (net * kVatPercent + 50) / 100; }

// Subgroup references of PlanAccount::group_no.
constexpr int kFixedAssets = -1, kCurrentAssets = -2, kEquity = -3, kLongTerm = -4, kCurrentLiabilities = -5;

// The first value is the top-level group the subgroup falls under, and its position here matches
// the negative references: kFixedAssets -1 is the first entry, kCurrentLiabilities -5 the last.
std::vector<PlanGroup> Subgroups() {
  return {{1, "Fixed assets", "Anleggsmidler"},
          {1, "Current assets", "Omløpsmidler"},
          {2, "Equity", "Egenkapital"},
          {2, "Long-term liabilities", "Langsiktig gjeld"},
          {2, "Current liabilities", "Kortsiktig gjeld"}};
}

// The grouping code of each demo account in the tax authority's list of the
// business statement; where the list has no line of the account's own number,
// the nearest line of the same kind.
std::map<int, PlanGrouping> Groupings(const std::vector<PlanAccount>& accounts) {
  // Accounts not listed here keep their own number as their code, for example 1280 and 1500.
  static const std::map<int, int> code_of = {
      {1100, 1115}, {1200, 1205}, {1230, 1205}, {1250, 1205}, {1580, 1570}, {1700, 1570}, {1950, 1920},
      {1960, 1920}, {2200, 2220}, {2900, 2910},
      {2700, 2740}, {2710, 2740}, {3010, 3100}, {4000, 4005}, {4300, 4005}, {4990, 4005}, {5090, 5000},
      {6360, 6395}, {6540, 6500}, {6800, 6995}, {6900, 6995}, {6940, 6995}, {7100, 7020}, {7140, 7165},
      {7320, 7330}, {7770, 7700}, {7790, 7700}, {8040, 8050},
  };
  // Categories by the leading digits of the code.
  static const std::pair<int, const char*> category_from[] = {
      {1000, "balanseverdiForAnleggsmiddel"}, {1400, "balanseverdiForOmloepsmiddel"}, {2000, "egenkapital"},
      {2200, "langsiktigGjeld"},  {2300, "kortsiktigGjeld"},    {3000, "salgsinntekt"},
      {3600, "annenDriftsinntekt"}, {4000, "varekostnad"},     {5000, "loennskostnad"},
      {6000, "annenDriftskostnad"}, {8000, "finansinntekt"},   {8100, "finanskostnad"},
      {8300, "skattekostnad"},
  };
  // One entry per account, keyed by account number, so a duplicate number in the input would be
  // written twice into the same entry.
  std::map<int, PlanGrouping> groupings;
  for (const auto& a : accounts) {
    const auto mapped = code_of.find(a.no);
    const int code = mapped == code_of.end() ? a.no : mapped->second;
    auto& g = groupings[a.no];
    // The table is in ascending order, so the last start not above the code wins: 2200 maps to
    // 2220, which passes 2000 and 2200 but not 2300, giving the long-term category.
    for (const auto& [from, category] : category_from)
      if (code >= from) g.category = category;
    g.code = std::to_string(code);
  }
  return groupings;
}

// The chart of accounts in the usual four-digit layout: 1 assets, 2 equity
// and liabilities, 3 revenue, 4 cost of goods, 5 payroll, 6-7 other
// operating expenses, 8 financial items. Openings in whole kroner.
std::vector<PlanAccount> Accounts() {
  // Openings are signed: debit balances positive, credit balances negative. Other equity starts at
  // zero here and is set later by MakeDemoPlan so that the whole opening balances.
  std::vector<PlanAccount> a = {
      {1100, "Buildings", "Bygninger", kFixedAssets, 1'200'000},
      {1200, "Machinery and equipment", "Maskiner og anlegg", kFixedAssets, 350'000},
      {1230, "Vehicles", "Biler", kFixedAssets, 280'000},
      {1250, "Fixtures and fittings", "Inventar", kFixedAssets, 85'000},
      {1280, "Computer equipment", "Datautstyr", kFixedAssets, 60'000},
      {1400, "Inventory", "Varelager", kCurrentAssets, 420'000},
      {1500, "Accounts receivable", "Kundefordringer", kCurrentAssets, 0},
      {1580, "Other receivables", "Andre fordringer", kCurrentAssets, 0},
      {1700, "Prepaid expenses", "Forskuddsbetalte kostnader", kCurrentAssets, 24'000},
      {1900, "Cash", "Kontanter", kCurrentAssets, 15'000},
      {1920, "Bank account", "Bankinnskudd", kCurrentAssets, 640'000},
      {1950, "Bank account EUR", "Bankinnskudd EUR", kCurrentAssets, 0},
      {1960, "Bank account ISK", "Bankinnskudd ISK", kCurrentAssets, 0},
      {2000, "Share capital", "Aksjekapital", kEquity, -500'000},
      {2050, "Other equity", "Annen egenkapital", kEquity, 0},
      {2200, "Mortgage loan", "Pantelån", kLongTerm, -900'000},
      {2400, "Accounts payable", "Leverandørgjeld", kCurrentLiabilities, 0},
      {2500, "Tax payable", "Betalbar skatt", kCurrentLiabilities, -120'000},
      {2600, "Withholding tax", "Forskuddstrekk", kCurrentLiabilities, -42'000},
      {2700, "Output VAT", "Utgående merverdiavgift", kCurrentLiabilities, -96'000},
      {2710, "Input VAT", "Inngående merverdiavgift", kCurrentLiabilities, 38'000},
      {2770, "Employer's contribution due", "Skyldig arbeidsgiveravgift", kCurrentLiabilities, -31'000},
      {2900, "Employees' expense claims", "Skyldige utlegg ansatte", kCurrentLiabilities, 0},
      {3000, "Sales of goods", "Salgsinntekt varer", 3, 0},
      {3010, "Export sales", "Salgsinntekt eksport", 3, 0},
      {3100, "Sales of services", "Salgsinntekt tjenester", 3, 0},
      {3600, "Rental income", "Leieinntekter", 3, 0},
      {3900, "Other operating income", "Annen driftsinntekt", 3, 0},
      {4000, "Purchases of goods", "Varekjøp", 4, 0},
      {4300, "Purchases, import", "Innkjøp import", 4, 0},
      {4500, "Subcontractors", "Fremmedytelser", 4, 0},
      {4990, "Change in inventory", "Beholdningsendring", 4, 0},
      {5000, "Salaries", "Lønn", 5, 0},
      {5090, "Holiday pay", "Feriepenger", 5, 0},
      {5400, "Employer's contribution", "Arbeidsgiveravgift", 5, 0},
      {5900, "Other personnel expenses", "Annen personalkostnad", 5, 0},
      {6000, "Depreciation", "Avskrivninger", 6, 0},
      {6100, "Freight", "Frakt", 6, 0},
      {6300, "Rent", "Leie lokaler", 6, 0},
      {6340, "Electricity and heating", "Lys og varme", 6, 0},
      {6360, "Cleaning", "Renhold", 6, 0},
      {6400, "Machine rental", "Leie maskiner", 6, 0},
      {6540, "Small equipment", "Inventar og småanskaffelser", 6, 0},
      {6700, "Accounting and audit", "Revisjon og regnskap", 6, 0},
      {6800, "Office supplies", "Kontorrekvisita", 6, 0},
      {6900, "Telephone and internet", "Telefon og internett", 6, 0},
      {6940, "Postage", "Porto", 6, 0},
      {7000, "Fuel", "Drivstoff", 6, 0},
      {7100, "Car expenses", "Bilkostnader", 6, 0},
      {7140, "Travel expenses", "Reisekostnader", 6, 0},
      {7320, "Advertising", "Reklame", 6, 0},
      {7350, "Entertainment", "Representasjon", 6, 0},
      {7500, "Insurance", "Forsikring", 6, 0},
      {7770, "Bank charges", "Bankgebyr", 6, 0},
      {7790, "Other operating expenses", "Annen driftskostnad", 6, 0},
      {8040, "Interest income", "Renteinntekter", 8, 0},
      {8060, "Currency gains", "Valutagevinst", 8, 0},
      {8150, "Interest expenses", "Rentekostnader", 8, 0},
      {8160, "Currency losses", "Valutatap", 8, 0},
      {8300, "Tax on profit", "Skattekostnad", 8, 0},
  };
  // Converts the whole-kroner openings to øre, the unit every other amount in the plan uses.
  for (auto& account : a) account.opening *= kKroner;
  return a;
}

// A customer record together with the region dimension code, which sales invoices put on their
// revenue lines.
struct Customer {
  PlanDebCred record;
  std::string region;
};

// Openings are in whole kroner and positive, being receivables; only the customer with 0 gets no
// open item to settle in January.
std::vector<Customer> Customers() {
  const struct {
    const char* name;
    const char* address;
    const char* zip;
    const char* city;
    const char* region;
    long long opening;
  } rows[] = {
      {"Nordlys Interiør AS", "Storgata 12", "9008", "Tromsø", "10", 18'750},
      {"Fjordhus Møbler AS", "Bryggen 4", "5003", "Bergen", "20", 42'300},
      {"Kvist & Kvadrat AS", "Thorvald Meyers gate 41", "0555", "Oslo", "30", 11'900},
      {"Sørlandets Boligstil AS", "Markens gate 20", "4611", "Kristiansand", "40", 27'450},
      {"Trondheim Kontorsenter AS", "Munkegata 8", "7011", "Trondheim", "10", 8'200},
      {"Vestkyst Hotell AS", "Strandkaien 2", "4005", "Stavanger", "20", 36'800},
      {"Oslo Designhus AS", "Karl Johans gate 7", "0154", "Oslo", "30", 15'600},
      {"Bodø Kommune", "Kongens gate 1", "8006", "Bodø", "10", 0},
      {"Hamar Hjem og Hage AS", "Torggata 33", "2317", "Hamar", "30", 9'950},
      {"Arendal Marina AS", "Langbryggen 5", "4841", "Arendal", "40", 4'500},
  };
  // Numbers run from 1001 in row order, and each gets a phone number derived from it: 1001 gives
  // 22000000 + 37,037 = 22037037.
  std::vector<Customer> out;
  int no = 1001;
  for (const auto& r : rows) {
    // Group 1 is the customer group, whose ledger account in MakeDemoPlan is 1500.
    PlanDebCred d{no, r.name, r.address, r.zip, r.city, "", "", 1, r.opening * kKroner};
    d.phone = "+47 " + std::to_string(22000000 + no * 37);
    d.contact = "Accounts department";
    out.push_back({d, r.region});
    ++no;
  }
  return out;
}

// What a supplier sells us: the expense account, its department, whether VAT
// is added and the usual invoice size in kroner.
struct Supplier {
  // Opening is negative, a credit to the supplier; the constructor of VoucherMaker negates it into
  // a positive amount to pay.
  PlanDebCred record;
  // The expense account debited by each of this supplier's invoices.
  int account;
  // The department code put first in the dimensions of the expense line.
  std::string dept;
  // When true, 25 % input VAT is added to the invoice and booked on 2710.
  bool vat;
  // Net invoice bounds, stored in øre; SupplierInvoice divides them back into kroner before
  // drawing.
  long long min_net, max_net;
  // Whether a product code or a project code is put on the expense line.
  bool with_product, with_project;
};

// Numbers run from 2001, and the address, zip and phone are derived from the number: 2001 gives
// Industriveien 11, zip 3001 and phone 67000000 + 106,053.
std::vector<Supplier> Suppliers() {
  const struct {
    const char* name;
    const char* city;
    int account;
    const char* dept;
    bool vat;
    long long min_net, max_net;
    bool product, project;
    long long opening;
  } rows[] = {
      {"Nordic Furniture Supply AS", "Drammen", 4000, "300", true, 8'000, 60'000, true, false, -38'400},
      {"Treverket AS", "Gjøvik", 4000, "300", true, 4'000, 35'000, true, false, -21'250},
      {"Tallinn Timber OÜ", "Tallinn", 4300, "300", false, 10'000, 80'000, true, false, -44'000},
      {"Montasje og Service AS", "Lillestrøm", 4500, "400", true, 3'000, 25'000, false, true, -12'500},
      {"Kontorland AS", "Oslo", 6800, "100", true, 500, 6'000, false, false, -3'150},
      {"Vannkraft Energi AS", "Skien", 6340, "100", true, 6'000, 14'000, false, false, -9'800},
      {"Telenett AS", "Fornebu", 6900, "100", true, 2'500, 4'500, false, false, -3'900},
      {"Reklamehuset AS", "Oslo", 7320, "200", true, 5'000, 40'000, false, true, -17'000},
  };
  // Positions 0 to 4 are the suppliers drawn at random each month, 5 and 6 invoice monthly, and 7
  // every other month; Month reaches them by these indices, so the row order matters.
  std::vector<Supplier> out;
  int no = 2001;
  for (const auto& r : rows) {
    PlanDebCred d{no,
                  r.name,
                  "Industriveien " + std::to_string(no - 1990),
                  std::to_string(1000 + no),
                  r.city,
                  "+47 " + std::to_string(67000000 + no * 53),
                  "Invoicing",
                  2,
                  r.opening * kKroner};
    // The net bounds are converted to øre here, while the opening is already in øre inside the
    // record.
    out.push_back({d, r.account, r.dept, r.vat, r.min_net * kKroner, r.max_net * kKroner, r.product, r.project});
    ++no;
  }
  return out;
}

// Group 3 is the employee group, whose ledger account is 2900; their expense claims are reimbursed
// in the following month.
std::vector<PlanDebCred> Employees() {
  return {{3001, "Ingrid Solberg", "Fagerliveien 3", "1412", "Sofiemyr", "+47 91234567", "", 3, 0},
          {3002, "Lars Haugen", "Skogveien 18", "1350", "Lommedalen", "+47 92345678", "", 3, 0}};
}

// Must match the product codes of dimension type 4 in Dims, since lines carry them as codes.
const std::vector<std::string> kProducts{"CHAI", "DESK", "LAMP", "SOFA", "SHLF", "RUGS"};

// The first value is the dimension type: 3 holds projects, 4 products and 5 regions. The codes
// match those written into voucher lines as project, product and region.
std::vector<PlanDim> Dims() {
  return {
      {3, "1001", "Website renewal", "Ny nettside"},
      {3, "1002", "Trade fair Lillestrøm", "Messe Lillestrøm"},
      {3, "1003", "Warehouse shelving", "Lagerreoler"},
      {3, "1004", "Customer survey", "Kundeundersøkelse"},
      {3, "1005", "Nordic expansion", "Nordisk ekspansjon"},
      {4, "CHAI", "Chairs", "Stoler"},
      {4, "DESK", "Desks", "Skrivebord"},
      {4, "LAMP", "Lamps", "Lamper"},
      {4, "SOFA", "Sofas", "Sofaer"},
      {4, "SHLF", "Shelves", "Hyller"},
      {4, "RUGS", "Rugs", "Tepper"},
      {5, "10", "North", "Nord"},
      {5, "20", "West", "Vest"},
      {5, "30", "East", "Øst"},
      {5, "40", "South", "Sør"},
      {5, "50", "Abroad", "Utland"},
  };
}

// Sales follow the seasons of a furniture trade: slow summer, busy autumn.
constexpr double kSeason[12] = {0.8, 0.9, 1.0, 1.1, 1.1, 1.0, 0.7, 0.9, 1.1, 1.2, 1.2, 1.0};

// Used in the texts of the monthly salary and depreciation vouchers.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The dims are department, project, product and region in that order, with empty strings where a
// line has none.
PlanLine Line(std::string account, long long amount, bool debit, std::array<std::string, 4> dims = {}) {
  return PlanLine{std::move(account), std::move(dims), amount, debit};
}

// A line account starting with "*" names a debtor or creditor rather than a ledger account;
// Budgets skips such lines on this mark.
std::string DebCredText(int no) { return "*" + std::to_string(no); }

// An invoice or claim left open this month and settled by a payment voucher the next month.
struct OpenItem {
  int no;  // debtor/creditor
  std::string name;
  long long amount;
};

// The foreign currencies of the demo, by their index in the currency list,
// and the minor units per unit of each (the euro's cents; the Icelandic
// krona has none).
constexpr int kEur = 1;
// Must be the index of a rate's currency, since NativeValue matches it against each rate's
// currency.
constexpr int kIsk = 2;
// With ISK at 1 minor unit, 500,000 minor units are 500,000 krónur, while 500,000 euro cents are
// 5,000 euros.
long long MinorUnits(int currency) { return currency == kIsk ? 1 : 100; }
// Gives the currency code that marks a voucher as booked in the foreign ledger only; vouchers made
// from the other builders keep code 0.
int OnlyCode(int currency) { return currency + 1; }

// The native value in øre of a foreign amount (minor units) at the rate of
// the month: the rates give units of the currency for one krone, from the
// first of each month.
long long NativeValue(const std::vector<PlanRate>& rates, int currency, int month, long long foreign) {
  // For example, 100,000 euro cents at a rate of 0.0850 are 1,000 / 0.0850 = 11,764.71 kroner,
  // rounded to 1,176,471 øre.
  for (const auto& r : rates)
    if (r.currency == currency && r.month == month)
      return std::llround(static_cast<double>(foreign) / static_cast<double>(MinorUnits(currency)) / r.rate *
                          static_cast<double>(kKroner));
  // A currency or month with no rate gives a native value of zero.
  return 0;
}

// Makes the year's vouchers month by month, keeping what later vouchers
// settle: open invoices, the VAT and payroll taxes of each two-month term.
class VoucherMaker {
 public:
  // Keeps references to the caller's tables and to its Random, so those must outlive the maker,
  // and every draw here also advances the caller's generator.
  VoucherMaker(int year, Random& rng, const std::vector<Customer>& customers, const std::vector<Supplier>& suppliers,
               const std::vector<PlanDebCred>& employees, const std::vector<PlanAccount>& accounts,
               const std::vector<PlanRate>& rates)
      : year_(year),
        rng_(rng),
        customers_(customers),
        suppliers_(suppliers),
        employees_(employees),
        rates_(rates) {
    // The openings, indexed by account number, supply the VAT and payroll balances January has to
    // settle.
    for (const auto& a : accounts) opening_[a.no] = a.opening;
    // January settles what the year was opened with.
    for (const auto& c : customers_)
      if (c.record.opening) receivable_.push_back({c.record.no, c.record.name, c.record.opening});
    for (const auto& s : suppliers_)
      if (s.record.opening) payable_.push_back({s.record.no, s.record.name, -s.record.opening});
    // Output VAT is a credit, so it is negated: an opening of -96,000 kr becomes 96,000 kr to
    // settle against input VAT of 38,000 kr.
    vat_due_ = {-opening_[2700], opening_[2710]};
    // Both payroll liabilities are credits and are negated into positive amounts; only January's
    // payroll taxes use these.
    payroll_due_ = {-opening_[2600], -opening_[2770]};
  }

  // Must be called once, since it moves the month and the open lists forward as it goes.
  std::vector<PlanVoucher> Year() {
    std::vector<PlanVoucher> all;
    for (int m = 1; m <= 12; ++m) {
      month_ = m;
      std::vector<PlanVoucher> vouchers;
      Month(vouchers);
      // The sort is stable, so vouchers of the same day keep the order in which they were made,
      // and months stay in calendar order because each is sorted on its own.
      std::stable_sort(vouchers.begin(), vouchers.end(),
                       [](const PlanVoucher& a, const PlanVoucher& b) { return a.day < b.day; });
      all.insert(all.end(), vouchers.begin(), vouchers.end());
    }
    // The closing vouchers come after all twelve months, so December's invoices and claims are
    // never settled within the year.
    Closing(all);
    return all;
  }

 private:
  // Always a valid day of the current month, February of a leap year included.
  int Day() { return static_cast<int>(rng_.Between(1, DaysInMonth(year_, month_))); }
  int LastDay() const { return DaysInMonth(year_, month_); }

  // The period equals the month except on the closing vouchers, which set it to 13 afterwards.
  PlanVoucher Voucher(int day, std::string text, int currency_code = 0) {
    PlanVoucher v;
    v.day = day;
    v.month = month_;
    v.period = month_;
    v.currency_code = currency_code;
    v.text = std::move(text);
    return v;
  }

  // The order of the builders matters: Fixed must come after every voucher that adds VAT, because
  // it closes the VAT term at the end of even months.
  void Month(std::vector<PlanVoucher>& out) {
    // Settle last month's invoices first: this month's go into the lists.
    auto receivable = std::exchange(receivable_, {});
    // Taking the lists out before making this month's invoices means new invoices start empty
    // lists and are paid next month, not today.
    auto payable = std::exchange(payable_, {});
    auto claims = std::exchange(claims_, {});
    // Each open invoice is settled in full on a random day through the bank account 1920.
    for (const auto& item : receivable) {
      auto v = Voucher(Day(), "Payment " + item.name);
      v.lines = {Line("1920", item.amount, true), Line(DebCredText(item.no), item.amount, false)};
      out.push_back(std::move(v));
    }
    for (const auto& item : payable) {
      auto v = Voucher(Day(), "Payment to " + item.name);
      v.lines = {Line(DebCredText(item.no), item.amount, true), Line("1920", item.amount, false)};
      out.push_back(std::move(v));
    }
    // Employee claims are reimbursed within the first ten days of the next month.
    for (const auto& item : claims) {
      auto v = Voucher(static_cast<int>(rng_.Between(1, 10)), "Reimbursement " + item.name);
      v.lines = {Line(DebCredText(item.no), item.amount, true), Line("1920", item.amount, false)};
      out.push_back(std::move(v));
    }

    // The seasonal factor scales the count: July gives lround(48 × 0.7) = 34 invoices, October
    // lround(48 × 1.2) = 58.
    const int sales = static_cast<int>(std::lround(48 * kSeason[month_ - 1]));
    for (int i = 0; i < sales; ++i) out.push_back(SalesInvoice());
    for (int i = 0; i < static_cast<int>(std::lround(12 * kSeason[month_ - 1])); ++i) out.push_back(CashSale());
    // Only the first five suppliers are drawn at random; the rest are invoiced on fixed days
    // below.
    for (int i = 0; i < 16; ++i) {
      const Supplier& supplier = suppliers_[rng_.Between(0, 4)];
      out.push_back(SupplierInvoice(supplier, Day()));
    }
    // The monthly supplier invoices fall on days 5 and 8; the supplier at index 7 invoices only in
    // odd months.
    out.push_back(SupplierInvoice(suppliers_[5], 5));
    out.push_back(SupplierInvoice(suppliers_[6], 8));
    if (month_ % 2 == 1) out.push_back(SupplierInvoice(suppliers_[7], Day()));
    for (int i = 0; i < 7; ++i) out.push_back(CashExpense());
    // The index alternates with the month, so the second employee claims in odd months and the
    // first in even ones.
    out.push_back(ExpenseClaim(employees_[month_ % 2]));
    for (int i = 0; i < 3; ++i) out.push_back(ExportSale());
    out.push_back(ImportPurchase());
    out.push_back(IcelandSale());
    // Fixed closes the VAT term in even months, so it must run after every voucher above that adds
    // VAT.
    Fixed(out);
    ForeignLedgerCorrections(out);
  }

  // The invoice counter goes up by one for each sales invoice across the whole year, starting at
  // 10001.
  PlanVoucher SalesInvoice() {
    const Customer& c = customers_[rng_.Between(0, static_cast<long long>(customers_.size()) - 1)];
    auto v = Voucher(Day(), "Invoice " + std::to_string(next_invoice_++) + " " + c.record.name);
    long long net_total = 0;
    // One to three product lines with whole-kroner nets from 1,500 to 38,000 kroner, each credited
    // to 3000 with the sales department, a product and the customer's region.
    const int products = static_cast<int>(rng_.Between(1, 3));
    for (int i = 0; i < products; ++i) {
      const long long net = rng_.Amount(1'500, 38'000, false);
      net_total += net;
      v.lines.push_back(Line("3000", net, false, {"200", "", rng_.Pick(kProducts), c.region}));
    }
    if (rng_.Between(1, 5) == 1) {
      // Assembly at the customer's: a service by the workshop.
      const long long net = rng_.Between(2'000, 12'000) * kKroner;
      net_total += net;
      v.lines.push_back(Line("3100", net, false, {"400", rng_.Between(0, 1) ? "1005" : "", "", c.region}));
    }
    // VAT is taken on the invoice's total net, not line by line, and is added to the output VAT of
    // the current term.
    const long long vat = Vat(net_total);
    vat_term_.first += vat;
    v.lines.push_back(Line("2700", vat, false));
    // The debtor line is inserted first once the gross is known; it equals the credits, so the
    // voucher balances.
    v.lines.insert(v.lines.begin(), Line(DebCredText(c.record.no), net_total + vat, true));
    // The gross becomes an open item settled by a bank payment next month.
    receivable_.push_back({c.record.no, c.record.name, net_total + vat});
    return v;
  }

  // Paid straight into the bank, so no open item is kept; the region is always 30.
  PlanVoucher CashSale() {
    auto v = Voucher(Day(), "Cash sales");
    // Whole kroner from 400 to 9,000, plus 25 % output VAT added to the term.
    const long long net = rng_.Between(400, 9'000) * kKroner;
    const long long vat = Vat(net);
    vat_term_.first += vat;
    v.lines = {Line("1920", net + vat, true), Line("3000", net, false, {"200", "", rng_.Pick(kProducts), "30"}),
               Line("2700", vat, false)};
    return v;
  }

  // The expense line and, when VAT is added, its input VAT line; returns the gross amount.
  long long AddExpense(PlanVoucher& v, PlanLine expense, bool with_vat) {
    // The VAT is computed either way but only booked and added to the term when with_vat holds;
    // without it the gross equals the net.
    long long gross = expense.amount;
    const long long vat = Vat(expense.amount);
    v.lines.push_back(std::move(expense));
    // Input VAT is a debit, so the term's input side grows with every purchase that carries VAT.
    if (with_vat) {
      vat_term_.second += vat;
      gross += vat;
      v.lines.push_back(Line("2710", vat, true));
    }
    return gross;
  }

  // The day is passed in because some suppliers invoice on fixed days.
  PlanVoucher SupplierInvoice(const Supplier& s, int day) {
    auto v = Voucher(day, "Invoice " + s.record.name);
    // The bounds are in øre and converted back to kroner, and random cents are added.
    const long long net = rng_.Amount(s.min_net / kKroner, s.max_net / kKroner, true);
    const std::string product = s.with_product ? rng_.Pick(kProducts) : "";
    // Projects are drawn between 1001 and 1003 only for suppliers that carry a project.
    const std::string project = s.with_project ? (rng_.Between(0, 1) ? "1003" : "1001") : "";
    const long long gross =
        AddExpense(v, Line(std::to_string(s.account), net, true, {s.dept, project, product, ""}), s.vat);
    // The creditor is credited with the gross, net plus any VAT, so the voucher balances.
    v.lines.push_back(Line(DebCredText(s.record.no), gross, false));
    // Stored as a positive amount, paid by the bank the next month.
    payable_.push_back({s.record.no, s.record.name, gross});
    return v;
  }

  // Paid from cash account 1900, which the monthly cash withdrawal replenishes.
  PlanVoucher CashExpense() {
    static const struct {
      const char* text;
      const char* account;
      const char* dept;
      bool vat;
    } kinds[] = {{"Office supplies", "6800", "100", true}, {"Travel expenses", "7140", "200", false},
                 {"Business lunch", "7350", "200", false}, {"Fuel", "7000", "400", true},
                 {"Cleaning", "6360", "300", true},        {"Postage", "6940", "100", false}};
    // The index range 0 to 5 must match the six kinds above.
    const auto& k = kinds[rng_.Between(0, 5)];
    auto v = Voucher(Day(), k.text);
    // From 150 to 1,800 kroner with random cents.
    const long long net = rng_.Amount(150, 1'800, true);
    const long long gross = AddExpense(v, Line(k.account, net, true, {k.dept, "", "", ""}), k.vat);
    v.lines.push_back(Line("1900", gross, false));
    return v;
  }

  // The employee is credited, a liability settled by the reimbursement voucher of the next month.
  PlanVoucher ExpenseClaim(const PlanDebCred& employee) {
    auto v = Voucher(Day(), "Expense claim " + employee.name);
    const long long amount = rng_.Between(800, 6'500) * kKroner;
    v.lines = {Line("7140", amount, true, {"200", "1002", "", ""}), Line(DebCredText(employee.no), amount, false)};
    // Queued for reimbursement within the first ten days of the next month.
    claims_.push_back({employee.no, employee.name, amount});
    return v;
  }

  // The foreign bank accounts' movements are booked in kroner at the
  // month's rate, the foreign amount kept beside each line, so the accounts
  // are worth their value in every native report.
  PlanVoucher ExportSale() {
    // Both lines carry the same foreign amount and month, so NativeValue gives both the same
    // native value and the voucher balances.
    auto v = Voucher(Day(), "Export sale");
    // Whole euros from 800 to 6,000, expressed in cents.
    const long long eur = rng_.Between(800, 6'000) * 100;
    v.lines = {Foreign(v, kEur, eur, "1950", true),
               Foreign(v, kEur, eur, "3010", false, {"200", "1005", rng_.Pick(kProducts), "50"})};
    return v;
  }

  // Books an import in euros, with the expense debited and the EUR bank account credited.
  PlanVoucher ImportPurchase() {
    // Days 20 to 28 exist in every month, February included.
    auto v = Voucher(static_cast<int>(rng_.Between(20, 28)), "Import purchase");
    const long long eur = rng_.Amount(500, 3'000, true);
    v.lines = {Foreign(v, kEur, eur, "4300", true, {"300", "", rng_.Pick(kProducts), ""}),
               Foreign(v, kEur, eur, "1950", false)};
    return v;
  }

  // Books a sale in Icelandic krónur, with the ISK bank account debited and export sales credited.
  PlanVoucher IcelandSale() {
    auto v = Voucher(Day(), "Sale to Iceland");
    // From 150,000 to 900,000 krónur; ISK has no minor units, so these are also the minor units.
    // At a rate of 12.50 per krone, 500,000 krónur are 40,000 kroner.
    const long long isk = rng_.Between(150, 900) * 1000;
    v.lines = {Foreign(v, kIsk, isk, "1960", true),
               Foreign(v, kIsk, isk, "3010", false, {"200", "1005", rng_.Pick(kProducts), "50"})};
    return v;
  }

  // A line of `foreign` minor units of a currency, at its native value.
  PlanLine Foreign(PlanVoucher& v, int currency, long long foreign, std::string account, bool debit,
                   std::array<std::string, 4> dims = {}) {
    // Marks the whole voucher with the currency; every line of the voucher goes through here with
    // the same currency.
    v.foreign_currency = currency;
    // The line's amount is the native value at the rate of the voucher's month, and the foreign
    // amount is stored beside it.
    auto line = Line(std::move(account), NativeValue(rates_, currency, v.month, foreign), debit, std::move(dims));
    line.foreign_amount = foreign;
    return line;
  }

  // Bank charges the foreign banks take from the account itself, kept in
  // the foreign ledger only: a correction of it, not a movement in kroner.
  void ForeignLedgerCorrections(std::vector<PlanVoucher>& out) {
    // Booked quarterly on the last day, in months 3, 6, 9 and 12, with a foreign currency code;
    // Budgets skips such vouchers.
    if (month_ % 3 == 0) {
      auto eur = Voucher(LastDay(), "Bank charges, EUR account", OnlyCode(kEur));
      eur.lines = {Line("7770", 1'250, true, {"100", "", "", ""}), Line("1950", 1'250, false)};
      out.push_back(std::move(eur));
    }
    // The ISK account is charged once, in December.
    if (month_ == 12) {
      auto isk = Voucher(LastDay(), "Bank charges, ISK account", OnlyCode(kIsk));
      isk.lines = {Line("7770", 1'500, true, {"100", "", "", ""}), Line("1960", 1'500, false)};
      out.push_back(std::move(isk));
    }
  }

  // Dates are fixed: rent on the 1st, cash on the 2nd, insurance on the 3rd, VAT on the 10th,
  // payroll taxes on the 15th, loan on the 20th, salaries on the 25th, depreciation and charges on
  // the last day.
  void Fixed(std::vector<PlanVoucher>& out) {
    const std::string month = kMonthNames[month_ - 1];
    // Rent is 45,000 kroner a month.
    auto rent = Voucher(1, "Monthly rent");
    rent.lines = {Line("6300", 45'000 * kKroner, true, {"100", "", "", ""}), Line("1920", 45'000 * kKroner, false)};
    out.push_back(std::move(rent));

    auto cash = Voucher(2, "Cash withdrawal");
    cash.lines = {Line("1900", 8'000 * kKroner, true), Line("1920", 8'000 * kKroner, false)};
    out.push_back(std::move(cash));

    auto insurance = Voucher(3, "Insurance premium");
    insurance.lines = {Line("7500", 6'250 * kKroner, true, {"100", "", "", ""}), Line("1920", 6'250 * kKroner, false)};
    out.push_back(std::move(insurance));

    // Withholding tax and employer's contribution of the last term, every other month.
    // January pays what the year was opened with; this month's salaries come later.
    if (month_ % 2 == 1) {
      // In January the opening balances are paid; in March, May and so on the term collected since
      // the last payment is paid and reset. January's salaries come after this line and are paid
      // with February's in March.
      const auto due = month_ == 1 ? payroll_due_ : std::exchange(payroll_term_, {});
      auto taxes = Voucher(15, "Payroll taxes");
      taxes.lines = {Line("2600", due.first, true), Line("2770", due.second, true),
                     Line("1920", due.first + due.second, false)};
      out.push_back(std::move(taxes));
    }
    // Even months pay the VAT term fixed at the end of the month before last; in February that is
    // the opening VAT.
    if (month_ % 2 == 0) {
      auto vat = Voucher(10, "VAT settlement");
      // Output minus input: 100,000 kr output against 40,000 kr input means 60,000 kr credited to
      // the bank, while a negative difference is debited to the bank as a refund.
      const long long to_pay = vat_due_.first - vat_due_.second;
      vat.lines = {Line("2700", vat_due_.first, true), Line("2710", vat_due_.second, false)};
      // No bank line when the two sides are equal, since the two VAT lines then already balance.
      if (to_pay != 0) vat.lines.push_back(Line("1920", std::llabs(to_pay), to_pay < 0));
      out.push_back(std::move(vat));
    }

    auto loan = Voucher(20, "Mortgage loan payment");
    // 5.5 % a year on the remaining loan, taken monthly: the first month gives 90,000,000 øre × 55
    // / 1000 / 12 = 412,500 øre, that is 4,125 kroner.
    const long long interest = loan_ * 55 / 1000 / 12;
    loan.lines = {Line("8150", interest, true, {"100", "", "", ""}), Line("2200", 7'500 * kKroner, true),
                  Line("1920", interest + 7'500 * kKroner, false)};
    // The principal falls by 7,500 kroner a month, so the next month's interest is lower.
    loan_ -= 7'500 * kKroner;
    out.push_back(std::move(loan));

    // Four department salaries, each its base plus up to 4,000 kroner in steps of 100 kroner.
    auto salaries = Voucher(25, "Salaries " + month);
    const std::pair<const char*, long long> payroll[] = {
        {"100", 52'000}, {"200", 96'000}, {"300", 48'000}, {"400", 74'000}};
    long long gross = 0, contribution = 0;
    for (const auto& [dept, base] : payroll) {
      // For department 100 this ranges from 52,000 to 56,000 kroner.
      const long long pay = (base + rng_.Between(0, 40) * 100) * kKroner;
      gross += pay;
      salaries.lines.push_back(Line("5000", pay, true, {dept, "", "", ""}));
    }
    // Iterates over a copy because pushing to salaries.lines inside the loop could invalidate
    // iterators into it; the copy also holds only the four salary lines.
    for (const auto& line : std::vector<PlanLine>(salaries.lines)) {
      // The employer's contribution is 14.1 % of each salary line, rounded half up, and keeps that
      // line's department.
      const long long c = (line.amount * 141 + 500) / 1000;
      contribution += c;
      salaries.lines.push_back(Line("5400", c, true, line.dims));
    }
    // 31 % of the gross is withheld and the net, gross minus withheld, goes out of the bank. The
    // credits therefore equal the salaries plus the contribution.
    const long long withheld = (gross * 31 + 50) / 100;
    salaries.lines.push_back(Line("2600", withheld, false));
    salaries.lines.push_back(Line("2770", contribution, false));
    // The withheld tax and the contribution join the payroll term that a later odd month pays.
    salaries.lines.push_back(Line("1920", gross - withheld, false));
    payroll_term_.first += withheld;
    payroll_term_.second += contribution;
    out.push_back(std::move(salaries));

    // Each asset account is credited directly, 11,550 kroner in total each month.
    auto depreciation = Voucher(LastDay(), "Depreciation " + month);
    const std::pair<const char*, long long> assets[] = {
        {"1200", 4'800}, {"1230", 3'900}, {"1250", 1'200}, {"1280", 1'650}};
    long long total = 0;
    for (const auto& [account, amount] : assets) {
      total += amount * kKroner;
      depreciation.lines.push_back(Line(account, amount * kKroner, false));
    }
    // The expense line is put first once the total is known.
    depreciation.lines.insert(depreciation.lines.begin(), Line("6000", total, true, {"100", "", "", ""}));
    out.push_back(std::move(depreciation));

    auto charges = Voucher(LastDay(), "Bank charges");
    // A random fee from 180 to 650 kroner each month.
    const long long fee = rng_.Between(180, 650) * kKroner;
    charges.lines = {Line("7770", fee, true, {"100", "", "", ""}), Line("1920", fee, false)};
    out.push_back(std::move(charges));

    // Interest is credited quarterly, in the same months as the EUR bank charges.
    if (month_ % 3 == 0) {
      auto interest_income = Voucher(LastDay(), "Interest on deposits");
      const long long earned = rng_.Between(1'200, 4'800) * kKroner;
      interest_income.lines = {Line("1920", earned, true), Line("8040", earned, false, {"100", "", "", ""})};
      out.push_back(std::move(interest_income));
    }
    // Audit fee of 38,000 kroner in June, with its input VAT added to the term that closes at the
    // end of June.
    if (month_ == 6) {
      auto audit = Voucher(18, "Annual audit");
      audit.lines = {Line("6700", 38'000 * kKroner, true, {"100", "", "", ""}),
                     Line("2710", Vat(38'000 * kKroner), true),
                     Line("1920", 38'000 * kKroner + Vat(38'000 * kKroner), false)};
      // The VAT is computed again here and must match the VAT line on the voucher.
      vat_term_.second += Vat(38'000 * kKroner);
      out.push_back(std::move(audit));
    }
    // The VAT of this term is settled in the month after the next.
    if (month_ % 2 == 0) vat_due_ = std::exchange(vat_term_, {});
  }

  // The closing period: the inventory count and the year's tax.
  void Closing(std::vector<PlanVoucher>& out) {
    // The closing vouchers are dated 31 December. Setting the month makes Voucher stamp them
    // December, and the period 13 keeps them apart from the ordinary months.
    month_ = 12;
    auto inventory = Voucher(31, "Inventory count");
    // Period 13 makes Budgets leave these vouchers out.
    inventory.period = 13;
    inventory.lines = {Line("1400", 35'000 * kKroner, true),
                       Line("4990", 35'000 * kKroner, false, {"300", "", "", ""})};
    out.push_back(std::move(inventory));
    auto tax = Voucher(31, "Tax on the year's profit");
    tax.period = 13;
    tax.lines = {Line("8300", 180'000 * kKroner, true, {"100", "", "", ""}), Line("2500", 180'000 * kKroner, false)};
    out.push_back(std::move(tax));
  }

  // Used with month_ for DaysInMonth.
  int year_;
  // The caller's generator, shared, so every voucher draw advances it.
  Random& rng_;
  const std::vector<Customer>& customers_;
  const std::vector<Supplier>& suppliers_;
  const std::vector<PlanDebCred>& employees_;
  const std::vector<PlanRate>& rates_;
  // Opening balances by account, used only in the constructor for the VAT and payroll balances.
  std::map<int, long long> opening_;
  // The month being made, set by Year and by Closing and read by every builder.
  int month_ = 1;
  // Next sales invoice number.
  int next_invoice_ = 10001;
  // Remaining mortgage in øre, matching the loan's opening of 900,000 kroner; Fixed reduces it
  // every month.
  long long loan_ = 900'000 * kKroner;
  // Items opened this month and settled next month: receivables by the bank, payables and claims
  // to the bank.
  std::vector<OpenItem> receivable_, payable_, claims_;
  // vat_term_ collects the current two-month term; vat_due_ holds the term the next even month
  // settles.
  std::pair<long long, long long> vat_term_{}, vat_due_{};          // output, input VAT
  // payroll_term_ collects withholding and contribution since the last payment; payroll_due_ holds
  // the opening balances paid in January.
  std::pair<long long, long long> payroll_term_{}, payroll_due_{};  // withholding, contribution
};

// Budgets of two departments from the year's native figures: version #1 a
// little above them, version #2 a little below, split over the months as
// the figures fell.
std::vector<PlanBudget> Budgets(const std::vector<PlanVoucher>& vouchers, const std::vector<PlanAccount>& accounts) {
  // Result accounts are those from 3000 up; accounts not in the chart read as false here.
  std::map<int, bool> result_account;
  // Lookup through operator[] adds a false entry for any account number not already present.
  for (const auto& a : accounts) result_account[a.no] = a.no >= 3000;
  struct Figures {
    std::array<long long, 12> months{};
  };
  // Net movement, debits minus credits, per department, account and month, in øre; revenue
  // therefore sums negative.
  std::map<std::string, std::map<int, Figures>> by_dept;
  for (const auto& v : vouchers) {
    // Foreign-ledger corrections and the closing period are left out, so only the ordinary native
    // months count.
    if (v.currency_code != 0 || v.period > 12) continue;
    for (const auto& l : v.lines) {
      // Skips debtor and creditor lines, balance-sheet accounts and lines without a department.
      if (l.account[0] == '*' || !result_account[std::stoi(l.account)] || l.dims[0].empty()) continue;
      // Adds each line to the month of its voucher, signed by debit or credit.
      by_dept[l.dims[0]][std::stoi(l.account)].months[v.month - 1] += l.debit ? l.amount : -l.amount;
    }
  }
  const struct {
    const char* dept;
    const char* native_name;
    const char* foreign_name;
    const char* responsible;
  } heads[] = {{"200", "Sales department", "Salgsavdelingen", "Kari Nordmann"},
               {"100", "Administration", "Administrasjon", "Ingrid Solberg"}};
  std::vector<PlanBudget> budgets;
  for (const auto& h : heads) {
    // The department code becomes the budget's number, and the items are filled below.
    PlanBudget b{h.native_name, h.foreign_name, h.responsible, std::stoi(h.dept), {}};
    for (const auto& [account, figures] : by_dept[h.dept]) {
      long long total = 0;
      for (long long m : figures.months) total += m;
      // Accounts whose year nets to zero get no item.
      if (total == 0) continue;
      PlanBudgetItem item;
      item.account = account;
      // Whole thousands of kroner.
      const double actual = static_cast<double>(total) / kKroner;
      // Version 1 is 5 % above and version 2 is 3 % below the year, in whole thousands of kroner.
      // A total of 123,456 kroner gives 130,000 and 120,000.
      item.yearly[0] = std::round(actual * 1.05 / 1000.0) * 1000.0;
      item.yearly[1] = std::round(actual * 0.97 / 1000.0) * 1000.0;
      double spread = 0.0;
      for (int m = 0; m < 12; ++m) {
        // Each month gets its share of version 1 by the month's part of the year's movement, and
        // December takes the remainder, so the twelve months add up to the yearly figure exactly.
        item.months[m] =
            m == 11 ? item.yearly[0] - spread
                    : std::round(item.yearly[0] * static_cast<double>(figures.months[m]) / static_cast<double>(total));
        spread += item.months[m];
      }
      b.items.push_back(item);
    }
    budgets.push_back(std::move(b));
  }
  return budgets;
}

std::vector<PlanRate> Rates(Random& rng) {
  std::vector<PlanRate> rates;
  for (int m = 1; m <= 12; ++m) {
    // Draws four values a month from the shared generator, so the rates must be made before the
    // vouchers to keep the same sequence.
    rates.push_back({1, 1, m, (830 + static_cast<double>(rng.Between(0, 60))) / 10000.0,
                     static_cast<double>(rng.Between(10, 200) * 1000)});
    rates.push_back({2, 1, m, (1210 + static_cast<double>(rng.Between(0, 80))) / 100.0,
                     static_cast<double>(rng.Between(10, 200) * 1000)});
  }
  return rates;
}

}  // namespace

// Month must be from 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Credits count positive and debits negative, so zero means the voucher balances and a positive
// result means credits exceed debits.
long long Imbalance(const PlanVoucher& voucher) {
  long long balance = 0;
  // Sums the signed line amounts in øre.
  for (const auto& l : voucher.lines) balance += l.debit ? -l.amount : l.amount;
  return balance;
}

// The same year always gives the same plan, because every random value comes from one generator
// seeded from it.
PlanData MakeDemoPlan(int year) {
  // XOR with the year gives each year its own sequence.
  Random rng(0x5155'4F52'5641'4E54ull ^ static_cast<std::uint64_t>(year));
  PlanData plan;
  plan.year = year;
  plan.subgroups = Subgroups();
  plan.accounts = Accounts();
  plan.groupings = Groupings(plan.accounts);
  // Each group is linked to the ledger account that holds its members' balance: customers 1500,
  // suppliers 2400, employees 2900.
  plan.debcred_groups = {{1, 0, 1500}, {2, 1, 2400}, {3, 1, 2900}};
  const auto customers = Customers();
  const auto suppliers = Suppliers();
  const auto employees = Employees();
  for (const auto& c : customers) plan.debcreds.push_back(c.record);
  for (const auto& s : suppliers) plan.debcreds.push_back(s.record);
  for (const auto& e : employees) plan.debcreds.push_back(e);

  // The opening balance sheet balances through other equity.
  long long sum = 0;
  // Debtor and creditor openings are added too, since their ledger accounts open at zero. The sum
  // here is 1,448,450 kroner, so other equity opens at a credit of that amount.
  for (const auto& a : plan.accounts) sum += a.opening;
  for (const auto& d : plan.debcreds) sum += d.opening;
  // Setting 2050 to minus the sum makes the total of all openings zero.
  for (auto& a : plan.accounts)
    if (a.no == 2050) a.opening = -sum;

  plan.dims = Dims();
  // Drawn before the vouchers; both use the same generator, so this order fixes every later
  // amount.
  plan.rates = Rates(rng);
  plan.favourites = {"Cash sales",     "Monthly rent",      "Cash withdrawal", "Bank charges",
                     "VAT settlement", "Payroll taxes",     "Office supplies", "Travel expenses",
                     "Business lunch", "Insurance premium", "Import purchase", "Export sale"};
  plan.auto_bal[0] = 1920;
  plan.auto_name[0] = "Bank";
  plan.auto_bal[1] = 1900;
  plan.auto_name[1] = "Cash";
  // The vouchers need the final accounts, whose 2050 opening is already set, and the rates just
  // drawn.
  plan.vouchers = VoucherMaker(year, rng, customers, suppliers, employees, plan.accounts, plan.rates).Year();
  // Built from the finished vouchers, so it must come after them.
  plan.budgets = Budgets(plan.vouchers, plan.accounts);
  // The number of months from the start of the year that are locked once the data is written.
  plan.locked_months = 3;
  return plan;
}

}  // namespace qv::demo
