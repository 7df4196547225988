import json
import math
import random
import re
import struct

import pytest

from analysis import static_push
from lumora import Kinora

FILE = "HalcRecorder.txt"


@pytest.fixture(autouse=True)
def _fresh_cache():
    Kinora._AllDataDict = None
    yield
    Kinora._AllDataDict = None


def frame_model(ops):
    """A three-node cantilever frame, fixed at node 1, pushed by a lateral load at node 3."""
    ops.model("basic", "-ndm", 3, "-ndf", 6)
    for tag, z in ((1, 0.0), (2, 3.0), (3, 6.0)):
        ops.node(tag, 0.0, 0.0, z)
    ops.fix(1, 1, 1, 1, 1, 1, 1)
    ops.geomTransf("Linear", 1, 1.0, 0.0, 0.0)
    for tag, (i, j) in enumerate(((1, 2), (2, 3)), start=1):
        ops.element("elasticBeamColumn", tag, i, j, 0.1, 2e8, 8e7, 1e-3, 1e-3, 1e-3, 1)
    static_push(ops, {3: (10.0, 0.0, 0.0, 0.0, 0.0, 0.0)})


def python_reader(text):
    """The readers as Python states them, to compare with."""
    return [{int(k): tuple(v) for k, v in json.loads(p).items()} for p in text.split("%%")[:-1]]


def same_step(a, b):
    def same(x, y):
        if type(x) is not type(y):
            return False
        if type(x) is float:
            return (math.isnan(x) and math.isnan(y)) or (x == y and math.copysign(1, x) == math.copysign(1, y))
        return x == y

    return list(a) == list(b) and all(len(a[k]) == len(b[k]) and all(map(same, a[k], b[k])) for k in a)


def use_displacements(monkeypatch, disp):
    monkeypatch.setattr(Kinora, "_GetOpsData", lambda dataFile: {"NodesTags": list(disp)})
    monkeypatch.setattr(Kinora, "_GetOpsDisp", lambda model, scale_factor=1: {"NodeDispDict": disp})


# --- the file, byte for byte --------------------------------------------------------------

@pytest.mark.parametrize("value, text", [
    (0.25, "0.25"), (1e-05, "1e-05"), (0.0001, "0.0001"), (0, "0"), (-0.0, "-0.0"), (3.0, "3.0"),
    (1e16, "1e+16"), (1234567890123456.0, "1234567890123456.0"), (-2.5e-300, "-2.5e-300"),
    (5e-324, "5e-324"), (0.1 + 0.2, "0.30000000000000004"), (-7, "-7"), (2**70, str(2**70)),
    (float("nan"), "NaN"), (float("inf"), "Infinity"), (float("-inf"), "-Infinity"), (True, "true"),
])
def test_record_text_is_json_dumps(monkeypatch, value, text):
    disp = {3: (value, 0, 0.0, 0, 0, 0), -12: [1.5]}
    use_displacements(monkeypatch, disp)
    Kinora.Record()
    with open(FILE) as f:
        written = f.read()
    assert written == '{"3": [' + text + ', 0, 0.0, 0, 0, 0], "-12": [1.5]}%%'
    assert written == json.dumps(disp) + "%%"


def test_record_text_matches_json_on_random_floats(monkeypatch):
    rnd = random.Random(7)
    values = [struct.unpack("d", struct.pack("Q", rnd.getrandbits(64)))[0] for _ in range(30000)]
    values += [rnd.uniform(-1, 1) * 10.0 ** rnd.randint(-25, 25) for _ in range(30000)]
    disp = {i: tuple(values[6 * i:6 * i + 6]) for i in range(len(values) // 6)}
    use_displacements(monkeypatch, disp)
    Kinora.RecorderReset()
    Kinora.Record()
    with open(FILE) as f:
        text = f.read()
    assert text == json.dumps(disp) + "%%"
    assert same_step(Kinora._RecorderReadStepListAll()[0], python_reader(text)[0])


@pytest.mark.parametrize("disp", [{1: (object(),)}, {1: (1.0, None, "x", 2)}, {(1, 2): (1.0,)}])
def test_record_that_json_refuses_adds_nothing(monkeypatch, disp):
    use_displacements(monkeypatch, {1: (1.0,)})
    Kinora.Record()
    use_displacements(monkeypatch, disp)
    try:
        expected = json.dumps(disp)
    except TypeError as e:
        with pytest.raises(TypeError, match=re.escape(str(e))):
            Kinora.Record()
        with open(FILE) as f:
            assert f.read() == '{"1": [1.0]}%%'
    else:  # json writes it its own way, and so does the recorder
        Kinora.Record()
        with open(FILE) as f:
            assert f.read() == '{"1": [1.0]}%%' + expected + "%%"


def test_failing_record_on_missing_file_creates_it_empty(monkeypatch):
    use_displacements(monkeypatch, {1: (object(),)})
    with pytest.raises(TypeError):
        Kinora.Record("new.txt")
    with open("new.txt") as f:
        assert f.read() == ""


# --- a real analysis, step by step -------------------------------------------------------

def test_reset_and_three_steps_of_a_real_analysis(ops):
    frame_model(ops)
    with open(FILE, "w") as f:
        f.write("old%%")
    assert Kinora.RecorderReset() is None
    assert Kinora._RecordedSteps() == 0 and Kinora._RecorderReadStepListAll() == []
    expected = []
    for _ in range(3):
        ops.analyze(1)
        assert Kinora.Record() is None
        expected.append({t: tuple(ops.nodeDisp(t)) for t in (1, 2, 3)})
    with open(FILE) as f:
        text = f.read()
    assert "\n" not in text and text.count("%%") == 3 and text.endswith("%%")
    steps = Kinora._RecorderReadStepListAll()
    assert Kinora._RecordedSteps() == 3 and len(steps) == 3
    for step, want in zip(steps, expected):
        assert same_step(step, want)
    assert steps[2][3][0] == pytest.approx(3 * steps[0][3][0]) and steps[0][3][0] > 0
    assert same_step(Kinora._RecorderReadStep(1), expected[0])
    assert same_step(Kinora._RecorderReadStep(Step=3, recorderfilename=FILE), expected[2])
    assert Kinora._RecorderReadStep(0) is None and Kinora._RecorderReadStep(4) is None


def test_two_dimensional_model_records_widened_vectors(ops):
    ops.model("basic", "-ndm", 2, "-ndf", 3)
    ops.node(1, 0.0, 0.0)
    ops.node(2, 4.0, 0.0)
    Kinora.Record()
    step = Kinora._RecorderReadStep(1)
    assert list(step) == [1, 2]
    # widened by the collector with the integer 0 (and turned into the X-Z plane), read back as ints
    assert all(len(v) == 6 and type(v[1]) is int and type(v[3]) is int and v[1] == v[3] == 0
               for v in step.values())


def test_cache_lives_from_first_record_until_reset(ops):
    frame_model(ops)
    Kinora.RecorderReset()
    Kinora.Record()
    model = Kinora._AllDataDict
    assert model["NodesTags"] == [1, 2, 3]
    ops.node(4, 1.0, 1.0, 1.0)
    ops.analyze(1)
    Kinora.Record()
    Kinora.Record("other.txt")  # another file shares the cache
    assert Kinora._AllDataDict is model
    assert [list(s) for s in Kinora._RecorderReadStepListAll()] == [[1, 2, 3]] * 2
    assert list(Kinora._RecorderReadStep(1, "other.txt")) == [1, 2, 3]
    Kinora.Record()  # without a reset, records append
    assert Kinora._RecordedSteps() == 3
    Kinora.RecorderReset()
    assert Kinora._AllDataDict is None
    Kinora.Record()
    assert list(Kinora._RecorderReadStep(1)) == [1, 2, 3, 4]


def test_failing_collection_leaves_cache_and_file(ops, monkeypatch, tmp_path):
    def broken(*args, **kwargs):
        raise RuntimeError("query failed")

    with monkeypatch.context() as m:
        m.setattr(Kinora, "_GetOpsData", broken)
        with pytest.raises(RuntimeError, match="query failed"):
            Kinora.Record()
    assert Kinora._AllDataDict is None and not (tmp_path / FILE).exists()
    frame_model(ops)
    Kinora.Record()
    model = Kinora._AllDataDict
    monkeypatch.setattr(Kinora, "_GetOpsDisp", broken)
    with pytest.raises(RuntimeError, match="query failed"):
        Kinora.Record()
    assert Kinora._AllDataDict is model and Kinora._RecordedSteps() == 1


def test_reset_in_missing_folder_drops_cache_anyway():
    Kinora._AllDataDict = {"NodesTags": []}
    with pytest.raises(FileNotFoundError):
        Kinora.RecorderReset("no/such/folder/rec.txt")
    assert Kinora._AllDataDict is None


# --- the readers on what a file may hold -------------------------------------------------

@pytest.mark.parametrize("text", [
    "",
    '{"1": [1.0, 2]}',  # no "%%" at all
    '{"1": [1.0, 2]}%%{"2": [0.5, ',  # an interrupted record
    '{"5": [1e-05, NaN, Infinity, -Infinity, -0.0, 0]}%%{}%%',
    ' {"007" : [1E2 , -0, 1e400, -1e-400, 9007199254740993, 12345678901234567890123]}\n%%',
    '{"1": [1.0], "-01": [2.0], "1": [3.0]}%%',  # repeated tags keep their first place
    '{" 2": [1.5], "+3": [2.5], "4_0": [[1, 2], "ab", true, null, {"x": 1}]}%%',
    '{"1": "ab"}%%{"2": {"a": 1}}%%',
    "%%",  # an empty record
    '{"1": [1.0]}%%%%',
    "{'1': [1.0]}%%",
    '{"1": [1.]}%%',
    '{"1": [01]}%%',
    '[1, 2]%%',
    '{"a": [1]}%%',
    '{"1": 5}%%',
    '{"a": 5}%%',  # the name is converted before the value
    '{"1": [1.0]}%%{"1": [2.0]} x%%',
])
def test_readers_agree_with_python_reading(text):
    with open(FILE, "w") as f:
        f.write(text)
    count = text.count("%%")
    assert Kinora._RecordedSteps() == count
    try:
        expected = python_reader(text)
    except Exception as e:
        with pytest.raises(type(e)):
            Kinora._RecorderReadStepListAll()
        return
    steps = Kinora._RecorderReadStepListAll()
    assert len(steps) == count
    for got, want in zip(steps, expected):
        assert same_step(got, want)
    for n in range(count):
        assert same_step(Kinora._RecorderReadStep(n + 1), expected[n])
    assert Kinora._RecorderReadStep(count + 1) is None


def test_long_file_reads_as_python_reads_it():
    """A file long enough to be read on several threads, with records json alone can read."""
    rnd = random.Random(3)
    records = [json.dumps({t: [rnd.uniform(-1, 1) * 10.0 ** rnd.randint(-8, 2) for _ in range(6)]
                           for t in range(2000)}) for _ in range(4)] * 10
    records[7] = '{" 2": [1E400, -1e-400, 5], "+3": [0.5]}'
    records[23] = '{"1": [12345678901234567890, 1.5]}'
    text = "%%".join(records) + "%%"
    with open(FILE, "w") as f:
        f.write(text)
    steps = Kinora._RecorderReadStepListAll()
    assert len(steps) == 40
    for got, want in zip(steps, python_reader(text)):
        assert same_step(got, want)
    # the first record json refuses is the one reported, before any record is converted
    records[5] = "[1, 2]"
    records[31] = '{"1": [1.0'
    with open(FILE, "w") as f:
        f.write("%%".join(records) + "%%")
    with pytest.raises(json.JSONDecodeError, match="char 10"):
        Kinora._RecorderReadStepListAll()


def test_read_step_parses_only_its_own_record():
    with open(FILE, "w") as f:
        f.write('{"1": [1.0]}%%not json%%{"3": [3]}%%')
    assert Kinora._RecorderReadStep(3) == {3: (3,)}
    with pytest.raises(json.JSONDecodeError):
        Kinora._RecorderReadStep(2)
    with pytest.raises(TypeError, match="list indices must be integers or slices, not float"):
        Kinora._RecorderReadStep(2.0)


@pytest.mark.parametrize("reader", [
    Kinora._RecordedSteps, Kinora._RecorderReadStepListAll, lambda name: Kinora._RecorderReadStep(1, name),
])
def test_readers_on_missing_file_raise_and_create_nothing(reader, tmp_path):
    with pytest.raises(FileNotFoundError):
        reader("missing.txt")
    assert not (tmp_path / "missing.txt").exists()
