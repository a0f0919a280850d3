"""Uses the program as a blind user's screen reader would: the mouse and the keyboard are real
(xdotool under the X server the driver started), and everything is read back through AT-SPI.

    screen_reader_session.py PROGRAM

Run by run-session, which provides the X server, the session bus and the accessibility bus.
Exits 0 when every check holds, 1 with the failed checks listed otherwise.
"""

import locale
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Long enough for a slow machine or a sanitizer build, short of the ctest timeout.
DEADLINE_SECONDS = 20
POLL_SECONDS = 0.05

MAIN_TITLE = "Тревиан v 1.0"
PROMPT_TITLE = "Введите"
FIRST_YEAR = "Введите с какого года производить анализ"
LAST_YEAR = "Введите по какой года производить анализ"
VALUE = "Введите заболеваемость за очередной год"
COLUMNS = ["Год", "Заболеваемость", "Y=a+bxi", "delta I=Yi-(a+bxi)", "уравнение", "Темп роста",
           "Выводы"]
CHART_TITLE = "Сравнение фактического уровня заболеваемости с тенденцией"

# The program shows numbers with the user's decimal separator, and the session runs in C and in
# Russian: the separator of the locale the session was given.
locale.setlocale(locale.LC_NUMERIC, "")
SEPARATOR = locale.localeconv()["decimal_point"]


def local(texts):
    """Texts written as the C locale shows them, with this locale's separator in place of "."."""
    return [text.replace(".", SEPARATOR) for text in texts]


INITIAL_LINES = [[""], [""], [""], [""], ["y=a+bx"], ["На последний", "год темп роста="], [""]]
FOUR_YEAR_LINES = [local(column) for column in [
    ["", "1999", "2000", "2001", "2002"],
    ["", "10", "12", "13", "15"],
    ["", "10.1000003814697", "11.6999998092651", "13.3000001907349", "14.8999996185303"],
    ["", "-0.100000381469727", "0.300000190734863", "-0.300000190734863", "0.100000381469727"],
    ["y=a+bx", "a=8.5", "b=1.60000002384186"],
    ["На последний", "год темп роста=", "1.13838255738922", "темп прироста =",
     "13.8382558822632"],
    ["", "Заболеваемость имеет тенденцию к повышению", "тенденция резко выраженая"],
]]
HELP_FIRST_LINE = "Программа вычисляет анализ многолетней динамики."


class CheckFailed(Exception):
    pass


def pump_events():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, seconds=DEADLINE_SECONDS):
    """Polls probe until it returns something other than None; fails when the deadline passes."""
    deadline = time.monotonic() + seconds
    last_error = None
    while True:
        pump_events()
        try:
            value = probe()
            if value is not None:
                return value
        except GLib.Error as error:
            # An object that went away between two calls: look again.
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error.message})" if last_error else ""
            raise CheckFailed(f"not seen within {seconds} s: {what}{detail}")
        time.sleep(POLL_SECONDS)


def children(accessible):
    return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]


def descendants(accessible):
    for child in children(accessible):
        if child is not None:
            yield child
            yield from descendants(child)


def has_state(accessible, state):
    return accessible.get_state_set().contains(state)


def text_of(accessible):
    return Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))


def lines_of(accessible):
    return text_of(accessible).split("\n")


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=DEADLINE_SECONDS)


def click(accessible):
    """A real left click in the middle of the control, where AT-SPI says it is on the screen."""
    box = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
    if box.width <= 0 or box.height <= 0:
        raise CheckFailed(f"{accessible.get_name()!r} has no place on the screen")
    xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")


class Session:
    def __init__(self, program, log):
        self.program = program
        self.log = log
        self.process = None
        self.failures = []
        self.description_changes = []
        self.listener = Atspi.EventListener.new(self._description_changed)

    def start(self):
        # Listening before the program starts, so that the program learns at start-up that
        # someone wants description changes.
        self.listener.register("object:property-change:accessible-description")
        self.process = subprocess.Popen([self.program], stdout=self.log, stderr=subprocess.STDOUT)
        self.app = wait_for("the program on the accessibility bus", self._find_application)

    def _description_changed(self, event):
        try:
            self.description_changes.append(
                (event.source.get_role().value_nick, event.source.get_name()))
        except GLib.Error:
            pass

    def _find_application(self):
        self.ensure_running()
        for app in children(Atspi.get_desktop(0)):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def check(self, what, actual, expected):
        if actual != expected:
            self.failures.append(f"{what}:\n    expected {expected!r}\n    actual   {actual!r}")

    def windows(self):
        return [window for window in children(self.app) if window is not None]

    def window(self, role, name):
        return wait_for(f"a window {name!r}", lambda: next(
            (w for w in self.windows() if w.get_role() == role and w.get_name() == name
             and has_state(w, Atspi.StateType.SHOWING)), None))

    def control(self, window, role, name):
        found = next((c for c in descendants(window)
                      if c.get_role() == role and c.get_name() == name), None)
        if found is None:
            raise CheckFailed(f"no {role.value_nick} named {name!r} in {window.get_name()!r}")
        return found

    def ensure_running(self):
        if self.process.poll() is not None:
            raise CheckFailed(f"the program ended with status {self.process.returncode}")

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.listener.deregister("object:property-change:accessible-description")

    # The steps, each as a person with a screen reader takes it.

    def open_main_window(self):
        main = self.window(Atspi.Role.FILLER, MAIN_TITLE)
        # The window exists for AT-SPI before the X server has mapped it; a click before then
        # would land on the bare screen.
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", MAIN_TITLE],
                       check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE_SECONDS)
        header = self.control(main, Atspi.Role.PANEL, "Заголовки столбцов")
        self.check("the header sections", [(c.get_role().value_nick, c.get_name())
                                           for c in children(header)],
                   [("table-column-header", name) for name in COLUMNS])
        self.columns = [self.control(main, Atspi.Role.TEXT, name) for name in COLUMNS]
        self.chart = self.control(main, Atspi.Role.CHART, CHART_TITLE)
        self.start = self.control(main, Atspi.Role.PUSH_BUTTON, "Начать анализ")
        self.help = self.control(main, Atspi.Role.PUSH_BUTTON, "Справка")
        self.check("the chart before any run", self.chart.get_description(),
                   "фактическая: 0 точек; тенденция: 0 точек")
        self.check("the columns before any run", self.column_lines(), INITIAL_LINES)

    def column_lines(self):
        return [lines_of(column) for column in self.columns]

    def focused_prompt_field(self, question, default):
        """The prompt's edit field once it has the keyboard, named by the question."""
        for window in self.windows():
            if window.get_role() != Atspi.Role.DIALOG or window.get_name() != PROMPT_TITLE:
                continue
            for control in descendants(window):
                if (control.get_role() == Atspi.Role.TEXT and control.get_name() == question
                        and has_state(control, Atspi.StateType.FOCUSED)
                        and text_of(control) == default):
                    return control
        return None

    def answer(self, question, default, text):
        field = wait_for(f"the prompt {question!r} with {default!r}",
                         lambda: self.focused_prompt_field(question, default))
        # The default is selected, so that typing replaces it.
        selections = [Atspi.Text.get_selection(field, k)
                      for k in range(Atspi.Text.get_n_selections(field))]
        self.check(f"the selection at {question!r} {default!r}",
                   [(s.start_offset, s.end_offset) for s in selections], [(0, len(default))])
        xdotool("type", "--delay", "20", text)
        xdotool("key", "Return")

    def whole_analysis(self):
        click(self.start)
        self.answer(FIRST_YEAR, "1999", "1999")
        self.answer(LAST_YEAR, "2002", "2002")
        for year, value in zip(range(1999, 2003), ["10", "12", "13", "15"]):
            self.answer(VALUE, str(year), value)
        try:
            wait_for("every column with the four-year results",
                     lambda: True if self.column_lines() == FOUR_YEAR_LINES else None)
        except CheckFailed:
            pass  # the column checks below tell which lines differ
        for name, lines, expected in zip(COLUMNS, self.column_lines(), FOUR_YEAR_LINES):
            self.check(f"the column {name!r}", lines, expected)
        self.check("the chart after the run", self.chart.get_description(),
                   "фактическая: 4 точки; тенденция: 4 точки; ось лет: 1999–2002; "
                   "анализов на графике: 1; Анализ 1: 1999–2002; последний анализ: 1999–2002")
        # The call above returned after every event the program had sent before answering it.
        pump_events()
        self.check("the description changes announced for the eight points",
                   [c for c in self.description_changes if c[0] == "chart"],
                   [("chart", CHART_TITLE)])

    def conversion_error(self):
        before = self.column_lines()
        click(self.start)
        self.answer(FIRST_YEAR, "1999", "abc")
        box = self.window(Atspi.Role.ALERT, "trevian")
        message = "'abc' is not a valid integer value."
        self.check("the error box's text", [c.get_name() for c in descendants(box)
                                            if c.get_role() == Atspi.Role.LABEL], [message])
        ok = self.control(box, Atspi.Role.PUSH_BUTTON, "OK")
        wait_for("the error box's OK button with the keyboard",
                 lambda: True if has_state(ok, Atspi.StateType.FOCUSED) else None)
        xdotool("key", "Return")
        wait_for("the error box closed", lambda: None if any(
            w.get_role() == Atspi.Role.ALERT and has_state(w, Atspi.StateType.SHOWING)
            for w in self.windows()) else True)
        self.check("the columns after the error", self.column_lines(), before)
        self.check("the chart after the error", self.chart.get_description(),
                   "фактическая: 4 точки; тенденция: 4 точки; ось лет: 1999–2002; "
                   "анализов на графике: 1; Анализ 1: 1999–2002; последний анализ: 1999–2002")

    def help_window(self):
        click(self.help)
        window = wait_for("the help window", lambda: next(
            (w for w in self.windows()
             if w.get_name() == "Справка" and has_state(w, Atspi.StateType.SHOWING)), None))
        text = self.control(window, Atspi.Role.TEXT, "Справка")
        self.check("the help text's first line", lines_of(text)[0], HELP_FIRST_LINE)


def run_session(name, make_session, steps):
    """Starts the program under a fresh session, runs the steps one after the other, each followed
    by a check that the program still runs, and reports: 0 when every check held, 1 otherwise."""
    started = time.monotonic()
    with tempfile.TemporaryFile(mode="w+") as log:
        session = make_session(sys.argv[1], log)
        error = None
        try:
            session.start()
            for step in steps(session):
                step()
                session.ensure_running()
        except (CheckFailed, GLib.Error, subprocess.SubprocessError) as failure:
            error = failure
        finally:
            session.stop()
        failures = session.failures + ([str(error)] if error else [])
        print(f"{name}: {time.monotonic() - started:.1f} s")
        if failures:
            log.seek(0)
            print("the program's output:\n" + log.read())
            print("FAILED:\n" + "\n".join(failures))
            return 1
    print(f"{name}: every check held")
    return 0


def main():
    return run_session("screen reader session", Session,
                       lambda session: (session.open_main_window, session.whole_analysis,
                                        session.conversion_error, session.help_window))


if __name__ == "__main__":
    sys.exit(main())
