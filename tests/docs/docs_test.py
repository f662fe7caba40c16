"""The documents against the program, so that what they show can't drift from what it does.

    docs_test.py examples <program> [--python INTERPRETER PYTHONPATH [NAME=VALUE...] --]
                          <document>...
        Runs every marked example of the documents (Markdown, or a man page) and compares what
        the program gives with what the text shows; the Python examples on INTERPRETER with the
        module prunik on PYTHONPATH and the variables NAME in its environment, and without
        --python none of them, which it says.
    docs_test.py messages <source folder> <user's guide>
        Every message text that the code defines must appear in the user's guide, and every
        message that the guide's tables of whole messages list must be one the code defines.
    docs_test.py options <program> <document>...
        Every option that `program --help` lists must appear in each document.
    docs_test.py version <man page> <version>
        The man page's title line carries the project's version.

An example is a block that a marker names: in Markdown an HTML comment on the line before a
fenced block, in a man page a comment line (.\\") before an .EX ... .EE block.

    example input: NAME        the block is written to the file NAME
    example command            the block is run by sh, with `prunik` and `build/prunik` the
                               program, in a folder of the document's own with its input files
    example python             the block is run by Python, in the same folder, where `import
                               prunik` imports the module of the program's build; a command
                               finds that module in build/python too, and one that names it
                               is left out, with its output, where the module is not built
    example install            commands run in a copy of the source tree, which the test
                               python_pip_install runs (here they are only counted)
    example output             the standard output of the last command; its exit status 0
    example output, exit status N
    example errors             the standard error of the last command
    example session [WxH]      the lines typed, one by one, at the interactive program started
                               afresh in a terminal of W x H (80 x 25)
    example session[ WxH], then Ctrl+C, exit status N
                               the same, then Ctrl+C (or without it), and the program's exit
                               status, as the shell reports it, must be N
    example screen             rows that the screen shows one below the other after the last
                               session (the program's first screen when there was none)

Trailing blanks of lines are not compared.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

MARKDOWN_MARKER = re.compile(r"^<!--\s*example\s+(.*?)\s*-->\s*$")
MAN_MARKER = re.compile(r'^\.\\"\s*example\s+(.*?)\s*$')
FENCE = re.compile(r"^(```+|~~~+)")


def man_text(line):
    """A line of an .EX block as man shows it."""
    for escape, text in ((r"\-", "-"), (r"\(aq", "'"), (r"\(ha", "^"), (r"\(ti", "~"),
                         (r"\(mu", "\u00d7"), (r"\&", ""), (r"\e", "\\")):
        line = line.replace(escape, text)
    return line


def examples(path):
    """The document's examples as (line number, marker, [lines]), in order; raises for a marker
    that no block follows."""
    with open(path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    man = not path.endswith(".md")
    found = []
    pending = None
    number = 0
    while number < len(lines):
        line = lines[number]
        number += 1
        match = (MAN_MARKER if man else MARKDOWN_MARKER).match(line)
        if match:
            if pending:
                raise AssertionError("%s:%d: marker %r names no block" % (path, pending[0],
                                                                          pending[1]))
            pending = (number, match.group(1))
            continue
        if not pending:
            continue
        if line.strip() in ("", ".PP") if man else line.strip() == "":
            continue
        opening = line.strip() == ".EX" if man else FENCE.match(line)
        if not opening:
            raise AssertionError("%s:%d: marker %r is not followed by a block" % (
                path, pending[0], pending[1]))
        block = []
        closing = ".EE" if man else opening.group(1)
        while number < len(lines) and lines[number].strip() != closing:
            block.append(man_text(lines[number]) if man else lines[number])
            number += 1
        if number == len(lines):
            raise AssertionError("%s:%d: the block does not end" % (path, pending[0]))
        number += 1
        found.append((pending[0], pending[1], block))
        pending = None
    if pending:
        raise AssertionError("%s:%d: marker %r names no block" % (path, pending[0], pending[1]))
    return found


def stripped(lines):
    return [line.rstrip() for line in lines]


def settled_screen(terminal, timeout=20.0):
    """The screen's rows once it has stopped changing for a moment."""
    deadline = time.monotonic() + timeout
    previous, since = None, time.monotonic()
    while time.monotonic() < deadline:
        now = (terminal.text(), terminal.cursor())
        if now != previous:
            previous, since = now, time.monotonic()
        elif time.monotonic() - since >= 0.4:
            return now[0]
        time.sleep(0.05)
    raise AssertionError("the screen did not settle:\n" + "\n".join(previous[0]))


SESSION = re.compile(r"session( (\d+)x(\d+))?(, then Ctrl\+C)?(, exit status (\d+))?")


def run_session(program, typed, size, interrupt=False, end=False):
    """The screen once the lines are typed, and, with end, the program's exit status after
    them (and Ctrl+C, with interrupt)."""
    from tmux_screen import Terminal
    width, height = size
    folder = tempfile.mkdtemp(prefix="prunik-docs-session-")
    status_file = os.path.join(folder, "status")
    # Ctrl+C goes to the terminal's whole foreground: a wrapper that outlives it, as a shell
    # does, reports the program's status.
    command = program if not interrupt else " ".join(shlex.quote(part) for part in (
        sys.executable, os.path.join(HERE, "..", "e2e", "after_exit.py"), status_file,
        os.path.join(folder, "pid"), program))
    terminal = Terminal(command, width, height)
    try:
        settled_screen(terminal)
        for line in typed:
            terminal.type_line(line)
            settled_screen(terminal)
        status = None
        if interrupt:
            terminal._run("send-keys", "-t", "e2e", "C-c")
            terminal.wait_until(lambda: os.path.exists(status_file), what="the program's end")
            # The wrapper writes the file and then its status; wait for the text to be whole.
            terminal.wait_until(lambda: open(status_file).read().strip() != "",
                                what="the exit status")
            status = int(open(status_file).read())
        elif end:
            status = terminal.wait_for_exit()
        return settled_screen(terminal), status
    finally:
        terminal.close()
        shutil.rmtree(folder, ignore_errors=True)


def shows(screen, expected):
    """True when the expected rows stand one below the other on the screen."""
    screen, expected = stripped(screen), stripped(expected)
    return any(screen[top:top + len(expected)] == expected
               for top in range(len(screen) - len(expected) + 1))


IMPORT = re.compile(r"^(?:import|from)\s+(\w+)", re.MULTILINE)
_importable = {}


def missing_modules(python, block, environment):
    """The modules that the block imports and the interpreter lacks (pandas, say, which the
    module does without)."""
    missing = []
    for name in sorted(set(IMPORT.findall("\n".join(block)))):
        if name not in _importable:
            _importable[name] = subprocess.run(
                [python[0], "-c", "import " + name], env=dict(environment, **python[1]),
                capture_output=True).returncode == 0
        if not _importable[name]:
            missing.append(name)
    return missing


def check_document(program, path, scratch, python):
    """The problems of the document's examples; python is (interpreter, its environment) or
    None, and then the Python examples and their outputs are left out."""
    problems = []
    folder = os.path.join(scratch, os.path.basename(path))
    bin_folder = os.path.join(folder, "bin")
    os.makedirs(os.path.join(folder, "build"))
    os.makedirs(bin_folder)
    for link in (os.path.join(bin_folder, "prunik"), os.path.join(folder, "build", "prunik")):
        os.symlink(program, link)
    if python is not None:
        os.symlink(python[1]["PYTHONPATH"], os.path.join(folder, "build", "python"))
    environment = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ.get("PATH", ""),
                       LC_ALL="C")
    last_run = None
    screen = None
    count = 0
    skipping = False
    for line, marker, block in examples(path):
        where = "%s:%d (%s)" % (os.path.basename(path), line, marker)
        count += 1
        if skipping and marker.startswith("output"):
            continue
        skipping = False
        if marker == "python":
            if python is None:
                print("SKIPPED: %s: the Python module is not built" % where)
                skipping = True
                continue
            missing = missing_modules(python, block, environment)
            if missing:
                print("SKIPPED: %s: %s is not installed for %s" % (where, ", ".join(missing),
                                                                    python[0]))
                skipping = True
                continue
            run = subprocess.run([python[0], "-c", "\n".join(block)], cwd=folder,
                                 env=dict(environment, **python[1]),
                                 capture_output=True, text=True, timeout=60)
            last_run = (run.stdout, run.returncode, run.stderr)
        elif marker.startswith("input:"):
            name = marker[len("input:"):].strip()
            with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as file:
                file.write("\n".join(block) + "\n")
        elif marker == "command":
            text = "\n".join(block)
            command_environment = environment
            if "build/python" in text:
                if python is None:
                    print("SKIPPED: %s: the Python module is not built" % where)
                    skipping = True
                    continue
                # What an interpreter that imports the module needs (a sanitizer's runtime),
                # but where it finds it: the command says that.
                command_environment = dict(environment, **{
                    name: value for name, value in python[1].items() if name != "PYTHONPATH"})
            run = subprocess.run(["sh", "-c", text], cwd=folder, env=command_environment,
                                 capture_output=True, text=True, timeout=60)
            last_run = (run.stdout, run.returncode, run.stderr)
        elif marker == "install":
            continue
        elif re.fullmatch(r"output(, exit status \d+)?", marker):
            status = int(marker.split()[-1]) if "status" in marker else 0
            if last_run is None:
                problems.append("%s: no command before it" % where)
                continue
            got = stripped(last_run[0].rstrip("\n").split("\n")) if last_run[0] else []
            if got != stripped(block):
                problems.append("%s: the command's output differs:\n%s" % (where, "\n".join(
                    "  " + row for row in got)))
            if last_run[1] != status:
                problems.append("%s: exit status %d, expected %d; stderr: %s" % (
                    where, last_run[1], status, last_run[2]))
        elif marker == "errors":
            if last_run is None:
                problems.append("%s: no command before it" % where)
                continue
            got = stripped(last_run[2].rstrip("\n").split("\n")) if last_run[2] else []
            if got != stripped(block):
                problems.append("%s: the command's standard error differs:\n%s" % (
                    where, "\n".join("  " + row for row in got)))
        elif SESSION.fullmatch(marker):
            match = SESSION.fullmatch(marker)
            size = (int(match.group(2)), int(match.group(3))) if match.group(1) else (80, 25)
            screen, status = run_session(program, block, size, bool(match.group(4)),
                                         bool(match.group(5)))
            if match.group(5) and status != int(match.group(6)):
                problems.append("%s: exit status %s, expected %s" % (where, status,
                                                                     match.group(6)))
        elif marker == "screen":
            if screen is None:
                screen = run_session(program, [], (80, 25))[0]
            if not shows(screen, block):
                problems.append("%s: the screen does not show it; it shows:\n%s" % (
                    where, "\n".join("  " + row for row in stripped(screen))))
        else:
            problems.append("%s: unknown marker" % where)
    if count == 0:
        problems.append("%s: no example at all" % path)
    return problems


def check_examples(program, documents):
    program = os.path.abspath(program)
    python, documents = None, list(documents)
    if documents[:1] == ["--python"]:
        end = documents.index("--")
        variables = dict(variable.split("=", 1) for variable in documents[3:end])
        variables["PYTHONPATH"] = os.path.abspath(documents[2])
        python, documents = (documents[1], variables), documents[end + 1:]
    scratch = tempfile.mkdtemp(prefix="prunik-docs-")
    try:
        problems = []
        for path in documents:
            problems += check_document(program, path, scratch, python)
        return problems
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# --- messages ---

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
COMMENT = re.compile(r"//[^\n]*")
# A named message: kSomethingMessage or kSomethingHint, one literal or several side by side; a
# format (with %s) is held by its parts between the conversions.
NAMED = re.compile(r'\b(k\w*(?:Message|Hint))\s*=\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)')
# The files whose every literal with words in it is a message or a part of one.
MESSAGE_FILES = [
    "batch/Batch.cpp", "batch/BatchValues.cpp", "batch/BatchRows.cpp", "batch/BatchCases.cpp",
    "console/StandardStreams.cpp"
]
# Calls whose literals are messages, in files that also hold other texts.
MESSAGE_CALLS = re.compile(r"\b(StopWithMessage|fprintf\s*\(\s*stderr)\s*[(,]")


def unescape(literal):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), literal)


def fragments(literal):
    """The parts of a literal that the guide must hold: its text between the line ends and the
    printf conversions, without the blanks around it; none without a word."""
    parts = re.split(r"\n|%[-+ #0-9.]*[a-zA-Z]", unescape(literal))
    return [" ".join(part.split()) for part in parts if re.search(r"[A-Za-z]{2}", part)]


def call_extent(code, start):
    """The text of the call whose opening parenthesis is at or after start."""
    depth = 0
    position = code.index("(", start)
    for end in range(position, len(code)):
        if code[end] == "(":
            depth += 1
        elif code[end] == ")":
            depth -= 1
            if depth == 0:
                return code[position:end + 1]
    return code[position:]


def message_texts(source):
    """(where, text) of every message of the code: named ones whole, the others by parts."""
    texts = []
    for folder in ("platform", "console", "case", "prunik", "dialogue", "batch", "app"):
        for name in sorted(os.listdir(os.path.join(source, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            relative = folder + "/" + name
            with open(os.path.join(source, relative), encoding="utf-8") as file:
                code = COMMENT.sub("", file.read())
            for match in NAMED.finditer(code):
                text = "".join(m.group(1) for m in LITERAL.finditer(match.group(2)))
                where = relative + " " + match.group(1)
                # A format is held by its parts, as a call's literal is.
                if re.search(r"%[-+ #0-9.]*[a-zA-Z]", text):
                    texts += [(where, part) for part in fragments(text)]
                else:
                    texts.append((where, " ".join(unescape(text).split())))
            if relative in MESSAGE_FILES:
                chosen = [m.group(1) for m in LITERAL.finditer(code) if " " in m.group(1)]
            else:
                chosen = []
                for call in MESSAGE_CALLS.finditer(code):
                    chosen += [m.group(1) for m in LITERAL.finditer(call_extent(code,
                                                                                 call.start()))]
            for literal in chosen:
                texts += [(relative, part) for part in fragments(literal)]
    return texts


# The guide's tables of whole messages: the first cell of each row under these headings is
# a named message of the code, in backticks.
WHOLE_MESSAGE_TABLES = ("### In the input dialog", "### On computing", "### In the library")


def listed_messages(markdown):
    """(heading, text) of each message that a table of WHOLE_MESSAGE_TABLES lists."""
    listed, heading = [], None
    for line in markdown.split("\n"):
        if line.startswith("#"):
            heading = next((h for h in WHOLE_MESSAGE_TABLES if line.startswith(h)), None)
        elif heading and line.startswith("| `"):
            listed.append((heading, line.split("`")[1]))
    return listed


def check_messages(source, guide):
    with open(guide, encoding="utf-8") as file:
        markdown = file.read()
    text = " ".join(markdown.split())
    texts = message_texts(source)
    problems = ["%s: %r is not in the user's guide" % (where, message)
                for where, message in texts if message not in text]
    # And the other way: a message the code no longer has is no longer listed.
    named = {message for where, message in texts if " k" in where}
    listed = listed_messages(markdown)
    problems += ["the user's guide (%s) lists %r, which the code does not define" % (
        heading, message) for heading, message in listed if message not in named]
    if len(listed) < 2:
        problems.append("the user's guide lists no message under %s" % (WHOLE_MESSAGE_TABLES,))
    # The scan itself must find the messages it is there for.
    if not any(where.endswith("kZeroAxisMessage") for where, _ in texts):
        problems.append("no kZeroAxisMessage found: the scan of the code is broken")
    return problems


# --- options ---

def check_options(program, documents):
    run = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
    options = sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", run.stdout)))
    if run.returncode != 0 or not options:
        return ["%s --help gave status %d and no option" % (program, run.returncode)]
    problems = []
    for path in documents:
        with open(path, encoding="utf-8") as file:
            text = re.sub(r"\\f[BIRP]", "", file.read()).replace("\\-", "-")
        problems += ["%s does not mention %s" % (os.path.basename(path), option)
                     for option in options
                     if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), text)]
    return problems


def check_version(man_page, version):
    with open(man_page, encoding="utf-8") as file:
        title = next((line for line in file if line.startswith(".TH ")), "")
    if '"prunik %s"' % version not in title:
        return ["%s: the title line %r does not carry \"prunik %s\"" % (man_page, title.strip(),
                                                                       version)]
    return []


def main(mode, *arguments):
    checks = {"examples": lambda: check_examples(arguments[0], arguments[1:]),
              "messages": lambda: check_messages(*arguments),
              "options": lambda: check_options(arguments[0], arguments[1:]),
              "version": lambda: check_version(*arguments)}
    problems = checks[mode]()
    for problem in problems:
        print(problem)
    return not problems


if __name__ == "__main__":
    sys.exit(0 if main(*sys.argv[1:]) else 1)
