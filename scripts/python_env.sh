#!/usr/bin/env bash
# Chooses the Python that Lumora is built for and makes the virtual environment .venv, in the
# current folder, from it. Lumora supports CPython 3.10 to 3.12. PYTHON, when set, is the one to
# use; else python3, or when that is not supported the newest python3.12, python3.11 or python3.10
# on PATH that runs. Set-up runs this before it installs anything, so an unsupported interpreter
# stops it at once, and a .venv left by another interpreter never traps a later run.
set -euo pipefail

# What an interpreter says it is ("CPython 3.12.1"), or nothing when it does not run: a version
# manager's shim for an interpreter that is not selected is on PATH but fails when run.
identify() {
  "$1" -c 'import platform; print(platform.python_implementation(), platform.python_version())' \
    </dev/null 2>/dev/null || true
}
supported() { [[ "$1" =~ ^CPython\ 3\.(10|11|12)[.a-z] ]]; }
# "3.12" of "CPython 3.12.1"
series() { local major minor rest; IFS=. read -r major minor rest <<<"${1#* }"; echo "$major.${minor%%[!0-9]*}"; }
# "python3 is CPython 3.13.0 (/usr/bin/python3)", for the messages: describe LABEL NAME IDENTITY
describe() {
  local path
  if ! path=$(command -v "$2"); then echo "$1 was not found"
  elif [ -z "$3" ]; then echo "$1 ($path) does not run"
  else echo "$1 is $3 ($path)"; fi
}
# refuse DESCRIPTION [MORE [EXAMPLE]]
refuse() {
  {
    echo "set-up stopped: $1, and Lumora supports CPython 3.10 to 3.12${2:-}."
    echo "Point set-up at a supported interpreter with PYTHON, for example:"
    echo "  PYTHON=${3:-/path/to/python3.12} bash scripts/demo.sh"
  } >&2
  exit 1
}

# The newest supported pythonX.Y on PATH, into found and found_id; fails when there is none.
newest_supported() {
  for found in python3.12 python3.11 python3.10; do
    command -v "$found" >/dev/null || continue
    found_id=$(identify "$found")
    supported "$found_id" && return 0
  done
  return 1
}

if [ -n "${PYTHON:-}" ]; then
  python=$PYTHON
  id=$(identify "$python")
  if ! supported "$id"; then
    example=""
    if newest_supported; then example=$(command -v "$found"); fi
    refuse "$(describe "PYTHON=$python" "$python" "$id")" "" "$example"
  fi
else
  python=python3
  id=$(identify python3)
  if ! supported "$id"; then
    if ! newest_supported; then
      refuse "$(describe python3 python3 "$id")" "; no python3.12, python3.11 or python3.10 on PATH runs one"
    fi
    echo "$(describe python3 python3 "$id")${id:+, which Lumora does not support}"
    echo "using $found ($found_id, $(command -v "$found")), the newest CPython 3.10 to 3.12 on PATH"
    python=$found
    id=$found_id
  fi
fi

# A .venv of another Python series, or one whose Python no longer runs (its interpreter was
# removed, or an earlier try failed half-way), is made afresh.
if [ -e .venv ] || [ -L .venv ]; then
  old=""
  [ -x .venv/bin/python ] && old=$(identify .venv/bin/python)
  why=""
  if [ -z "$old" ]; then why="its Python does not run"
  elif ! supported "$old"; then why="it was made with $old, which Lumora does not support"
  elif [ "$(series "$old")" != "$(series "$id")" ]; then
    why="it was made with $old, and set-up now uses $(series "$id")"
  fi
  if [ -n "$why" ]; then
    echo "making the virtual environment .venv afresh: $why"
    rm -rf .venv
  fi
fi
if [ ! -e .venv ]; then
  echo "creating the virtual environment .venv with $id"
  if ! "$python" -m venv .venv; then
    rm -rf .venv
    echo "$python -m venv could not create the virtual environment .venv" >&2
    exit 1
  fi
fi
