#!/usr/bin/env bash
# Starts or stops the loopback update server for a test run:
#   update_server_ctl.sh start DIR [SECONDS]   server in the background for SECONDS
#                                    (default 1200); DIR gets port, pid,
#                                    requests.jsonl, scenario.json (empty) and two
#                                    throw-away signing keys (keys/k1, keys/k2)
#   update_server_ctl.sh stop DIR    ends the server started there
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=$1 dir=$2 lifetime=${3:-1200}
case $action in
start)
  mkdir -p "$dir"
  rm -f "$dir/port" "$dir/requests.jsonl"
  echo '{}' >"$dir/scenario.json"
  rm -rf "$dir/keys"
  for id in k1 k2; do python3 "$here/update_server.py" --make-key $id "$dir/keys"; done
  # Its own session and no inherited pipes, so the caller returns at once;
  # --lifetime ends it even when nobody stops it.
  setsid python3 "$here/update_server.py" --port-file "$dir/port" --log "$dir/requests.jsonl" \
    --scenario "$dir/scenario.json" --lifetime "$lifetime" </dev/null >"$dir/server.out" 2>&1 &
  echo $! >"$dir/pid"
  for _ in $(seq 100); do [ -s "$dir/port" ] && exit 0; sleep 0.1; done
  echo "update server did not start: $(cat "$dir/server.out")" >&2
  exit 1 ;;
stop)
  [ -s "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  rm -f "$dir/pid" ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
