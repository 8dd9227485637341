#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh, which also runs lintian,
# desktop-file-validate and appstreamcli), installs it with apt-get, uses the
# installed programs as a new user would in a throwaway HOME, then removes the
# package and checks that nothing of it is left. Needs root or sudo; any
# installed copy of the package is removed first. With a FILE.deb argument,
# that package is checked instead of a new one built.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
APT=($SUDO apt-get -o DPkg::Lock::Timeout=600 -y -q)
PACKAGE=quorvant-accounts

deb=${1:-$(bash scripts/package.sh | tail -1)}
version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package-check.sh: $*" >&2
  exit 1
}

if dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q "ok installed"; then
  "${APT[@]}" remove --purge "$PACKAGE" >/dev/null
fi
"${APT[@]}" install "$(realpath "$deb")" >/dev/null
dpkg -L "$PACKAGE" >"$work/paths"
echo "Installed $PACKAGE $version: $(wc -l <"$work/paths") paths"

# The programs of the package, not of a build folder.
for program in quorvant-cli quorvant-accounts; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  ! grep -q -F "$PWD" "/usr/bin/$program" || fail "/usr/bin/$program names the checkout $PWD"
  [ "$("$program" --version)" = "$program (Quorvant Accounts) $version" ] || fail "$program --version: $("$program" --version)"
  [ -f "/usr/share/man/man1/$program.1.gz" ] || fail "no manual page of $program"
done
desktop-file-validate /usr/share/applications/org.quorvant.Accounts.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.quorvant.Accounts.metainfo.xml >/dev/null
bash -c 'source /usr/share/bash-completion/completions/quorvant-cli
         COMP_WORDS=(quorvant-cli rec); COMP_CWORD=1; _quorvant_cli; [ "${COMPREPLY[*]}" = recalc ]' ||
  fail "the bash completion does not complete \"rec\" to recalc"

# A user of his own: a new HOME, the base folders at their defaults.
as_user() {
  local home=$1
  shift
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen "$@"
}
new_home() {
  mkdir -p "$1/run" "$1/Desktop"
  chmod 700 "$1/run"
}

cli_home="$work/cli"
new_home "$cli_home"
as_user "$cli_home" quorvant-cli demo --with-data >/dev/null
as_user "$cli_home" QUORVANT_PASSWORD=vomek quorvant-cli report general-ledger --format pdf --output "$cli_home/gl.pdf" >/dev/null
[ -s "$cli_home/gl.pdf" ] || fail "the general ledger report wrote nothing"
[ -f "$cli_home/.local/share/Quorvant/Accounts/VIDoredozi.db" ] || fail "the CLI's data is not in the XDG data folder"

# The first start of the desktop program, through the menu entry's Exec line.
desktop_home="$work/desktop"
new_home "$desktop_home"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.quorvant.Accounts.desktop)
as_user "$desktop_home" timeout 120 $exec_line --quit-after-start 2>"$work/desktop.err" ||
  { cat "$work/desktop.err" >&2; fail "the desktop program did not start and end by itself"; }
settings="$desktop_home/.config/Quorvant/Accounts.conf"
[ -f "$desktop_home/.local/share/Quorvant/Accounts/VIDoredozi.db" ] || fail "no database in the XDG data folder"
# The demo organisation was stored and preselected: the main window keeps its
# choice (the first organisation and office) when it closes.
grep -q '^LastOffice=0' "$settings" || fail "no office was preselected: $(cat "$settings")"
as_user "$desktop_home" quorvant-cli profiles | grep -q . || fail "the first start stored no organisation"
# The package's menu entry is the program's: only the desktop gets a launcher.
[ -f "$desktop_home/Desktop/quorvant-lan-accounts.desktop" ] || fail "no desktop launcher"
! ls "$desktop_home"/.local/share/applications/*.desktop 2>/dev/null || fail "a second menu entry was written"
echo "The installed programs ran in a throwaway HOME"

"${APT[@]}" remove --purge "$PACKAGE" >/dev/null
left=()
while read -r path; do
  # A folder the package shared with others stays, owned by them.
  if [ -e "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then left+=("$path"); fi
done <"$work/paths"
[ ${#left[@]} -eq 0 ] || fail "left after removing the package: ${left[*]}"
echo "Removed $PACKAGE: none of its paths is left"
