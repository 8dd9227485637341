#!/usr/bin/env bash
# `quorvant-cli post` of a file of balanced vouchers (4 lines each, a text,
# a department on the result lines) into a fresh demo accounting with 400
# accounts and 20 departments, beside the floor: `load` of the same number
# of transaction lines as JSON, which stores them without any check.
# SQLite in a temporary folder, or PostgreSQL when QV_TEST_PG names a server
# (scripts/with-postgres.sh). Usage: post_bench.sh CLI [LINES]
set -euo pipefail
CLI=$1
LINES=${2:-20000}
WORK=$(mktemp -d /tmp/qv-post-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export QV_PASSWORD_HASH_COST=min
if [ -n "${QV_TEST_PG:-}" ]; then
  port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$QV_TEST_PG")
  WHERE="--server postgres@127.0.0.1:$port"
  psql "$QV_TEST_PG" -qc 'DROP DATABASE IF EXISTS "VIDoredozi"' >/dev/null 2>&1
  psql "$QV_TEST_PG" -qc 'CREATE DATABASE "VIDoredozi"' >/dev/null 2>&1
else
  WHERE="--data $WORK/data"
fi
cli() { "$CLI" --settings "$WORK/settings.conf" $WHERE --password vomek --prefix DEM0126 "$@" </dev/null; }
cli create >/dev/null

for ((a = 0; a < 400; a++)); do
  no=$((1000 + a * 20))
  if [ $no -lt 3000 ]; then g=1 b=true; else g=3 b=false; fi
  echo "{\"No\":$no,\"GroupNo\":$g,\"NativeName\":\"Account $no\",\"ForeignName\":\"Konto $no\",\"Balance\":$b}"
done >"$WORK/accounts.jsonl"
for ((d = 0; d < 20; d++)); do echo "{\"No\":$((100 + d)),\"NativeName\":\"Department $d\"}"; done >"$WORK/depts.jsonl"
cli load A "$WORK/accounts.jsonl" >/dev/null
cli load D "$WORK/depts.jsonl" >/dev/null

awk -v lines="$LINES" 'BEGIN {
  srand(19); print "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit"
  for (v = 1; v * 4 <= lines; v++) {
    m = 1 + int((v - 1) * 12 / (lines / 4)); date = sprintf("%02d%02d", 1 + v % 28, m)
    a1 = 1000 + 20 * int(rand() * 100); r1 = 3000 + 20 * int(rand() * 300); r2 = 3000 + 20 * int(rand() * 300)
    amt = int(rand() * 100000) / 100 + 1; half = int(amt * 50) / 100
    t = "Sale " (v % 500)
    printf "B%d;%s;%d;;%s;%d;;;;;%.2f;\n", v, date, m, t, a1, amt
    printf "B%d;%s;%d;;%s;%d;%d;;;;;%.2f\n", v, date, m, t, r1, 100 + v % 20, half
    printf "B%d;%s;%d;;%s;%d;%d;;;;;%.2f\n", v, date, m, t, r2, 100 + (v + 7) % 20, amt - half - 0.5
    printf "B%d;%s;%d;;%s;%d;;;;;;%.2f\n", v, date, m, t, a1 + 20, 0.5
  } }' >"$WORK/post.csv"
awk -v lines="$LINES" 'BEGIN { for (i = 1; i <= lines; i++)
  printf "{\"No\":%d,\"VoucherNo\":%d,\"AccNo\":%d,\"Period\":%d,\"Date\":%d,\"Sum\":%.2f,\"Options\":128,\"CurrCode\":6656}\n",
    i % 4 + 1, int(i / 4) % 65000 + 1, 3000 + 20 * (i % 300), 1 + i % 12, (1 + i % 12) * 256 + 1 + i % 28, i / 100 }' >"$WORK/lines.jsonl"
n=$(($(wc -l <"$WORK/post.csv") - 1))

measure() {  # label lines command...
  local label=$1 lines=$2 start end
  shift 2
  start=$(date +%s.%N)
  TIMEFORMAT='%U %S'
  local t
  t=$( { time "$@" >"$WORK/out" 2>"$WORK/err"; } 2>&1 ) || { echo "$label failed:"; tail -3 "$WORK/err"; exit 1; }
  end=$(date +%s.%N)
  awk -v l="$label" -v n="$lines" -v s="$start" -v e="$end" -v t="$t" 'BEGIN {
    split(t, c, " "); w = e - s
    printf "%-34s %7d lines %7.3f s wall %7.3f s cpu %9.0f lines/s\n", l, n, w, c[1] + c[2], n / w }'
}
[ -n "${QV_TEST_PG:-}" ] && engine=PostgreSQL || engine=SQLite
echo "$engine, $n lines"
measure "post (every check, numbering)" "$n" cli post "$WORK/post.csv"
echo "  $(tail -1 "$WORK/out")"
measure "floor: load of the same lines" "$LINES" cli load T "$WORK/lines.jsonl"
