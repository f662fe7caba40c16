"""The installed package against the batch: the library installed, static or shared, a program of a
user's own (consumer/) configured, built and run against the installed tree, and the Python
module imported from the prefix's site-packages; each gives the worked example's points, the
batch's very doubles.

    installed_test.py KIND BUILD SCRATCH --version VERSION [--emulator COMMAND] [--toolchain FILE]

KIND is static or shared. Where the build BUILD makes that kind of library, `cmake --install
BUILD` installs it; otherwise the project is configured and built once more in SCRATCH with the
other kind, as a user would build it, and installed from there. With --emulator (wine), the
consumer is cross-built with --toolchain's compiler and run under it; the batch it is compared
with is BUILD's own program under the same emulator.
"""

import argparse
import csv
import io
import os
import re
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
WORKED_EXAMPLE = "2 0 7 4 0 7 8 1 0 -1 60 6 5\n"
# The columns of a point row after its case and status.
POINT_COLUMNS = ("i", "j", "x", "y", "z", "PF1", "PF2", "sum", "angle", "residual", "latitude",
                 "longitude")


def run(command, **options):
    """Runs command and returns its standard output; fails the test, with its output, when it
    fails."""
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.stdout.write(done.stdout + done.stderr)
        raise SystemExit("FAILED (status %d): %s" % (done.returncode, " ".join(command)))
    return done.stdout


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as file:
        for line in file:
            match = re.match(r"%s:[A-Z]+=(.*)$" % re.escape(name), line.rstrip("\n"))
            if match:
                return match.group(1)
    return ""


def batch_points(program, scratch):
    """The worked example's rows as the batch writes them: [(i, j, floats...)]."""
    cases = os.path.join(scratch, "example.txt")
    with open(cases, "w", encoding="ascii") as file:
        file.write(WORKED_EXAMPLE)
    rows = list(csv.DictReader(io.StringIO(run(program + ["--batch", cases, "--jobs", "1"]))))
    assert rows and all(row["status"] == "ok" for row in rows), rows
    return [tuple(int(row[c]) if c in "ij" else float(row[c]) for c in POINT_COLUMNS)
            for row in rows]


def consumer_points(output):
    """The consumer's points after its versions line, which must name the project's version
    twice."""
    lines = output.splitlines()
    version = VERSION
    assert lines[0] == "header %s, library %s" % (version, version), lines[0]
    return [tuple(int(v) if k < 2 else float(v) for k, v in enumerate(line.split(",")))
            for line in lines[1:]]


def install(kind, scratch, toolchain):
    """The prefix where the library of that kind is installed, and the build it came from."""
    prefix = os.path.join(scratch, "prefix")
    shutil.rmtree(prefix, ignore_errors=True)
    build = BUILD
    built_kind = "shared" if cache_value(BUILD, "BUILD_SHARED_LIBS") in ("ON", "1", "TRUE") \
        else "static"
    if kind != built_kind:
        build = os.path.join(scratch, "project")
        shutil.rmtree(build, ignore_errors=True)
        configure = [CMAKE, "-S", SOURCE, "-B", build, "-G", cache_value(BUILD, "CMAKE_GENERATOR"),
                     "-DBUILD_SHARED_LIBS=%s" % ("ON" if kind == "shared" else "OFF"),
                     "-DBUILD_TESTING=OFF", "-DPRUNIK_BUILD_BENCH=OFF",
                     "-DCMAKE_BUILD_TYPE=%s" % cache_value(BUILD, "CMAKE_BUILD_TYPE")]
        for name in ("PRUNIK_SANITIZE", "Python_EXECUTABLE", "PRUNIK_PYTHON"):
            if cache_value(BUILD, name):
                configure.append("-D%s=%s" % (name, cache_value(BUILD, name)))
        if toolchain:
            configure.append("-DCMAKE_TOOLCHAIN_FILE=" + toolchain)
        else:
            configure.append("-DCMAKE_CXX_COMPILER=" + cache_value(BUILD, "CMAKE_CXX_COMPILER"))
        run(configure)
        targets = ["prunik_library"]
        if os.path.isdir(os.path.join(BUILD, "python", "prunik")):
            targets.append("_prunik")
        run([CMAKE, "--build", build, "--target"] + targets)
    for component in ("library", "python"):
        run([CMAKE, "--install", build, "--prefix", prefix, "--component", component])
    return prefix, build


# What a library may define outside its namespace beside ours: the exception handling's
# references, the compiler's and the C runtime's own names, and the names that the linker gives a
# DLL's import library (its head and the DLL's name).
RUNTIME_SYMBOL = re.compile(r"^(DW\.ref\.|__|_GLOBAL_|_fini$|_init$|_edata$|_end$|_head_libprunik|"
                            r"libprunik_dll_iname$)")


def check_namespace(prefix, kind, windows):
    """Every symbol that the installed library defines for its users is in prunik:: (or std::,
    for the templates of the standard library it instantiates), so that a user's own function of
    the same name as one of the core's links beside it. A Windows DLL's are those of its import
    library."""
    nm = shutil.which("x86_64-w64-mingw32-nm" if windows else "nm")
    assert nm, "no nm (binutils) to read the installed library's symbols with"
    names = {(False, "static"): "libprunik.a", (False, "shared"): "libprunik.so",
             (True, "static"): "libprunik.a", (True, "shared"): "libprunik.dll.a"}
    library = os.path.join(prefix, "lib", names[windows, kind])
    assert os.path.isfile(library), "no %s in the installed tree" % library
    options = ["-C", "--defined-only", "-g"] + (["-D"] if kind == "shared" and not windows else [])
    loose = []
    for line in run([nm] + options + [library]).splitlines():
        fields = line.split(None, 2)
        if len(fields) < 3 or fields[1] in "UuVvWwNn":
            continue
        symbol = fields[2]
        if symbol.startswith(("prunik::", "std::", "typeinfo", "vtable", "VTT", "guard variable")):
            continue
        if not RUNTIME_SYMBOL.match(symbol):
            loose.append(symbol)
    assert not loose, "%s defines %d symbols outside prunik::: %s" % (library, len(loose),
                                                                       loose[:10])
    print("%s: every symbol in prunik::" % os.path.basename(library))


def check_consumer(prefix, scratch, toolchain, emulator, expected):
    build = os.path.join(scratch, "consumer")
    shutil.rmtree(build, ignore_errors=True)
    configure = [CMAKE, "-S", os.path.join(HERE, "consumer"), "-B", build,
                 "-G", cache_value(BUILD, "CMAKE_GENERATOR")]
    if toolchain:
        # A cross build finds packages under its target's root alone: the package by its folder.
        configure += ["-DCMAKE_TOOLCHAIN_FILE=" + toolchain,
                      "-DPrunik_DIR=" + os.path.join(prefix, "lib", "cmake", "Prunik")]
    else:
        configure += ["-DCMAKE_PREFIX_PATH=" + prefix,
                      "-DCMAKE_CXX_COMPILER=" + cache_value(BUILD, "CMAKE_CXX_COMPILER")]
    run(configure)
    run([CMAKE, "--build", build])
    program = os.path.join(build, "consumer.exe" if emulator else "consumer")
    environment = dict(os.environ)
    if emulator:
        # A Windows program finds its DLLs on PATH; under wine, WINEPATH adds to it.
        environment["WINEPATH"] = os.path.join(prefix, "bin")
    got = consumer_points(run(emulator + [program], env=environment))
    assert got == expected, "the consumer gives %s, the batch %s" % (got, expected)
    print("consumer (CMake package): the batch's points")
    if emulator:
        return
    # The same program through pkg-config, as a Makefile would build it.
    pkg_config = shutil.which("pkg-config")
    if not pkg_config:
        print("SKIPPED: the consumer through pkg-config: pkg-config is not installed")
        return
    environment = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
    flags = shlex.split(run([pkg_config, "--cflags", "--libs", "prunik"], env=environment))
    program = os.path.join(scratch, "consumer-pkg-config")
    run([cache_value(BUILD, "CMAKE_CXX_COMPILER"), "-std=c++17",
         os.path.join(HERE, "consumer", "consumer.cpp"), "-o", program] + flags)
    environment["LD_LIBRARY_PATH"] = os.path.join(prefix, "lib")
    got = consumer_points(run([program], env=environment))
    assert got == expected, "the pkg-config consumer gives %s, the batch %s" % (got, expected)
    print("consumer (pkg-config): the batch's points")


def check_python(prefix, expected, needs):
    python = cache_value(BUILD, "Python_EXECUTABLE")
    site = cache_value(BUILD, "PRUNIK_PYTHON_INSTALL_DIR")
    package = os.path.join(prefix, site, "prunik")
    if not python or not site or not os.path.isdir(package):
        print("SKIPPED: the installed Python module: this build makes none")
        return
    for name in ("__init__.py", "__init__.pyi", "py.typed"):
        assert os.path.isfile(os.path.join(package, name)), "no %s in %s" % (name, package)
    script = ("import prunik, sys; r = prunik.compute(F1=(2, 0, 7), F2=(4, 0, 7), a=8, "
              "u=(1, 0, -1), fi=60, ag=6, bg=5); print(prunik.__file__); "
              "[print(','.join(repr(v) for v in p)) for p in r.points]")
    environment = dict(os.environ, PYTHONPATH=os.path.join(prefix, site))
    environment.update(variable.split("=", 1) for variable in needs)
    lines = run([python, "-c", script], env=environment, cwd=prefix).splitlines()
    assert lines[0].startswith(package), "prunik imported from %s, not %s" % (lines[0], package)
    got = [tuple(int(v) if k < 2 else float(v) for k, v in enumerate(line.split(",")))
           for line in lines[1:]]
    assert got == expected, "the installed module gives %s, the batch %s" % (got, expected)
    print("Python module from %s: the batch's points" % site)


def main():
    global BUILD, CMAKE, VERSION
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=("static", "shared"))
    parser.add_argument("build")
    parser.add_argument("scratch")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--toolchain", default="")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--python-environment", action="append", default=[],
                        help="NAME=VALUE that the interpreter importing the module needs")
    arguments = parser.parse_args()
    BUILD = os.path.abspath(arguments.build)
    CMAKE = cache_value(BUILD, "CMAKE_COMMAND")
    VERSION = arguments.version
    scratch = os.path.abspath(arguments.scratch)
    os.makedirs(scratch, exist_ok=True)
    emulator = shlex.split(arguments.emulator)
    program = os.path.join(BUILD, "prunik.exe" if emulator else "prunik")
    expected = batch_points(emulator + [program], scratch)
    prefix, _ = install(arguments.kind, scratch, arguments.toolchain)
    # The one library file of its kind: a static one holds the whole core, as the consumer, which
    # links it alone, shows.
    static = os.path.join(prefix, "lib", "libprunik.a")
    shared = os.path.join(prefix, "bin", "libprunik.dll") if emulator else \
        os.path.join(prefix, "lib", "libprunik.so")
    wanted, unwanted = (static, shared) if arguments.kind == "static" else (shared, static)
    assert os.path.isfile(wanted), "no %s in the installed tree" % wanted
    assert not os.path.exists(unwanted), "%s in the installed %s tree" % (unwanted, arguments.kind)
    check_namespace(prefix, arguments.kind, bool(emulator))
    check_consumer(prefix, scratch, arguments.toolchain, emulator, expected)
    if not emulator:
        check_python(prefix, expected, arguments.python_environment)


BUILD = CMAKE = VERSION = None

if __name__ == "__main__":
    main()
