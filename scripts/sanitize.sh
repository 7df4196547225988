#!/usr/bin/env bash
# Builds the extension modules with AddressSanitizer and UndefinedBehaviorSanitizer into a
# folder of their own (build/sanitize) and runs the test suite against that build. Any
# sanitizer report fails the stage. Run scripts/setup.sh first (it makes .venv).
# Usage: scripts/sanitize.sh [pytest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Always .venv's Python: PYTHON names the interpreter set-up makes .venv from, which has no test tools.
py=$root/.venv/bin/python
build=$(realpath -m "${SANITIZE_BUILD:-$root/build/sanitize}")
cxx=${CXX:-g++}
start=$SECONDS
if [ ! -x "$py" ]; then
  echo "sanitize: no $py: run scripts/setup.sh first" >&2
  exit 1
fi

# The build tools: pybind11 as pinned for the wheel build, cmake and ninja where the machine
# has none of its own.
pybind11_req=$(grep -o '"pybind11[^"]*"' pyproject.toml | head -n1 | tr -d '"')
tools=("$pybind11_req")
command -v cmake >/dev/null || tools+=("cmake>=3.18")
command -v ninja >/dev/null || tools+=(ninja)
"$py" -m pip install -q --disable-pip-version-check "${tools[@]}"
PATH="$(dirname "$py"):$PATH"

# -O1 keeps the instrumented build and the run quick; frame pointers and -g give whole
# stacks with lines. Every UBSan report is fatal. The vector annotations let ASan see
# reads past a vector's size that stay inside its capacity. A Debug build type keeps
# pybind11 from stripping the modules (and leaves assert() on).
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,float-cast-overflow"
flags+=" -fno-sanitize-recover=all -D_GLIBCXX_SANITIZE_VECTOR=1"
mkdir -p "$build/pkg/lumora"
cp src/lumora/__init__.py "$build/pkg/lumora/"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DPython_EXECUTABLE="$py" \
  -Dpybind11_DIR="$("$py" -m pybind11 --cmakedir)" \
  -DLUMORA_DEV_PKG="$build/pkg/lumora" >/dev/null
cmake --build "$build"
echo "sanitize: build took $((SECONDS - start)) s"

# The modules need the ASan runtime first in the process, and libstdc++ loaded beside it
# before any C++ exception is thrown (else ASan stops at the first one). Children inherit
# the preload: a test that starts Python on the modules needs it, and kaleido's Chromium
# runs with it as quickly as without. The browser test is left out: the system Chromium
# times out under it, and its one Ambrel call is drawn by other tests too.
asan=$("$cxx" -print-file-name=libasan.so)
stdcxx=$("$cxx" -print-file-name=libstdc++.so.6)
# CPython leaks by design at exit, so leaks are not looked for. ASan keeps its own SEGV
# handler (faulthandler would take it over and leave no stack) and reports on the thread's
# own stack (symbolizing a wild read overflows the small alternate one). Python objects are
# put in malloc'ed blocks so that ASan also sees a use of a freed object.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:allow_user_segv_handler=0:use_sigaltstack=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
export PYTHONMALLOC=malloc
export PYTHONPATH="$build/pkg${PYTHONPATH:+:$PYTHONPATH}"
here=$("$py" -c 'import lumora; print(lumora.__file__)')
case "$here" in
  "$build/pkg/"*) ;;
  *) echo "sanitize: the tests would run against $here, not the instrumented build" >&2; exit 1 ;;
esac
# The reports are written to stderr by the runtime itself, which pytest's own capture
# would swallow when the process aborts: --capture=sys leaves them in the log.
log="$build/pytest.log"
tests_start=$SECONDS
set +e
LD_PRELOAD="$asan $stdcxx" "$py" -m pytest -p no:cacheprovider --capture=sys \
  --ignore=tests/test_browser.py "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
echo "sanitize: tests took $((SECONDS - tests_start)) s, the stage $((SECONDS - start)) s"
# A report from a child process may only reach the log through the test that started it.
if grep -q -E "ERROR: AddressSanitizer|runtime error: " "$log"; then
  echo "sanitize: sanitizer reports in $log" >&2
  exit 1
fi
exit "$rc"
