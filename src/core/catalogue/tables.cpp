// The single definition of every table of an accounting. Creation, structure
// comparison, dumps, record copies and backups all read it from here.
//
// Fields are written "Name:type", "Name:type(width)", with "!" for a required
// field; several names sharing a type are joined by commas. Indexes are
// written "idxName(Field,Field)", with ":desc" for a descending index.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/text.h"
#include "catalogue/catalogue.h"

namespace qv::catalogue {
namespace {

// One catalogue entry as written in the source list: the same identity fields as TableSpec, with
// fields and indexes still in the text form described above. BuildDef turns the two texts into a
// db::TableDef.
struct TableSource {
  char letter;
  const char* component;
  const char* description;
  const char* display_name;
  int dimension_level;
  std::string fields;
  std::string indexes;
};

// Built on first use, so that no other file's static initialisation can see
// the definitions half made.
std::vector<TableSource> Sources() {
  // Each shared piece starts with a blank and is appended with +, so that blank keeps its first
  // token apart from the token before it. Tokens later drops the empty pieces that extra blanks
  // produce.
  const std::string audit = " DateAdded:datetime AddedUser:u8 LastModified:datetime ModifiedUser:u8";
  // The four dimension numbers as 32-bit signed fields, used by every table that books against
  // dimensions.
  const std::string dims = " DeptNo,Dim1No,Dim2No,Dim3No:i32";
  const std::string group_indexes = "idxNo(No) idxParentSort(ParentNo,SortValue) idxSorted(SortValue)";
  // One field list for the department table and all three dimension tables, so those four tables
  // have the same fields in the same order and differ only in their indexes.
  const std::string dim_fields =
      "No:i32 Code:str(4) GroupNo:u8 Options:u16 TransCount,BudCount:u32"
      " NativeName,ForeignName:name(50) OriginalName:name(50) OKUntil:u8 OpenBalance,ForOpenBalance:f64"
      " baMnthLedge,baForeignLedge,baDebitLedge,baForDebitLedge:bytes(104) CalcedBudget,CalcedForBudget:f64"
      " baCalcedBudget,baCalcedForBudget:bytes(104)" +
      audit;
  const std::string dim_indexes =
      "idxNo(No) idxGroupNo(GroupNo,No) idxNativeName(NativeName,No) idxForeignName(ForeignName,No) idxCode(Code)";
  // The same as dim_indexes without idxGroupNo, the one index that sets the department table
  // apart.
  const std::string dept_indexes =
      "idxNo(No) idxNativeName(NativeName,No) idxForeignName(ForeignName,No) idxCode(Code)";

  // In catalogue order.
  return {
      {'M', "tblImpExp", "Transfers", "Import/Export", -1,
       "No:u32 VoucherNo:u16 AccNo:i32" + dims + " Date:u16 Period:u8 TextNo:u32 Sum:f64 Options:u8",
       "idxAccNo_Dim(AccNo,DeptNo,Dim1No,Dim2No,Dim3No)"},
      {'Q', "tblQuickD", "ShortCuts D.", "Quickvoucher Details", -1,
       "No:i32 ParentNo:i32 Text:name(45) AccNo:i32" + dims + " Options:u8 Sum:f64",
       "idxNo(No) idxParent(ParentNo,No)"},
      {'R', "tblQuickM", "Shortcuts M.", "Quickvoucher Master", -1,
       "No:u32 SortNo:i32 Name:name(45) ShortCut:u16 DateMode,BalanceMode,SaveMode:u32" + audit,
       "idxNo(No) idxName(Name)"},
      {'Z', "tblFavText", "Favourite texts", "Favorite Texts", -1,
       "No:u32 SortNo:u32 ShortCut:u16 Text:name(45) DontJump:bool",
       "idxNo(No) idxSortNo(SortNo) idxText(Text) idxShortCut(ShortCut)"},
      {'S', "tblSave", "Program Saves", "Autosave Data", -1,
       "UpdateFrom,LockedUntil,LastMonth,ThisMonth,UpdatedCurrency,CurrentCurrency,AccLang,RepLang,ProgLang:u8"
       " NeedRecalc,BackedUp:bool LastUsed,LastUpdated:datetime LastUser:str(30) LastModified:datetime"
       " LastVoucherDate:u16 LastVoucherPer:u8 LastTransTxtNo:u32"
       " LastTransAccNo,LastTransDept,LastTransDim1,LastTransDim2,LastTransDim3:i32 LastTransSum:f64"
       " LastTransOptions:u8 BudDept,BudDim1,BudDim2,BudDim3:i32 CurrentBudget:u8 BudgetExRate:f64"
       " BudgetCurrency:u8 GroupsOK:bool ExpAccGrpTxt:str(4) ExpAccGrpNum:i32 MeanCurrencies:bytes(2000)"
       " CheckSums:bytes(104) LockedSecurity:i32",
       ""},
      // Password holds a salted hash, hence its width.
      {'U', "tblUser", "Users", "Users", -1,
       "FirstCheckSum:i32 No:u8 UserID:str(15) FirstName:name(15) LastName:name(25) Password:str(128) Birth:date"
       " RightsAdmin,RightsAccounts,RightsVouchers,RightsBrowse:bool LastLoggedIn:datetime Remarks:str(150)"
       " BackupPath,AltBackupPath,FilterDefPath:str(128) Expired:u16 LastCheckSum:i32"
       " DateAdded,LastModified:datetime",
       "idxUser(UserID) idxNo(No)"},
      {'V', "tblVoucher", "Vouchers", "Vouchers", -1, "No:u16 Period:u8 Date:u16 Options:u8 CurrCode:u16" + audit,
       "idxNo(No)"},
      {'T', "tblTrans", "Transactions", "Transactions", -1,
       "No:u32 VoucherNo:u16 AccNo:i32" + dims + " Date:u16 Period:u8 TextNo:u32 Sum:f64 Options:u8 CurrCode:u16",
       "idxVNo(VoucherNo,No) idxDate_VNo(Date,VoucherNo,No) idxSum(Sum) idxAccNo_Per(AccNo,Period,VoucherNo)"
       " idxPeriod_VNo(Period,VoucherNo) idxNo(VoucherNo,No) idxDeptNo_Per(DeptNo,Period,VoucherNo)"
       " idxDim1No_Per(Dim1No,Period,VoucherNo) idxDim2No_Per(Dim2No,Period,VoucherNo)"
       " idxDim3No_Per(Dim3No,Period,VoucherNo) idxTextNo_VNo(TextNo,VoucherNo)"},
      {'X', "tblTransTxt", "Transact. texts", "Transaction texts", -1, "No:u32 Text:name(45) Used:u16",
       "idxNo(No) idxText(Text) idxUsed(Used)"},
      {'A', "tblAccount", "Accounts", "Accounts", -1,
       "No:i32! SortValue:i32 GroupNo:u16 ExportCodeInt:u32 ExportCodeStr:str(4) TransCount:u32 BudCount:u16"
       " Options:u8 VATCode:u16 Balance,DebitAccount:bool NativeName:name(30)! ForeignName:name(30)"
       " Description:str(150) Investment:bool OKUntil:u8 OpenBalance,ForOpenBalance:f64"
       " baMnthLedge,baForeignLedge,baDebitLedge,baForDebitLedge:bytes(104) CalcedBudget,CalcedForBudget:f64"
       " baCalcedBudget,baCalcedForBudget:bytes(104)" +
           audit +
           // The account's line of the tax authority's grouping list, added last
           // so that a table written before them is this one's leading fields.
           " GroupingCategory:str(80) GroupingCode:str(20)",
       "idxNo(No) idxExportStr(ExportCodeStr,No) idxGroupSort(GroupNo,SortValue) idxNativeName(NativeName,No)"
       " idxForeignName(ForeignName,No) idxGroupNo(GroupNo,SortValue) idxExportNo(ExportCodeInt,No)"},
      {'G', "tblAccGrp", "Account groups", "Account groups", -1,
       "No,ParentNo:i16 SortValue:u16 Balance:bool Level,Options:u8 NativeName,ForeignName:name(30)" + audit,
       group_indexes},
      {'L', "tblDebCrd", "Debtors/Creditors", "Debtors/Creditors", -1,
       "No,SortValue:i32 GroupNo,GroupSortValue:u16 Balance,DebitAccount:bool BalanceAccount:i32 Options:u8"
       " ExportNo:i32 TransCount:u32 Name:name(30) A1,A2:str(25) Zip:str(8) City,Country:str(25)"
       " Phone,Fax,Contact:str(20) Description:str(150) OKUntil:u8 OpenBalance,ForOpenBalance:f64"
       " baMnthLedge,baForeignLedge,baDebitLedge,baForDebitLedge,baLedgBudget:bytes(104)" +
           audit,
       "idxNo(No):desc idxName(Name,No) idxGroupSort(GroupSortValue,SortValue) idxGroupNo(GroupNo,SortValue)"},
      {'H', "tblDebCrdGrp", "Debtor/creditor groups", "Debtor/Creditor groups", -1,
       "No,ParentNo:i16 SortValue:u16 Balance:bool GroupType:i8 Level:u8 BalanceAccount:i32 Options:u8"
       " NativeName,ForeignName:name(30)" +
           audit,
       group_indexes},
      {'B', "tblBudgetD", "Budget D.", "Budget Details", -1,
       "No:u16 Options:u8 AccNo:i32" + dims + " Bud1,Bud2,Bud3,Bud4:f64 baMnthSum:bytes(104)" + audit,
       "idxNo(No) idxAccount(AccNo,DeptNo) idxAllDims(AccNo,DeptNo,Dim1No,Dim2No,Dim3No)"
       " idxDims(DeptNo,Dim1No,Dim2No,Dim3No,AccNo)"},
      {'F', "tblBudgetM", "Budget M.", "Budget Master", -1,
       "No,BudgetRef:u16 NativeName,ForeignName:name(40) Responsible:name(30) Notes:zstr(1000)" + dims +
           " Options:u8 Result,ForResult:f64 AddedUser:u8 DateAdded:datetime ModifiedUser:u8 LastModified:datetime",
       "idxNo(No) idxNative(NativeName,No) idxForeign(ForeignName,No) idxAllDims(DeptNo,Dim1No,Dim2No,Dim3No)"},
      {'I', "tblCostD", "Cost Sharing D.", "Cost Sharing Details", -1,
       "No,ParentNo:u32 AccNo:i32" + dims + " Percentage:f64", "idxNo(No) idxParent(ParentNo,No)"},
      {'J', "tblCostM", "Cost Sharing M.", "Cost Sharing Master", -1,
       "No:u32 SortNo:i32 Name:name(45) ShortCut:u16" + audit, "idxNo(No) idxName(Name)"},
      {'C', "tblCurrency", "Currencies", "Currencies", -1,
       "No:u16 Idx:u8 VoucherNo,Date:u16 Rate,ExchangedSum:f64" + audit,
       "idxCurr_Date(Idx,Date) idxDate_No(Date,No) idxNo(No)"},
      {'E', "tblExpGrp", "Export groups", "Export groups", -1,
       "No:i32 Code:str(4) SortValue:u16 NativeName,ForeignName:name(40) Misc:name(10)",
       "idxNo(Code) idxSortValue(SortValue,Code)"},
      {'K', "tblCorporate", "CorporatePlan", "Corporate acc. plan", -1,
       "No:i32! NativeName:name(60)! ForeignName:name(60) NativeHeader:name(50)! ForeignHeader:name(50)"
       " BudgetSum,LastYearBudgetSum,AccountsSum,LastYearAccountsSum:f64" +
           audit,
       "idxNo(No) idxNativeName(NativeName,No) idxForeignName(ForeignName,No)"},
      {'O', "tblOption", "Preferences", "Preferences", -1,
       "Year:u16 AutoBal1,AutoBal2:i32 AutoName1,AutoName2:str(15) FirstTransDeb:u8"
       " DefDept,DefDim1,DefDim2,DefDim3:i32 ReqDept,ReqDim1,ReqDim2,ReqDim3:bool"
       " RepStripeCol,GridStripeCol,GridBalanceCol,GridDisabledCol:i32 ShareCosts:bytes(4000) ReportPaper:i32"
       " BottomMargin:i16 VoucherDelay,CheckTransBudget:u8 WarnTransBudget:str(50) LastModified:datetime"
       " ModifiedUser:u8 CheckSum:i32",
       ""},
      {'D', "tblDept", "Departments", "Department", 2, dim_fields, dept_indexes},
      {'1', "tblDim1", "Dimension 1", "Dimension #1", 3, dim_fields, dim_indexes},
      {'2', "tblDim2", "Dimension 2", "Dimension #2", 4, dim_fields, dim_indexes},
      {'3', "tblDim3", "Dimension 3", "Dimension #3", 5, dim_fields, dim_indexes},
  };
}

// Every table except Preferences ('O') gets this block size in BuildDef.
constexpr int kDefaultBlockSize = 4096;
// Used for Preferences, whose ShareCosts field alone is 4000 bytes.
constexpr int kOptionBlockSize = 8192;

// A definition error throws while Tables() or MemoryTableDef() first builds its static. The static
// is then left unset, and the next call tries again, so the same exception recurs.
[[noreturn]] void BadDefinition(std::string_view table, std::string_view token) {
  throw std::logic_error("catalogue: bad definition \"" + std::string(token) + "\" of " + std::string(table));
}

// "Name1,Name2:type(width)!" -> one FieldDef per name.
void ParseFieldToken(std::string_view table, std::string_view token, std::vector<db::FieldDef>& out) {
  // The names come before the first colon and the type after it; a token without a colon, such as
  // "No", is rejected.
  const auto colon = token.find(':');
  if (colon == std::string_view::npos) BadDefinition(table, token);
  std::string_view type = token.substr(colon + 1);
  db::FieldDef field;
  // The '!' is taken off before the width is read, so it must come last, as in "name(30)!".
  if (!type.empty() && type.back() == '!') {
    field.required = true;
    type.remove_suffix(1);
  }
  const auto paren = type.find('(');
  if (paren != std::string_view::npos) {
    // A '(' without a closing ')' at the very end, such as "str(4", is rejected.
    if (type.back() != ')') BadDefinition(table, token);
    // Takes the text between the parentheses: for "str(128)" the size is 8 and paren is 3, giving
    // substr(4, 3) = "128". A width of zero, a negative width, or one that is not a plain integer
    // is rejected.
    const auto width = text::ParseInt(type.substr(paren + 1, type.size() - paren - 2));
    if (!width || *width <= 0) BadDefinition(table, token);
    field.size = static_cast<int>(*width);
    type = type.substr(0, paren);
  }
  if (!db::FieldTypeFromName(std::string(type), &field.type)) BadDefinition(table, token);
  // Text and bytes fields must carry a width and every other type must not, so "str" alone or
  // "i32(4)" is rejected.
  const bool sized = db::IsText(field.type) || field.type == db::FieldType::Bytes;
  if (sized != (field.size > 0)) BadDefinition(table, token);
  // Every name gets a copy of the same type, width and required flag, in the order written. An
  // empty name, as in "A,,B:i32", is rejected.
  for (const auto& name : text::Split(token.substr(0, colon), ',')) {
    if (name.empty()) BadDefinition(table, token);
    field.name = name;
    out.push_back(field);
  }
}

// "idxName(F1,F2)" or "idxName(F1):desc".
db::IndexDef ParseIndexToken(std::string_view table, std::string_view token) {
  db::IndexDef index;
  constexpr std::string_view kDesc = ":desc";
  // ":desc" is stripped before the parentheses are checked, so it must follow the closing
  // parenthesis. It marks the whole index descending.
  if (token.ends_with(kDesc)) {
    index.descending = true;
    token.remove_suffix(kDesc.size());
  }
  const auto paren = token.find('(');
  // An index needs a name before '(' and must end in ')'. Its field names are not checked here;
  // BuildDef checks them for stored tables.
  if (paren == std::string_view::npos || paren == 0 || token.back() != ')') BadDefinition(table, token);
  index.name = std::string(token.substr(0, paren));
  index.fields = text::Split(token.substr(paren + 1, token.size() - paren - 2), ',');
  return index;
}

// Splitting on single blanks yields empty pieces for a leading or doubled blank and for an empty
// text. Dropping them means the empty index lists of tblSave and tblOption give no indexes at all.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  for (auto& t : text::Split(s, ' '))
    if (!t.empty()) out.push_back(t);
  return out;
}

db::TableDef BuildDef(const TableSource& src) {
  db::TableDef def;
  // Fields are parsed before indexes so that every index field can be checked against the table's
  // own fields; an index naming a field the table lacks throws.
  for (const auto& token : Tokens(src.fields)) ParseFieldToken(src.component, token, def.fields);
  for (const auto& token : Tokens(src.indexes)) {
    auto index = ParseIndexToken(src.component, token);
    for (const auto& f : index.fields)
      if (def.FieldIndex(f) < 0) BadDefinition(src.component, token);
    def.indexes.push_back(std::move(index));
  }
  def.block_size = src.letter == 'O' ? kOptionBlockSize : kDefaultBlockSize;
  return def;
}

std::vector<TableSpec> BuildTables() {
  std::vector<TableSpec> tables;
  int position = 0;
  // Positions count from 0 in the order of Sources(), so that list's order is the catalogue order:
  // tblImpExp is 0 and tblDim3 is 24.
  for (const auto& src : Sources())
    tables.push_back(
        {position++, src.letter, src.component, src.description, src.display_name, src.dimension_level, BuildDef(src)});
  return tables;
}

// Like RemoveField, leaves the definition untouched when the field is absent.
void SetWidth(db::TableDef& def, const char* field, int width) {
  const int i = def.FieldIndex(field);
  if (i >= 0) def.fields[i].size = width;
}

void RemoveField(db::TableDef& def, const char* field) {
  const int i = def.FieldIndex(field);
  // Erasing moves the later fields one place forward. Indexes are not touched, and none of
  // tblAccount's indexes use Description or Investment.
  if (i >= 0) def.fields.erase(def.fields.begin() + i);
}

std::map<std::string, db::TableDef> BuildMemoryTables() {
  // Returns a copy of the stored definition, so the changes below leave Tables() as it is. Calling
  // ByComponent here builds Tables() first if it is not built yet.
  auto stored = [](const char* component) { return ByComponent(component)->def; };
  std::map<std::string, db::TableDef> m;
  // Eleven working tables named "mtbl" + X that are plain copies of "tbl" + X.
  for (const char* c : {"Voucher", "Account", "DebCrd", "AccGrp", "DebCrdGrp", "Currency", "QuickM", "QuickD", "CostM",
                        "CostD", "FavText"})
    m["mtbl" + std::string(c)] = stored(("tbl" + std::string(c)).c_str());
  // tblDim1 stands for the four dimension tables, which share one field list.
  m["mtblDim"] = stored("tblDim1");

  auto exp_grp = stored("tblExpGrp");
  SetWidth(exp_grp, "NativeName", 30);
  SetWidth(exp_grp, "ForeignName", 30);
  m["mtblExpGrp"] = exp_grp;

  auto trans_report = stored("tblTrans");
  // All of tblTrans's indexes are replaced by two ascending single-field indexes.
  trans_report.indexes = {{"idxDate", {"Date"}, false}, {"idxVoucherNo", {"VoucherNo"}, false}};
  m["mtblTransReport"] = trans_report;

  auto acc_report = stored("tblAccount");
  RemoveField(acc_report, "Description");
  RemoveField(acc_report, "Investment");
  m["mtblAccReport"] = acc_report;

  // tblExport mirrors no stored table. Its fields are parsed from tokens here, in the order
  // GroupStr, the four dimension numbers, Sum, ForSum.
  db::TableDef exp;
  ParseFieldToken("tblExport", "GroupStr:str(6)", exp.fields);
  ParseFieldToken("tblExport", "DeptNo,Dim1No,Dim2No,Dim3No:i32", exp.fields);
  ParseFieldToken("tblExport", "Sum,ForSum:f64", exp.fields);
  // The index names exactly the fields declared just above.
  exp.indexes = {ParseIndexToken("tblExport", "idxGroupStr(GroupStr,DeptNo,Dim1No,Dim2No,Dim3No)")};
  m["tblExport"] = exp;
  return m;
}

}  // namespace

const std::vector<TableSpec>& Tables() {
  // Built once, on the first call; C++ runs that initialisation only once even when several
  // threads call at the same time.
  static const std::vector<TableSpec> tables = BuildTables();
  return tables;
}

const db::TableDef* MemoryTableDef(const std::string& memory_component) {
  // Built on the first call, after Tables(). The returned pointer points into this map and stays
  // valid for the program's life.
  static const std::map<std::string, db::TableDef> defs = BuildMemoryTables();
  const auto it = defs.find(memory_component);
  return it == defs.end() ? nullptr : &it->second;
}

}  // namespace qv::catalogue
