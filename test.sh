#!/usr/bin/env bash
# Installs what the build needs, builds the Debug build with AddressSanitizer and UBSan, and runs
# every test with ctest. Each ctest run starts its own private MariaDB server in the build folder and
# stops and removes it when the run ends, however it ends (tests/support/test_db_server.sh). Extra
# arguments go to ctest (e.g. ./test.sh -L platform).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

BUILD=${VONDREL_TEST_BUILD:-build-test}
# The compiler cache keyed by paths inside the checkout, not by where it lies: a fresh clone in
# another folder reuses what an earlier build of the same sources compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
JOBS=${VONDREL_JOBS:-$(nproc)}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVONDREL_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0:use_tls=0}
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
