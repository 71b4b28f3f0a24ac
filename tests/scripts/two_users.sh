#!/usr/bin/env bash
# Two Unix users of one machine, each with a server of their own started as the installed
# units start it (--port auto): each finds only their own songs, the other user's server
# answers 403 to every path, and both run at once. A second server on a served port says so
# and ends. Needs root (to act as two users); skipped otherwise.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
server=$build/tonaply-server

# --help names the options and ends well; an unknown option is an error.
"$server" --help | grep -q -- "--port auto" || { echo "FAIL: --help does not name the options"; exit 1; }
if "$server" --no-such-option 2>/dev/null; then echo "FAIL: an unknown option is taken"; exit 1; fi

[ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || { echo "needs root and setpriv"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# as UID COMMAND...: becomes the command, run as that user with that user's own folders
# (called in a subshell, so that a process started in the background is the command itself).
as() {
  local uid=$1 home=$work/u$1
  shift
  exec setpriv --reuid "$uid" --regid "$uid" --clear-groups env -i PATH="$PATH" HOME="$home" \
    XDG_RUNTIME_DIR="$home/run" XDG_STATE_HOME="$home/state" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" "$@"
}

song=$(find "$source/data/server/music" -name '*.mp3' | head -n 1)
for user in 60011:alicesong 60012:bobsong; do
  uid=${user%%:*}
  home=$work/u$uid
  mkdir -p "$home/Music" "$home/run"
  cp "$song" "$home/Music/${user#*:}.mp3"
  chmod 700 "$home/run"
  chown -R "$uid:$uid" "$home"
done

# Starts UID's server, sets port to the port it tells its program.
start() {
  local uid=$1 told=$work/u$1/run/tonaply/server-port
  (as "$uid" "$server" --port auto --data "$source/data/server" --no-desktop-music \
    --music "$work/u$uid/Music") >"$work/u$uid/out" 2>&1 &
  pids+=($!)
  for _ in $(seq 400); do [ -s "$told" ] && break; sleep 0.05; done
  [ -s "$told" ] || fail "user $uid's server told no port: $(cat "$work/u$uid/out")"
  port=$(cat "$told")
}
start 60011
alice=$port
start 60012
bob=$port
[ "$alice" != "$bob" ] || fail "both users were given port $alice"

status() { (as "$1" curl -s -o /dev/null -w '%{http_code}' --max-time 20 "$2"); }
search() { (as "$1" curl -s --max-time 20 "http://127.0.0.1:$2/zsmp3?ty=1&word=$3&class=mp3&bg=1"); }

# finds UID PORT WORD: the first own song that WORD finds, once the server has read its folder.
finds() {
  local link=
  for _ in $(seq 200); do
    link=$(search "$1" "$2" "$3" | grep -o '/mymusic/[0-9]*\.mp3' | head -n 1) || true
    [ -n "$link" ] && break
    sleep 0.1
  done
  echo "$link"
}

# Each user finds their own song on their own server, and not the other's.
link=$(finds 60011 "$alice" alicesong)
[ -n "$link" ] || fail "alice does not find her own song"
[ -n "$(finds 60012 "$bob" bobsong)" ] || fail "bob does not find his own song"
search 60012 "$bob" alicesong | grep -q '/mymusic/' && fail "bob's server lists alice's song"
[ "$(status 60011 "http://127.0.0.1:$alice$link")" = 200 ] || fail "alice cannot play her song"

# Every path of alice's server is closed to bob.
for path in "$link" /tnplversion.txt /netmovie/file0.txt "/zsmp3?ty=1&word=alicesong&class=mp3&bg=1" \
  "/search?p=alicesong&mimetype=mp3" "/m?word=alicesong" /music/ /nothing-here; do
  got=$(status 60012 "http://127.0.0.1:$alice$path")
  [ "$got" = 403 ] || fail "bob got $got for $path from alice's server"
done

# A second server on alice's port says so and ends, instead of sharing it.
rc=0
(as 60011 timeout 20 "$server" --port "$alice" --data "$source/data/server" --no-desktop-music \
  --no-music-index) >"$work/second.out" 2>&1 || rc=$?
[ "$rc" != 0 ] && [ "$rc" != 124 ] || fail "a second server on a served port did not end (exit $rc)"
grep -q "cannot listen" "$work/second.out" || fail "a second server did not say why it ended"
[ "$(status 60011 "http://127.0.0.1:$alice/tnplversion.txt")" = 200 ] || fail "alice's server is gone"

# A server behind a fault front is alice's alone all the same.
(as 60011 "$server" --port 0 --fault garbage --data "$source/data/server" --no-desktop-music \
  --no-music-index) >"$work/front.out" 2>&1 &
pids+=($!)
front=
for _ in $(seq 400); do
  front=$(sed -n 's#.*http://127.0.0.1:\([0-9]*\)/.*#\1#p' "$work/front.out" | head -n 1)
  [ -n "$front" ] && break
  sleep 0.05
done
[ -n "$front" ] || fail "the fault front did not start: $(cat "$work/front.out")"
[ "$(status 60012 "http://127.0.0.1:$front/tnplversion.txt")" = 403 ] ||
  fail "bob reached alice's server through its fault front"

# Ending, a server takes its port file away; the port itself is kept for the next start.
kill "${pids[0]}"
wait "${pids[0]}" || true
[ ! -e "$work/u60011/run/tonaply/server-port" ] || fail "alice's ended server left its port file"
[ "$(cat "$work/u60011/state/tonaply/server-port")" = "$alice" ] || fail "alice's port is not kept"
start 60011
[ "$port" = "$alice" ] || fail "alice's server came back on $port instead of $alice"

# Bob takes alice's port while her server is down (his own server there): hers comes back on
# another port and tells only her program so; bob's is never what her program is told.
kill "${pids[-1]}"
wait "${pids[-1]}" || true
(as 60012 "$server" --port "$alice" --data "$source/data/server" --no-desktop-music \
  --no-music-index) >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$alice") 2>/dev/null && break; sleep 0.05; done
start 60011
[ "$port" != "$alice" ] || fail "alice's server was told bob's port"
[ -n "$(finds 60011 "$port" alicesong)" ] || fail "alice does not find her song on her new port"

echo "two users: each served alone"
