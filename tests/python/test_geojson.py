"""The points as GeoJSON for a GIS: an RFC 7946 FeatureCollection, a Point a point at [longitude,
latitude] with its case, label and control data as properties, every number the result's very
double; read back by Python's own JSON reader, checked against the format's rules, and by the
field's readers: GDAL's ogrinfo and geopandas."""

import json
import math
import os
import re
import subprocess

import geopandas
import numpy
import pytest

import batch_cases
import prunik


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    """A file of mixed cases, numbered, and the same named, with names of every kind of byte a
    name may hold: a quote, a backslash, UTF-8 beyond ASCII, and bytes that are no UTF-8."""
    folder = tmp_path_factory.mktemp("geojson")
    cases = batch_cases.mixed_cases(3000, 77)
    lines = batch_cases.batch_text(cases).splitlines()
    numbered = folder / "cases.txt"
    numbered.write_text("\n".join(["# mixed cases"] + lines) + "\n", encoding="ascii")
    names = [b"case%d" % k for k in range(len(lines))]
    odd = [name.encode("utf-8") for name in ('q"uote', "back\\slash", "Brno-\u017didenice",
                                             "\u6771\u4eac")]
    # Bytes that begin no character, each stretch of them one U+FFFD as Python's decoder has it:
    # Latin-1, a character cut short, an overlong form, a surrogate, beyond U+10FFFF, a stray
    # continuation; and a character of four bytes, which is one.
    odd += [b"latin1-\xe9t\xe9", b"cut-\xe2\x82", b"over\xc0\xaflong", b"sur\xed\xa0\x80rogate",
            b"beyond\xf4\x90\x80\x80", b"\x80stray", b"globe\xf0\x9f\x8c\x8d"]
    # Each on a case with points, so that it stands in a feature.
    with_points = numpy.unique(prunik.compute_many(cases)["case"])
    for row, name in zip(with_points, odd):
        names[row] = name
    named = folder / "named.txt"
    named.write_bytes(b"\n".join(name + b" " + line.encode("ascii")
                                 for name, line in zip(names, lines)) + b"\n")
    return {"numbered": numbered, "named": named, "names": names}


def replaced(name):
    """A name's bytes as JSON's UTF-8 text holds them: U+FFFD for each byte of no character."""
    return name.decode("utf-8", "replace")


@pytest.mark.parametrize("kind", ["numbered", "named", "array"])
def test_to_geojson_is_a_feature_collection_of_the_points(files, kind):
    if kind == "array":
        result = prunik.compute_many(prunik.read_cases(files["numbered"]).values)
    else:
        result = prunik.compute_many(prunik.read_cases(files[kind], named=kind == "named"))
    text = result.to_geojson()
    collection = json.loads(text)
    # RFC 7946: a FeatureCollection of Features, each a Point of [longitude, latitude] in
    # degrees on WGS84's axes, no crs member.
    assert set(collection) == {"type", "features"} and collection["type"] == "FeatureCollection"
    features = collection["features"]
    assert len(features) == len(result["case"]) > 3000
    for k, feature in enumerate(features):
        assert set(feature) == {"type", "geometry", "properties"} and feature["type"] == "Feature"
        geometry = feature["geometry"]
        assert geometry["type"] == "Point" and len(geometry["coordinates"]) == 2
        longitude, latitude = geometry["coordinates"]
        assert -180 <= longitude <= 180 and -90 <= latitude <= 90
        properties = feature["properties"]
        assert list(properties) == list(prunik.COLUMNS)
        # Every number of a point is a real, the point's very double.
        assert (longitude, latitude) == (result["longitude"][k], result["latitude"][k])
        for name in prunik.COLUMNS[3:]:
            assert type(properties[name]) is float and properties[name] == result[name][k], name
        assert (properties["i"], properties["j"]) == (result["i"][k], result["j"][k])
        row = result["case"][k]
        expected = {"array": lambda: int(row),
                    "numbered": lambda: int(result.cases.lines[row]),
                    "named": lambda: replaced(files["names"][row])}[kind]()
        assert properties["case"] == expected and type(properties["case"]) is type(expected)
    # A feature a line, the text UTF-8.
    assert text.count("\n") == len(features) + 2
    text.encode("utf-8")


def test_an_empty_result_is_an_empty_collection():
    assert json.loads(prunik.compute_many([]).to_geojson()) == {"type": "FeatureCollection",
                                                                "features": []}
    refused = [[2, 0, 7, 4, 0, 7, 8, 0, 0, 0, 60, 6, 5]]
    assert json.loads(prunik.compute_many(refused).to_geojson())["features"] == []


@pytest.mark.parametrize("kind", ["numbered", "named"])
def test_a_gis_reads_the_points_as_they_are(files, kind, tmp_path):
    result = prunik.compute_many(prunik.read_cases(files[kind], named=kind == "named"))
    path = tmp_path / "points.geojson"
    path.write_text(result.to_geojson(), encoding="utf-8")
    frame = geopandas.read_file(path)
    assert frame.crs.to_epsg() == 4326
    assert len(frame) == len(result["case"])
    assert (frame.geometry.geom_type == "Point").all()
    assert numpy.array_equal(frame.geometry.x.to_numpy(), result["longitude"])
    assert numpy.array_equal(frame.geometry.y.to_numpy(), result["latitude"])
    for name in prunik.COLUMNS[1:]:
        assert numpy.array_equal(frame[name].to_numpy(), result[name]), name
    if kind == "named":
        assert list(frame["case"]) == [replaced(files["names"][row]) for row in result["case"]]
    else:
        assert numpy.array_equal(frame["case"].to_numpy(), result.cases.lines[result["case"]])
    # GDAL's own summary: the driver, the points, their count and every field's type.
    done = subprocess.run(["ogrinfo", "-ro", "-al", "-so", str(path)], capture_output=True,
                          text=True, check=True)
    assert "using driver `GeoJSON' successful" in done.stdout
    assert "Geometry: Point" in done.stdout
    assert "Feature Count: %d" % len(result["case"]) in done.stdout
    assert 'ID["EPSG",4326]' in done.stdout
    fields = dict(re.findall(r"^(\w+): (\w+) \(", done.stdout, re.MULTILINE))
    assert fields == dict({"case": "String" if kind == "named" else "Integer", "i": "Integer",
                           "j": "Integer"}, **{name: "Real" for name in prunik.COLUMNS[3:]})
    assert math.isclose(float(re.search(r"Extent: \(([-0-9.e]+),", done.stdout).group(1)),
                        result["longitude"].min(), rel_tol=1e-6)


@pytest.mark.parametrize("kind", ["numbered", "named"])
def test_the_batchs_geojson_is_the_librarys(files, kind, tmp_path):
    """prunik --batch --format geojson and to_geojson: one writer, the same bytes, on any number
    of jobs, from a file and from a pipe; a bad line still makes the status 1."""
    named = kind == "named"
    expected = prunik.compute_many(prunik.read_cases(files[kind], named=named)).to_geojson()
    program = os.environ["PRUNIK_PROGRAM"]
    options = ["--format", "geojson"] + (["--id"] if named else [])
    for jobs in ("1", "4"):
        from_file = subprocess.run([program, "--batch", str(files[kind]), "--jobs", jobs] + options,
                                   capture_output=True, check=False)
        assert from_file.returncode == 1, from_file.stderr
        assert from_file.stdout == expected.encode("utf-8"), jobs
        with open(files[kind], "rb") as source:
            from_pipe = subprocess.run([program, "--batch", "--jobs", jobs] + options,
                                       stdin=source, capture_output=True, check=False)
        assert from_pipe.stdout == from_file.stdout, jobs
    path = tmp_path / "batch.geojson"
    path.write_bytes(from_file.stdout)
    assert len(geopandas.read_file(path)) == len(json.loads(expected)["features"])


@pytest.mark.parametrize("text", [b"", b"# nothing\n\n", b"2 0 7 4 0 7 8 0 0 0 60 6 5\n"],
                         ids=["empty", "comments", "no point"])
def test_the_batchs_geojson_without_a_point_is_an_empty_collection(text):
    done = subprocess.run([os.environ["PRUNIK_PROGRAM"], "--batch", "--format", "geojson"],
                          input=text, capture_output=True, check=True)
    assert json.loads(done.stdout) == {"type": "FeatureCollection", "features": []}


def test_a_batch_stopped_by_a_signal_still_closes_its_collection():
    """SIGTERM while the input stays open: the features of the lines read, whole, and the
    collection closed, so that what was written is GeoJSON still."""
    import signal
    line = b"2 0 7 4 0 7 8 1 0 -1 60 6 5\n"
    process = subprocess.Popen([os.environ["PRUNIK_PROGRAM"], "--batch", "--format", "geojson"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    process.stdin.write(line * 3)
    process.stdin.flush()
    # The features of the lines so far come before the program waits for more input.
    out = b""
    while out.count(b'"Feature"') < 6:
        chunk = os.read(process.stdout.fileno(), 65536)
        assert chunk, out
        out += chunk
    process.send_signal(signal.SIGTERM)
    # The input stays open until the program has ended by the signal.
    while True:
        chunk = os.read(process.stdout.fileno(), 65536)
        if not chunk:
            break
        out += chunk
    process.wait(timeout=60)
    errors = process.stderr.read()
    for stream in (process.stdin, process.stdout, process.stderr):
        stream.close()
    assert process.returncode == -signal.SIGTERM
    assert b"stopped by SIGTERM after 3 lines" in errors
    collection = json.loads(out)
    assert len(collection["features"]) == 6
    assert [f["properties"]["case"] for f in collection["features"]] == [1, 1, 2, 2, 3, 3]
