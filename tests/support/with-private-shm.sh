#!/usr/bin/env bash
# Runs a command with a /dev/shm of its own where the system allows it (KORVID_PRIVATE_SHM
# is then set), so that the shared blocks of its processes meet no other program's; elsewhere
# it runs as it is.
set -euo pipefail
if unshare -m true 2>/dev/null; then
  exec unshare -m bash -c 'if mount -t tmpfs -o mode=1777 tmpfs /dev/shm 2>/dev/null; then export KORVID_PRIVATE_SHM=1; fi; exec "$@"' bash "$@"
fi
exec "$@"
