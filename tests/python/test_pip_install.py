"""pip install . with no network (--no-build-isolation, --no-index), from a copy of the tree so
that the source stays as it is: the module built through the project's CMake, installed with its
type stub, and imported from where pip put it gives the module's numbers of the build tree."""

import os
import shutil
import subprocess
import sys

import prunik

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WORKED_EXAMPLE = dict(F1=(2, 0, 7), F2=(4, 0, 7), a=8, u=(1, 0, -1), fi=60, ag=6, bg=5)


def test_pip_installs_the_module_built_through_cmake(tmp_path):
    tree = tmp_path / "tree"
    shutil.copytree(SOURCE, tree, ignore=shutil.ignore_patterns(
        "build*", ".git", "__pycache__", "*.egg-info", ".cache"))
    site = tmp_path / "site"
    environment = dict(os.environ, PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    environment.pop("PYTHONPATH")
    pip = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation",
                          "--no-index", "--no-deps", "--target", str(site), "."], cwd=tree,
                         env=environment, capture_output=True, text=True)
    assert pip.returncode == 0, pip.stdout[-4000:] + pip.stderr[-4000:]
    package = site / "prunik"
    for name in ("__init__.py", "__init__.pyi", "py.typed"):
        assert (package / name).is_file(), name
    script = ("import prunik; print(prunik.__file__); print(prunik.__version__); "
              "print(repr(prunik.compute(**%r)))" % (WORKED_EXAMPLE,))
    done = subprocess.run([sys.executable, "-c", script], env=dict(environment, PYTHONPATH=site),
                          cwd=tmp_path, check=True, capture_output=True, text=True)
    where, version, result = done.stdout.splitlines()
    assert where == str(package / "__init__.py")
    assert version == prunik.__version__
    assert result == repr(prunik.compute(**WORKED_EXAMPLE))
