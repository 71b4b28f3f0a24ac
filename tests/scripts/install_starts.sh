#!/usr/bin/env bash
# An install into a fresh prefix is a working program that the desktop can list: the entry,
# the icons and the AppStream description pass the desktop's own checks, and the installed
# program starts with a new user's folder seeded from the installed data, runs its window and
# ends with its playlist saved when asked to end.
# Usage: install_starts.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install_starts: $*" >&2; exit 1; }
. "$(dirname "$0")/new_user.sh"

cmake --install "$build" --prefix "$prefix/usr" >/dev/null
share=$prefix/usr/share
desktop-file-validate "$share/applications/org.tonaply.Tonaply.desktop" ||
  fail "the desktop entry is refused"
appstreamcli validate --strict --no-net "$share/metainfo/org.tonaply.Tonaply.metainfo.xml" \
  >/dev/null || fail "the AppStream description is refused"
# X11 docks tie a window to its entry by its class, Wayland ones by the entry's name.
grep -qx 'StartupWMClass=Tonaply' "$share/applications/org.tonaply.Tonaply.desktop" ||
  fail "the desktop entry does not name the windows' class"
for size in 16x16 32x32 48x48 256x256; do
  [ -s "$share/icons/hicolor/$size/apps/org.tonaply.Tonaply.png" ] || fail "no $size icon"
done
[ -s "$share/icons/hicolor/scalable/apps/org.tonaply.Tonaply.svg" ] || fail "no scalable icon"
# The program's own libraries, under the architecture's library folder as the package has
# them: not in lib, where a package of them would have to run ldconfig.
private=$(find "$prefix/usr/lib" -mindepth 2 -maxdepth 2 -type d -name tonaply)
[ -n "$private" ] || fail "the program's own libraries are not under lib/ARCHITECTURE"
[ -f "$private/libtonaply_flash_viewer.so" ] || fail "no Flash viewer"
[ -f "$private/ruffle/ruffle.js" ] || fail "no Ruffle beside the viewer"
# The viewer's own process, beside it, finds its libraries where it is installed.
viewer=$private/tonaply-flash-viewer
[ -x "$viewer" ] || fail "no Flash viewer program"
! ldd "$viewer" | grep -q "not found" || fail "the Flash viewer program misses a library"

# The server comes along, with the user unit that runs it with every user's session.
[ -x "$prefix/usr/bin/tonaply-server" ] || fail "no tonaply-server"
[ -f "$share/tonaply/server/tnplversion.txt" ] || fail "no data for the server"
units=$prefix/usr/lib/systemd/user
[ -f "$units/tonaply-server.service" ] || fail "no tonaply-server.service"
grep -qx "ExecStart=$prefix/usr/bin/tonaply-server --port auto" "$units/tonaply-server.service" ||
  fail "the server's unit does not start the installed server on the user's own port"
[ "$(readlink "$units/default.target.wants/tonaply-server.service")" = ../tonaply-server.service ] ||
  fail "the server's unit is not enabled for the users' sessions"
[ -z "$(find "$units" -name '*.socket')" ] || fail "a socket is installed on a port all users share"

# A new user: folders of their own, nothing of the build tree.
become_new_user "$prefix"
if command -v systemd-analyze >/dev/null; then
  # Its manual page, which the unit names, is the installed one.
  (cd "$units" && MANPATH=$share/man systemd-analyze verify --user ./tonaply-server.service) ||
    fail "systemd refuses the server's unit"
fi
cd "$prefix"
keeps_running "$prefix/usr/bin/tonaply" "the program"
folder=$XDG_DATA_HOME/Tonaply
for file in start.ram singer.txt help.htm; do
  [ -f "$folder/$file" ] || fail "the user's folder was not seeded with $file"
done
[ -f "$folder/播放列表.hdm" ] || fail "the playlist was not saved at the end"
echo "install_starts: ok"
