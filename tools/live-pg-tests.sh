#!/usr/bin/env bash
# Runs sinkhole-live's tests again on PostgreSQL: pg_virtualenv (Debian's postgresql-common) starts a
# throwaway cluster for the run and removes it after; each test makes a schema of its own in it.
# Usage: tools/live-pg-tests.sh [BUILD DIR, default build/debug] [CTEST ARGS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/debug}"
shift || true
if ! command -v pg_virtualenv >/dev/null; then
    echo "pg_virtualenv is missing: install Debian's postgresql package (tools/deps.sh lists it)" >&2
    exit 1
fi
# The connection comes from the PG* variables pg_virtualenv sets.
pg_virtualenv -o shared_buffers=64MB sh -c \
    "SINKHOLE_LIVE_TEST_POSTGRES=postgresql:// ctest --test-dir '$build' -R '^Live' --output-on-failure -j4 $*"
