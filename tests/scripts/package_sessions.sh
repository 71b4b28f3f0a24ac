#!/usr/bin/env bash
# The packages' maintainer scripts, as dpkg runs them on a systemd machine where a user is
# logged in: a first install enables the server's unit for all users and starts it in the
# running session; an upgrade from 1.4.3 stops the socket and the proxied server first, a
# later one restarts it; a remove stops it, a purge takes the enabling back. Nothing of it
# for an image being built (dpkg --root). Purging the program stops the aria2c it recorded,
# and nothing when the process recorded is no aria2c.
# Runs as root in a mount namespace of its own (package_installs.sh starts it with
# unshare --mount): the session folders, the unit folders and systemd's state are empty
# file systems here, and systemctl a stand-in that notes what would reach a user's manager
# (work on unit files goes to the real one).
# Usage: package_sessions.sh PROGRAM_DEB SERVER_DEB WORK
set -euo pipefail
program=$1
server=$2
work=$3
fail() { echo "package_installs: $*" >&2; exit 1; }

mkdir -p "$work/bin"
for folder in /run /etc/systemd/user /var/lib/systemd /usr/lib/systemd/user; do
  mkdir -p "$folder"
  mount -t tmpfs tmpfs "$folder"
done
# A systemd machine with user 0's manager running.
mkdir -p /run/systemd/system /run/user/0/systemd
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die' \
  /run/user/0/systemd/private
# Services may be started here (a container's policy says no).
if [ -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 0\n' >"$work/policy-rc.d"
  chmod +x "$work/policy-rc.d"
  mount --bind "$work/policy-rc.d" /usr/sbin/policy-rc.d
fi
log=$work/systemctl.log
cat >"$work/bin/systemctl" <<EOF
#!/bin/sh
case "\$1" in --root=*) exec /usr/bin/systemctl "\$@" ;; esac
echo "\$*" >>"$log"
case " \$* " in
*" --version "*) echo "systemd 252 (252)" ;;
*" list-units "*) echo "user@0.service loaded active running User Manager for UID 0" ;;
*" is-enabled "*)
  [ -L /etc/systemd/user/default.target.wants/tonaply-server.service ] || { echo disabled; exit 1; }
  echo enabled ;;
*" is-active "*) exit 3 ;;
esac
exit 0
EOF
chmod +x "$work/bin/systemctl"
export PATH=$work/bin:$PATH

dpkg-deb -x "$server" "$work/server"
cp "$work/server/usr/lib/systemd/user/tonaply-server.service" /usr/lib/systemd/user/
dpkg-deb -e "$server" "$work/server.scripts"
dpkg-deb -e "$program" "$work/program.scripts"
enabled=/etc/systemd/user/default.target.wants/tonaply-server.service
# Runs the server's maintainer script $1 with dpkg's arguments; what reached the manager is
# then in $asked.
asked=
script() {
  : >"$log"
  local name=$1
  shift
  DPKG_MAINTSCRIPT_PACKAGE=tonaply-server DPKG_MAINTSCRIPT_NAME=$name \
    "$work/server.scripts/$name" "$@" >"$work/script.out" 2>&1 ||
    fail "the server's $name $* fails: $(cat "$work/script.out")"
  asked=$(cat "$log")
}
asked_for() { grep -q -- "--machine[= ]0@ $1" <<<"$asked"; }

# An image being built: nothing reaches the machine's sessions.
DPKG_ROOT=$work/image script postinst configure ""
[ -z "$asked" ] || fail "installing into an image reaches the sessions: $asked"
[ ! -e "$enabled" ] || fail "installing into an image enables the unit on the machine"

script postinst configure ""
[ -L "$enabled" ] || fail "the server's unit is not enabled for all users"
asked_for "daemon-reload" || fail "the session's manager is not told of the new unit: $asked"
asked_for "start tonaply-server.service" || fail "the server is not started in the session"

script postinst configure 1.4.3
for unit in tonaply-server.socket tonaply-server-main.service; do
  asked_for "stop .*$unit" || fail "upgrading from 1.4.3 leaves $unit running: $asked"
done
asked_for "start tonaply-server.service" || fail "the upgraded server is not started"

script postinst configure 1.43
asked_for "restart tonaply-server.service" || fail "a newer server does not replace the old"

script prerm remove
asked_for "stop tonaply-server.service" || fail "removing the server leaves it running"
script postrm remove
asked_for "daemon-reload" || fail "the session's manager keeps the removed unit: $asked"
script postrm purge
[ ! -e "$enabled" ] || fail "purging the server leaves its unit enabled"
[ -z "$(find /etc/systemd/user /var/lib/systemd ! -type d)" ] ||
  fail "purging the server leaves: $(find /etc/systemd/user /var/lib/systemd ! -type d)"

# The program's purge and the aria2c it left running in the session.
cp /bin/sleep "$work/aria2c"
"$work/aria2c" 600 &
aria2=$!
sleep 600 &
other=$!
trap 'kill "$aria2" "$other" 2>/dev/null || true' EXIT
record=/run/user/0/tonaply-aria2.json
recorded() {
  printf '{"pid":%s,"port":6800,"secret":"s"}' "$1" >"$record"
  echo "rpc-secret=s" >"$record.conf"
}
gone() { [ ! -e "/proc/$1" ] || grep -q '^State:.*zombie' "/proc/$1/status" 2>/dev/null; }
ended() {
  for _ in $(seq 200); do
    gone "$1" && return 0
    sleep 0.1
  done
  return 1
}
recorded "$aria2"
export DPKG_MAINTSCRIPT_PACKAGE=tonaply DPKG_MAINTSCRIPT_NAME=postrm
DPKG_ROOT=$work/image "$work/program.scripts/postrm" purge
[ -e "$record" ] || fail "purging an image reaches the session's aria2c"
recorded "$other"
"$work/program.scripts/postrm" purge
[ ! -e "$record" ] && [ ! -e "$record.conf" ] || fail "the purge leaves a stale aria2c record"
recorded "$aria2"
"$work/program.scripts/postrm" purge
ended "$aria2" || fail "the program's purge leaves its aria2c running"
[ ! -e "$record" ] && [ ! -e "$record.conf" ] || fail "the purge leaves the aria2c record"
# Whatever the earlier purges sent has arrived by now.
! gone "$other" || fail "the program's purge stopped a process that is no aria2c"
