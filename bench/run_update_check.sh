#!/usr/bin/env bash
# The update check benchmark: builds x86_64, starts a throw-away Wine prefix
# and the loopback update server, runs UpdateCheckBench and prints its result.
#   bench/run_update_check.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/dev/build" x86_64 >/dev/null
source "$root/dev/lib/wine-env.sh"
dir=${TMPDIR:-/tmp}/vd-bench-$$
cleanup() { "$root/tools/update_server_ctl.sh" stop "$dir/server"; wine_env_stop; }
trap cleanup EXIT
wine_env_start "$dir"
"$root/tools/update_server_ctl.sh" start "$dir/server"
"$WINE64" "$(winepath_of "$root/build/x86_64/bin/UpdateCheckBench.exe")" "$(cat "$dir/server/port")" "${1:-20}" | tr -d '\r'
