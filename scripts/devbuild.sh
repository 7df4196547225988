#!/usr/bin/env bash
# Fast inner loop for developers: build the extension modules straight into
# BUILD/pkg/lumora and run with PYTHONPATH=BUILD/pkg .venv/bin/python. Usage, after scripts/setup.sh:
# scripts/devbuild.sh [BUILD] [targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}; shift || true
# The build is for .venv's Python, which has the test tools and pybind11 (PYTHON names the
# interpreter set-up makes .venv from).
py=$root/.venv/bin/python
[ -x "$py" ] || { echo "devbuild: no $py: run scripts/setup.sh first" >&2; exit 1; }
mkdir -p "$build/pkg/lumora"
cp "$root/src/lumora/__init__.py" "$build/pkg/lumora/"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPython_EXECUTABLE="$(command -v "$py")" \
    -Dpybind11_DIR="$("$py" -m pybind11 --cmakedir)" \
    -DLUMORA_DEV_PKG="$build/pkg/lumora" >/dev/null
fi
if [ $# -gt 0 ]; then
  for t in "$@"; do cmake --build "$build" --target "$t"; done
else
  cmake --build "$build"
fi
echo "PYTHONPATH=$build/pkg"
