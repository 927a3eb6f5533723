#!/usr/bin/env bash
# Installs every package the project needs, builds all deliverables and runs
# the product's main job (for now the test programs, through test.sh).
set -euo pipefail
. "$(dirname "$0")/scripts/common.sh"
ensure_packages
configure_and_build
exec "$ROOT/test.sh"
