#!/usr/bin/env bash
# Sets everything up and runs the main job. A relative output folder is taken from the folder
# the command was run in, like any other command's file argument.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
exec "$root/.venv/bin/python" "$root/examples/main_job.py" "$@"
