#!/usr/bin/env bash
# The Debian packages, the program and its server: lintian finds no error in them; installed
# into a fresh root with dpkg, the installed program starts and runs its window, the server is
# there with its user units; removed again, they leave nothing behind.
# Usage: package_installs.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_installs: $*" >&2; exit 1; }
. "$(dirname "$0")/new_user.sh"

(cd "$build" && cpack -G DEB -D CPACK_INSTALL_PREFIX=/usr -B "$work/package" >/dev/null) ||
  fail "no package was made"
program=$(ls "$work"/package/tonaply_*.deb)
server=$(ls "$work"/package/tonaply-server_*.deb)
if command -v lintian >/dev/null; then
  # The remaining warning is known: the program's maintainer scripts are empty on purpose
  # (CPack would otherwise run ldconfig for its private libraries).
  report=$(lintian --tag-display-limit 0 "$program" "$server" 2>/dev/null || true)
  if grep -q '^E:' <<<"$report"; then
    echo "$report" >&2
    fail "lintian finds errors in the packages"
  fi
fi

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg_root() {
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
    --log=/dev/null "$@" >/dev/null
}
dpkg_root --install "$program" "$server" || fail "dpkg does not install the packages"
[ -x "$root/usr/bin/tonaply" ] || fail "the program is not installed"
[ -x "$root/usr/lib/tonaply/tonaply-flash-viewer" ] || fail "the Flash viewer is not installed"
[ -x "$root/usr/bin/tonaply-server" ] || fail "the server is not installed"
[ -f "$root/usr/lib/systemd/user/tonaply-server.socket" ] || fail "the server's units are missing"

become_new_user "$work"
cd "$work"
keeps_running "$root/usr/bin/tonaply" "the installed program"
[ -f "$XDG_DATA_HOME/Tonaply/start.ram" ] || fail "the user's folder was not seeded"

dpkg_root --purge tonaply tonaply-server || fail "dpkg does not remove the packages"
left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
[ -z "$left" ] || fail "removing the packages left files behind: $left"
echo "package_installs: ok"
