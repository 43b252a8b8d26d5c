#!/bin/sh
# Runs a command against a print server of its own: a CUPS scheduler on a
# private configuration and spool, reached through a socket in its folder, with one raw queue "vx-receipt" whose
# backend (a script of this file's making) writes each job to a file.
#
#   with_cups.sh <program> [arguments...]
#
# Everything lives in a temporary folder that is removed afterwards. The
# command sees CUPS_SERVER (the scheduler's socket, which Qt's print support
# and the CUPS tools follow), VX_CUPS_PRINTER (the queue's name) and
# VX_CUPS_OUTPUT (the file the queue writes). Exits with 77 (skipped) when no
# scheduler can be started here.
set -eu

[ $# -ge 1 ] || { echo "usage: $0 <program> [arguments...]" >&2; exit 2; }
command -v cupsd >/dev/null 2>&1 && command -v lpadmin >/dev/null 2>&1 || {
    echo "with_cups: no CUPS scheduler installed" >&2; exit 77; }

tmp="$(mktemp -d "${TMPDIR:-/tmp}/vx-cups.XXXXXX")"
chmod 755 "$tmp"
cupsd_pid=""
cleanup() {
    if [ -n "$cupsd_pid" ]; then kill "$cupsd_pid" 2>/dev/null || true; wait "$cupsd_pid" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/conf" "$tmp/spool/tmp" "$tmp/cache" "$tmp/state" "$tmp/log" "$tmp/out" "$tmp/bin/backend"
chmod 777 "$tmp/out"

# The scheduler's programs are the system's, beside one backend of our own:
# "vxfile:<path>" copies the job, as it was sent, to <path>.
for part in /usr/lib/cups/*; do
    [ "$(basename "$part")" = backend ] || ln -s "$part" "$tmp/bin/$(basename "$part")"
done
cat > "$tmp/bin/backend/vxfile" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct vxfile "Unknown" "File of the tests"'; exit 0; fi
out="${DEVICE_URI#vxfile:}"
if [ $# -ge 6 ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
mv "$out.part" "$out"
BACKEND
chmod 755 "$tmp/bin/backend/vxfile"

cat > "$tmp/conf/cupsd.conf" <<CONF
Listen $tmp/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$tmp/conf/cups-files.conf" <<CONF
ServerRoot $tmp/conf
RequestRoot $tmp/spool
TempDir $tmp/spool/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ErrorLog $tmp/log/error_log
AccessLog $tmp/log/access_log
PageLog $tmp/log/page_log
ServerBin $tmp/bin
CONF

cupsd -f -c "$tmp/conf/cupsd.conf" -s "$tmp/conf/cups-files.conf" >"$tmp/log/cupsd.out" 2>&1 &
cupsd_pid=$!

export CUPS_SERVER="$tmp/cups.sock"
ready=0
for _ in $(seq 1 100); do
    if ! kill -0 "$cupsd_pid" 2>/dev/null; then break; fi
    if lpstat -r 2>/dev/null | grep -q "scheduler is running"; then ready=1; break; fi
    sleep 0.1
done
if [ "$ready" -ne 1 ]; then
    echo "with_cups: the scheduler did not start" >&2
    cat "$tmp/log/cupsd.out" "$tmp/log/error_log" 2>/dev/null >&2 || true
    exit 77
fi

output="$tmp/out/receipt.pdf"
if ! lpadmin -p vx-receipt -E -v "vxfile:$output" >"$tmp/log/lpadmin.out" 2>&1; then
    echo "with_cups: the queue could not be made" >&2
    cat "$tmp/log/lpadmin.out" "$tmp/log/error_log" 2>/dev/null >&2 || true
    exit 77
fi

rc=0
VX_CUPS_PRINTER=vx-receipt VX_CUPS_OUTPUT="$output" "$@" || rc=$?
[ "$rc" -eq 0 ] || cat "$tmp/log/error_log" 2>/dev/null >&2 || true
exit "$rc"
