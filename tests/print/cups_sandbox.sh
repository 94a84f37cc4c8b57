#!/usr/bin/env bash
# SPDX-License-Identifier: EUPL-1.2
# A private CUPS print server for tests: its own cupsd on a Unix socket in a fresh temporary
# folder, with its own configuration, spool, logs and one PDF queue (the cups-pdf backend) set as
# the default printer. The system's cupsd, /run/cups/cups.sock and /etc/cups are never touched.
#
#   cups_sandbox.sh run [--no-queue] -- COMMAND [ARG...]
#       Starts the server, runs COMMAND with the variables below, stops the server (also when
#       COMMAND fails or crashes) and exits with COMMAND's status. When the server cannot be
#       started it exits 1 without running COMMAND: a test that needs it fails.
#
# COMMAND and everything it runs see:
#   CUPS_SERVER              the server's socket; every CUPS client (lp, lpstat, lpadmin, Qt's
#                            printing) talks to the private server through it
#   CUPS_SERVERROOT          a private client folder (no client.conf, no lpoptions), so the
#                            machine's own client settings cannot pick another default printer
#   TRIBUTELLO_CUPS_DIR      the sandbox folder (logs in log/)
#   TRIBUTELLO_CUPS_QUEUE    the PDF queue's name (the default printer)
#   TRIBUTELLO_CUPS_PDF_DIR  where the queues write one PDF file per finished job, named
#                            "<title>-job_<id>.pdf" ("untitled_document" for an empty title)
#   TRIBUTELLO_CUPS_SPOOL_DIR  the server's spool, which keeps the document of every job as it
#                            was handed over ("d<id, 5 digits>-001")
#   TRIBUTELLO_CUPS_SANDBOX  this script, for the commands below
#   HOME                     a private, empty home: CUPS also takes a default printer from the
#                            user's ~/.cups/lpoptions
# PRINTER and LPDEST are removed, so only the server names the default printer.
#
# Commands that change the running server, for COMMAND to call (they use the variables above):
#   cups_sandbox.sh add-queue NAME [--no-resolution] [--margin POINTS]
#       adds another PDF queue writing to TRIBUTELLO_CUPS_PDF_DIR, its driver (PPD) kept as
#       TRIBUTELLO_CUPS_DIR/driver-NAME.ppd; --no-resolution: the driver states no printing
#       resolution; --margin: the printable area lies POINTS inside every edge of the paper
#       (else it is the whole sheet)
#   cups_sandbox.sh set-default NAME    makes NAME the default printer
#   cups_sandbox.sh clear-default       leaves the printers in place but none of them default
#   cups_sandbox.sh remove-queue NAME   deletes a queue
#   cups_sandbox.sh wait-idle [SECONDS] waits until every job has finished (default 120 s)
#
# The queue's driver is Debian's cups-pdf PPD (PostScript, 300 dpi by default, the whole sheet
# printable), whose output is made by Ghostscript from PostScript: it looks right but its text
# cannot be read back, so tests read the words from the job's document in the spool.
#
# Needs root (cupsd and the cups-pdf backend run as root) and Debian's cups, cups-client,
# printer-driver-cups-pdf and ghostscript.
set -uo pipefail

readonly start_timeout=60 # seconds for cupsd to answer; a 2-core CI machine can be slow
readonly stock_ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

fail() {
    echo "cups_sandbox: $*" >&2
    exit 1
}

# lpadmin warns on every call that printer drivers are deprecated; keep real errors only.
admin() {
    local out status
    out=$(lpadmin "$@" 2>&1)
    status=$?
    out=$(grep -v -e 'deprecated' <<<"$out")
    [ -n "$out" ] && echo "$out" >&2
    return $status
}

need_env() {
    [ -n "${TRIBUTELLO_CUPS_DIR:-}" ] && [ -n "${CUPS_SERVER:-}" ] ||
        fail "$1: no sandbox in this environment (run under 'cups_sandbox.sh run')"
}

# The queue's driver: the stock cups-pdf PPD plus the backend's own settings, which cups-pdf
# also takes from the PPD's defaults. A PPD default cannot hold a "/", so the folders are given
# relative to the backend's working folder, which it inherits from cupsd: the sandbox folder.
# That keeps the output, spool and log inside the sandbox without a file in /etc/cups. (Should
# a future cupsd change its children's working folder, cups-pdf finds no such folders and the
# job fails loudly.)
write_ppd() { # file, with-resolution (1/0)
    local file=$1 with_resolution=$2
    if [ "$with_resolution" = 1 ]; then
        cat "$stock_ppd"
    else
        # Without its Resolution option the driver states no resolution at all.
        sed -e '/^\*OpenUI \*Resolution/,/^\*CloseUI: \*Resolution/d' \
            -e '/^\*DefaultResolution/d' "$stock_ppd"
    fi >"$file"
    local setting
    for setting in Out=pdf AnonDirName=pdf Spool=pdf-spool GSTmp=pdf-spool Log=log Grp=lp LogType=3 \
        Label=2; do
        local key=${setting%%=*} value=${setting#*=}
        printf '\n*OpenUI *%s/%s: PickOne\n*Default%s: %s\n*%s Sandbox/Sandbox: ""\n*CloseUI: *%s\n' \
            "$key" "$key" "$key" "$value" "$key" "$key" >>"$file"
    done
}

add_queue() { # name, options
    need_env add-queue
    local name=$1 with_resolution=1 margin=""
    shift
    while [ $# -gt 0 ]; do
        case $1 in
        --no-resolution) with_resolution=0 ;;
        --margin) margin=$2 && shift ;;
        *) fail "add-queue: unknown option $1" ;;
        esac
        shift
    done
    # The device URI's path names a cups-pdf configuration file that does not exist, so the
    # backend ignores the machine's /etc/cups/cups-pdf.conf and takes its settings from the PPD.
    local uri=cups-pdf:/tributello-sandbox
    local ppd=$TRIBUTELLO_CUPS_DIR/driver-$name.ppd
    write_ppd "$ppd" "$with_resolution"
    if [ -n "$margin" ]; then
        # The printable area of every paper size, inset by the margin on all four sides.
        awk -v m="$margin" '/^\*ImageableArea / && match($0, /"[^"]*"/) {
                split(substr($0, RSTART + 1, RLENGTH - 2), a, " ")
                $0 = substr($0, 1, RSTART - 1) sprintf("\"%g %g %g %g\"", a[1] + m, a[2] + m, a[3] - m, a[4] - m)
            } { print }' "$ppd" >"$ppd.tmp" && mv "$ppd.tmp" "$ppd"
    fi
    admin -p "$name" -E -v "$uri" -P "$ppd" -o printer-is-shared=false
}

# CUPS has no request that just unsets the default: make a throw-away queue the default, then
# delete it, which leaves the server with printers but no default.
clear_default() {
    need_env clear-default
    add_queue tributello-sandbox-none || return 1
    admin -d tributello-sandbox-none && admin -x tributello-sandbox-none
}

wait_idle() { # [seconds]
    need_env wait-idle
    local deadline=$((SECONDS + ${1:-120}))
    while [ -n "$(lpstat -W not-completed -o 2>/dev/null)" ]; do
        [ $SECONDS -lt $deadline ] || fail "jobs still not finished after ${1:-120} s"
        sleep 0.2
    done
}

stop_server() {
    local dir=$1 pid
    [ -f "$dir/cupsd.pid" ] || return 0
    pid=$(cat "$dir/cupsd.pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
    fi
    rm -f "$dir/cupsd.pid"
}

start_server() { # dir, with-queue (1/0)
    local dir=$1 with_queue=$2
    [ "$(id -u)" = 0 ] || fail "must run as root (cupsd and the cups-pdf backend need it)"
    command -v cupsd >/dev/null || fail "cupsd not installed (package cups)"
    command -v lpadmin >/dev/null || fail "lpadmin not installed (package cups-client)"
    [ -x /usr/lib/cups/backend/cups-pdf ] || fail "cups-pdf backend missing (printer-driver-cups-pdf)"
    [ -r "$stock_ppd" ] || fail "$stock_ppd missing (printer-driver-cups-pdf)"

    # Filters run as user lp and must reach the spool below the sandbox folder.
    chmod 0755 "$dir"
    mkdir -p "$dir/etc" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/ssl" "$dir/log" \
        "$dir/pdf" "$dir/pdf-spool" "$dir/client" "$dir/home"
    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/etc/printcap
ServerKeychain $dir/ssl
SystemGroup root lpadmin
User lp
Group lp
EOF
    cat >"$dir/etc/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel info
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultShared No
PreserveJobHistory Yes
PreserveJobFiles Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    export CUPS_SERVER=$dir/cups.sock
    export CUPS_SERVERROOT=$dir/client
    export TRIBUTELLO_CUPS_DIR=$dir
    export TRIBUTELLO_CUPS_QUEUE=Tributello_PDF
    export TRIBUTELLO_CUPS_PDF_DIR=$dir/pdf
    export TRIBUTELLO_CUPS_SPOOL_DIR=$dir/spool
    TRIBUTELLO_CUPS_SANDBOX=$(readlink -f "$0")
    export TRIBUTELLO_CUPS_SANDBOX
    export HOME=$dir/home
    unset PRINTER LPDEST

    # Started from the sandbox folder, which its filters and backends inherit (see write_ppd).
    (cd "$dir" && exec cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf") \
        >"$dir/log/cupsd.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$dir/cupsd.pid"

    local deadline=$((SECONDS + start_timeout))
    # lpstat speaks the caller's language: read its answer in the C locale.
    until LC_ALL=C lpstat -r 2>/dev/null | grep -q 'is running'; do
        if ! kill -0 "$pid" 2>/dev/null; then
            cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
            fail "cupsd exited while starting"
        fi
        if [ $SECONDS -ge $deadline ]; then
            cat "$dir/log/error_log" >&2 2>/dev/null
            fail "cupsd did not answer within $start_timeout s"
        fi
        sleep 0.1
    done
    if [ "$with_queue" = 1 ]; then
        add_queue "$TRIBUTELLO_CUPS_QUEUE" || fail "could not add the PDF queue"
        admin -d "$TRIBUTELLO_CUPS_QUEUE" || fail "could not make the PDF queue the default"
    fi
}

run() {
    local with_queue=1
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        case $1 in
        --no-queue) with_queue=0 ;;
        *) fail "run: unknown option $1" ;;
        esac
        shift
    done
    [ "${1:-}" = -- ] || fail "run: missing -- COMMAND"
    shift
    [ $# -gt 0 ] || fail "run: missing COMMAND"

    local dir
    # Always below /tmp: filters (user lp) must reach it, and a socket path has at most 107 bytes.
    dir=$(mktemp -d /tmp/tributello-cups.XXXXXX) || fail "no temporary folder"
    # Stop the server whatever way this script ends (for SIGKILL, see the watchdog below).
    trap 'stop_server "$dir"; rm -rf "$dir"' EXIT
    trap 'exit 143' TERM INT HUP
    start_server "$dir" "$with_queue"

    # If this script is killed with SIGKILL its trap cannot run: a watchdog stops the server
    # once the script is gone.
    local self=$$ server
    server=$(cat "$dir/cupsd.pid")
    (
        trap '' TERM INT HUP
        while kill -0 "$self" 2>/dev/null && kill -0 "$server" 2>/dev/null; do sleep 1; done
        kill -KILL "$server" 2>/dev/null
        rm -rf "$dir"
    ) </dev/null >/dev/null 2>&1 &

    "$@"
    local status=$?
    if [ $status -ne 0 ]; then
        echo "cups_sandbox: command failed ($status); server log follows" >&2
        tail -n 40 "$dir/log/error_log" >&2 2>/dev/null
    fi
    exit $status
}

case ${1:-} in
run) shift && run "$@" ;;
add-queue) shift && add_queue "$@" ;;
set-default) need_env set-default && admin -d "$2" ;;
clear-default) clear_default ;;
remove-queue) need_env remove-queue && admin -x "$2" ;;
wait-idle) shift && wait_idle "$@" ;;
*) fail "usage: cups_sandbox.sh run|add-queue|set-default|clear-default|remove-queue|wait-idle" ;;
esac
