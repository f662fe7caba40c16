"""The module installed as the documents say, on a machine as a new user has it: the python3 first
on PATH another interpreter, without numpy, and pip without a network. The README's and the
user's guide's install commands (their `example install` blocks) run exactly as written, each in
a fresh copy of the tree, and the module they install gives the build tree's numbers; tools/run
builds the module beside the program; and a module without its compiled part, or on an
interpreter without numpy, says what to do."""

import os
import re
import shutil
import subprocess
import sys

import pytest

import prunik

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WORKED_EXAMPLE = dict(F1=(2, 0, 7), F2=(4, 0, 7), a=8, u=(1, 0, -1), fi=60, ag=6, bg=5)
MARKER = re.compile(r"^<!--\s*example install\s*-->\s*$")


def install_blocks(document):
    """The commands of each `example install` block of the Markdown document."""
    with open(os.path.join(SOURCE, document), encoding="utf-8") as file:
        lines = file.read().split("\n")
    blocks = []
    for number, line in enumerate(lines):
        if MARKER.match(line):
            assert lines[number + 1].startswith("```"), "%s:%d" % (document, number + 1)
            end = lines.index("```", number + 2)
            blocks.append(lines[number + 2:end])
    return blocks


def fresh_tree(folder):
    tree = folder / "tree"
    shutil.copytree(SOURCE, tree, symlinks=True, ignore=shutil.ignore_patterns(
        "build*", ".git", "__pycache__", "*.egg-info", ".cache", ".venv"))
    return tree


@pytest.fixture
def new_machine(tmp_path):
    """An environment whose python3 is another interpreter without numpy (the system's, without
    its site packages), whose pip reaches no index, with a home of its own."""
    stand_in = tmp_path / "other-python"
    stand_in.mkdir()
    (stand_in / "python3").write_text('#!/bin/sh\nexec /usr/bin/python3 -S "$@"\n')
    (stand_in / "python3").chmod(0o755)
    home = tmp_path / "home"
    home.mkdir()
    environment = dict(os.environ, PATH=str(stand_in) + os.pathsep + os.environ["PATH"],
                       HOME=str(home), PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1",
                       PIP_DISABLE_PIP_VERSION_CHECK="1")
    environment.pop("PYTHONPATH")
    environment.pop("VIRTUAL_ENV", None)
    other = subprocess.run(["python3", "-c", "import numpy"], env=environment,
                           capture_output=True, text=True)
    assert other.returncode != 0 and "numpy" in other.stderr
    return environment


def same_module(python, environment, cwd):
    """Where the interpreter imports prunik from, and whether it gives the build tree's numbers."""
    script = ("import prunik; print(prunik.__file__); print(prunik.__version__); "
              "print(repr(prunik.compute(**%r)))" % (WORKED_EXAMPLE,))
    done = subprocess.run([str(python), "-c", script], env=environment, cwd=cwd,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    where, version, result = done.stdout.splitlines()
    assert version == prunik.__version__
    assert result == repr(prunik.compute(**WORKED_EXAMPLE))
    return where


@pytest.mark.parametrize("document", ["README.md", "docs/user-guide.md"])
def test_the_documents_install_commands_work_as_written(document, new_machine, tmp_path):
    blocks = install_blocks(document)
    assert blocks, "%s has no install commands" % document
    for k, block in enumerate(blocks):
        tree = fresh_tree(tmp_path / str(k))
        done = subprocess.run(["sh", "-e", "-c", "\n".join(block)], cwd=tree, env=new_machine,
                              capture_output=True, text=True, timeout=800)
        assert done.returncode == 0, (block, done.stdout[-4000:] + done.stderr[-4000:])
        # The environment the commands made, and the module installed in it.
        venv = re.search(r"-m venv\b.*\s(\S+)\s*$", block[0]).group(1)
        if venv.startswith("~"):
            venv = new_machine["HOME"] + venv[1:]
        python = os.path.join(tree, venv, "bin", "python")
        where = same_module(python, new_machine, tmp_path)
        site = subprocess.run([str(python), "-c", "import sysconfig; "
                               "print(sysconfig.get_path('platlib'))"], env=new_machine,
                              capture_output=True, text=True, check=True).stdout.strip()
        assert where == os.path.join(site, "prunik", "__init__.py")
        for name in ("__init__.pyi", "py.typed"):
            assert os.path.isfile(os.path.join(site, "prunik", name)), name


def test_tools_run_builds_the_module_beside_the_program(new_machine, tmp_path):
    tree = fresh_tree(tmp_path)
    done = subprocess.run(["tools/run", "--version"], cwd=tree, env=new_machine,
                          capture_output=True, text=True, timeout=800)
    assert done.returncode == 0, done.stdout[-4000:] + done.stderr[-4000:]
    assert done.stdout.split()[-2:] == ["prunik", prunik.__version__]
    # The README's command, in the tree that tools/run built.
    environment = dict(new_machine, PYTHONPATH="build/python")
    where = same_module("/usr/bin/python3", environment, tree)
    assert where == str(tree / "build" / "python" / "prunik" / "__init__.py")


def test_a_module_without_its_parts_says_what_to_do(new_machine, tmp_path):
    # The package's Python files without the extension beside them, as a build that made only
    # the program leaves them.
    package = tmp_path / "python" / "prunik"
    package.mkdir(parents=True)
    for name in ("__init__.py", "__init__.pyi", "py.typed"):
        shutil.copyfile(os.path.join(SOURCE, "python", "prunik", name), package / name)
    lone = subprocess.run([sys.executable, "-c", "import prunik"],
                          env=dict(new_machine, PYTHONPATH=str(package.parent)),
                          capture_output=True, text=True)
    assert lone.returncode != 0 and "circular import" not in lone.stderr
    assert ("ImportError: prunik's compiled part, the extension _prunik, is not in %s: build it "
            "(tools/run does" % package) in lone.stderr
    # The build tree's module on the python3 that comes first, which has no numpy.
    other = subprocess.run(["python3", "-c", "import prunik"],
                           env=dict(new_machine, PYTHONPATH=os.environ["PYTHONPATH"]),
                           capture_output=True, text=True)
    assert other.returncode != 0
    assert "ModuleNotFoundError: prunik needs numpy, which /usr/bin/python3 does not have" in \
        other.stderr
    assert "/usr/bin/python3 -m venv --system-site-packages" in other.stderr
