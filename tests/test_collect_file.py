import pytest

from lumora import _Tessel

FRAME_2D = """\
# written by ExportModel
%NodeCoord% 1: 0.0 0.0
%NodeCoord% 2: 0 3
%NodeCoord% 3: 4.0 3.0
%nodeFixedDOFs% 1: 1 2 3
%EleNode% 10: 1 2
%EleNode% 11: 2 3
%eleAxis% 10: 0 1 0, -1 0 0, 0 0 1
%eleAxis% 11: 1 0 0, 0 1 0, 0 0 1
%eleFiberData2% 11: 0.1 0.2 0.01 1
%RetConsNode% 2: 3
%NodeDisp% 1: 0 0 0
%NodeDisp% 2: 0.01 -0.02 0.003
%NodeDisp% 3: 0.01 0 0
%EigenValues% whatever: 12.5 40.1
%EigenValues% later: 1 2 3
%NodeEigenVector% 1: 0 0 0
%NodeEigenVector% 2: 0.5 0.25 0.1
%NodeEigenVector% 3: 0.5 nan 0.1
"""


def write(text, name="model.txt", newline=None):
    with open(name, "w", newline=newline) as f:
        f.write(text)
    return name


def test_two_dimensional_file_model():
    d = _Tessel._GetOpsData(write(FRAME_2D))
    assert d["NodesTags"] == [1, 2, 3] and d["EleTags"] == [10, 11]
    assert d["NodeCoordDict"] == {1: [0.0, 0.0, 0.0], 2: [0.0, 0.0, 3.0], 3: [4.0, 0.0, 3.0]}
    assert d["DimNumb"] == 2 and d["FixedNodesDoFs"] == {1: [1, 3, 5]}
    assert d["EleTagNodes"] == {10: [1, 2], 11: [2, 3]} and d["TwoHeadElements"] == [10, 11]
    assert d["EleAxis"][10] == [[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 0.0, 1.0]]
    assert d["EleFiberData"] == {11: [0.1, 0.2, 0.01, 1.0]}
    assert d["RetainedNodes"] == [2] and d["ConstrainedNodes"] == {2: [3.0]}
    assert d["EleSectionLocations"] == d["EleIPWeights"] == d["EleSectionTag"] == {}
    assert d["Ave2HEleLength"] == 3.5
    assert [type(t) for t in d["NodesTags"]] == [int] * 3


def test_file_model_under_vertical_axis_2():
    d = _Tessel._GetOpsData(write(FRAME_2D), VerticalAxis=2)
    assert d["NodeCoordDict"][3] == [4.0, 3.0, 0.0] and d["FixedNodesDoFs"] == {1: [1, 2, 6]}
    assert d["EleAxis"][10] == [[0.0, 0.0, 1.0], [-1.0, 0.0, 0.0], [0.0, 1.0, 0.0]]


def test_file_axes_are_needed_only_when_permuted():
    name = write("%NodeCoord% 1: 0 0\n%NodeCoord% 2: 1 0\n%EleNode% 5: 1 2\n")
    assert _Tessel._GetOpsData(name)["EleAxis"] == {}
    with pytest.raises(KeyError):
        _Tessel._GetOpsData(name, 2)


@pytest.mark.parametrize("text, check", [
    ("%NodeCoord% 5: 1.0 2.0 3.0\n", lambda d: d["NodeCoordDict"] == {5: [1.0, 2.0, 3.0]}),
    ("%NodeCoord% 9: 1.5 2.5 3.5", lambda d: d["NodeCoordDict"] == {9: [1.5, 2.5, 3.5]}),  # no final break
    ("%NodeCoord%\t5: 1 2 3\r\n", lambda d: d["NodeCoordDict"] == {5: [1.0, 2.0, 3.0]}),
    ("%NodeCoord% 6: 4 7\n", lambda d: d["NodeCoordDict"] == {6: [4.0, 0.0, 7.0]} and d["DimNumb"] == 2),
    ("%NodeCoord% +7 : 1e3 -2.5E-1 inf\n", lambda d: d["NodeCoordDict"] == {7: [1e3, -0.25, float("inf")]}),
    ("%NodeCoord% 5: 1 1 1\n%NodeCoord% 6: 0 0 0\n%NodeCoord% 5: 2 2 2\n",
     lambda d: d["NodesTags"] == [5, 6] and d["NodeCoordDict"][5] == [2.0, 2.0, 2.0]),
    ("  %NodeCoord% 8: 1 1 1\n# %NodeCoord% 8: 1 1 1\n\n%NodeCoord% 1: 0 0 0\n",
     lambda d: d["NodesTags"] == [1]),
    ("%NodeCoord% 1: 0 0 0\n%NodeCoord% 2: 0 0 1\n%EleNode% 1: 1 2: 4\n",
     lambda d: d["EleTagNodes"] == {1: [1, 2]}),
    ("%NodeCoord% 1: 0 0 0\n%eleAxis% 4: , ,\n", lambda d: d["EleAxis"] == {4: [[], [], []]}),
    ("%NodeCoord% 1: 0 0 0\n%RetConsNode% 10: 11 12\n",
     lambda d: d["ConstrainedNodes"] == {10: [11.0, 12.0]} and d["RetainedNodes"] == [10]),
    # short tags take the reader's quick integer road, which must keep their sign
    ("%NodeCoord% -3: 0 0 0\n%NodeCoord% 4: 1 0 0\n%EleNode% -12: -3 4\n",
     lambda d: repr(d["NodesTags"]) == "[-3, 4]" and repr(d["EleTagNodes"]) == "{-12: [-3, 4]}"),
])
def test_record_forms(text, check):
    assert check(_Tessel._GetOpsData(write(text, newline="")))


@pytest.mark.parametrize("text, error, message", [
    ("%NodeCoord%15: 1 2\n", ValueError, "line 1: no blank after the marker %NodeCoord%"),
    ("%NodeCoord% 1 1 2 3\n", IndexError, "line 1: %NodeCoord% record without a colon"),
    ("%NodeCoord% 1: 1 2 3\n%NodeCoord% x: 1 2 3\n", ValueError, "line 2: tag 'x' is not an integer"),
    ("%NodeCoord% 1: 1 2 y\n", ValueError, "line 1: value 'y' is not a number"),
    ("%NodeCoord% 1: 1 2 3\n%nodeFixedDOFs% 1: 1.0\n", ValueError, "line 2: value '1.0' is not an integer"),
    # int() strips only the blanks it knows: the file separator \x1c is white space to str.split(), not to int()
    ("%NodeCoord%\x1c\x1c 2: 1 2 3\n", ValueError, r"line 1: tag '\\x1c 2' is not an integer"),
    ("%NodeCoord% 1: 1 2 3\n%EleNode% 5: 1\x1c\x1c2\n%EleNode% 6: 1 2\u00a0x\n", ValueError,
     "line 3: value 'x' is not an integer"),
    ("%NodeCoord% 1: 1 2 3\n%NodeCoord% 2: 1 2\n", ValueError, "node 2 has 2 coordinates where node 1, the first, has 3"),
    ("%NodeCoord% 4: 1\n%NodeCoord% 5: 1\n%NodeCoord% 7: 1 2 3 4\n", ValueError,
     "node 7 has 4 coordinates where node 4, the first, has 1"),
    ("%NodeCoord% 3: 1 2 3 4 5\n%NodeCoord% 4: 1 2 3 4 5\n", ValueError,
     "node 3, the first, has 5 coordinates where a node has one, two or three"),
    ("%NodeCoord% 3:\n", ValueError, "node 3, the first, has 0 coordinates where a node has one, two or three"),
    ("# nothing\n", IndexError, "holds no %NodeCoord% record"),
])
def test_malformed_files_fail_clearly(text, error, message):
    with pytest.raises(error, match=message.replace("%", ".")):
        _Tessel._GetOpsData(write(text))


BIG = 18446744073709551617  # 2 ** 64 + 1


def test_tags_and_integer_values_of_any_size():
    d = _Tessel._GetOpsData(write(f"%NodeCoord% {BIG}: 0 0 0\n%NodeCoord% -{BIG}: 1 0 0\n"
                                  f"%nodeFixedDOFs% {BIG}: 1 2 {BIG}\n%EleNode% {BIG * 10}: {BIG} -{BIG}\n"
                                  f"%RetConsNode% {BIG}: -{BIG}\n%NodeDisp% {BIG}: 1 2 3\n%NodeDisp% -{BIG}: 0 0 0\n"))
    assert d["NodesTags"] == [BIG, -BIG] and d["NodeCoordDict"][-BIG] == [1.0, 0.0, 0.0]
    assert d["FixedNodesDoFs"] == {BIG: [1, 2, BIG]}
    assert d["EleTagNodes"] == {BIG * 10: [BIG, -BIG]} and d["TwoHeadElements"] == [BIG * 10]
    assert d["ConstrainedNodes"] == {BIG: [float(-BIG)]}
    assert _Tessel._GetOpsDisp(d, dataFile="model.txt")["NodeDispDict"][BIG] == (1.0, 2.0, 3.0, 0, 0, 0)


# Each values text is read as [float(w) for w in text.split()], each tag as int(tag): every
# Unicode white space separates, and what int() and float() accept, in any script, is read.
@pytest.mark.parametrize("tag, values", [
    (" 5 ", "1\u00a02\u20033"),                     # no-break space, em space
    ("\u00a05\u3000", "1\x1c2\x1f3"),              # int() strips Unicode blanks; \x1c..\x1f separate
    ("\t+6\x0b", "\x85-1e3\u2028 2_5\u2029\u0663.5"),  # next line, line and paragraph separators, digits
    ("0_7", " INF -nan 1E-400"),
    ("\u0668", "1e400 .5 5."),
])
def test_values_split_and_convert_as_python_does(tag, values):
    d = _Tessel._GetOpsData(write(f"%NodeCoord% {tag}:{values}\n", newline=""))
    (coords,) = d["NodeCoordDict"].values()
    assert d["NodesTags"] == [int(tag)]
    assert repr(coords) == repr([float(w) for w in values.split()])


def test_separator_after_the_marker_is_one_white_space_character():
    d = _Tessel._GetOpsData(write("%NodeCoord%\u00a01: 1 2 3\n%NodeCoord%\x1c2: 4 5 6\n"))
    assert d["NodeCoordDict"] == {1: [1.0, 2.0, 3.0], 2: [4.0, 5.0, 6.0]}


def test_missing_file_and_none_name_fail():
    with pytest.raises(FileNotFoundError):
        _Tessel._GetOpsData("no-such-file.txt")
    with pytest.raises(TypeError):
        _Tessel._GetOpsData(None)


def test_file_is_read_afresh_and_closed(monkeypatch):
    import builtins
    import locale


    opened = []
    real_open = builtins.open

    def spy(*args, **kwargs):
        f = real_open(*args, **kwargs)
        opened.append(f)
        return f

    name = write(FRAME_2D)
    monkeypatch.setattr(builtins, "open", spy)
    _Tessel._GetOpsData(name)
    write("%NodeCoord% 4: 1 2 3\n", name)
    assert _Tessel._GetOpsData(name)["NodesTags"] == [4]
    assert len([f for f in opened if f.mode == "r"]) == 2
    if locale.getpreferredencoding(False).lower().replace("-", "") == "utf8":
        with real_open("bad.txt", "wb") as f:
            f.write(b"%NodeCoord% 1: 0 0 0\n\xff\xfe\n")
        with pytest.raises(UnicodeDecodeError):
            _Tessel._GetOpsData("bad.txt")
    assert all(f.closed for f in opened)


def test_file_displacements():
    name = write(FRAME_2D)
    d = _Tessel._GetOpsData(name)
    r = _Tessel._GetOpsDisp(d, 10, 3, name)
    assert r["NodeDispDict"][2] == (0.01, 0, -0.02, 0, 0.003, 0)
    assert r["NodeCoordDispDict"][2] == (0.0 + 10 * 0.01, 0.0, 3.0 + 10 * -0.02)
    assert r["DofNumb"] == 3


def test_file_displacements_last_record_wins_and_all_nodes_needed():
    name = write("%NodeCoord% 1: 0 0 0\n%NodeDisp% 1: 1 1 1\n%NodeDisp% 1: 2 2 2\n%NodeDisp% 9: 5 5 5\n")
    d = _Tessel._GetOpsData(name)
    assert _Tessel._GetOpsDisp(d, dataFile=name)["NodeDispDict"] == {1: (2.0, 2.0, 2.0, 0, 0, 0)}
    with pytest.raises(KeyError, match="1"):
        _Tessel._GetOpsDisp(d, dataFile=write("%NodeDisp% 2: 1 1 1\n", "other.txt"))


def test_file_mode_shape_reads_first_eigenvalue_record(capsys):
    name = write(FRAME_2D.replace("0.5 nan 0.1", "0.5 0.2 0.1"))
    d = _Tessel._GetOpsData(name)
    r = _Tessel._GetOpsEigens(d, 7, 3, 1, dataFile=name)
    assert r["EigenValues"] == [12.5, 40.1]
    assert r["NodesEigenDict"][2] == (0.5, 0, 0.25)
    assert capsys.readouterr().out == ""


def test_file_mode_shape_nan_and_missing_eigenvalues(capsys):
    name = write(FRAME_2D)
    d = _Tessel._GetOpsData(name)
    assert _Tessel._GetOpsEigens(d, 1, 3, 1, dataFile=name) is None
    assert capsys.readouterr().out == '"NaN" value in the results and no Mode shape is shown\n'
    with pytest.raises(IndexError):
        _Tessel._GetOpsEigens(d, 1, 3, 1, dataFile=write("%NodeEigenVector% 1: 0 0 0\n", "e.txt"))
