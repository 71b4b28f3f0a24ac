#!/usr/bin/env bash
# The cost of a request to tonaply-server, each on a new connection (where the server asks the
# kernel whose the connection is) and all on one kept-alive connection, for one or more server
# programs side by side in one run (for example an older build beside this one).
# Usage: bench/server_requests.sh [REQUESTS] [SERVER...]   (default: 2000, build/tonaply-server)
set -uo pipefail
cd "$(dirname "$0")/.."
requests=${1:-2000}
shift || true
servers=("$@")
[ ${#servers[@]} -gt 0 ] || servers=(build/tonaply-server)
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for round in 1 2; do
  for server in "${servers[@]}"; do
    HOME=$work XDG_CACHE_HOME=$work "$server" --port 0 --data data/server --no-desktop-music \
      --no-music-index >"$work/out" 2>&1 &
    pid=$!
    port=
    for _ in $(seq 200); do
      port=$(sed -n 's#.*http://127.0.0.1:\([0-9]*\)/.*#\1#p' "$work/out" | head -n 1)
      [ -n "$port" ] && break
      sleep 0.05
    done
    printf 'round %s %s: ' "$round" "$server"
    /usr/bin/python3 - "$port" "$requests" <<'PY'
import http.client, sys, time
port, n = int(sys.argv[1]), int(sys.argv[2])
path = "/zsmp3?ty=1&word=%D4%C2&class=mp3&bg=1"  # 月, a keyword of many songs
t = time.perf_counter()
for _ in range(n):
    c = http.client.HTTPConnection("127.0.0.1", port)
    c.request("GET", path)
    c.getresponse().read()
    c.close()
fresh = time.perf_counter() - t
c = http.client.HTTPConnection("127.0.0.1", port)
t = time.perf_counter()
for _ in range(n):
    c.request("GET", path)
    c.getresponse().read()
kept = time.perf_counter() - t
print(f"{n} requests: {fresh * 1000 / n:.3f} ms each on new connections, "
      f"{kept * 1000 / n:.3f} ms each on one connection")
PY
    kill "$pid"
    wait "$pid" 2>/dev/null
    pid=
  done
done
