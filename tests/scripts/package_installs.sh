#!/usr/bin/env bash
# The Debian packages, the program and its server, as a Debian user meets them: lintian finds
# no error and no warning in them; their version is the one the program says of itself, in
# the changelog and the manual pages too; the copyright names where Ruffle is installed, and
# only the build of Ruffle the viewer loads is there. Installed into a fresh root with dpkg
# over the earlier 1.4.3, the installed program starts and runs its window, the installed
# Flash viewer plays an animation, the server runs as its user unit says and finds its data;
# purged, they leave nothing behind. Their maintainer scripts, run against stand-in sessions
# (package_sessions.sh), start and stop the server there and stop the program's aria2c.
# Usage: package_installs.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server_pid=
viewer_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package_installs: $*" >&2; exit 1; }
. "$here/new_user.sh"

(cd "$build" && cpack -G DEB -D CPACK_INSTALL_PREFIX=/usr -B "$work/package" >/dev/null) ||
  fail "no package was made"
program=$(ls "$work"/package/tonaply_*.deb)
server=$(ls "$work"/package/tonaply-server_*.deb)
if command -v lintian >/dev/null; then
  # A warning is fixed, or overridden in the package with the reason written beside it.
  report=$(lintian --tag-display-limit 0 "$program" "$server" 2>/dev/null || true)
  if grep -q '^[EW]:' <<<"$report"; then
    echo "$report" >&2
    fail "lintian finds errors or warnings in the packages"
  fi
fi

# One version everywhere: the program's own (MAJOR.MINOR then PATCH, as it shows it).
cached() { sed -n "s/^CMAKE_PROJECT_VERSION_$1:STATIC=//p" "$build/CMakeCache.txt"; }
version=$(cached MAJOR).$(cached MINOR)$(cached PATCH)
contents=$work/contents
for deb in "$program" "$server"; do
  package=$(dpkg-deb -f "$deb" Package)
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "$package is version $(dpkg-deb -f "$deb" Version), the program $version"
  dpkg-deb -x "$deb" "$contents"
  zcat "$contents/usr/share/doc/$package/changelog.gz" >"$work/changelog"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog of $package does not begin with $version"
  grep -q "^\.TH .*\"Tonaply $version\"" <(zcat "$contents/usr/share/man/man1/$package.1.gz") ||
    fail "the manual page of $package does not say $version"
done
[ "$(cat "$contents/usr/share/tonaply/server/tnplversion.txt")" = "$version" ] ||
  fail "the data server announces another version than $version"

# Ruffle: where the copyright says, only the build the viewer loads, no source maps.
ruffle=$(cd "$contents" && find usr/lib -type d -name ruffle)
[ -f "$contents/$ruffle/ruffle.js" ] || fail "no Ruffle in the program's package"
grep -qx "Files: $ruffle/\*" "$contents/usr/share/doc/tonaply/copyright" ||
  fail "the copyright does not name Ruffle where it is installed ($ruffle)"
[ "$(find "$contents/$ruffle" -name '*.wasm' | wc -l)" -eq 1 ] ||
  fail "more than one build of Ruffle is shipped"
[ -z "$(find "$contents" -name '*.map')" ] || fail "source maps are shipped"

# The earlier version, 1.4.3, is installed first: the same packages made out to be it.
mkdir "$work/older"
for deb in "$program" "$server"; do
  tree=$work/older/$(basename "$deb" .deb)
  dpkg-deb -R "$deb" "$tree" || fail "dpkg-deb cannot open $deb"
  sed -i 's/^Version: .*/Version: 1.4.3/' "$tree/DEBIAN/control"
  dpkg-deb --root-owner-group -Zgzip -z1 -b "$tree" "$tree.deb" >/dev/null ||
    fail "dpkg-deb cannot make the earlier $(basename "$deb")"
  rm -rf "$tree"
done
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg_root() {
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
    --log=/dev/null "$@"
}
earlier=$(dpkg_root --install "$work"/older/*.deb 2>&1) ||
  fail "dpkg does not install the earlier packages: $earlier"
upgrade=$(dpkg_root --install "$program" "$server" 2>&1) ||
  fail "dpkg does not upgrade the packages: $upgrade"
! grep -qi downgrad <<<"$upgrade" || fail "dpkg takes $version for a downgrade of 1.4.3"
installed=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Version} ${db:Status-Abbrev}\n' \
  tonaply tonaply-server | sort -u)
[ "$installed" = "$version ii " ] || fail "after the upgrade dpkg has: $installed"

private=$root/$(dirname "$ruffle")
[ -x "$root/usr/bin/tonaply" ] || fail "the program is not installed"
[ -x "$private/tonaply-flash-viewer" ] || fail "the Flash viewer is not installed"
[ -x "$root/usr/bin/tonaply-server" ] || fail "the server is not installed"
unit=$root/usr/lib/systemd/user/tonaply-server.service
[ -f "$unit" ] || fail "the server's unit is missing"

become_new_user "$work"
cd "$work"
keeps_running "$root/usr/bin/tonaply" "the installed program"
[ -f "$XDG_DATA_HOME/Tonaply/start.ram" ] || fail "the user's folder was not seeded"

# The installed viewer plays an animation with the Ruffle the package holds.
coproc viewer { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp" \
  "$private/tonaply-flash-viewer" 2>/dev/null; }
viewer_pid=$viewer_PID
echo "play $root/usr/share/tonaply/server/flash/swf/katong1.swf" >&"${viewer[1]}"
said=
while [ "$said" != shown ] && IFS= read -r -t 120 said <&"${viewer[0]}"; do
  case $said in failed*) fail "the installed Flash viewer: $said" ;; esac
done
[ "$said" = shown ] || fail "the installed Flash viewer did not play the animation"
input=${viewer[1]}
exec {input}>&-
wait "$viewer_pid" || true
viewer_pid=

# The server as its unit starts it (the installed command, nothing else), in the new user's
# session: it finds its data by itself and tells the program its port.
read -r -a command <<<"$(sed -n 's/^ExecStart=//p' "$unit")"
[ "${command[0]}" = /usr/bin/tonaply-server ] || fail "the unit starts ${command[0]}"
"$root${command[0]}" "${command[@]:1}" >/dev/null 2>"$work/server.err" &
server_pid=$!
told=$XDG_RUNTIME_DIR/tonaply/server-port
for _ in $(seq 600); do
  [ -s "$told" ] || ! kill -0 "$server_pid" 2>/dev/null && break
  sleep 0.1
done
[ -s "$told" ] || fail "the installed server told no port: $(cat "$work/server.err")"
answer=$(curl -sf --max-time 20 "http://127.0.0.1:$(cat "$told")/tnplversion.txt") ||
  fail "the installed server does not serve its data"
[ "$answer" = "$version" ] || fail "the installed server's data says $answer"
kill "$server_pid"
wait "$server_pid" || true
server_pid=

# The maintainer scripts in stand-in sessions: needs a mount namespace of its own.
if [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
  unshare --mount bash "$here/package_sessions.sh" "$program" "$server" "$work/sessions"
else
  echo "package_installs: the maintainer scripts are not run in sessions (needs root)"
fi

purge=$(dpkg_root --purge tonaply tonaply-server 2>&1) ||
  fail "dpkg does not remove the packages: $purge"
left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
[ -z "$left" ] || fail "removing the packages left files behind: $left"
echo "package_installs: ok"
