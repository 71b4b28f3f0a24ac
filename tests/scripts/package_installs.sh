#!/usr/bin/env bash
# The Debian package: lintian finds no error in it; installed into a fresh root with dpkg, the
# installed program starts and runs its window; removed again, it leaves nothing behind.
# Usage: package_installs.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_installs: $*" >&2; exit 1; }
. "$(dirname "$0")/new_user.sh"

(cd "$build" && cpack -G DEB -D CPACK_INSTALL_PREFIX=/usr -B "$work/package" >/dev/null) ||
  fail "no package was made"
deb=$(ls "$work"/package/tonaply_*.deb)
if command -v lintian >/dev/null; then
  # The remaining warnings are known: the maintainer scripts are empty on purpose, and the
  # programs are started from the desktop, which gives them no manual page to read.
  report=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null || true)
  if grep -q '^E:' <<<"$report"; then
    echo "$report" >&2
    fail "lintian finds errors in the package"
  fi
fi

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg_root() {
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
    --log=/dev/null "$@" >/dev/null
}
dpkg_root --install "$deb" || fail "dpkg does not install the package"
[ -x "$root/usr/bin/tonaply" ] || fail "the program is not installed"

become_new_user "$work"
cd "$work"
keeps_running "$root/usr/bin/tonaply" "the installed program"
[ -f "$XDG_DATA_HOME/Tonaply/start.ram" ] || fail "the user's folder was not seeded"

dpkg_root --purge tonaply || fail "dpkg does not remove the package"
left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
[ -z "$left" ] || fail "removing the package left files behind: $left"
echo "package_installs: ok"
