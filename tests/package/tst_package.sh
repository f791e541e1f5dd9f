#!/usr/bin/env bash
# The Debian package of this build, made by scripts/package.sh and unpacked into a scratch root
# (never installed into the system): its files are where the desktop looks for them, the launcher
# and the AppStream metainfo pass their validators, the manual page formats cleanly, and the
# program runs from there.
# Arguments: the build folder and the project's version.
set -euo pipefail
build=$1
version=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d /tmp/kvarta-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

deb=$(KVARTA_BUILD_DIR=$build KVARTA_PACKAGE_DIR=$scratch/out KVARTA_PACKAGE_NO_BUILD=1 \
      bash "$top/scripts/package.sh" 2>"$scratch/package.log") || { cat "$scratch/package.log"; exit 1; }
[ -f "$deb" ] || { cat "$scratch/package.log"; echo "FAIL: no package ($deb)"; exit 1; }
echo "package: $(basename "$deb")"

[ "$(dpkg-deb --field "$deb" Package)" = kvarta ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb --field "$deb" Version)"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# Linked libraries come from dpkg-shlibdeps, the embedded engine and the SQL drivers are named.
for p in libqt6widgets6 libfbclient2 firebird3.0-server-core libqt6sql6-mysql; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kvarta \
         usr/share/applications/org.kvarta.Kvarta.desktop \
         usr/share/icons/hicolor/scalable/apps/org.kvarta.Kvarta.svg \
         usr/share/metainfo/org.kvarta.Kvarta.metainfo.xml \
         usr/share/man/man1/kvarta.1 \
         usr/libexec/kvarta/kvarta-xlsreader; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
[ -x "$root/usr/bin/kvarta" ] || fail "/usr/bin/kvarta is not executable"
# The .xls reader the program starts (found beside it, ../libexec/kvarta/) reads a workbook.
"$root/usr/libexec/kvarta/kvarta-xlsreader" sheets "$top/tests/fixtures/workbooks/reader-lo.xls" >"$scratch/sheets" \
  || fail "kvarta-xlsreader failed"
[ -s "$scratch/sheets" ] || fail "kvarta-xlsreader wrote nothing"

# The program from the unpacked root, without a display.
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/kvarta" --version) || fail "kvarta --version failed"
[ "$got" = "kvarta $version" ] || fail "kvarta --version said '$got'"

desktop-file-validate "$root/usr/share/applications/org.kvarta.Kvarta.desktop" || fail "desktop file"
grep -qx 'Exec=kvarta %f' "$root/usr/share/applications/org.kvarta.Kvarta.desktop" || fail "launcher's Exec"
grep -qx 'Icon=org.kvarta.Kvarta' "$root/usr/share/applications/org.kvarta.Kvarta.desktop" || fail "launcher's Icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kvarta.Kvarta.metainfo.xml" || fail "metainfo"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.kvarta.Kvarta.metainfo.xml" || fail "metainfo release"
# The manual page: no formatter warnings, the version in its footer (tst_commandline checks that
# it lists the commands).
warnings=$(groff -man -ww -z "$root/usr/share/man/man1/kvarta.1" 2>&1)
[ -z "$warnings" ] || fail "manual page: $warnings"
man=$(groff -man -Tutf8 "$root/usr/share/man/man1/kvarta.1" 2>/dev/null)
[[ "$man" == *"Kvarta $version"* ]] || fail "manual page lacks the version"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "package checks passed"
