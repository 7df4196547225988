import pytest

from lumora import Gantrel, Kinora, Vigilan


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


@pytest.fixture
def shown(monkeypatch):
    """The figure PlotAnime hands to the notebook output (plotmode 2 and 5), with its arguments."""
    out = {}
    monkeypatch.setattr(Kinora, "_iplot", lambda fig, **kw: out.update(fig=fig, **kw))
    return out


@pytest.fixture
def fresh_vigilan(monkeypatch):
    """The live figure's module state as a fresh load leaves it, put back after the test."""
    monkeypatch.setattr(Vigilan, "_figReal", [])
    monkeypatch.setattr(Vigilan, "_allData", [])
    monkeypatch.setattr(Vigilan, "GVerticalAxis", 3)
    monkeypatch.delattr(Vigilan, "Gnot_show_retained_list", raising=False)
