#!/usr/bin/env bash
# Installs what the program needs, builds it (Release), starts its private database (creating it on
# the first run) and opens the program. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

BUILD=${VONDREL_BUILD:-build-release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVONDREL_BUILD_TESTS=OFF -DVONDREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
# The server script of the source tree runs the build's password program when a migration needs it.
VONDREL_HASH_SENHAS=$(cd "$BUILD" && pwd)/bin/vondrel_hash_senhas ./scripts/dbserver.sh start

exec "$BUILD/program/vondrel" "$@"
