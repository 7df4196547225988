#!/usr/bin/env bash
# Sets everything up and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cd "$root"
exec .venv/bin/python examples/main_job.py "$@"
