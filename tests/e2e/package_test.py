"""The package a user downloads: CPack makes it from the build, the test unpacks
it into the build tree, checks the files it holds, and starts the program from
the unpacked folder in tmux (80 x 25; the Windows one under wine), to the main
menu and out again with exit status 0.

- tgz (POSIX): bin/prunik, executable; the man page share/man/man1/prunik.1; README.md and
  user-guide.md in share/doc/prunik. The documents as they are in the source folder.
- zip (Windows): prunik.exe; RUNNING-WINDOWS.txt, with CR LF line ends, the version in its
  title and the package's folder in its cd command; USER-GUIDE.txt, the user's guide as a
  plain text with CR LF line ends, without Markdown's marks and without build steps.
Each under one top folder named like the package, which carries the version.

Usage: package_test.py <tgz|zip> <cpack> <CPackConfig.cmake> <scratch folder>
                       <version> <source folder> [<command that starts a Windows program>]
"""

import os
import shlex
import shutil
import stat
import subprocess
import sys
import tarfile
import zipfile

from menu_dialog_test import main_menu
from tmux_screen import Terminal, compare

KINDS = {
    # kind: (file name ending, files under the top folder, the program among them, and those
    # that are copies of a file of the source folder)
    "tgz": (".tar.gz", {"bin/prunik", "share/man/man1/prunik.1", "share/doc/prunik/README.md",
                        "share/doc/prunik/user-guide.md"}, "bin/prunik",
            {"share/man/man1/prunik.1": "docs/prunik.1",
             "share/doc/prunik/README.md": "README.md",
             "share/doc/prunik/user-guide.md": "docs/user-guide.md"}),
    "zip": (".zip", {"prunik.exe", "USER-GUIDE.txt", "RUNNING-WINDOWS.txt"}, "prunik.exe", {}),
}

# What a Windows user's text must not hold: the marks of Markdown, and building.
NOT_FOR_WINDOWS = [b"```", b"<!--", b"](", b"cmake", b"apt-get", b"tools/run", b"tools/test"]


def check_crlf(text, name):
    lines = text.split(b"\n")
    if lines[-1] != b"" or any(not line.endswith(b"\r") for line in lines[:-1]):
        return ["%s has line ends other than CR LF" % name]
    return []


def make_package(cpack, config, folder):
    """Runs CPack into the folder; the path of the one package it made."""
    run = subprocess.run([cpack, "--config", config, "-B", folder], capture_output=True,
                         text=True)
    if run.returncode != 0:
        raise AssertionError("cpack failed (%d):\n%s%s" % (run.returncode, run.stdout,
                                                          run.stderr))
    made = [name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))]
    if len(made) != 1:
        raise AssertionError("cpack made %r, expected one package" % made)
    return os.path.join(folder, made[0])


def unpack(package, kind, into):
    """Unpacks the package; its regular files as {path inside it: path on disk}."""
    if kind == "zip":
        with zipfile.ZipFile(package) as archive:
            archive.extractall(into)
            names = [info.filename for info in archive.infolist() if not info.is_dir()]
    else:
        with tarfile.open(package) as archive:
            # The "data" filter, where there is one, refuses members outside the folder.
            if hasattr(tarfile, "data_filter"):
                archive.extraction_filter = tarfile.data_filter
            archive.extractall(into)
            names = [member.name for member in archive.getmembers() if member.isfile()]
    return {name: os.path.join(into, name) for name in names}


def check_files(files, kind, top, version, source_folder):
    """The problems with the unpacked files."""
    problems = []
    expected = {top + "/" + name for name in KINDS[kind][1]}
    if set(files) != expected:
        problems.append("holds %s, expected %s" % (sorted(files), sorted(expected)))
        return problems
    for name, source_name in KINDS[kind][3].items():
        with open(files[top + "/" + name], "rb") as packed, \
                open(os.path.join(source_folder, source_name), "rb") as source:
            if packed.read() != source.read():
                problems.append("%s is not the project's %s" % (name, source_name))
    if kind == "tgz":
        if not os.stat(files[top + "/bin/prunik"]).st_mode & stat.S_IXUSR:
            problems.append("bin/prunik is not executable")
    else:
        with open(files[top + "/USER-GUIDE.txt"], "rb") as file:
            guide = file.read()
        problems += check_crlf(guide, "USER-GUIDE.txt")
        if not guide.startswith(b"\xef\xbb\xbfPrunik: the user's guide\r\n====="):
            problems.append("USER-GUIDE.txt starts with %r" % guide[:40])
        problems += ["USER-GUIDE.txt holds %r" % mark for mark in NOT_FOR_WINDOWS
                     if mark in guide.lower()]
        with open(files[top + "/RUNNING-WINDOWS.txt"], "rb") as file:
            text = file.read()
        lines = text.split(b"\n")
        problems += check_crlf(text, "RUNNING-WINDOWS.txt")
        if lines[0] != ("Prunik %s for Windows\r" % version).encode():
            problems.append("RUNNING-WINDOWS.txt starts with %r" % lines[0])
        if ("\\%s\"" % top).encode() not in text:
            problems.append("RUNNING-WINDOWS.txt does not name the folder %s" % top)
    return problems


def run_to_menu(command):
    """The problems of the program started by the command, taken to the main menu and
    ended with 3 and 0."""
    terminal = Terminal(command)
    try:
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
        problems = compare(terminal, main_menu())
        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        if not terminal.finish("0"):
            problems.append("no exit status 0 after 3 and 0")
        return problems
    finally:
        terminal.close()


def main(kind, cpack, config, folder, version, source_folder, starter=""):
    ending, _, program, _ = KINDS[kind]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    package = make_package(cpack, config, folder)
    name = os.path.basename(package)
    if not name.startswith("prunik-%s-" % version) or not name.endswith(ending):
        print("package %s, expected prunik-%s-<system>%s" % (name, version, ending))
        return False
    top = name[: -len(ending)]
    files = unpack(package, kind, os.path.join(folder, "unpacked"))
    problems = check_files(files, kind, top, version, source_folder)
    if not problems:
        command = shlex.quote(files[top + "/" + program])
        problems = run_to_menu(("%s %s" % (starter, command)).strip())
    for problem in problems:
        print("%s: %s" % (name, problem))
    return not problems


if __name__ == "__main__":
    sys.exit(0 if main(*sys.argv[1:]) else 1)
