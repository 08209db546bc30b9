#!/usr/bin/env bash
# Scanning a share over loopback SMB, side by side with smbclient listing the
# same share recursively ("recurse; ls"). Starts its own Samba server (root
# needed) on a free port with a guest share of the generated tree; smaller
# than the scan benchmark's tree by default (SMB_FOLDERS, SMB_FILES).
set -euo pipefail
source "$(dirname "$0")/common.sh"
RUNS=${RUNS:-5}
SMB_FOLDERS=${SMB_FOLDERS:-2000}
SMB_FILES=${SMB_FILES:-20000}
SMB_TREE=${SMB_TREE:-/tmp/kelvane-bench-smb-tree}
XDG_DATA_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$PWD/$OUT/config" XDG_DATA_HOME

python3 bench/make_tree.py "$SMB_TREE" "$SMB_FOLDERS" "$SMB_FILES"
STATE=$(mktemp -d)
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$STATE"/{lock,state,cache,private,pid,ncalrpc}
cat > "$STATE/smb.conf" <<CONF
[global]
  smb ports = $PORT
  bind interfaces only = yes
  interfaces = lo
  disable netbios = yes
  server role = standalone server
  map to guest = Bad User
  lock directory = $STATE/lock
  state directory = $STATE/state
  cache directory = $STATE/cache
  private dir = $STATE/private
  pid directory = $STATE/pid
  ncalrpc dir = $STATE/ncalrpc
  log file = $STATE/log.%m
  rpc start on demand helpers = no
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[tree]
  path = $SMB_TREE
  guest ok = yes
  read only = yes
CONF
/usr/sbin/smbd --foreground --no-process-group -s "$STATE/smb.conf" >"$STATE/smbd.out" 2>&1 &
SMBD=$!
cleanup() {
    pkill -KILL -P "$SMBD" 2>/dev/null || true
    kill -KILL "$SMBD" 2>/dev/null || true
    rm -rf "$STATE" "$XDG_DATA_HOME"
}
trap cleanup EXIT
for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
    sleep 0.1
done

# SMB_DELAY_MS: a proxy holds every packet back that long each way, as a
# network would (0: straight to the server on loopback).
SMB_DELAY_MS=${SMB_DELAY_MS:-0}
if [ "$SMB_DELAY_MS" != 0 ]; then
    SERVER_PORT=$PORT
    PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    python3 bench/latency_proxy.py "$PORT" "$SERVER_PORT" "$SMB_DELAY_MS" &
    PROXY=$!
    trap 'kill $PROXY; cleanup' EXIT
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
        sleep 0.1
    done
fi

SHARE="//127.0.0.1:$PORT/tree"
hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$OUT/smb.json" \
    -n dromlet "$DROMLET /NOGUI $SHARE" \
    -n "dromlet, one context" "env KELVANE_SMB_HELPERS=0 $DROMLET /NOGUI $SHARE" \
    -n smbclient "smbclient -N -p $PORT //127.0.0.1/tree -c 'recurse; ls'" >/dev/null
python3 bench/medians.py "$OUT/smb.json" "smb share ($SMB_FOLDERS folders, $SMB_FILES files, ${SMB_DELAY_MS} ms each way)" dromlet
