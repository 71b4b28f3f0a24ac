#!/usr/bin/env bash
# The household's own music, side by side in one run on one generated collection: the first
# index of tonaply-server's scan beside a bare TagLib read (bench_own_music), then Strawberry
# (Debian's Qt music player, TagLib + SQLite) scanning the same folder from a fresh profile:
# the time until its collection holds every song it takes, and its peak memory.
# Usage: bench/own_music_vs_strawberry.sh [FILES] [FOLDER]   (needs Xvfb's DISPLAY, strawberry)
set -uo pipefail
cd "$(dirname "$0")/.."
files=${1:-100000}
folder=${2:-/tmp/tonaply-bench-collection-$files}
build/bench/bench_own_music "$files" 1 "$folder"
command -v strawberry >/dev/null || { echo "strawberry is not installed"; exit 0; }
profile=$(mktemp -d)
trap 'pkill -x strawberry; rm -rf "$profile"' EXIT
run() {
  HOME=$profile XDG_CONFIG_HOME=$profile/.config XDG_DATA_HOME=$profile/.local/share \
    XDG_CACHE_HOME=$profile/.cache timeout "$1" dbus-run-session -- strawberry >/dev/null 2>&1 &
}
db=$profile/.local/share/strawberry/strawberry/strawberry.db
count() {
  python3 -c "import sqlite3,sys
try: print(sqlite3.connect('file:$db?mode=ro', uri=True, timeout=1).execute('select count(*) from songs').fetchone()[0])
except Exception: print(-1)"
}
# A first start makes its profile and database; the folder is then added as the collection.
run 15
until [ -f "$db" ]; do sleep 1; done
sleep 3
pkill -x strawberry
sleep 2
python3 -c "import sqlite3; c=sqlite3.connect('$db'); c.execute(\"insert into directories values ('$folder', 1)\"); c.commit()"
# Every song but RealMedia, which it does not play: the MP3s of the collection. It is done
# when it has them all, or when its count, once started, has stood still for half a minute
# (the time is then that of its last song).
want=$(find "$folder" -name '*.mp3' | wc -l)
start=$(date +%s.%N)
run 900
sleep 2
pid=$(pgrep -x strawberry)
n=0
last=0
lastTime=$start
while [ "$n" -lt "$want" ] && kill -0 "$pid" 2>/dev/null; do
  sleep 2
  n=$(count)
  peak=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null)
  now=$(date +%s.%N)
  if [ "$n" != "$last" ]; then
    last=$n
    lastTime=$now
  elif [ "$n" -gt 0 ] && [ "$(echo "$now - $lastTime > 30" | bc)" = 1 ]; then
    break
  fi
done
echo "Strawberry $(strawberry --version 2>/dev/null | awk '{print $2}'): $n of $want songs in $(echo "$lastTime - $start" | bc | cut -c1-6) s, peak memory ${peak:-?} MB"
