#!/usr/bin/env bash
# The request rate of the document server program against lighttpd on loopback:
#
#   bench/KelmarNetSrv/serve_rate.sh [--seconds S] [--runs R] [--clients "1 8 64"]
#                                    [--profile FILE]
#
# builds the release preset's kelmar-server (as scripts/serve does) and the load
# generator (serverate_load.cpp), starts the program on port 0 with its default
# settings on a fresh data folder (a fresh SQLite store of the installation's
# definition file, its index "Main" registered live), saves one document through it
# and reads it back as a client would, then starts lighttpd on another free port
# serving a file of the same bytes. The load generator loads each server alone in
# turn: N clients, a thread each, each logged on once and asking "GetDocument" of the
# document again and again, a connection per request, S seconds (10) a server and
# client count, R rounds (3). It prints each round's table and the medians: requests
# per second, p50 and p99 latency, the server's CPU per request (all threads, from
# /proc), its peak resident set and thread count, and the ratios; then the table of
# logon + GetDocument + logoff cycles, ours alone. The machine's load average is
# printed with every round: measure when it is low.
#
# --profile FILE records the server's run under the GetDocument load with perf
# (cpu-clock samples with call graphs) into FILE, for `perf report -i FILE`.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=10
runs=3
clients="1 8 64"
profile=
while (($#)); do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --profile) profile=$2; shift 2 ;;
    *) echo "serve_rate.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

cd "$root"
scripts/install-deps
source scripts/compiler-cache
cmake --preset release >/dev/null
cmake --build --preset release -j "${KELMAR_JOBS:-$(nproc)}" --target kelmar-server kelmar-serverate-load
bin=$root/build/release/bin

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmar-serve-rate.XXXXXX")
server_pid=
peer_pid=
perf_pid=
cleanup() {
    for pid in $perf_pid $peer_pid $server_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The server's data folder and its administrator's password, made as scripts/serve
# makes them.
data=$work/data
mkdir -m 0700 "$data"
(umask 077 && head -c 15 /dev/urandom | base64 | tr -d '\n' > "$work/admin-password")
"$bin/kelmar-server" --data "$data" --listen 127.0.0.1:0 --admin-password-file "$work/admin-password" \
    > "$work/server.out" 2> "$work/server.err" &
server_pid=$!
port=
for _ in $(seq 600); do
    port=$(sed -n 's/^kelmar-server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.out")
    [[ -n $port ]] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; exit 1; }
    sleep 0.1
done
[[ -n $port ]] || { echo "serve_rate.sh: kelmar-server did not listen" >&2; exit 1; }
grep -q "registered the index 'Main'" "$work/server.err" ||
    { echo "serve_rate.sh: the first start registered no index" >&2; exit 1; }

answer=$work/www/document.xml
mkdir "$work/www"
key=$("$bin/kelmar-serverate-load" prepare "$port" admin "$work/admin-password" "$data/registry" "$answer")

# lighttpd serves the answer's bytes as a static file, keep-alive off.
peer_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/lighttpd.conf" <<EOF
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $peer_port
server.errorlog = "$work/lighttpd.err"
server.max-keep-alive-requests = 0
server.max-fds = 4096
mimetype.assign = (".xml" => "text/xml")
EOF
/usr/sbin/lighttpd -D -f "$work/lighttpd.conf" &
peer_pid=$!
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$peer_port") 2>/dev/null && break
    sleep 0.05
done

if [[ -n $profile ]]; then
    perf record -q -e cpu-clock -F 999 ${KELMAR_PERF_CALLGRAPH:--g} -p "$server_pid" -o "$profile" 2>/dev/null &
    perf_pid=$!
fi

read -r -a counts <<< "$clients"
"$bin/kelmar-serverate-load" rate "$port" "$server_pid" "$peer_port" "$peer_pid" "$key" admin \
    "$work/admin-password" "$data/registry" "$answer" "$seconds" "$runs" "${counts[@]}"
kill "$peer_pid" && wait "$peer_pid" 2>/dev/null || true
peer_pid=
# The profile is of the GetDocument load alone.
if [[ -n $perf_pid ]]; then
    kill -INT "$perf_pid" && wait "$perf_pid" 2>/dev/null || true
    perf_pid=
fi
"$bin/kelmar-serverate-load" cycles "$port" "$server_pid" "$key" admin "$work/admin-password" \
    "$data/registry" "$answer" "$seconds" "$runs" "${counts[@]}"

kill "$server_pid"
wait "$server_pid" || { echo "serve_rate.sh: kelmar-server did not stop cleanly" >&2; exit 1; }
server_pid=
