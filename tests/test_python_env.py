"""The set-up's choice of interpreter, run against stand-in interpreters that report a version: it
takes a supported python3, else the newest supported python3.X on PATH, stops at once with a clear
message when there is none, and makes a .venv of another Python afresh."""
import glob
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[1] / "scripts" / "python_env.sh"
BASH = shutil.which("bash")
IDENTIFY = "import platform; print(platform.python_implementation(), platform.python_version())"
SHIM = "shim"  # a version manager's shim for an interpreter that is not selected


def tools(folder):
    """The few commands the script and the stand-ins use, and nothing else of the machine's PATH,
    so that its real interpreters stay out of sight."""
    folder.mkdir()
    for name in ("rm", "mkdir", "cp"):
        (folder / name).symlink_to(shutil.which(name))
    return folder


def stand_in(path, says):
    """An interpreter that reports `says` ("CPython 3.13.0"); its `-m venv DIR` copies it into
    DIR/bin/python, so the environment reports the same."""
    if says == SHIM:
        body = f'echo "pyenv: {path.name}: command not found" >&2; exit 127'
    else:
        body = (f'if [ "$1" = -c ]; then echo "{says}"; exit 0; fi\n'
                'if [ "$1 $2" = "-m venv" ]; then mkdir -p "$3/bin" && cp "$0" "$3/bin/python"; exit; fi\n'
                'exit 3')
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f"#!/bin/bash\n{body}\n")
    path.chmod(0o755)


def run_script(tmp_path, python=None):
    env = {k: v for k, v in os.environ.items() if k != "PYTHON"}
    env["PATH"] = f"{tmp_path / 'bin'}:{tools(tmp_path / 'tools')}"
    if python is not None:
        env["PYTHON"] = python
    return subprocess.run([BASH, str(SCRIPT)], cwd=tmp_path, env=env, capture_output=True, text=True,
                          timeout=120)


def identity(python):
    run = subprocess.run([str(python), "-c", IDENTIFY], capture_output=True, text=True)
    return run.stdout.strip() if run.returncode == 0 else None


def stopped(first, more="", example="/path/to/python3.12"):
    return (f"set-up stopped: {first}, and Lumora supports CPython 3.10 to 3.12{more}.\n"
            "Point set-up at a supported interpreter with PYTHON, for example:\n"
            f"  PYTHON={example} bash scripts/demo.sh\n")


@pytest.mark.parametrize("interpreters, python, old, code, made, out, err", [
    pytest.param({"python3": "CPython 3.11.7"}, None, None, 0, "CPython 3.11.7",
                 "creating the virtual environment .venv with CPython 3.11.7\n", "", id="python3-supported"),
    # the shim for 3.12 does not run, so the newest that does is 3.11
    pytest.param({"python3": "CPython 3.13.0", "python3.12": SHIM, "python3.11": "CPython 3.11.9",
                  "python3.10": "CPython 3.10.2"}, None, None, 0, "CPython 3.11.9",
                 "python3 is CPython 3.13.0 ({bin}/python3), which Lumora does not support\n"
                 "using python3.11 (CPython 3.11.9, {bin}/python3.11), the newest CPython 3.10 to 3.12 on PATH\n"
                 "creating the virtual environment .venv with CPython 3.11.9\n", "", id="python3-unsupported"),
    pytest.param({"python3": "PyPy 3.10.14", "python3.10": "CPython 3.10.13"}, None, None, 0, "CPython 3.10.13",
                 "python3 is PyPy 3.10.14 ({bin}/python3), which Lumora does not support\n"
                 "using python3.10 (CPython 3.10.13, {bin}/python3.10), the newest CPython 3.10 to 3.12 on PATH\n"
                 "creating the virtual environment .venv with CPython 3.10.13\n", "", id="python3-not-cpython"),
    pytest.param({"python3.12": "CPython 3.12.1"}, None, None, 0, "CPython 3.12.1",
                 "python3 was not found\n"
                 "using python3.12 (CPython 3.12.1, {bin}/python3.12), the newest CPython 3.10 to 3.12 on PATH\n"
                 "creating the virtual environment .venv with CPython 3.12.1\n", "", id="no-python3"),
    pytest.param({"python3": "CPython 3.13.0", "python3.12": SHIM, "python3.9": "CPython 3.9.18"}, None, None, 1,
                 None, "", stopped("python3 is CPython 3.13.0 ({bin}/python3)",
                                   "; no python3.12, python3.11 or python3.10 on PATH runs one"),
                 id="unsupported-alone"),
    pytest.param({"python3": "CPython 3.11.7", "python3.11": "CPython 3.11.7", "python3.13": "CPython 3.13.0"},
                 "python3.13", None, 1, None, "",
                 stopped("PYTHON=python3.13 is CPython 3.13.0 ({bin}/python3.13)", example="{bin}/python3.11"),
                 id="PYTHON-unsupported"),
    pytest.param({"python3": "CPython 3.11.7"}, "python3.12", None, 1, None, "",
                 stopped("PYTHON=python3.12 was not found"), id="PYTHON-missing"),
    # an environment of another Python series is made afresh, one of the same series kept
    pytest.param({"python3": "CPython 3.13.0", "python3.12": "CPython 3.12.1"}, None, "CPython 3.13.0", 0,
                 "CPython 3.12.1",
                 "python3 is CPython 3.13.0 ({bin}/python3), which Lumora does not support\n"
                 "using python3.12 (CPython 3.12.1, {bin}/python3.12), the newest CPython 3.10 to 3.12 on PATH\n"
                 "making the virtual environment .venv afresh: it was made with CPython 3.13.0, which Lumora "
                 "does not support\ncreating the virtual environment .venv with CPython 3.12.1\n", "",
                 id="old-venv-unsupported"),
    pytest.param({"python3": "CPython 3.12.1", "python3.11": "CPython 3.11.7"}, "python3.11", "CPython 3.12.1", 0,
                 "CPython 3.11.7",
                 "making the virtual environment .venv afresh: it was made with CPython 3.12.1, and set-up now "
                 "uses 3.11\ncreating the virtual environment .venv with CPython 3.11.7\n", "", id="old-venv-other"),
    pytest.param({"python3": "CPython 3.12.4"}, None, "CPython 3.12.1", 0, "CPython 3.12.1", "", "",
                 id="old-venv-kept"),
    pytest.param({"python3": "CPython 3.12.4"}, None, SHIM, 0, "CPython 3.12.4",
                 "making the virtual environment .venv afresh: its Python does not run\n"
                 "creating the virtual environment .venv with CPython 3.12.4\n", "", id="old-venv-broken"),
])
def test_interpreter_choice(tmp_path, interpreters, python, old, code, made, out, err):
    bin_ = tmp_path / "bin"
    bin_.mkdir()
    for name, says in interpreters.items():
        stand_in(bin_ / name, says)
    if old is not None:
        stand_in(tmp_path / ".venv" / "bin" / "python", old)
    run = run_script(tmp_path, python)
    assert (run.returncode, run.stdout, run.stderr) == (code, out.format(bin=bin_), err.format(bin=bin_))
    venv = tmp_path / ".venv" / "bin" / "python"
    assert (identity(venv) if venv.exists() else None) == made


def real_unsupported():
    """A CPython outside 3.10 to 3.12 that runs here, from PATH or a pyenv installation."""
    names = [shutil.which(f"python3.{minor}") for minor in (13, 14, 15, 9, 8, 7)]
    pyenv = os.environ.get("PYENV_ROOT", os.path.expanduser("~/.pyenv"))
    names += sorted(glob.glob(os.path.join(pyenv, "versions", "*", "bin", "python3")), reverse=True)
    for name in filter(None, names):
        says = identity(name)
        if says and says.startswith("CPython 3.") and says.split()[1].split(".")[1] not in ("10", "11", "12"):
            return os.path.realpath(name), says
    pytest.skip("this machine has no second, unsupported CPython")


def test_real_interpreters(tmp_path):
    # python3 is a real unsupported CPython, which also made the old .venv; the interpreter running
    # the tests stands beside it under its own python3.X name
    unsupported, says = real_unsupported()
    bin_ = tmp_path / "bin"
    bin_.mkdir()
    (bin_ / "python3").symlink_to(unsupported)
    ours = f"python3.{sys.version_info.minor}"
    (bin_ / ours).symlink_to(sys.executable)
    subprocess.run([unsupported, "-m", "venv", "--without-pip", str(tmp_path / ".venv")], check=True)
    run = run_script(tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith(f"python3 is {says} ({bin_}/python3), which Lumora does not support\n"
                                 f"using {ours} (")
    assert "making the virtual environment .venv afresh" in run.stdout
    assert identity(tmp_path / ".venv" / "bin" / "python") == identity(sys.executable)
