#!/usr/bin/env bash
# Builds the Debian package of Quorvant Accounts in build-package (a release
# tree of its own: the two programs and the files around them, no tests),
# checks it with lintian, desktop-file-validate and appstreamcli, and prints
# the package's path on the last line. Install it with
#   sudo apt install ./build-package/quorvant-accounts_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The same compiler cache settings as the test command, so that a second
# package build (and CI's, from a fresh clone) compiles only what changed.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Debian's hardening flags, without debug information (the binaries are
# stripped anyway) and without the checkout's path, which would keep a clone
# in another folder from the cache; warnings are not errors here, as these
# flags bring warnings of their own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS=""
for flag in $(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS); do
  case "$flag" in -g | -ffile-prefix-map=*) ;; *) CXXFLAGS+="$flag " ;; esac
done
cmake -S . -B build-package -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_INSTALL_PREFIX=/usr -DQV_PACKAGING=ON -DQV_WERROR=OFF \
  -DQV_BUILD_DESKTOP=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build-package
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/*.deb)

# The checks of the package and of its menu entry and metadata.
lintian --fail-on error "$deb"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
# Only the package's own paths: nothing outside /usr.
if dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr\(/\|$\)' | grep -v '^\./$'; then
  echo "package.sh: the package holds files outside /usr" >&2
  exit 1
fi
echo "$deb"
