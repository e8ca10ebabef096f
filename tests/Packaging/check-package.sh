#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it as a package
# reviewer would: its file list, its dependencies, lintian (no errors), and the
# desktop entry and AppStream metadata it carries. Exit 77 (skipped) without dpkg-deb.
#
#   tests/Packaging/check-package.sh <build folder>
set -uo pipefail
build=$1
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not installed: skipped"; exit 77; }

work=$(mktemp -d /tmp/zuv-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! (cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$(ls "$work"/zuvtone_*_amd64.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no zuvtone_<version>_amd64.deb"; exit 1; }
echo "built $(basename "$deb") ($(du -h "$deb" | cut -f1))"

# File list: the programs, the desktop integration, the seed of the data folder.
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for f in ./usr/bin/zuvtone ./usr/bin/zuvtool \
         ./usr/share/applications/org.zuvtone.Zuvtone.desktop \
         ./usr/share/metainfo/org.zuvtone.Zuvtone.metainfo.xml \
         ./usr/share/mime/packages/zuvtone.xml \
         ./usr/share/icons/hicolor/scalable/apps/org.zuvtone.Zuvtone.svg \
         ./usr/share/icons/hicolor/48x48/apps/org.zuvtone.Zuvtone.png \
         ./usr/share/man/man1/zuvtone.1.gz ./usr/share/man/man1/zuvtool.1.gz \
         ./usr/share/doc/zuvtone/copyright \
         ./usr/share/zuvtone/seed/zuv-service.dat; do
    grep -qxF "$f" "$work/files" || fail "missing $f"
done
grep -v '^\./usr/' "$work/files" | grep -vxF './' && fail "files outside /usr"

# Dependencies: computed from the binaries, plus the programs the program starts.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libc6 libpulse0 libstdc++6 mpg123; do
    grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d"
done

# Lintian: warnings are reported, errors fail.
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
    cat "$work/lintian.log"
    grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors"
fi

# The desktop entry and the metadata as installed.
dpkg-deb -x "$deb" "$work/root"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/root/usr/share/applications/org.zuvtone.Zuvtone.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.zuvtone.Zuvtone.metainfo.xml" || fail "appstreamcli validate"
fi
if command -v xmllint >/dev/null; then
    xmllint --noout "$work/root/usr/share/mime/packages/zuvtone.xml" || fail "MIME definition is not XML"
fi

[ $failures -eq 0 ] && echo "package checks passed"
exit $((failures > 0))
