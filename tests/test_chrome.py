"""The option steps and the figure chrome every figure command shares, run through Ambrel's test hook."""
import base64
import os

import numpy as np
import plotly.basedatatypes
import pytest

from lumora import Ambrel

DOCS = "https://docs.example.org/lumora"
KW = "Check Arguments syntax. These arguments syntax are not correct or are not as this command argument: "
SHRINK_TYPE = "Shrink_Size argument takes only an int or float value!"
SHRINK_RANGE = "Shrink_Size argument takes only a value between 0 and 1!"
NODE_COLORS = "Length of Nodes_color_tag and Nodes_color are not equal, so defined colors are not considered"
ELE_COLORS = "Length of Element_color_tag and Elements_color are not equal, so defined colors are not considered"
NODE_SIZES = "Length of Nodes_Size_tag and Nodes_Size are not equal, so defined sized are not considered"


@pytest.fixture
def outputs(monkeypatch):
    """Records what each output road receives; nothing is shown or opened."""
    seen = []
    monkeypatch.setattr(Ambrel, "_plot", lambda *a, **k: seen.append(("plot", a, k)))
    monkeypatch.setattr(Ambrel, "_iplot", lambda *a, **k: seen.append(("iplot", a, k)))
    monkeypatch.setattr(plotly.basedatatypes.BaseFigure, "show", lambda self, *a, **k: seen.append(("show", (self,) + a, k)))
    monkeypatch.setenv("LUMORA_DOCS_URL", DOCS)
    return seen


def probe(*args, **kwargs):
    return Ambrel._ChromeProbe(None, *args, **kwargs)


@pytest.mark.parametrize(
    "kwargs, lines, tcl",
    [
        ({"TCL_datafile": "m.txt"}, [], "m.txt"),
        ({"colour": 1, "TCL_datafile": "m.txt"}, [KW + "['colour']"], "m.txt"),
        ({"b": 1, "a": 2}, [KW + "['b', 'a']"], ""),
        ({"Shrink_Size": True}, [], ""),
        ({"Shrink_Size": 1.5}, [SHRINK_RANGE], ""),
        ({"Shrink_Size": -0.1}, [SHRINK_RANGE], ""),
        ({"Shrink_Size": "0.5"}, [SHRINK_TYPE], ""),
        ({"Shrink_Size": np.float64(0.5)}, [SHRINK_TYPE], ""),
        ({"Nodes_color_tag": [1, 2], "Nodes_color": ["red"]}, [NODE_COLORS], ""),
        ({"Element_color_tag": [1], "Elements_color": "red"}, [ELE_COLORS], ""),
        ({"Nodes_Size_tag": [1, 2], "Nodes_Size": [3]}, [NODE_SIZES], ""),
        ({"x": 0, "Shrink_Size": 2, "Nodes_color_tag": [1], "Nodes_color": [], "Nodes_Size_tag": [1], "Nodes_Size": []},
         [KW + "['x']", SHRINK_RANGE, NODE_COLORS, NODE_SIZES], ""),
    ],
)
def test_option_messages(outputs, capsys, kwargs, lines, tcl):
    made = probe(**kwargs)
    assert capsys.readouterr().out.splitlines() == lines
    assert made["TCL_datafile"] == tcl


@pytest.mark.parametrize(
    "value, vetted",
    [(1, 1), (True, True), (0, 0), (0.25, 0.25), (1.0, 1.0), (1.5, 1), ("0.5", 1), (np.float64(0.5), 1), (None, 1)],
)
def test_shrink_size_vetting(outputs, value, vetted):
    got = probe(Shrink_Size=value)["Shrink_Size"]
    assert got == vetted and type(got) is type(vetted)


@pytest.mark.parametrize("value, vetted", [(None, 0), (-2, -2), (0.5, 0.5), (True, 0), (np.float64(1.0), 0), ("1", 0)])
def test_rgquivers_size_vetting(outputs, capsys, value, vetted):
    got = probe(RGquivers_size=value)["RGquivers_size"]
    assert got == vetted and type(got) is type(vetted)
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize(
    "kwargs, key, expected",
    [
        ({"Nodes_color": "red"}, "nodes_tag_color_dict", {"default": "red"}),
        ({"Nodes_color": ["red", "blue"]}, "nodes_tag_color_dict", {}),
        ({"Nodes_color_tag": [1, 2], "Nodes_color": ["red", "blue"]}, "nodes_tag_color_dict", {1: "red", 2: "blue"}),
        ({"Nodes_color_tag": [1, 2], "Nodes_color": "ab"}, "nodes_tag_color_dict", {1: "a", 2: "b"}),
        ({"Nodes_color_tag": [1, 2], "Nodes_color": "red"}, "nodes_tag_color_dict", {"default": "red"}),
        ({"Element_color_tag": [5, 5], "Elements_color": ["red", "blue"]}, "ele_tag_color_dict", {5: "blue"}),
        ({"Elements_color": "green"}, "ele_tag_color_dict", {"default": "green"}),
        ({"Nodes_Size": 7}, "nodes_tag_size_dict", {"default": 7}),
        ({"Nodes_Size": 5.0}, "nodes_tag_size_dict", {}),
        ({"Nodes_Size": True}, "nodes_tag_size_dict", {}),
        ({"Nodes_Size_tag": [3], "Nodes_Size": [9]}, "nodes_tag_size_dict", {3: 9}),
    ],
)
def test_style_dictionaries(outputs, kwargs, key, expected):
    assert probe(**kwargs)[key] == expected


def test_a_size_without_length_given_with_tags_raises_before_any_figure(outputs):
    with pytest.raises(TypeError):
        probe(Nodes_Size_tag=[1], Nodes_Size=4)
    assert outputs == []


def test_hover_data(outputs):
    data = ["a"]
    made = probe(elements_data_tag=[4, 9], elements_data=data)
    assert made["elements_data"] is data and data == ["a", ""]
    long = ["a", "b", "c"]
    assert probe(nodes_data_tag=[1], nodes_data=long)["nodes_data"] == ["a", "b", "c"]
    untagged = ["a"]
    made = probe(elements_data=untagged, nodes_data=untagged)
    assert made["elements_data"] == [] and made["nodes_data"] == [] and untagged == ["a"]
    # an omitted list is filled up on a fresh default that the next call does not see
    assert probe(nodes_data_tag=[1, 2, 3])["nodes_data"] == ["", "", ""]
    assert probe(nodes_data_tag=[1])["nodes_data"] == [""]


@pytest.mark.parametrize("title, text", [("Lumora", "Lumora"), (5, "5"), (2.5, "2.5"), ("", "")])
def test_linked_title(outputs, title, text):
    fig = probe(title=title)["figure"]
    assert fig.layout.title.text == f'<a href="{DOCS}"> {text}</a>'


@pytest.mark.parametrize("env", ['https://x.org/"><script>', "javascript:alert(1)", "https://a b", "https://", ""])
def test_an_unsafe_docs_setting_falls_back_to_the_default(outputs, monkeypatch, env):
    monkeypatch.delenv("LUMORA_DOCS_URL")
    default = probe()["figure"].layout.title.text
    assert default.startswith('<a href="https://')
    monkeypatch.setenv("LUMORA_DOCS_URL", env)
    assert probe()["figure"].layout.title.text == default


def logo_source(fig):
    (image,) = fig.layout.images
    prefix = "data:image/png;base64,"
    assert image.source.startswith(prefix)
    return base64.b64decode(image.source[len(prefix):])


def test_layout_of_the_model_figure(outputs):
    fig = probe(fig_width=640, fig_height=480)["figure"]
    lay = fig.layout
    assert lay.plot_bgcolor == "white"
    assert (lay.title.y, lay.title.x, lay.title.xanchor, lay.title.yanchor) == (0.99, 0.0, "left", "top")
    assert (lay.title.font.size, lay.title.font.color) == (25, "black")
    assert (lay.width, lay.height) == (640, 480)
    assert lay.showlegend is True and (lay.legend.x, lay.legend.y) == (0.8, 0.95)
    assert (lay.margin.r, lay.margin.t, lay.margin.l, lay.margin.b) == (0, 0, 0, 0)
    for name in "xyz":
        ax = lay.scene[name + "axis"]
        assert ax.to_plotly_json() == {
            "backgroundcolor": "rgba(0, 0, 0,0)", "gridcolor": "white", "showbackground": True,
            "zerolinecolor": "white", "showticklabels": False, "showspikes": False,
            "title": {"text": name.upper(), "font": {"family": "Balto", "size": 18, "color": "rgba(40, 5, 250, 1)"}},
        }
    (image,) = lay.images
    assert (image.x, image.y, image.sizex, image.sizey, image.sizing, image.xanchor, image.yanchor) == (
        0.01, 0.91, 0.08, 0.08, "contain", "left", "bottom")
    with open(Ambrel._Logpath, "rb") as f:
        assert logo_source(fig) == f.read()
    (overlay,) = lay.annotations
    assert overlay.text == f"<a href='{DOCS}' style='opacity:0'>lllllllll</a>"
    assert (overlay.font.size, overlay.x, overlay.y, overlay.showarrow) == (30, 0.01, 0.91, False)
    assert (overlay.xref, overlay.yref, overlay.xanchor, overlay.yanchor) == ("paper", "paper", "left", "bottom")
    fig.to_json()


def test_drawing_runs_between_opening_and_closing(outputs):
    seen = []

    def draw(fig):
        seen.append((fig.layout.plot_bgcolor, fig.layout.title.text, len(fig.layout.images)))
        fig.add_scatter3d(x=[0], y=[0], z=[0])

    fig = Ambrel._ChromeProbe(draw, 4)["figure"]
    assert seen == [("white", None, 0)] and len(fig.data) == 1


@pytest.mark.parametrize(
    "plotmode, cls, road",
    [(1, "FigureWidget", "show"), (2, "FigureWidget", "iplot"), (3, "FigureWidget", "plot"),
     (4, "Figure", "show"), (5, "Figure", "iplot"), (6, "Figure", "plot"), (2.0, "FigureWidget", "iplot")],
)
def test_figure_class_and_output_by_plotmode(outputs, plotmode, cls, road):
    fig = probe(plotmode, image_type="svg", image_filename="run.1")["figure"]
    assert type(fig).__name__ == cls
    ((name, args, kwargs),) = outputs
    config = {"toImageButtonOptions": {"format": "svg", "filename": "run.1"}, "displaylogo": False}
    assert name == road and args == (fig,)
    expected = {
        "show": {"config": config},
        "iplot": {"image": "svg", "filename": "run.1", "config": config},
        "plot": {"image": "svg", "filename": "run.html", "config": config},
    }[road]
    assert kwargs == expected


@pytest.mark.parametrize("plotmode", [0, 7, "3", None])
def test_plotmode_outside_the_set_ends_after_the_option_messages(outputs, capsys, plotmode):
    with pytest.raises(ValueError, match="plotmode must be 1, 2, 3, 4, 5 or 6"):
        probe(plotmode, colour=1)
    assert capsys.readouterr().out == KW + "['colour']\n"
    assert outputs == []


@pytest.mark.parametrize("name, html", [("Lumora", "Lumora.html"), ("my.fig.png", "my.html"), (".hidden", ".html")])
def test_html_file_name(outputs, monkeypatch, tmp_path, name, html):
    from plotly.offline import plot

    monkeypatch.setattr(Ambrel, "_plot", lambda *a, **k: plot(*a, auto_open=False, **k))
    probe(image_filename=name)
    assert [p.name for p in tmp_path.iterdir()] == [html]
    assert "plotly" in (tmp_path / html).read_text()


def test_each_call_rewrites_a_deleted_logo(outputs):
    os.remove(Ambrel._Logpath)
    fig = probe()["figure"]
    assert os.path.exists(Ambrel._Logpath) and fig.layout.images[0].source.startswith("data:image/png;base64,iVBOR")


@pytest.mark.parametrize("left", [None, b"an older logo"])
def test_a_logo_file_that_could_not_be_written_is_not_embedded(outputs, monkeypatch, left):
    from lumora import _Emblo

    monkeypatch.setattr(Ambrel, "_kl", lambda: None)  # as in a folder nobody may write to
    os.remove(Ambrel._Logpath)
    try:
        if left is not None:
            with open(Ambrel._Logpath, "wb") as f:
                f.write(left)
        assert logo_source(probe()["figure"]) == _Emblo._LogoPng()
    finally:
        _Emblo._KillData()


def test_a_rebound_logpath_embeds_that_file(outputs, monkeypatch, tmp_path):
    own = tmp_path / "brand.png"
    own.write_bytes(b"\x89PNG\r\n\x1a\nbrand")
    monkeypatch.setattr(Ambrel, "_Logpath", str(own))
    assert logo_source(probe()["figure"]) == own.read_bytes()
    monkeypatch.setattr(Ambrel, "_Logpath", str(tmp_path / "gone.png"))
    with pytest.raises(FileNotFoundError):
        probe()


def test_too_many_positional_arguments():
    with pytest.raises(TypeError, match=r"Ambrel\(\) takes from 0 to 33 positional arguments but 34 were given"):
        probe(*range(34))


@pytest.mark.parametrize("name", [None, 5])
def test_an_html_name_that_is_no_text_raises_type_error(outputs, name):
    with pytest.raises(TypeError):
        probe(image_filename=name)
    assert outputs == []


def title_and_logo(fig):
    lay = fig.layout
    (image,) = lay.images
    return (lay.title.y, lay.title.yanchor, lay.title.font.size, lay.width, lay.height, image.x, image.y, image.sizex,
            image.sizey, image.sizing, image.xanchor, image.yanchor, image.source)


def test_every_figure_places_title_and_logo_as_the_model_figure(outputs, monkeypatch, fresh_vigilan):
    """The browser test sees the logo clear of the title in the model figure; the deformed shape,
    the animation and the live figure must lay both out the same way to stay clear too."""
    from lumora import Bendra, Gantrel, Kinora, Vigilan

    nodes = {1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 3.0]}
    Gantrel.BaseData(nodes, {1: [1, 2]})
    Gantrel.DispData({1: [0.0] * 6, 2: [0.1, 0, 0, 0, 0, 0]})
    with open("HalcRecorder.txt", "w") as f:
        f.write('{"1": [0, 0, 0, 0, 0, 0], "2": [0.1, 0, 0, 0, 0, 0]}%%')
    figs = []
    for mod in (Bendra, Kinora, Vigilan):
        monkeypatch.setattr(mod, "_plot", lambda fig, **k: figs.append(fig))
    Bendra.Bendra(6)
    Kinora.PlotAnime(6)
    Vigilan.VigilanObj(6)
    model = title_and_logo(probe()["figure"])
    assert [title_and_logo(fig) for fig in figs] == [model] * 3
