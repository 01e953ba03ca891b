#!/usr/bin/env bash
# The two Debian packages as users meet them: built with scripts/package,
# checked with lintian (no errors), desktop-file-validate and appstreamcli;
# tolvane-cli shown to bring in no Qt package (apt-get simulates installing it
# on a system that has nothing installed, so what it lists is everything it
# needs), installed alone with apt-get, run, then tolvane installed beside it,
# run, and both removed again.
# Needs root (or sudo) for apt-get. Usage: tests/package_test.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
apt() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@"; }
fail() { echo "$*"; exit 1; }

debs="$("$here/scripts/package" "$@" | tail -n 2)"
cli="$(realpath "$(grep '/tolvane-cli_[^/]*\.deb$' <<<"$debs")")"
window="$(realpath "$(grep '/tolvane_[^/]*\.deb$' <<<"$debs")")"
for deb in "$cli" "$window"; do
  echo "package: $deb"
  dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
  dpkg-deb --contents "$deb"
done

# Every library dependency came from dpkg-shlibdeps: the window needs Qt and
# the command line's package of the same version; the command line no Qt.
cli_depends="$(dpkg-deb --field "$cli" Depends)"
window_depends="$(dpkg-deb --field "$window" Depends)"
for lib in libc6 libstdc++6 libsqlite3-0; do
  grep -q "$lib" <<<"$cli_depends" || fail "tolvane-cli's Depends lacks $lib: $cli_depends"
done
grep -qi qt <<<"$cli_depends" && fail "tolvane-cli depends on Qt: $cli_depends"
for dep in libqt6widgets6 "tolvane-cli (= $(dpkg-deb --field "$cli" Version))"; do
  grep -qF "$dep" <<<"$window_depends" || fail "tolvane's Depends lacks $dep: $window_depends"
done
# What installing each would bring onto a system with nothing installed: the
# whole closure of its dependencies, whatever this machine has already.
work="$(mktemp -d)"
: >"$work/empty-status"
closure() {
  apt-get install -s -o Dir::State::status="$work/empty-status" "$@" 2>&1 |
    awk '/^Inst /{print $2}'
}
cli_closure="$(closure "$cli")"
echo "tolvane-cli needs: $(tr '\n' ' ' <<<"$cli_closure")"
grep -q '^tolvane-cli$' <<<"$cli_closure" || fail "the simulation did not resolve tolvane-cli"
grep -i qt <<<"$cli_closure" && fail "installing tolvane-cli brings in Qt"
grep -q '^libqt6widgets6$' <<<"$(closure "$cli" "$window")" ||
  fail "the simulation sees no Qt even for the window"

# lintian: errors fail the test; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$cli" "$window"

trap 'apt remove tolvane tolvane-cli >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg-deb --extract "$cli" "$work/cli"
dpkg-deb --extract "$window" "$work/window"
# The nightly record's timer and service, for the system and for a user.
for kind in system user; do
  for unit in tolvane-record@.service tolvane-record@.timer; do
    [[ -f "$work/cli/usr/lib/systemd/$kind/$unit" ]] || fail "tolvane-cli lacks $kind unit $unit"
  done
done
if command -v systemd-analyze >/dev/null; then
  # A template is checked through an instance of it.
  mkdir -p "$work/units"
  for unit in service timer; do
    cp "$work/cli/usr/lib/systemd/system/tolvane-record@.$unit" "$work/units/tolvane-record@srv.$unit"
  done
  systemd-analyze verify --man=no "$work/units/tolvane-record@srv.timer" 2>&1 |
    grep -v "is not executable" | grep . && fail "systemd-analyze finds fault with the units"
fi
# The program itself links no Qt library, whatever the package says.
objdump -p "$work/cli/usr/bin/tolvane-scan" | grep NEEDED | grep -i qt &&
  fail "tolvane-scan links Qt"
desktop-file-validate "$work/window/usr/share/applications/org.tolvane.Tolvane.desktop"
appstreamcli validate --no-net "$work/window/usr/share/metainfo/org.tolvane.Tolvane.metainfo.xml"
grep -q "<project_license>MIT</project_license>" \
  "$work/window/usr/share/metainfo/org.tolvane.Tolvane.metainfo.xml"

mkdir -p "$work/tree/a/b"
printf '%2000s' x >"$work/tree/a/one"
printf '%3000s' x >"$work/tree/a/b/two"

# The command line alone, as on a server.
apt install "$cli" >/dev/null
[[ -x /usr/bin/tolvane-scan && ! -e /usr/bin/tolvane ]] || fail "tolvane-cli installed the wrong programs"
dpkg -l | awk '$1 == "ii" {print $2}' >"$work/installed"
/usr/bin/tolvane-scan --version
[[ "$(/usr/bin/tolvane-scan --version | head -n 1)" == "tolvane-scan "* ]]
/usr/bin/tolvane-scan --version | grep -q "MIT License" || fail "--version does not name the licence"
man -w tolvane-scan >/dev/null
out="$(/usr/bin/tolvane-scan --tree --summary "$work/tree")"
echo "$out"
grep -q "^  a    5,000 $" <<<"$out" || fail "unexpected walk output"
grep -q "Total number of files:" <<<"$out"
# The history, as the nightly service records it.
/usr/bin/tolvane-scan --record --summary --history-db "$work/h.sqlite" "$work/tree" >/dev/null
[[ "$(/usr/bin/tolvane-scan --runs --history-db "$work/h.sqlite" | cut -f 3)" == 5000 ]] ||
  fail "the installed tolvane-scan does not remember a run"
# --map needs the window's package, and says so before walking.
code=0
msg="$(/usr/bin/tolvane-scan --map "$work/map.png" "$work/tree" 2>&1 >/dev/null)" || code=$?
echo "$msg"
[[ $code -eq 1 && "$msg" == *"package tolvane"* && ! -e "$work/map.png" ]] ||
  fail "--map without the window's package: status $code, $msg"
# The completions are where each shell looks for them.
bash -c 'source /usr/share/bash-completion/bash_completion
         __load_completion tolvane-scan && complete -p tolvane-scan' | grep -q "_tolvane" ||
  fail "bash-completion does not find tolvane-scan's completion"
if command -v zsh >/dev/null; then
  zsh -fc 'for d in $fpath; do [[ -r $d/_tolvane-scan ]] && exit 0; done; exit 1' ||
    fail "zsh does not find _tolvane-scan"
fi
if command -v fish >/dev/null; then
  fish -c 'complete -C "tolvane-scan --ver"' | grep -q -- --version ||
    fail "fish does not complete tolvane-scan"
fi

# The window beside it.
apt install "$window" >/dev/null
[[ -x /usr/bin/tolvane ]]
[[ "$(/usr/bin/tolvane --version | head -n 1)" == "tolvane "* ]]
/usr/bin/tolvane --version | grep -q "MIT License" || fail "tolvane --version does not name the licence"
[[ "$(/usr/bin/tolvane --help | head -n 1)" == "usage: tolvane [DIR]" ]]
# A DIR that cannot be walked is an error before any window opens.
code=0; QT_QPA_PLATFORM=offscreen /usr/bin/tolvane "$work/none" 2>/dev/null || code=$?
[[ $code -eq 1 ]] || fail "tolvane with a missing DIR: status $code"
man -w tolvane >/dev/null
bash -c 'source /usr/share/bash-completion/bash_completion
         __load_completion tolvane && complete -p tolvane' | grep -q "_tolvane" ||
  fail "bash-completion does not find tolvane's completion"
# The map painter is a module the installed tolvane-scan finds beside itself.
/usr/bin/tolvane-scan --map "$work/map.png" --map-size 64x48 "$work/tree" >/dev/null
[[ "$(head -c 4 "$work/map.png" | od -An -c | tr -d ' ')" == "211PNG" ]] || fail "no map from the packages"

# Removing the window leaves the command line as it was; removing that too
# leaves nothing of either.
apt remove tolvane >/dev/null
[[ ! -e /usr/bin/tolvane && ! -e /usr/lib/tolvane && -x /usr/bin/tolvane-scan ]] ||
  fail "removing tolvane left the wrong files"
/usr/bin/tolvane-scan --summary "$work/tree" >/dev/null
apt remove tolvane-cli >/dev/null
[[ ! -e /usr/bin/tolvane-scan && ! -e /usr/share/bash-completion/completions/tolvane-scan ]] ||
  fail "removing tolvane-cli left files"
echo "package test passed"
