"""The set-up's system-package step, run against stand-ins for dpkg, apt-get, sudo and sleep: it
waits while another package manager holds the lock and says so, and gives up with a clear message
when the lock never frees."""
import os
import pathlib
import subprocess
import time

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[1] / "scripts" / "system_deps.sh"
LOCKED = "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)"


def stand_ins(folder, apt_get, instant_sleep=True):
    """A bin folder where every package is missing and apt-get runs `apt_get` (bash) after
    counting its call in $calls and logging its arguments; sleep returns at once unless
    `instant_sleep` is false."""
    folder.mkdir()
    scripts = {
        "dpkg": "exit 1",
        "sudo": 'exec "$@"',
        "apt-get": f'n=$(( $(cat "$calls" 2>/dev/null || echo 0) + 1 )); echo $n > "$calls"\n'
                   f'echo "$*" >> "$log"\n{apt_get}',
    }
    if instant_sleep:
        scripts["sleep"] = "exit 0"
    for name, body in scripts.items():
        path = folder / name
        path.write_text(f"#!/bin/bash\n{body}\n")
        path.chmod(0o755)


INSTALLING = "installing libblas3 liblapack3 chromium with apt-get\n"


def run_script(tmp_path, wait):
    """Runs the script with the stand-ins in tmp_path/bin; `wait` None leaves LUMORA_APT_LOCK_WAIT unset."""
    env = dict(os.environ, PATH=f"{tmp_path / 'bin'}:{os.environ['PATH']}",
               calls=str(tmp_path / "calls"), log=str(tmp_path / "log"))
    env.pop("LUMORA_APT_LOCK_WAIT", None)
    if wait is not None:
        env["LUMORA_APT_LOCK_WAIT"] = wait
    return subprocess.run(["bash", str(SCRIPT)], env=env, capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("apt_get, wait, code, out, err", [
    # the lists lock is held for the first three tries, then frees, well within the default wait
    pytest.param(
        f'[ $n -le 3 ] && {{ echo "{LOCKED}" >&2; exit 100; }}; exit 0', None, 0,
        INSTALLING + "waiting for the package lock, held by process 4242 (unattended-upgr), up to 300 s: "
        "another package manager is at work\nthe package lock is free again\n", "", id="frees"),
    # the dpkg lock, whose message names no holder, never frees
    pytest.param(
        'echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another '
        'process using it?" >&2; exit 100', "0", 1, INSTALLING,
        "the package lock was still held after 0 s of waiting, so libblas3 liblapack3 chromium could not be installed.\n"
        "Another package manager is at work (automatic updates, most likely): run this again once it has "
        "finished.\n", id="never-frees"),
    # any other failure is apt-get's own, shown at once
    pytest.param(
        '[[ "$*" == *update ]] && exit 0; echo "E: Unable to locate package chromium" >&2; exit 100', "300", 1,
        INSTALLING, "E: Unable to locate package chromium\napt-get install -y libblas3 liblapack3 chromium failed\n",
        id="other-failure"),
])
def test_package_lock(tmp_path, apt_get, wait, code, out, err):
    stand_ins(tmp_path / "bin", apt_get)
    run = run_script(tmp_path, wait)
    assert (run.returncode, run.stdout, run.stderr) == (code, out, err)
    if code == 0:
        # after a call's first try apt-get waits a while for the dpkg lock on its own
        assert (tmp_path / "log").read_text().splitlines() == [
            "-qq -o DPkg::Lock::Timeout=0 update", "-qq -o DPkg::Lock::Timeout=10 update",
            "-qq -o DPkg::Lock::Timeout=10 update", "-qq -o DPkg::Lock::Timeout=10 update",
            "-qq -o DPkg::Lock::Timeout=0 install -y libblas3 liblapack3 chromium"]


def test_lock_wait_keeps_to_its_limit(tmp_path):
    # apt-get waits out its own dpkg-lock timeout before failing, as the real one does, and the
    # pauses between tries are real: no try may wait past what is left of the 3 s
    stand_ins(tmp_path / "bin", f'sleep "${{3#DPkg::Lock::Timeout=}}"; echo "{LOCKED}" >&2; exit 100',
              instant_sleep=False)
    began = time.monotonic()
    run = run_script(tmp_path, "3")
    took = time.monotonic() - began
    assert (run.returncode, run.stdout) == (1, INSTALLING + "waiting for the package lock, held by process 4242 "
                                            "(unattended-upgr), up to 3 s: another package manager is at work\n")
    assert run.stderr.startswith("the package lock (held by process 4242 (unattended-upgr)) was still held "
                                 "after 3 s of waiting, so libblas3 liblapack3 chromium could not be installed.\n")
    assert 3 <= took < 4.5
