# A throwaway PostgreSQL server of a script's own, sourced by the benchmarks
# of the shop server and by scripts/captures.sh: its files in a folder of
# the script's, a Unix socket there only (no network), run as the user
# nobody when the script runs as root; user qvr, database shop.
pg=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

# pg_server_start DIR [-c NAME=VALUE ...]: the server made in DIR, started
# (with the settings given) and its database made; false when a step failed.
pg_server_start() {
  local dir=$1
  shift
  [ -n "$pg" ] || return 1
  mkdir -p "$dir"
  [ "$(id -u)" -ne 0 ] || chown nobody "$dir"
  pg_as_owner "$pg/initdb" -D "$dir/data" -U qvr --auth=trust -E UTF8 --no-sync >/dev/null 2>&1 &&
    pg_server_resume "$dir" "$@" &&
    "$pg/createdb" -h "$dir" -U qvr shop
}

# pg_server_resume DIR [-c NAME=VALUE ...]: the server of DIR started again.
pg_server_resume() {
  local dir=$1
  shift
  pg_as_owner "$pg/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
    -o "-k $dir -c listen_addresses='' $*" start >/dev/null
}

# pg_server_stop DIR: stopped at once (as a crash would), if it runs.
pg_server_stop() {
  pg_as_owner "$pg/pg_ctl" -D "$1/data" -m immediate stop >/dev/null 2>&1
}
