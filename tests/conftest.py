import pytest

from lumora import Gantrel


@pytest.fixture(autouse=True)
def _isolated(tmp_path, monkeypatch):
    """Every test runs in its own folder with no stored model left by another."""
    monkeypatch.chdir(tmp_path)
    Gantrel._objs.BaseDataObj = None
    yield
    Gantrel._objs.BaseDataObj = None


@pytest.fixture
def ops():
    """The live openseespy solver, wiped before and after the test."""
    import openseespy.opensees as ops

    ops.wipe()
    yield ops
    ops.wipe()
