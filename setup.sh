#!/usr/bin/env bash
# Installs every package the project needs, builds all deliverables with the
# installation medium, and runs the product's main job: the demo in a fresh
# Wine prefix of its own (scripts/demo.sh: install, find, render, uninstall).
# The test suite is ./test.sh.
set -euo pipefail
. "$(dirname "$0")/scripts/common.sh"
ensure_packages
configure_and_build
BUILD_DIR="$BUILD_DIR" exec "$ROOT/scripts/demo.sh"
