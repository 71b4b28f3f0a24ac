#!/usr/bin/env bash
# tonaply-server with a household's collection, as a user runs it: its memory after the first
# reading of the folders, the time to its port and to a first search after a restart with the
# index, and the time until a song copied in is found.
# Usage: bench/own_music_server.sh FOLDER   (a collection made by bench_own_music FILES SEED FOLDER)
set -uo pipefail
cd "$(dirname "$0")/.."
folder=${1:?a music folder}
port=$((20000 + RANDOM % 10000))
cache=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$cache"' EXIT
start() {
  XDG_CACHE_HOME=$cache HOME=$cache build/tonaply-server --port "$port" --rtsp-port $((port + 1)) \
    --data data/server --music "$folder" --no-desktop-music >/dev/null 2>&1 &
  pid=$!
}
search() { # a keyword in GBK, percent-encoded; prints how many songs the first page says
  curl -s "http://127.0.0.1:$port/search?p=$1&mimetype=mp3&b=1" | iconv -f GB18030 -t UTF-8 |
    grep -o '找到相关音乐约 [0-9]*' | grep -o '[0-9]*'
}
since() { echo "$(date +%s.%N) - $1" | bc | cut -c1-5; }
memory() { awk '/VmRSS|VmHWM/ {printf "%s %d MB  ", $1, $2 / 1024}' "/proc/$pid/status"; echo; }

start
until [ -f "$cache/tonaply/music-index.sqlite" ]; do sleep 0.2; done
sleep 3
echo "first reading: $(search %D6%DC%BD%DC%C2%D7) songs of 周杰伦; $(memory)"
kill "$pid"; wait "$pid" 2>/dev/null

t=$(date +%s.%N)
start
until curl -s -o /dev/null "http://127.0.0.1:$port/"; do sleep 0.005; done
port_at=$(since "$t")
n=$(search %D6%DC%BD%DC%C2%D7)
echo "restart with the index: port answers after $port_at s, first search ($n songs) after $(since "$t") s"
sleep 5
echo "after the restart's check of the folders: $(memory)"
song=$(find "$folder" -name '*.mp3' | head -1)
copy="$(dirname "$song")/新歌测试$$.mp3"
cp "$song" "$copy"
t=$(date +%s.%N)
until [ -n "$(search %D0%C2%B8%E8%B2%E2%CA%D4)" ]; do sleep 0.05; done
echo "a song copied in is found after $(since "$t") s"
rm -f "$copy"
