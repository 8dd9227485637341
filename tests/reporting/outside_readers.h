#pragma once
// Reads exported spreadsheets and CSV files back with python3's own zipfile,
// xml and csv modules, as another program would, one line per row.
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_db.h"

namespace qv::test {

// Each row as "A=text:plain B=number:1250.5 C=date:2026-01-10": the cell's
// column, its type as the sheet declares it (a number cell whose format shows
// a date is a date) and its value.
inline constexpr char kXlsxReader[] = R"(
import sys, zipfile, datetime, re, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
z = zipfile.ZipFile(sys.argv[1])
styles = ET.fromstring(z.read('xl/styles.xml'))
codes = {int(n.get('numFmtId')): n.get('formatCode') for n in styles.iter('{%s}numFmt' % ns['m'])}
xfs = [int(x.get('numFmtId', 0)) for x in styles.find('m:cellXfs', ns).findall('m:xf', ns)]
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    shared = [''.join(si.itertext()) for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns)]
sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
for row in sheet.findall('m:sheetData/m:row', ns):
    cells = []
    for c in row.findall('m:c', ns):
        col = re.sub(r'[0-9]', '', c.get('r'))
        t = c.get('t')
        if t == 'inlineStr':
            cells.append(col + '=text:' + ''.join(c.find('m:is', ns).itertext()))
        elif t == 's':
            cells.append(col + '=text:' + shared[int(c.find('m:v', ns).text)])
        elif c.find('m:v', ns) is not None:
            v = float(c.find('m:v', ns).text)
            code = codes.get(xfs[int(c.get('s', 0))], '')
            if 'yy' in code:
                day = datetime.date(1899, 12, 30) + datetime.timedelta(days=v)
                cells.append(col + '=date:' + day.isoformat())
            else:
                cells.append(col + '=number:' + ('%g' % v))
    print(' '.join(cells))
)";

// Each row's fields joined by "|", as python's csv module reads them.
inline constexpr char kCsvReader[] = R"(
import sys, csv
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    for row in csv.reader(f):
        print('|'.join(row))
)";

inline std::vector<std::string> ReadBack(const char* script, const std::string& path) {
  const std::string script_path = TempDir() + "/reader.py";
  std::ofstream(script_path) << script;
  std::vector<std::string> rows;
  FILE* pipe = ::popen(("python3 '" + script_path + "' '" + path + "'").c_str(), "r");
  if (!pipe) return rows;
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  ::pclose(pipe);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

}  // namespace qv::test
