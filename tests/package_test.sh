#!/usr/bin/env bash
# The Debian package as a user meets it: built with scripts/package, checked
# with lintian (no errors), desktop-file-validate and appstreamcli, installed
# with apt-get, run from its installed path, and removed again.
# Needs root (or sudo) for apt-get. Usage: tests/package_test.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

deb="$("$here/scripts/package" "$@" | tail -n 1)"
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb --contents "$deb"
# Every dependency came from dpkg-shlibdeps: the window needs Qt, both need libc.
depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libc6 libqt6widgets6 libstdc++6; do
  grep -q "$lib" <<<"$depends" || { echo "Depends lacks $lib: $depends"; exit 1; }
done

# lintian: errors fail the test; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"

work="$(mktemp -d)"
trap '$sudo apt-get remove -y -qq tolvane >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg-deb --extract "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.tolvane.Tolvane.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.tolvane.Tolvane.metainfo.xml"

# apt-get waits for a dpkg lock another install holds.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
  -o DPkg::Lock::Timeout=300 "$(realpath "$deb")" >/dev/null
[[ -x /usr/bin/tolvane && -x /usr/bin/tolvane-scan ]]
/usr/bin/tolvane-scan --version
[[ "$(/usr/bin/tolvane-scan --version)" == "tolvane-scan "* ]]
[[ "$(/usr/bin/tolvane --version)" == "tolvane "* ]]
[[ "$(/usr/bin/tolvane --help | head -n 1)" == "usage: tolvane [DIR]" ]]
# A DIR that cannot be walked is an error before any window opens.
code=0; QT_QPA_PLATFORM=offscreen /usr/bin/tolvane "$work/none" 2>/dev/null || code=$?
[[ $code -eq 1 ]] || { echo "tolvane with a missing DIR: status $code"; exit 1; }
man -w tolvane-scan >/dev/null
man -w tolvane >/dev/null

# A small walk from the installed program.
mkdir -p "$work/tree/a/b"
printf '%2000s' x >"$work/tree/a/one"
printf '%3000s' x >"$work/tree/a/b/two"
out="$(/usr/bin/tolvane-scan --tree --summary "$work/tree")"
echo "$out"
grep -q "^  a    5,000 $" <<<"$out" || { echo "unexpected walk output"; exit 1; }
grep -q "Total number of files:" <<<"$out"
# The map painter is a module the installed program finds beside itself.
/usr/bin/tolvane-scan --map "$work/map.png" --map-size 64x48 "$work/tree" >/dev/null
[[ "$(head -c 4 "$work/map.png" | od -An -c | tr -d ' ')" == "211PNG" ]] || { echo "no map from the package"; exit 1; }

DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=300 tolvane >/dev/null
[[ ! -e /usr/bin/tolvane-scan ]]
echo "package test passed"
