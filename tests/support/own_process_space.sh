#!/usr/bin/env bash
# Runs a test in a process-number space of its own (with its own /proc), so
# that the programs it starts, which kill workers by name, reach only the
# workers of this test. Without the right to make one (neither root nor user
# namespaces), the test runs as it is.
set -u
for how in "" "--user --map-root-user"; do
  # shellcheck disable=SC2086
  if unshare $how --pid --fork --kill-child --mount-proc true 2>/dev/null; then
    # shellcheck disable=SC2086
    exec unshare $how --pid --fork --kill-child --mount-proc "$@"
  fi
done
exec "$@"
