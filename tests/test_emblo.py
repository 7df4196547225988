import os
import subprocess
import sys

import pytest

from lumora import _Emblo

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def logo_file():
    return os.path.join(os.path.dirname(_Emblo.__file__), "LumoraLogo.png")


def read_logo():
    with open(logo_file(), "rb") as f:
        return f.read()


def test_writes_one_whole_png_each_call_and_leaves_nothing_else():
    folder = os.path.dirname(logo_file())
    before = set(os.listdir(folder)) - {"LumoraLogo.png"}
    assert _Emblo._KillData() is None
    first = read_logo()
    assert first.startswith(PNG_SIGNATURE) and first.endswith(b"IEND\xaeB`\x82")
    _Emblo._KillData()
    assert read_logo() == first
    assert set(os.listdir(folder)) - {"LumoraLogo.png"} == before  # no temporary file left over


def test_rewrites_a_deleted_or_edited_logo():
    _Emblo._KillData()
    image = read_logo()
    os.remove(logo_file())
    _Emblo._KillData()
    assert read_logo() == image
    with open(logo_file(), "wb") as f:
        f.write(b"not a logo")
    _Emblo._KillData()
    assert read_logo() == image


def test_takes_no_arguments():
    with pytest.raises(TypeError):
        _Emblo._KillData(1)


def test_loading_a_figure_module_writes_the_logo_its_logpath_names():
    _Emblo._KillData()
    image = read_logo()
    os.remove(logo_file())
    code = "from lumora import Ambrel; print(Ambrel._Logpath)"
    env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(logo_file())))
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True, env=env).stdout
    assert out.splitlines()[0] == logo_file()
    assert read_logo() == image
