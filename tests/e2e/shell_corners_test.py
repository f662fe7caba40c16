"""The program as a shell user meets it (tmux, 80 x 25): started on a terminal the
user set up with stty, stopped and ended by the shell's job control, ended with
its output stopped, shrunk, typed ahead of, and given the line mode's Ctrl+V and
Ctrl+R.

    shell_corners_test.py <command starting the program> <corner>

The corners:
- stty: after `stty -onlcr`, `-opost` or `raw` the worked session shows the same
  screens, cell for cell, as on a terminal in its usual mode, and the terminal's
  settings are the user's again afterwards.
- no_signals: after `stty -isig`, Ctrl+C, Ctrl+\\ and Ctrl+Z are characters of
  the line, as in the terminal's own mode; the settings come back.
- kill_stopped: Ctrl+Z, then `kill %1`, `kill -HUP %1`, `-INT`, `-QUIT`: the job
  ends without `fg`, and the terminal keeps the user's settings. A stopped process
  takes no signal but SIGKILL and SIGCONT, and bash follows only SIGTERM and SIGHUP
  with a SIGCONT: after `-INT` and `-QUIT` (which leave `sleep` stopped too) the
  job ends at `kill -CONT %1`, still without `fg`.
- stop_rounds: Ctrl+Z and `fg`, round after round, the program started directly,
  from a script, by `sh -c`, by `bash -c` and from make: every Ctrl+Z leaves the
  shell's lines below the program's text in the terminal's own colours, every
  `fg` draws the screen again, exactly, and the entry goes on.
- stop_signal: `kill -STOP` and `fg`: the screen is drawn again exactly.
- background: started with `&`, and after Ctrl+Z sent on with `bg`, the program
  stops at its read without touching the terminal, which keeps the user's
  settings; `fg` draws its screen.
- stopped_output: Ctrl+S, then SIGTERM or SIGHUP: the program ends while its
  output stays stopped.
- stopped_type_ahead: Ctrl+S, 8 KB pasted in the input dialog, Ctrl+Q: the
  dialog goes on, its screen as after the same entry typed once.
- shrink: the four-point results screen, the terminal shrunk to 23 and 24 rows
  and grown back: the screen as it was, cell for cell and cursor.
- type_ahead: `3`, `0` and `echo hi` pasted at the main menu: the program ends
  at its closing entry and the shell runs `echo hi`.
- literal_next: at the main menu, Ctrl+V takes the next key as it is (Ctrl+U,
  Ctrl+C) and Ctrl+R writes the line again below, as the terminal's own line
  mode does; the line is then read as it stands."""

import os
import shlex
import signal
import sys
import tempfile
import time

from tmux_screen import (Terminal, as_seen, bytes_read, process_state, read_when_there,
                         waits_after_reading)

HERE = os.path.dirname(os.path.abspath(__file__))
START_TIMEOUT = 90.0
PROMPT = "$ "
MAIN_MENU = (60, 20)
DIALOG_MENU = (65, 22)
NUMBER_PROMPT = (29, 21)
WORKED = ["2", "0", "7", "4", "0", "7", "8", "1", "0", "-1", "60", "6", "5"]
FOUR_POINTS = ["0", "1", "-1", "-1", "1", "3", "5", "-1", "2", "-1", "120", "3", "6"]
STOP_ROUNDS = 12


def keys(terminal, *names):
    terminal._run("send-keys", "-t", "e2e", *names)


def screen(terminal):
    return as_seen(terminal.cells()), terminal.cursor()


def differences(have, want, names=("have", "want")):
    (have_cells, have_cursor), (want_cells, want_cursor) = have, want
    problems = []
    for row, (have_row, want_row) in enumerate(zip(have_cells, want_cells), start=1):
        for column, (have_cell, want_cell) in enumerate(zip(have_row, want_row), start=1):
            if have_cell != want_cell:
                problems.append("cell %d,%d: %s %r, %s %r" %
                                (column, row, names[0], have_cell, names[1], want_cell))
    if have_cursor != want_cursor:
        problems.append("cursor: %s %s, %s %s" % (names[0], have_cursor, names[1],
                                                  want_cursor))
    return problems


def settles_on(terminal, want, what, timeout=20.0):
    deadline = time.monotonic() + timeout
    while True:
        problems = differences(screen(terminal), want)
        if not problems or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if problems:
        print("%s:\n%s\nscreen:\n%s" % (what, "\n".join(problems[:20]),
                                        "\n".join(terminal.text())))
    return not problems


def enter_values(terminal, values):
    terminal.type_line("1")
    terminal.wait_for_cursor(*DIALOG_MENU, "S e z n a m")
    for number, value in enumerate(values, start=1):
        terminal.type_line("1 %d %s" % (number, value))
        terminal.wait_for_cursor(*DIALOG_MENU, "Moznosti: 1.")
    terminal.type_line("2")
    terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")


def worked_session(terminal):
    """The screens of the worked session: the dialog's first, the dialog with
    the values, the results."""
    screens = []
    terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
    terminal.type_line("1")
    terminal.wait_for_cursor(*DIALOG_MENU, "S e z n a m")
    screens.append(screen(terminal))
    for number, value in enumerate(WORKED, start=1):
        terminal.type_line("1 %d %s" % (number, value))
        terminal.wait_for_cursor(*DIALOG_MENU, "Moznosti: 1.")
    screens.append(screen(terminal))
    terminal.type_line("2")
    terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")
    terminal.type_line("2")
    terminal.wait_for_cursor(1, 20, "K o n t r o l n i")
    screens.append(screen(terminal))
    terminal.type_line("5")
    return screens


class Folder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="prunik-corners-")

    def __call__(self, name):
        return os.path.join(self.path, name)

    def close(self):
        for name in os.listdir(self.path):
            os.unlink(os.path.join(self.path, name))
        os.rmdir(self.path)


def stty(program):
    ok = True
    usual = Terminal(program)
    try:
        want = worked_session(usual)
        usual.wait_for_exit()
    finally:
        usual.close()
    for setting in ["-onlcr", "-opost", "raw"]:
        folder = Folder()
        command = "stty %s; stty -g > %s; %s; stty -g > %s" % (
            setting, shlex.quote(folder("before")), program, shlex.quote(folder("after")))
        terminal = Terminal(command)
        try:
            try:
                screens = worked_session(terminal)
            except AssertionError as failure:
                print("stty %s: the session went astray: %s" % (setting, failure))
                ok = False
                continue
            for number, (have, wanted) in enumerate(zip(screens, want), start=1):
                problems = differences(have, wanted, ("after stty " + setting, "usual"))
                if problems:
                    print("stty %s: screen %d differs:\n%s\n%s" % (
                        setting, number, "\n".join(problems[:20]), "\n".join(terminal.text())))
                    ok = False
            terminal.wait_for_exit()
            before, after = read_when_there(folder("before")), read_when_there(folder("after"))
            if before != after:
                print("stty %s: the settings after the program are %s, not %s" %
                      (setting, after, before))
                ok = False
        finally:
            terminal.close()
            folder.close()
    return ok


def no_signals(program):
    folder = Folder()
    command = "stty -isig; stty -g > %s; %s; stty -g > %s" % (
        shlex.quote(folder("before")), program, shlex.quote(folder("after")))
    terminal = Terminal(command)
    try:
        ok = True
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
        for name, echo in (("C-c", "^C"), ("C-\\", "^\\"), ("C-z", "^Z")):
            keys(terminal, name)
            try:
                terminal.wait_for_cursor(62, 20, "Zvolena moznost:" + echo, timeout=10.0)
            except AssertionError as failure:
                print("%s is not a character of the line: %s" % (name, failure))
                return False
            keys(terminal, "BSpace")
            terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")
        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        terminal.type_line("0")
        status = terminal.wait_for_exit()
        if status != 0:
            print("exit status %s, expected 0" % status)
            ok = False
        before, after = read_when_there(folder("before")), read_when_there(folder("after"))
        if before != after:
            print("the settings after the program are %s, not %s" % (after, before))
            ok = False
        return ok
    finally:
        terminal.close()
        folder.close()


def shell():
    terminal = Terminal("env PS1=%s bash --norc --noprofile -i" % shlex.quote(PROMPT))
    wait_for_prompt(terminal, 0)
    return terminal


def wait_for_prompt(terminal, after_row):
    """Waits for an empty prompt of the shell below after_row; its row."""
    def found():
        return any(row > after_row and line.rstrip() == PROMPT.rstrip()
                   for row, line in enumerate(terminal.text(), start=1))
    terminal.wait_until(found, what="the shell's prompt below row %d" % after_row)
    return max(row for row, line in enumerate(terminal.text(), start=1)
               if line.rstrip() == PROMPT.rstrip())


def kill_stopped(program):
    ok = True
    for option, then in [("", ""), ("-HUP", ""), ("-INT", "; kill -CONT %1"),
                         ("-QUIT", "; kill -CONT %1")]:
        folder = Folder()
        terminal = shell()
        try:
            terminal.type_line("stty -g > %s; clear; %s" % (shlex.quote(folder("before")),
                                                             program))
            terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
            keys(terminal, "C-z")
            wait_for_prompt(terminal, 20)
            terminal.type_line("jobs -p %%1 > %s" % shlex.quote(folder("pid")))
            pid = int(read_when_there(folder("pid")))
            terminal.type_line("kill %s %%1%s" % (option, then))
            deadline = time.monotonic() + 20.0
            while process_state(pid) not in (None, "Z") and time.monotonic() < deadline:
                time.sleep(0.1)
            state = process_state(pid)
            if state not in (None, "Z"):
                print("kill %s %%1: the job is still there, in state %s" % (option, state))
                ok = False
                terminal.type_line("kill -KILL %1")
                continue
            terminal.type_line("stty -g > %s" % shlex.quote(folder("after")))
            before, after = read_when_there(folder("before")), read_when_there(folder("after"))
            if before != after:
                print("kill %s %%1: the settings after are %s, not %s" % (option, after, before))
                ok = False
        finally:
            terminal.close()
            folder.close()
    return ok


def shell_lines_problems(terminal, prompt_row):
    """What is wrong with the shell's lines after Ctrl+Z, its prompt on prompt_row: its note of
    the stop must stand below the program's text (which ends on row 22), and every character
    it wrote be in the terminal's own colours."""
    problems = []
    texts, cells = terminal.text(), terminal.cells()
    stopped = [row for row, line in enumerate(texts, start=1) if "Stopped" in line]
    if not stopped or stopped[0] <= 22:
        problems.append("the shell's note of the stop is not below the program's text: rows %s"
                        % stopped)
    first = stopped[0] if stopped else prompt_row
    for row in range(max(first, 23), prompt_row + 1):
        coloured = sorted(set((fg, bg) for character, fg, bg in cells[row - 1]
                              if character != " " and (fg, bg) != (None, None)), key=str)
        if coloured:
            problems.append("row %d is written in %s, not the terminal's own colours"
                            % (row, coloured))
    return problems


def rounds_of_stops(terminal, how, rounds):
    """Ctrl+Z and fg, rounds times, in the middle of an entry; each fg must draw
    the screen again as it was and the entry go on."""
    terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
    terminal.type_line("1")
    terminal.wait_for_cursor(*DIALOG_MENU, "S e z n a m")
    for number in range(1, rounds + 1):
        terminal.type_text("1 4")
        terminal.wait_for_cursor(68, 22, "Zvolena moznost:1 4")
        want = screen(terminal)
        keys(terminal, "C-z")
        try:
            prompt_row = wait_for_prompt(terminal, 22)
        except AssertionError as failure:
            print("%s, round %d: no prompt after Ctrl+Z: %s" % (how, number, failure))
            return False
        problems = shell_lines_problems(terminal, prompt_row)
        if problems:
            print("%s, round %d: the shell's lines after Ctrl+Z: %s\n%s" %
                  (how, number, "; ".join(problems), "\n".join(terminal.text())))
            return False
        terminal.type_line("fg")
        if not settles_on(terminal, want, "%s, round %d: the screen after fg" % (how, number)):
            return False
        terminal.type_line(" %d" % number)
        try:
            terminal.wait_for_cursor(*DIALOG_MENU, "Moznosti: 1.")
        except AssertionError as failure:
            print("%s, round %d: the entry did not go on: %s" % (how, number, failure))
            return False
    terminal.type_line("2")
    terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")
    terminal.type_line("3")
    terminal.wait_for_cursor(1, 21)
    terminal.type_line("0")
    wait_for_prompt(terminal, 21)
    return True


def stop_rounds(program):
    ok = True
    folder = Folder()
    try:
        with open(folder("script"), "w") as script:
            script.write("%s\necho the script goes on\n" % program)
        with open(folder("Makefile"), "w") as makefile:
            makefile.write("run:\n\t%s\n" % program)
        # sh and bash stay the program's parent (it isn't their last command), in its process
        # group, and stop at once: bash takes the terminal back as soon as they do.
        for how, command in (("started directly", program),
                             ("started from a script", "sh %s" % shlex.quote(folder("script"))),
                             ("started by sh -c", "sh -c %s" % shlex.quote(program + "; true")),
                             ("started by bash -c", "bash -c %s" %
                              shlex.quote(program + "; true")),
                             ("started from make", "make -s -C %s run" %
                              shlex.quote(folder.path))):
            terminal = shell()
            try:
                terminal.type_line("clear; " + command)
                ok &= rounds_of_stops(terminal, how, STOP_ROUNDS)
            finally:
                terminal.close()
    finally:
        folder.close()
    return ok


def stop_signal(program):
    folder = Folder()
    terminal = shell()
    try:
        terminal.type_line("clear; sh -c %s" % shlex.quote("echo $$ > %s; exec %s" % (
            shlex.quote(folder("pid")), program)))
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
        pid = int(read_when_there(folder("pid")))
        terminal.type_line("1")
        terminal.wait_for_cursor(*DIALOG_MENU, "S e z n a m")
        terminal.type_text("1 4")
        terminal.wait_for_cursor(68, 22, "Zvolena moznost:1 4")
        want = screen(terminal)
        os.kill(pid, signal.SIGSTOP)
        wait_for_prompt(terminal, 22)
        terminal.type_line("fg")
        ok = settles_on(terminal, want, "the screen after kill -STOP and fg")
        terminal.type_line(" 5")
        terminal.wait_for_cursor(*DIALOG_MENU, "Moznosti: 1.")
        terminal.type_line("2")
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")
        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        terminal.type_line("0")
        wait_for_prompt(terminal, 21)
        return ok
    finally:
        terminal.close()
        folder.close()


def background(program):
    folder = Folder()
    terminal = shell()
    try:
        ok = True
        terminal.type_line("stty -g > %s; clear; %s &" % (shlex.quote(folder("before")), program))
        terminal.type_line("jobs -p %%1 > %s" % shlex.quote(folder("pid")))
        pid = int(read_when_there(folder("pid")))
        terminal.wait_until(lambda: process_state(pid) == "T",
                            what="the job stopped at its read")
        terminal.type_line("stty -g > %s" % shlex.quote(folder("during")))
        before, during = read_when_there(folder("before")), read_when_there(folder("during"))
        if before != during:
            print("started with &: the settings are %s, not %s" % (during, before))
            ok = False
        terminal.type_line("fg")
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
        terminal.type_line("1")
        terminal.wait_for_cursor(*DIALOG_MENU, "S e z n a m")
        want = screen(terminal)
        keys(terminal, "C-z")
        wait_for_prompt(terminal, 22)
        terminal.type_line("bg")
        try:
            # bash says "[1]+ command &" as it sends the job on; then it stops again.
            terminal.wait_until(lambda: any(line.startswith("[1]+ ") and
                                            line.rstrip().endswith("&")
                                            for line in terminal.text()[22:]),
                                what="bash sending the job on")
            terminal.wait_until(lambda: process_state(pid) == "T",
                                what="the job stopped at its read")
            time.sleep(0.5)
        except AssertionError as failure:
            print("sent on with bg: %s" % failure)
            return False
        shown = terminal.text()
        if any("S e z n a m" in line for line in shown[22:]):
            print("sent on with bg, the program drew on the shell's screen:\n%s" %
                  "\n".join(shown))
            ok = False
        terminal.type_line("fg")
        ok &= settles_on(terminal, want, "the screen after bg and fg")
        terminal.type_line("2")
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")
        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        terminal.type_line("0")
        wait_for_prompt(terminal, 21)
        return ok
    finally:
        terminal.close()
        folder.close()


def stopped_output(program):
    ok = True
    for number in (signal.SIGTERM, signal.SIGHUP):
        folder = Folder()
        terminal = Terminal("sh -c %s" % shlex.quote("echo $$ > %s; exec %s" % (
            shlex.quote(folder("pid")), program)))
        try:
            terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
            pid = int(read_when_there(folder("pid")))
            keys(terminal, "C-s")
            # The next screen is held, not shown: the program reads on.
            before = bytes_read(pid)
            terminal.type_line("1")
            terminal.wait_until(lambda: waits_after_reading(pid, before + 2),
                                what="the program reading the line typed")
            os.kill(pid, number)
            # The end is seen by the process alone: the shell that started it writes to
            # the stopped terminal too ("Terminated") and waits there itself.
            deadline = time.monotonic() + 20.0
            while process_state(pid) not in (None, "Z") and time.monotonic() < deadline:
                time.sleep(0.1)
            ended = process_state(pid) in (None, "Z")
            keys(terminal, "C-q")
            if not ended:
                print("%s with the output stopped: the program has not ended" %
                      signal.Signals(number).name)
                ok = False
                continue
            status = terminal.wait_for_exit()
            if status != 128 + number:
                print("%s: exit status %s, expected %d" % (signal.Signals(number).name, status,
                                                           128 + number))
                ok = False
        finally:
            terminal.close()
            folder.close()
    return ok


def stopped_type_ahead(program):
    """8 KB pasted in the dialog while the output is stopped, then Ctrl+Q: the program reads the
    keys meanwhile (the terminal's own queue of keys holds 4 KB), so that Ctrl+Q gets through;
    its screen is then the one the same entry typed once gives, cell for cell, and the session
    goes on to its end."""
    entry = "1 4 5\n"
    want = None
    for stopped in (False, True):
        how = "8 KB typed while stopped" if stopped else "typed once"
        terminal = Terminal(program)
        try:
            terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
            terminal.type_line("1")
            terminal.wait_for_cursor(*DIALOG_MENU, "S e z n a m")
            if stopped:
                keys(terminal, "C-s")
                terminal._run("set-buffer", "-b", "ahead", entry * (8192 // len(entry) + 1))
                terminal._run("paste-buffer", "-b", "ahead", "-d", "-t", "e2e")
                keys(terminal, "C-q")
                if not settles_on(terminal, want, "the dialog after %s and Ctrl+Q" % how):
                    return False
            else:
                terminal.type_text(entry)
                terminal.wait_for_cursor(*DIALOG_MENU, "Moznosti: 1.")
                want = screen(terminal)
            terminal.type_line("2")
            terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")
            terminal.type_line("3")
            terminal.wait_for_cursor(1, 21)
            if not terminal.finish("0"):
                print("%s: the session did not end as it should" % how)
                return False
        finally:
            terminal.close()
    return True


def resize(terminal, width, height):
    terminal._run("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))
    terminal.width, terminal.height = width, height


def shrink(program):
    terminal = Terminal(program)
    try:
        ok = True
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
        enter_values(terminal, FOUR_POINTS)
        terminal.type_line("2")
        terminal.wait_for_cursor(1, 25, "P22)Pruvodice")
        want = screen(terminal)
        for rows in (23, 24):
            resize(terminal, 80, rows)
            terminal.wait_until(lambda: terminal.cursor()[1] <= rows,
                                what="the cursor on the terminal of %d rows" % rows)
            resize(terminal, 80, 25)
            ok &= settles_on(terminal, want, "the results screen after %d rows and back" % rows)
        terminal.type_text("5")
        terminal.wait_for_cursor(2, 25, "P22)Pruvodice")
        ok &= terminal.finish("")
        return ok
    finally:
        terminal.close()


def type_ahead(program):
    terminal = shell()
    try:
        terminal.type_line("clear; " + program)
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
        terminal._run("set-buffer", "-b", "ahead", "3\n0\necho hi\n")
        terminal._run("paste-buffer", "-b", "ahead", "-d", "-t", "e2e")
        try:
            terminal.wait_until(lambda: "hi" in [line.rstrip() for line in terminal.text()],
                                what="the shell's echo of the line typed ahead")
        except AssertionError as failure:
            print("the line typed past the closing entry did not reach the shell: %s" % failure)
            return False
        return True
    finally:
        terminal.close()


def literal_next(program):
    terminal = Terminal(program)
    try:
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", START_TIMEOUT)
        steps = [
            (["1"], None, (61, 20), "Zvolena moznost:1"),
            (None, ["C-v"], (61, 20), "Zvolena moznost:1^"),
            (None, ["C-u"], (63, 20), "Zvolena moznost:1^U"),
            (None, ["BSpace"], (61, 20), "Zvolena moznost:1"),
            # Ctrl+C typed once Ctrl+V stands: typed ahead with it, the terminal would
            # have made it a signal before the program read either.
            (None, ["C-v"], (61, 20), "Zvolena moznost:1^"),
            (None, ["C-c"], (63, 20), "Zvolena moznost:1^C"),
            (None, ["BSpace"], (61, 20), "Zvolena moznost:1"),
            (None, ["C-r"], (2, 21), "Zvolena moznost:1^R"),
        ]
        for text, names, cursor, shown in steps:
            if text:
                terminal.type_text(*text)
            else:
                keys(terminal, *names)
            try:
                terminal.wait_for_cursor(*cursor, shown, timeout=10.0)
            except AssertionError as failure:
                print("after %s: %s" % (text or names, failure))
                return False
        if terminal.text()[20].rstrip() != "1":
            print("Ctrl+R: row 21 shows %r, not the line" % terminal.text()[20])
            return False
        terminal.press_enter()
        terminal.wait_for_cursor(*DIALOG_MENU, "S e z n a m")
        terminal.type_line("2")
        terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:")
        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        return terminal.finish("0")
    finally:
        terminal.close()


CORNERS = {name: function for name, function in globals().items()
           if name in ("stty", "no_signals", "kill_stopped", "stop_rounds", "stop_signal",
                       "background", "stopped_output", "stopped_type_ahead", "shrink",
                       "type_ahead", "literal_next")}

if __name__ == "__main__":
    sys.exit(0 if CORNERS[sys.argv[2]](sys.argv[1]) else 1)
