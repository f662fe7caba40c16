"""Builds the Python module prunik for pip through the project's CMake (python/CMakeLists.txt),
as the README installs it, into a virtual environment of Debian's interpreter with its packages,
offline:

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation .

The extension prunik._prunik is that CMake target, built for the interpreter that runs pip, in a
Release build of its own under setuptools' build folder (build-python/); the package's Python
files are python/prunik's. The version is project()'s in CMakeLists.txt. Needs CMake 3.25, a C++20
compiler, pybind11 (Debian: pybind11-dev, and python3-pybind11 for its CMake files), Python's
development files (python3-dev), setuptools and wheel (python3-setuptools, python3-wheel).
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as file:
        return re.search(r"project\(\s*prunik\s+VERSION\s+([0-9.]+)", file.read()).group(1)


class CMakeBuild(build_ext):
    """Builds each extension as the CMake target of its last name."""

    def build_extension(self, extension):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configure = ["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                     "-DBUILD_TESTING=OFF", "-DPRUNIK_BUILD_BENCH=OFF", "-DPRUNIK_PYTHON=ON",
                     "-DPython_EXECUTABLE=" + sys.executable]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        try:
            import pybind11
            configure.append("-Dpybind11_DIR=" + pybind11.get_cmake_dir())
        except ImportError:
            pass  # CMake finds pybind11 where the system put it
        subprocess.check_call(configure)
        target = extension.name.split(".")[-1]
        command = ["cmake", "--build", build, "--target", target]
        if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:
            command.append("--parallel")
        subprocess.check_call(command)
        built = [path for path in glob.glob(os.path.join(build, "python", "prunik", target + ".*"))
                 if not os.path.islink(path)]
        if len(built) != 1:
            raise RuntimeError("CMake built %s, not one %s module" % (built, target))
        destination = self.get_ext_fullpath(extension.name)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        shutil.copyfile(built[0], destination)


setup(version=project_version(),
      ext_modules=[Extension("prunik._prunik", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": "build-python"}})
