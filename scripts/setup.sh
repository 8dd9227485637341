#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: packages
# already present are left as they are and the package lists are refreshed at
# most once a day.
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache g++ pkg-config clang-14 libclang-rt-14-dev
  libsqlite3-dev libpq-dev libicu-dev libsodium-dev libfmt-dev nlohmann-json3-dev
  libzip-dev zipcmp zipmerge ziptool
  qt6-base-dev qt6-svg-dev qt6-tools-dev libgl1-mesa-dev
  googletest libgtest-dev libgmock-dev
  libxlsxwriter-dev libxml2-dev libxml2-utils
  postgresql postgresql-contrib unzip poppler-utils hledger
  # The Debian package (scripts/package.sh): its icons and manual pages, CPack's
  # dependency lookup, and the checks of the package, its menu entry and metadata.
  librsvg2-bin help2man file dpkg-dev fakeroot
  lintian desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
stamp=/var/lib/apt/periodic/update-success-stamp
if [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440 2>/dev/null)" ] || ! apt-cache policy "${missing[0]}" | grep -q Candidate; then
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
fi
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
