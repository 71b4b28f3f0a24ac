#!/usr/bin/env bash
# What the tree shows holds for every file: src/core names only its own headers, Qt Core's and
# the C and C++ libraries'; nothing names a file of src/app (the program's start); the windows
# name no adapter and the adapters no window.
# Usage: layer_includes.sh SOURCE_DIR QT_HEADERS_DIR
set -uo pipefail
src=$1/src
qt=$2
bad=0
say() { echo "$1"; bad=1; }
while IFS=: read -r file _ line; do
  name=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
  case $line in
  *'"'*)
    [ "$name" = endpoints.h ] && continue
    [ -f "$src/core/$name" ] || [ -f "$(dirname "$file")/$name" ] ||
      say "$file: $name is not a core header" ;;
  *)
    case $name in
    Q*/*) [[ $name == QtCore/* ]] || say "$file: $name is not Qt Core" ;;
    Q*) [ -f "$qt/QtCore/$name" ] || say "$file: $name is not Qt Core" ;;
    sys/*.h | fcntl.h | unistd.h | errno.h | signal.h | dirent.h | poll.h | malloc.h) ;;
    *.h) say "$file: $name is neither Qt Core nor the C library" ;;
    esac ;;
  esac
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include' "$src/core")
grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app/|[^"]*\.\./)' "$src" &&
  say "a source file names src/app or climbs out of its layer"
grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*app/' "$1/tests" "$1/bench" &&
  say "a test names src/app"
for pair in gui:platform platform:gui; do
  from=${pair%%:*} to=${pair##*:}
  while IFS=: read -r file _ line; do
    name=$(sed -E 's/.*"([^"]+)".*/\1/' <<<"$line")
    [ -f "$src/$to/$name" ] && ! [ -f "$src/core/$name" ] && say "$file: names $to's $name"
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$from")
done
[ $bad = 0 ] && echo "every layer names only what it may use"
exit $bad
