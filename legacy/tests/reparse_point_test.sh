#!/bin/sh
# Wine 8 cannot make junctions, but it reports a host symbolic link to a
# folder as a reparse point. The link is made here, on the host, inside a
# tree the uninstaller removes; the test program then checks that what the
# link points at survives.
#   reparse_point_test.sh <wine-run> <legacy_tests.exe>
[ -n "$WINEPREFIX" ] || { echo "reparse_point_test: WINEPREFIX is not set"; exit 1; }
root="$WINEPREFIX/drive_c/VdLegacyLinkTest"
rm -rf "$root"
mkdir -p "$root/Tree" "$root/Outside"
echo old >"$root/Tree/own.txt"
echo keep >"$root/Outside/precious.txt"
ln -s "$root/Outside" "$root/Tree/link"
VD_LEGACY_LINKED_TREE='C:\VdLegacyLinkTest' "$1" "$2" --gtest_filter='LinkedTree.*'
code=$?
rm -rf "$root"
exit $code
