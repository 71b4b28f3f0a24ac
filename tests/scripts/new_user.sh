# Sourced by the install tests: a new user of an installed program.

# Folders of a new user under $1: nothing of the build tree or of the caller's own folders.
become_new_user() {
  export HOME=$1/home XDG_DATA_HOME=$1/home/.local/share XDG_CONFIG_HOME=$1/home/.config \
    XDG_CACHE_HOME=$1/home/.cache XDG_RUNTIME_DIR=$1/run QT_QPA_PLATFORM=offscreen
  mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

# Starts the program $1 and ends it after a few seconds, as a session's end does; fails (the
# caller's fail, saying $2) when it ended by itself before.
keeps_running() {
  local rc=0
  timeout -s TERM 6 "$1" >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 124 ] || fail "$2 ended by itself (exit $rc) instead of running"
}
