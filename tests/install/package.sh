#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the .deb from the build as `make package` does and checks it: the
# control fields, the run-time dependencies, a stripped and hardened
# executable, and lintian without errors or warnings.
# Usage: package.sh <build directory> <cpack>
set -euo pipefail
build=$1
cpack=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/talvero-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack schlug fehl"; }
debs=("$work"/talvero_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "kein talvero_*.deb in $work"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Section)" = misc ] || fail "Section ist nicht misc"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6charts6 libsqlite3-0 libc6 qt6-qpa-plugins libqt6svg6 qt6-translations-l10n fonts-liberation2; do
    grep -Eq "(^|, )$p( |,|$)" <<< "$depends" || fail "Depends nennt $p nicht: $depends"
done

dpkg-deb -x "$deb" "$work/root"
exe=$work/root/usr/bin/talvero
file -b "$exe" | grep -q 'pie executable' || fail "kein PIE: $(file -b "$exe")"
file -b "$exe" | grep -q ', stripped' || fail "nicht gestrippt: $(file -b "$exe")"
readelf -lW "$exe" | grep -q GNU_RELRO || fail "ohne RELRO"
readelf -dW "$exe" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "ohne BIND_NOW"

lintian --fail-on error,warning --display-info "$deb" > "$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian meldet Fehler oder Warnungen"; }
cat "$work/lintian.log"
echo "$(basename "$deb"): $(stat -c %s "$deb") Bytes, installiert $(dpkg-deb -f "$deb" Installed-Size) KiB"
