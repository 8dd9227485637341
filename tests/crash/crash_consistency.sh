#!/usr/bin/env bash
# Kills `quorvant-cli post`, `load`, `recalc`, `year-end copy`, `year-end balances`
# and `restore` at random moments and checks the accounting after every kill:
#   - `check --integrity` finds nothing (the engine's own check, every voucher
#     has its lines and every line its voucher, vouchers balance, no voucher
#     number twice);
#   - post: every voucher of the file is there whole or not at all, NeedRecalc
#     is set once one was saved, and `post --resume` then posts the rest once;
#   - load: the table holds all the file's records or none of them;
#   - recalc: the ledger tables (balances, groups, the lines' stamps and bits)
#     are those from before the run or those a whole run writes, never a mix,
#     NeedRecalc stays set while they are not the new ones, and the
#     recalculation run after the kill succeeds;
#   - year-end copy: next year's copied tables together are as before the run
#     or as a whole run leaves them, never some copied and others not, and
#     running the command again completes the copy;
#   - year-end balances: next year's accounts, debtors/creditors and rates are
#     each as before the run or as a whole run leaves them, and running the
#     command again completes the carry-forward;
#   - restore: the tables are those from before the run or the backup's, never
#     a mix, and restoring again brings back the backup.
# On PostgreSQL every other kill ends the server's backend with
# pg_terminate_backend instead of killing the client. A kill that comes after
# the command has ended proves nothing: at least a quarter of each command's
# kills (and one at least) must interrupt it, or the run fails.
#
# Usage: crash_consistency.sh CLI KILLS [sqlite|postgres]...
# PostgreSQL needs QV_TEST_PG and PGPASSFILE (scripts/with-postgres.sh).
# Without QV_TEST_PG it is skipped with a note, unless QV_REQUIRE_PG or CI is
# set; with QV_TEST_PG set, a server that cannot be reached fails the run.
# Prints one line of figures per command and engine; exits 1 on the first
# inconsistency.
set -uo pipefail
CLI=$1
KILLS=$2
shift 2
ENGINES=("$@")
[ ${#ENGINES[@]} -eq 0 ] && ENGINES=(sqlite postgres)

WORK=$(mktemp -d /tmp/qv-crash.XXXXXX)
MAIN=$$
trap 'rm -rf "$WORK"' EXIT
# fail() inside a command substitution ends the whole run.
trap 'exit 1' TERM
export QV_PASSWORD_HASH_COST=min
unset QUORVANT_PASSWORD
MIN_CUT=$(((KILLS + 3) / 4))
SCALE=100

fail() {
  echo "FAILED ($ENGINE, $COMMAND, kill $KILL): $*" >&2
  [ "$BASHPID" != "$MAIN" ] && kill -TERM "$MAIN" 2>/dev/null
  exit 1
}

# The figures line of a command, after checking that enough kills interrupted it.
report() {
  echo "$ENGINE $1: $2 of $KILLS kills survived ($CUT interrupted the command before its end)"
  [ "$CUT" -ge "$MIN_CUT" ] || fail "only $CUT of $KILLS kills came before the command ended (at least $MIN_CUT needed)"
}

# A random pause of up to $1 milliseconds, as seconds for sleep.
pause() { printf '0.%03d' $((RANDOM % $1)); }

cli() { "$CLI" --settings "$WORK/settings.conf" $WHERE --password vomek --prefix "$PREFIX" "$@" </dev/null; }
# The same in place of the shell, so that `background post ... &` leaves the
# program's own process id in $! for the kill.
background() { exec "$CLI" --settings "$WORK/settings.conf" $WHERE --password vomek --prefix "$PREFIX" "$@" </dev/null; }

# Kills the command started in the background as $! after a random pause of
# up to $2 milliseconds, scaled by SCALE percent; on PostgreSQL every other
# kill ends the command's server backend instead. A kill that came after the
# command had ended halves the later pauses, so that a machine faster than the
# pauses assume still interrupts the command.
interrupt() {
  local pid=$1
  local bound=$(($2 * SCALE / 100))
  [ "$bound" -lt 10 ] && bound=10
  sleep "$(pause "$bound")"
  if [ "$ENGINE" = postgres ] && [ $((KILL % 2)) -eq 1 ]; then
    # Only the backends working on this run's organisation: other tests share the server.
    psql "$QV_TEST_PG" -qAtc "SELECT pg_terminate_backend(pid) FROM pg_stat_activity
      WHERE datname = 'VIDoredozi' AND application_name <> 'psql' AND pid <> pg_backend_pid()
        AND query LIKE '%CRS012%'" >/dev/null 2>&1
  else
    kill -9 "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  # A command that had already finished was not interrupted.
  if [ $? -ne 0 ]; then
    CUT=$((CUT + 1))
  else
    SCALE=$((SCALE / 2))
    [ "$SCALE" -lt 1 ] && SCALE=1
  fi
  return 0
}

# Read whole before matching: grep -q stops reading early, and the broken
# pipe would count as a failure under pipefail.
need_recalc() { [[ "$(cli info 2>/dev/null)" == *'"NeedRecalc": true'* ]]; }
# A table's records as JSON lines; a dump that fails ends the run.
dump() {
  local out
  out=$(cli dump "$1" 2>&1) || fail "dump $1: $(head -c 400 <<<"$out")"
  printf '%s\n' "$out"
}
count() {
  local out
  out=$(dump "$1") || exit 1
  grep -c '^{' <<<"$out"
}

check_integrity() {
  local out
  out=$(cli check --integrity 2>&1) || fail "check --integrity: $out"
}

setup() {
  rm -rf "$WORK/data" "$WORK/settings.conf"
  if [ "$ENGINE" = postgres ]; then
    local port
    port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$QV_TEST_PG")
    WHERE="--server postgres@127.0.0.1:$port"
    PREFIX=CRS0126
    psql "$QV_TEST_PG" -qc 'CREATE DATABASE "VIDoredozi"' >/dev/null 2>&1
    # An organisation of its own, so the tables never meet another test's.
    "$CLI" --settings "$WORK/settings.conf" $WHERE profile-show DEM 2>/dev/null | sed 's/^code = DEM$/code = CRS/' \
      >"$WORK/crs.qvp"
    "$CLI" --settings "$WORK/settings.conf" $WHERE profile-delete CRS >/dev/null 2>&1
    "$CLI" --settings "$WORK/settings.conf" $WHERE profile-import "$WORK/crs.qvp" >/dev/null ||
      fail "the profile CRS cannot be stored"
    psql "$QV_TEST_PG" -d VIDoredozi -qAtc "SELECT 'DROP TABLE \"' || tablename || '\";' FROM pg_tables
      WHERE tablename LIKE 'CRS012%'" 2>/dev/null | psql "$QV_TEST_PG" -d VIDoredozi -q >/dev/null 2>&1
  else
    WHERE="--data $WORK/data"
    PREFIX=DEM0126
  fi
  cli create >/dev/null 2>&1 || fail "create"
  printf '%s\n' '{"No":1920,"GroupNo":1,"NativeName":"Bank","ForeignName":"Bank","Balance":true}' \
    '{"No":2050,"GroupNo":2,"NativeName":"Other equity","ForeignName":"Annen egenkapital","Balance":true}' \
    '{"No":3000,"GroupNo":3,"NativeName":"Sales","ForeignName":"Salg","Balance":false}' >"$WORK/accounts.jsonl"
  cli load A "$WORK/accounts.jsonl" >/dev/null || fail "load of the accounts"
  # The year end closes the year's result into other equity.
  cli options --set ResultAccount=2050 >/dev/null || fail "the result account cannot be set"
}

# A post file of $2 two-line vouchers whose keys and texts start with $1.
voucher_file() {
  local file="$WORK/post-$1.csv" v
  echo "voucher;date;period;currency;text;account;dept;dim1;dim2;dim3;debit;credit" >"$file"
  for ((v = 1; v <= $2; v++)); do
    echo "$1-$v;1503;3;;Sale $1-$v;1920;;;;;$v.25;"
    echo "$1-$v;1503;3;;Sale $1-$v;3000;100;;;;;$v.25"
  done >>"$file"
  echo "$file"
}

run_post() {
  CUT=0
  SCALE=100
  local vouchers=200 survived=0 file before now lines
  for ((KILL = 1; KILL <= KILLS; KILL++)); do
    file=$(voucher_file "p$KILL" $vouchers)
    before=$(count V)
    background post "$file" >/dev/null 2>&1 &
    interrupt $! 400
    check_integrity
    now=$(count V)
    [ "$now" -ge "$before" ] && [ "$now" -le $((before + vouchers)) ] || fail "$before vouchers before, $now after"
    lines=$(dump T | grep -c "\"TextNo\"")
    [ "$lines" -eq $((2 * now)) ] || fail "$now vouchers but $lines lines"
    if [ "$now" -gt "$before" ] && ! need_recalc; then fail "vouchers were saved but NeedRecalc is not set"; fi
    cli post "$file" --resume >/dev/null 2>&1 || fail "post --resume after the kill"
    [ "$(count V)" -eq $((before + vouchers)) ] || fail "after --resume $(count V) vouchers, not $((before + vouchers))"
    check_integrity
    survived=$((survived + 1))
  done
  report post "$survived"
}

run_load() {
  CUT=0
  SCALE=100
  local records=300 survived=0 before now file n
  for ((KILL = 1; KILL <= KILLS; KILL++)); do
    file="$WORK/load-$KILL.jsonl"
    for ((n = 0; n < records; n++)); do
      printf '{"No":%d,"GroupNo":1,"NativeName":"Loaded %d","ForeignName":"Lastet","Balance":true}\n' \
        $((100000 + KILL * 1000 + n)) "$n"
    done >"$file"
    before=$(count A)
    background load A "$file" >/dev/null 2>&1 &
    interrupt $! 600
    check_integrity
    now=$(count A)
    [ "$now" -eq "$before" ] || [ "$now" -eq $((before + records)) ] || fail "$before accounts before, $now after"
    survived=$((survived + 1))
  done
  report load "$survived"
}

# What a recalculation may write: the balances and counts of every record,
# the repairs of groups and option bits, the year stamps and bits of the lines.
balances() {
  local t
  for t in A G L H D T; do dump $t; done
}

# A recalculation's findings, without its counts and times.
findings() { grep -v -E '^(Balances recalculated|Recalculate: Errors)' | sed -E 's/[0-9]+ error/N error/' | sort -u; }

run_recalc() {
  CUT=0
  SCALE=100
  local survived=0 before middle after marked out status known
  known=$(cli recalc 2>&1 | findings)
  for ((KILL = 1; KILL <= KILLS; KILL++)); do
    # New lines make the stored balances stale, so a whole run changes them.
    cli post "$(voucher_file "r$KILL" 3)" >/dev/null 2>&1 || fail "post before the recalculation"
    before=$(balances)
    background recalc >/dev/null 2>&1 &
    interrupt $! 800
    check_integrity
    middle=$(balances)
    marked=no
    need_recalc && marked=yes
    # The recalculation after the kill finds what one before it found (a fresh
    # accounting's debtor groups lack their collective account), nothing more.
    out=$(cli recalc 2>&1)
    status=$?
    [ $status -le 1 ] && [ "$(findings <<<"$out")" = "$known" ] ||
      fail "recalc after the kill (status $status): $(head -c 400 <<<"$out")"
    after=$(balances)
    [ "$middle" = "$before" ] || [ "$middle" = "$after" ] || {
      diff <(echo "$middle") <(echo "$after") | cut -c1-400 | head -6 >&2
      fail "the balances are neither the old nor the new ones"
    }
    [ "$middle" = "$after" ] || [ $marked = yes ] || fail "the balances are the old ones but NeedRecalc is not set"
    survived=$((survived + 1))
  done
  report recalc "$survived"
}

next_cli() { "$CLI" --settings "$WORK/settings.conf" $WHERE --password vomek --prefix "$NEXT" "$@" </dev/null; }
# Next year's table $1 without the stamps every run renews; a dump that fails ends the run.
next_dump() {
  local out
  out=$(next_cli dump "$1" 2>&1) || fail "dump of next year's $1: $(head -c 400 <<<"$out")"
  sed -E 's/"(LastModified|DateAdded)":"[^"]*"//g' <<<"$out"
}

# Next year's tables that `year-end copy` writes.
copied_tables() {
  local t
  for t in A L G H O; do next_dump $t; done
}

run_year_end_copy() {
  CUT=0
  SCALE=100
  local survived=0 n out before middle after
  local year=${PREFIX: -2}
  NEXT="${PREFIX%??}$(printf '%02d' $((10#$year + 1)))"
  cli year-end create --yes >/dev/null 2>&1 || fail "year-end create"
  for ((KILL = 1; KILL <= KILLS; KILL++)); do
    # New accounts and debtors this year, so that a whole run adds to both tables.
    for ((n = 0; n < 150; n++)); do
      printf '{"No":%d,"GroupNo":1,"NativeName":"Copied %d","Balance":true}\n' $((200000 + KILL * 1000 + n)) "$n"
    done >"$WORK/copy-accounts.jsonl"
    for ((n = 0; n < 150; n++)); do
      printf '{"No":%d,"GroupNo":1,"Name":"Debtor %d"}\n' $((-(20000 + KILL * 1000 + n))) "$n"
    done >"$WORK/copy-debcred.jsonl"
    cli load A "$WORK/copy-accounts.jsonl" >/dev/null 2>&1 || fail "load of accounts before the copy"
    cli load L "$WORK/copy-debcred.jsonl" >/dev/null 2>&1 || fail "load of debtors before the copy"
    before=$(copied_tables)
    background year-end copy --yes --no-texts >/dev/null 2>&1 &
    interrupt $! 150
    out=$(next_cli check --integrity 2>&1) || fail "check --integrity of next year: $out"
    middle=$(copied_tables)
    out=$(cli year-end copy --yes --no-texts 2>&1) || fail "year-end copy after the kill: $(head -c 400 <<<"$out")"
    after=$(copied_tables)
    [ "$before" != "$after" ] || fail "the copy added nothing"
    [ "$middle" = "$before" ] || [ "$middle" = "$after" ] || {
      diff <(echo "$middle") <(echo "$after") | cut -c1-300 | head -8 >&2
      fail "next year's tables are neither as before nor as after the copy"
    }
    survived=$((survived + 1))
  done
  report "year-end copy" "$survived"
}

run_year_end() {
  CUT=0
  SCALE=100
  local survived=0 t out after
  cli year-end copy --yes --tables A,L,H,G >/dev/null 2>&1 || fail "year-end copy"
  for ((KILL = 1; KILL <= KILLS; KILL++)); do
    # New figures this year, so that a whole run changes next year's opening balances.
    cli post "$(voucher_file "y$KILL" 2)" >/dev/null 2>&1 || fail "post before the year end"
    declare -A before=() middle=()
    for t in A L C; do before[$t]=$(next_dump $t); done
    # The new voucher makes this year's balances stale: the run recalculates them first.
    background year-end balances >/dev/null 2>&1 &
    interrupt $! 600
    out=$(next_cli check --integrity 2>&1) || fail "check --integrity of next year: $out"
    for t in A L C; do middle[$t]=$(next_dump $t); done
    out=$(cli year-end balances 2>&1) || fail "year-end balances after the kill: $(head -c 600 <<<"$out")"
    for t in A L C; do
      after=$(next_dump $t)
      [ "${middle[$t]}" = "${before[$t]}" ] || [ "${middle[$t]}" = "$after" ] || {
        diff <(echo "${middle[$t]}" | tr "," "\n") <(echo "$after" | tr "," "\n") | head -20 >&2
        fail "next year's table $t is neither as before nor as after the carry-forward"
      }
      # The new voucher moved the bank's balance: a whole run changes the accounts.
      [ $t != A ] || [ "${before[A]}" != "$after" ] || fail "the carry-forward changed no opening balance"
    done
    survived=$((survived + 1))
  done
  report "year-end balances" "$survived"
}

# The tables a restore replaces that no reading command stamps.
restored_tables() {
  local t
  for t in A L H G V T X C; do dump $t; done
}

run_restore() {
  CUT=0
  SCALE=100
  local survived=0 before middle after backup_state
  local folder="$WORK/backup"
  mkdir -p "$folder"
  cli backup "$folder" --yes >/dev/null 2>&1 || fail "backup"
  backup_state=$(restored_tables)
  for ((KILL = 1; KILL <= KILLS; KILL++)); do
    # A voucher after the backup, so that a whole restore changes the tables.
    cli post "$(voucher_file "b$KILL" 2)" >/dev/null 2>&1 || fail "post before the restore"
    before=$(restored_tables)
    background restore "$folder" --yes >/dev/null 2>&1 &
    interrupt $! 400
    check_integrity
    middle=$(restored_tables)
    cli restore "$folder" --yes >/dev/null 2>&1 || fail "restore after the kill"
    after=$(restored_tables)
    [ "$after" = "$backup_state" ] || fail "a whole restore did not bring back the backup"
    [ "$middle" = "$before" ] || [ "$middle" = "$after" ] || {
      diff <(echo "$middle") <(echo "$after") | cut -c1-400 | head -6 >&2
      fail "the tables are neither as before nor as the backup left them"
    }
    survived=$((survived + 1))
  done
  report restore "$survived"
}

for ENGINE in "${ENGINES[@]}"; do
  COMMAND=setup
  KILL=0
  if [ "$ENGINE" = postgres ]; then
    if [ -z "${QV_TEST_PG:-}" ]; then
      [ -n "${QV_REQUIRE_PG:-}${CI:-}" ] && fail "PostgreSQL is required here but QV_TEST_PG is not set"
      echo "postgres: skipped, QV_TEST_PG is not set (run under scripts/with-postgres.sh)"
      continue
    fi
    command -v psql >/dev/null || fail "QV_TEST_PG is set but psql is not installed"
    psql "$QV_TEST_PG" -qAtc 'SELECT 1' >/dev/null 2>&1 || fail "QV_TEST_PG is set but the server cannot be reached"
  fi
  setup
  for COMMAND in post load recalc year_end_copy year_end restore; do "run_$COMMAND"; done
done
