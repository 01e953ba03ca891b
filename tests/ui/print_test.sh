#!/usr/bin/env bash
# Prints a report from the window on a real printer: a private CUPS server
# (its own configuration, socket and spool, so the machine's CUPS is neither
# needed nor touched) with a PDF printer as the default. Then reads the PDF's
# text back. Stops the server it started, whatever happens.
# Usage: print_test.sh PATH/TO/tolvane
set -euo pipefail
bin="$1"

for tool in cupsd lpadmin lpstat pdftotext; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup" >&2; exit 1; }
done

work="$(mktemp -d /tmp/tolvane-print.XXXXXX)"
cupsd_pid=""
made_pdf=""
cleanup() {
  if [[ -n "$cupsd_pid" ]]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  [[ -n "$made_pdf" ]] && rm -f "$made_pdf"
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work"/{etc,spool,cache,state,tmp,log,home,tree}
# Filters run as the server's unprivileged user and must reach the files.
chmod 755 "$work"
chmod 1777 "$work/tmp"
sock="$work/cups.sock"
cat >"$work/etc/cupsd.conf" <<EOF
Listen $sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$work/etc/cups-files.conf" <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
EOF
# Clients ask this server only, and read no lpoptions of the machine's.
printf 'ServerName %s\n' "$sock" >"$work/etc/client.conf"
export CUPS_SERVER="$sock" CUPS_SERVERROOT="$work/etc"
# cups-pdf names its files after the job number: start at a random one, so a
# second run at the same time cannot overwrite this run's PDF.
printf 'NextJobId %d\n' $((RANDOM * 1000 + $$ % 1000 + 1000)) >"$work/cache/job.cache"

cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 100); do
  [[ -S "$sock" ]] && break
  sleep 0.1
done
[[ -S "$sock" ]] || { echo "cupsd did not start" >&2; cat "$work/log/error_log" >&2 || true; exit 1; }

if [[ $(id -u) -eq 0 && -x /usr/lib/cups/backend/cups-pdf ]]; then
  # The PDF printer proper. cups-pdf runs as root and writes where its own
  # configuration says, for the job's user.
  lpadmin -p tolvane-pdf -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
    -o pdftops-renderer-default=pdftocairo 2>/dev/null
  out_dir="$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf | tail -1)"
  out_dir="${out_dir:-/var/spool/cups-pdf/\${USER\}}"
  user_home="$(getent passwd "$(id -un)" | cut -d: -f6)"
  out_dir="${out_dir//\$\{HOME\}/$user_home}"
  out_dir="${out_dir//\$\{USER\}/$(id -un)}"
  mkdir -p "$out_dir"
else
  # Without root cups-pdf cannot run: the server keeps the PDF that Qt
  # handed it, and a raw queue prints it nowhere.
  printf 'PreserveJobFiles Yes\n' >>"$work/etc/cupsd.conf"
  kill -HUP "$cupsd_pid"
  sleep 1
  lpadmin -p tolvane-pdf -E -v file:/dev/null -m raw 2>/dev/null
  out_dir=""
fi
lpadmin -d tolvane-pdf
lpstat -d | grep -q tolvane-pdf
touch "$work/start-mark"

# A small tree to report on.
mkdir -p "$work/tree/alpha/beta" "$work/tree/gamma"
head -c 3072 /dev/zero >"$work/tree/alpha/beta/one"
head -c 2048 /dev/zero >"$work/tree/gamma/two"

# The window, unattended: "Print Report" on, totals in KB.
HOME="$work/home" QT_QPA_PLATFORM=offscreen TOLVANE_AUTORUN="$work/tree" \
  TOLVANE_AUTORUN_OPTIONS="report,unit=KB" timeout 60 "$bin"

# Wait for the job to leave the queue.
for _ in $(seq 600); do
  if [[ -z "$(lpstat -o tolvane-pdf 2>/dev/null)" ]] && lpstat -W completed -o tolvane-pdf | grep -q .; then
    break
  fi
  grep -q 'Job stopped' "$work/log/error_log" 2>/dev/null && break
  sleep 0.1
done
lpstat -W completed -o tolvane-pdf | grep -q . || { echo "no print job completed" >&2; cat "$work/log/error_log" >&2; exit 1; }

if [[ -n "$out_dir" ]]; then
  for _ in $(seq 100); do
    while IFS= read -r candidate; do
      if pdftotext "$candidate" - 2>/dev/null | grep -qF "$work/tree"; then
        made_pdf="$candidate"
      fi
    done < <(find "$out_dir" -maxdepth 1 -name '*.pdf' -newer "$work/start-mark")
    [[ -n "$made_pdf" ]] && break
    sleep 0.1
  done
  pdf="$made_pdf"
else
  pdf="$(find "$work/spool" -name 'd*-001' | head -1)"
fi
[[ -n "$pdf" && -s "$pdf" ]] || { echo "the printer made no PDF" >&2; cat "$work/log/error_log" >&2; exit 1; }

text="$(pdftotext -layout "$pdf" -)"
status=0
expect() {
  if ! grep -qE -- "$1" <<<"$text"; then
    echo "not in the printed report: $1" >&2
    status=1
  fi
}
expect 'TreeView Directory Report +Page 1'
expect 'Level +Directory Path And Size\(KB\)'
expect '===== +={27}'
expect " 3 +$work/tree/alpha/beta  +3 KB"
expect " 2 +$work/tree/gamma  +2 KB"
expect " 1 +$work/tree  +5 KB"
if ((status)); then
  echo "--- the PDF's text:" >&2
  echo "$text" >&2
fi
exit "$status"
