#!/usr/bin/env bash
# Sets up a machine: the system libraries, a virtual environment in .venv and Lumora built
# and installed into it with its test tools. A run on a machine that is already set up, with
# unchanged sources, only checks; after a change only the changed modules are compiled again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A PYTHON given as a relative path is taken from the folder the command was run in.
if [[ "${PYTHON:-}" == */* && "$PYTHON" != /* ]]; then export PYTHON="$PWD/$PYTHON"; fi
cd "$root"

# The interpreter first (PYTHON, python3 or the newest supported python3.X), so an unsupported one
# stops set-up before anything is installed; .venv is made from it.
bash "$root/scripts/python_env.sh"
# The system libraries, through apt-get when missing.
bash "$root/scripts/system_deps.sh"

# The stamps say what the environment was last set up from: pyproject.toml for the
# dependencies; every file below src/ (names and contents), CMakeLists.txt and pyproject.toml for
# the build. They live in .venv, so a new environment starts from scratch.
deps_stamp=.venv/lumora-deps.stamp
build_stamp=.venv/lumora-build.stamp
# Like an activated environment: the build finds a cmake or ninja installed into .venv.
export PATH="$root/.venv/bin:$PATH"
py=.venv/bin/python

fingerprint() {
  find "$@" -name __pycache__ -prune -o -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum \
    | sha256sum | cut -d' ' -f1
}
deps_print=$(fingerprint pyproject.toml)
build_print=$(fingerprint src CMakeLists.txt pyproject.toml)
# All eight modules are in the environment's own site-packages and the compiled code loads
# (-I: neither PYTHONPATH nor the current folder can stand in for them).
installed() {
  "$py" -I -c '
import importlib.util, sys
import lumora._Emblo
names = ("Gantrel", "_Tessel", "_Emblo", "Ambrel", "Oscilla", "Bendra", "Kinora", "Vigilan")
sys.exit(any(importlib.util.find_spec("lumora." + n) is None for n in names))' 2>/dev/null
}

if [ "$(cat "$build_stamp" 2>/dev/null)" = "$build_print" ] && installed; then
  echo "Lumora in .venv is up to date"
  exit 0
fi

# The dependencies, the test tools and the build tools, installed once per pyproject.toml. The
# build then runs without pip's isolated build environment: that one is made anew for every
# build, and the CMake cache, which names its paths, would compile every module again.
if [ "$(cat "$deps_stamp" 2>/dev/null)" != "$deps_print" ]; then
  echo "installing Lumora's dependencies into .venv"
  "$py" -m pip install -q --upgrade pip
  reqs=$("$py" - <<'EOF'
try:
    import tomllib
except ModuleNotFoundError:  # Python 3.10
    from pip._vendor import tomli as tomllib
with open("pyproject.toml", "rb") as f:
    project = tomllib.load(f)
for req in (project["build-system"]["requires"] + project["project"]["dependencies"]
            + project["project"]["optional-dependencies"]["test"]):
    print(req)
EOF
  )
  mapfile -t reqs <<<"$reqs"
  "$py" -m pip install -q "${reqs[@]}"
  # cmake and ninja, when the machine has no fitting ones of its own.
  tools=$("$py" -c '
from scikit_build_core.build import get_requires_for_build_wheel
print("\n".join(get_requires_for_build_wheel()))')
  if [ -n "$tools" ]; then
    mapfile -t tools <<<"$tools"
    "$py" -m pip install -q "${tools[@]}"
  fi
  echo "$deps_print" > "$deps_stamp"
fi

# The CMake build folder is kept under build/ (one per interpreter tag), so ninja compiles only
# what changed. pip -v passes the build's output on; ninja's "[n/N] ..." lines are shown, the
# whole log is kept for a failure.
echo "building Lumora's C++ modules, a few minutes the first time"
mkdir -p build
log=build/setup.log
set +e
"$py" -m pip install -v --no-deps --no-build-isolation --config-settings=build-dir="build/{wheel_tag}" . 2>&1 \
  | tee "$log" | { grep --line-buffered -E '^ *\[[1-9][0-9]*/[0-9]+\] ' || true; }
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  # From ninja's first failed step when there is one (the compiler's message), else pip's end.
  failed=$(grep -n -m1 'FAILED:' "$log" | cut -d: -f1 || true)
  if [ -n "$failed" ]; then sed -n "${failed},$((failed + 40))p" "$log" >&2; else tail -n 40 "$log" >&2; fi
  echo "the build failed; its whole log is in $root/$log" >&2
  exit "$status"
fi
echo "$build_print" > "$build_stamp"
echo "Lumora is installed in .venv"
