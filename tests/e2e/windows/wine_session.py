"""The Windows program used under Wine as a person would, through its real window on an X server
(Xvfb), with xdotool's keys and clicks: the accessibility bus does not reach a Wine window, so the
window is found by its title and its controls by the form's fixed geometry. Checks what the X side
sees: the copied results on the clipboard, compared figure by figure with the Linux trevian-batch
on the same series; the statistics window's copied row; the report saved as PDF, read back with
pdftotext. Leaves a screenshot of each step in the folder given.

    wine_session.py WINDOWS_BUILD LINUX_BATCH SCREEN_GRAB SHOTS [PICTURE]

WINDOWS_BUILD is the folder of the Windows build (its bin/trevian.exe and wine-run); PICTURE, when
given, receives the main window alone after the four-year analysis. The session runs in the
locale TREVIAN_SESSION_LOCALE names (default ru_RU.UTF-8, a Russian user with the decimal comma;
C.UTF-8 has the point), in a Wine prefix and an X server of its own.
Exits 0 when every check holds, 1 with the failed checks listed otherwise.
"""

import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LOCALE = os.environ.get("TREVIAN_SESSION_LOCALE", "ru_RU.UTF-8")
# The window's decimal separator in that locale.
SEPARATOR = "," if LOCALE.startswith("ru_") else "."
MAIN_TITLE = "Тревиан v 1.0"
PROMPT_TITLE = "Введите"
DEADLINE_SECONDS = 60
# The form's controls, from the main window's client area (the form is not laid out, so these do
# not move with the fonts or the style).
BUTTONS = {"Начать анализ": (680, 236), "Данные…": (680, 300), "Статистика…": (680, 332),
           "Копировать": (680, 364), "Отчёт…": (680, 396)}
FOUR_YEARS = (1999, 2002, ["10", "12", "13", "15"])
# Pasted as a spreadsheet puts two columns on the clipboard, with a Russian decimal comma (which
# the data window takes in any locale).
PASTED = (2001, 2005, ["12,5", "13,1", "14,2", "15,8", "17,1"])


# The statistics that the window and the copy show with four significant digits, by their label
# there and their column in the batch's table.
STATISTICS = [("p для b", "b_p"), ("R²", "r_squared"), ("APC, %", "apc"), ("p для APC", "apc_p"),
              ("p Манна–Кендалла", "mk_p"), ("Наклон Сена", "sen_slope")]


def four_digits(text):
    """A figure of the batch (fifteen digits, a decimal comma) as the window shows it."""
    return f"{float(text.replace(',', '.')):.4g}".replace(".", SEPARATOR)


class CheckFailed(Exception):
    pass


def wait_for(what, probe, seconds=DEADLINE_SECONDS):
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed(f"not seen in {seconds} s: {what}")
        time.sleep(0.1)


class Session:
    def __init__(self, build, batch, grab, shots, picture):
        self.build = os.path.abspath(build)
        self.batch = batch
        self.grab = grab
        self.shots = shots
        self.picture = picture
        self.failures = []
        self.scratch = tempfile.mkdtemp(prefix="trevian-wine-session.")
        self.server = None
        self.program = None
        runner = open(os.path.join(self.build, "wine-run"), encoding="utf-8").read()
        self.wine = re.search(r'^wine=(\S+)', runner, re.M).group(1)
        self.wineserver = re.search(r'"(/[^"]*wineserver)"', runner).group(1)
        home = os.path.join(self.scratch, "home")
        runtime = os.path.join(self.scratch, "runtime")
        os.makedirs(home)
        os.mkdir(runtime, 0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "LANG": LOCALE,
            "LC_ALL": LOCALE,
            # Wine and the Linux tools: neither may reach the caller's session bus.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "WINEPREFIX": os.path.join(self.scratch, "prefix"),
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree=;mshtml=",
            "WINEPATH": re.search(r'export WINEPATH="([^"]*)"', runner).group(1),
        }
        if "LOCPATH" in os.environ:
            self.env["LOCPATH"] = os.environ["LOCPATH"]

    # --- the X server, Wine and the program ---------------------------------------------------

    def start_display(self):
        """An X server of the session's own, on the first free display."""
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise CheckFailed("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def start(self):
        self.start_display()
        started = time.monotonic()
        subprocess.run([self.wine, "wineboot", "--init"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run([self.wineserver, "--wait"], env=self.env, timeout=300)
        print(f"the Wine prefix made in {time.monotonic() - started:.1f} s", flush=True)
        self.log = open(os.path.join(self.scratch, "trevian.log"), "w")
        self.program = subprocess.Popen([self.wine, os.path.join(self.build, "bin", "trevian.exe")],
                                        env=self.env, stdout=self.log, stderr=self.log,
                                        cwd=self.scratch)
        self.main = wait_for("the main window", lambda: self.visible(f"^{MAIN_TITLE}$"))[0]
        self.origin = self.geometry(self.main)[:2]

    def stop(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        if self.server is not None:
            subprocess.run([self.wineserver, "-k"], env=self.env, stderr=subprocess.DEVNULL)
            subprocess.run([self.wineserver, "--wait"], env=self.env, stderr=subprocess.DEVNULL)
            self.server.terminate()
            self.server.wait()
        if self.program is not None:
            self.log.close()
            if self.failures:
                # What Wine and the program said, for the failure's reader.
                with open(self.log.name, encoding="utf-8", errors="replace") as said:
                    sys.stdout.write(said.read()[-4000:])
        shutil.rmtree(self.scratch, ignore_errors=True)

    def run(self, name, steps, failures=(CheckFailed, subprocess.SubprocessError)):
        """Calls steps(); a failure it raises is kept, with a screenshot of the screen as it was;
        the session is stopped in any case. Prints the time and the failures and returns the exit
        status."""
        started = time.monotonic()
        try:
            steps()
        except failures as failure:
            self.failures.append(str(failure))
            try:
                self.shot("failed")
            except (subprocess.SubprocessError, OSError):
                pass
        finally:
            self.stop()
        print(f"{name}: {time.monotonic() - started:.1f} s")
        for failure in self.failures:
            print("FAILED:", failure)
        return 1 if self.failures else 0

    def ensure_running(self):
        if self.program.poll() is not None:
            raise CheckFailed(f"the program ended with status {self.program.returncode}")

    # --- X helpers ------------------------------------------------------------------------------

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *map(str, arguments)], env=self.env, check=True,
                              capture_output=True, text=True, timeout=DEADLINE_SECONDS).stdout

    def visible(self, name):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                env=self.env, capture_output=True, text=True,
                                timeout=DEADLINE_SECONDS)
        return result.stdout.split()

    def geometry(self, window):
        fields = dict(line.split("=", 1) for line in
                      self.xdotool("getwindowgeometry", "--shell", window).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def window(self, title):
        return wait_for(f"the window «{title}»", lambda: self.visible(f"^{title}$"))[0]

    def gone(self, window, what):
        wait_for(what, lambda: window not in self.visible("."))

    def press(self, button):
        x, y = BUTTONS[button]
        self.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y, "click", "1")

    def point_at(self, window, dy=None):
        x, y, width, height = self.geometry(window)
        self.xdotool("mousemove", x + width // 2, y + (height // 2 if dy is None else dy))

    def shot(self, name, window=None):
        path = os.path.join(self.shots, name + ".png")
        arguments = [path]
        if window is not None:
            arguments += map(str, self.geometry(window))
        time.sleep(0.5)  # the last paint reaches the server
        subprocess.run([self.grab, *arguments], env=self.env, check=True, timeout=DEADLINE_SECONDS,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(f"  {path}", flush=True)

    def clipboard(self, target):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target],
                                env=self.env, capture_output=True, timeout=DEADLINE_SECONDS)
        return result.stdout.decode("utf-8") if result.returncode == 0 else ""

    def check(self, what, got, wanted):
        if got != wanted:
            self.failures.append(f"{what}: got {got!r}, wanted {wanted!r}")

    # --- the steps ------------------------------------------------------------------------------

    def answer(self, text):
        """Types one answer into the prompt once it is up, and waits until it has gone: under Wine
        a prompt takes a while to appear, and keys sent before would land in the main window."""
        prompt = self.window(PROMPT_TITLE)
        self.point_at(prompt, dy=40)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "40", text)
        self.xdotool("key", "Return")
        self.gone(prompt, f"the prompt answered with {text}")

    def four_year_analysis(self):
        self.shot("1-start")
        self.press("Начать анализ")
        first, last, values = FOUR_YEARS
        for text in [str(first), str(last), *values]:
            self.answer(text)
        wait_for("no prompt left", lambda: not self.visible(f"^{PROMPT_TITLE}$"))
        self.shot("2-four-year-analysis")
        self.shot("main-window", self.main)

    def pasted_series(self):
        self.press("Данные…")
        data = self.window("Данные")
        first, last, values = PASTED
        text = "".join(f"{year}\t{value}\r\n" for year, value in zip(range(first, last + 1), values))
        # xclip stays to serve the selection until Wine takes it over.
        subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode("utf-8"),
                       env=self.env, check=True, timeout=DEADLINE_SECONDS)
        self.point_at(data, dy=80)
        self.xdotool("click", "1")
        time.sleep(0.3)
        self.xdotool("key", "ctrl+v")
        time.sleep(1)
        self.shot("3-data-window-pasted", data)
        self.xdotool("key", "ctrl+r")
        self.pasted_window = data

    def copied_results(self):
        # The data window is closed from the keyboard, with the pointer over it.
        self.point_at(self.pasted_window)
        self.xdotool("key", "Escape")
        self.gone(self.pasted_window, "the data window closed")
        self.shot("4-two-runs")
        before = self.clipboard("UTF8_STRING")
        self.press("Копировать")
        text = wait_for("the results on the clipboard",
                        lambda: (lambda t: t if t != before and "Анализ 2" in t else "")(
                            self.clipboard("UTF8_STRING")))
        with open(os.path.join(self.shots, "copied-results.txt"), "w", encoding="utf-8") as out:
            out.write(text)
        self.compare_with_linux(text)

    def linux_figures(self):
        """The Linux trevian-batch on the same two series, with the window's decimal comma."""
        source = os.path.join(self.scratch, "series.csv")
        with open(source, "w", encoding="utf-8") as out:
            out.write("Ряд;Год;Заболеваемость\n")
            for name, (first, last, values) in (("1", FOUR_YEARS), ("2", PASTED)):
                for year, value in zip(range(first, last + 1), values):
                    out.write(f'{name};{year};"{value}"\n')
        series = os.path.join(self.scratch, "series-out.csv")
        years = os.path.join(self.scratch, "years-out.csv")
        comma = ["--decimal-comma"] if SEPARATOR == "," else []
        subprocess.run([self.batch, "-q", *comma, source, "-o", series, "--years", years],
                       check=True, timeout=DEADLINE_SECONDS,
                       env=dict(self.env, LC_ALL="C.UTF-8", LANG="C.UTF-8"))

        def table(path):
            with open(path, encoding="utf-8-sig") as f:
                return list(csv.DictReader(f, delimiter=";" if SEPARATOR == "," else ","))
        return table(series), table(years)

    def compare_with_linux(self, text):
        rows = [line.split("\t") for line in text.replace("\r\n", "\n").split("\n")]
        cells = {cell for row in rows for cell in row}
        series, years = self.linux_figures()
        self.check("the runs copied", [row["Ряд"] for row in series], ["1", "2"])
        compared = 0
        for row in years:
            # Each year's line of the copy: the year, the value as stored, the trend, the deviation.
            wanted = [row["year"], row["value"], row["trend"], row["deviation"]]
            found = any(copied[:4] == wanted for copied in rows)
            self.check(f"run {row['Ряд']}, {row['year']}: the year's figures in the copy",
                       found, True)
            compared += 4
        for row in series:
            for column in ("a", "b", "growth_rate", "growth_increment"):
                self.check(f"run {row['Ряд']}: {column} = {row[column]} in the copy",
                           row[column] in cells, True)
                compared += 1
            for label, column in STATISTICS:
                # The copy's text gives the statistics with four significant digits.
                wanted = [label, four_digits(row[column])]
                found = any(copied[:2] == wanted for copied in rows)
                self.check(f"run {row['Ряд']}: {label} = {row[column]} in the copy", found, True)
                compared += 1
        print(f"  {compared} figures compared with the Linux trevian-batch", flush=True)
        self.linux_series = series
        self.linux_years = years

    def statistics_window(self):
        self.press("Статистика…")
        window = self.window("Статистика")
        self.shot("5-statistics-window", window)
        before = self.clipboard("UTF8_STRING")
        self.point_at(window)
        # All rows, with the headers: nothing is selected but the newest row; select both.
        self.xdotool("key", "ctrl+a")
        self.xdotool("key", "ctrl+c")
        text = wait_for("the statistics on the clipboard",
                        lambda: (lambda t: t if t != before and "Период" in t else "")(
                            self.clipboard("UTF8_STRING")))
        rows = [line.split("\t") for line in text.replace("\r\n", "\n").strip("\n").split("\n")]
        header = rows[0]
        periods = [row[header.index("Период")] for row in rows[1:]]
        self.check("the statistics rows", periods, ["1999–2002", "2001–2005"])
        for row, linux in zip(rows[1:], self.linux_series):
            # The window has no column for R².
            for label, column in [item for item in STATISTICS if item[0] != "R²"]:
                self.check(f"{row[0]}: {label}", row[header.index(label)],
                           four_digits(linux[column]))
        self.point_at(window)
        self.xdotool("key", "Escape")
        self.gone(window, "the statistics window closed")

    def report(self):
        self.press("Отчёт…")
        # The menu's first item, from the keyboard.
        time.sleep(1)
        self.xdotool("key", "Down")
        self.xdotool("key", "Return")
        dialog = self.window("Сохранить отчёт")
        path = os.path.join(self.scratch, "report.pdf")
        self.point_at(dialog)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "20", "Z:" + path)
        self.shot("6-report-dialog", dialog)
        self.xdotool("key", "Return")
        wait_for("the written report", lambda: os.path.exists(path) and os.path.getsize(path) > 0)
        self.gone(dialog, "the save dialog closed")
        text = re.sub(r"\s+", " ", subprocess.run(["pdftotext", "-layout", path, "-"],
                                                    capture_output=True, text=True, check=True,
                                                    timeout=DEADLINE_SECONDS).stdout)
        shutil.copy(path, os.path.join(self.shots, "report.pdf"))
        for title in ("Анализ 1: 1999–2002", "Анализ 2: 2001–2005", "График: Анализ 1: 1999–2002",
                      "График: Анализ 2: 2001–2005", "Статистика тенденции",
                      "Введено Заболеваемость (хранимое значение)"):
            self.check(f"«{title}» in the report", title in text, True)
        for row in self.linux_series:
            self.check(f"run {row['Ряд']}: a = {row['a']} in the report", row["a"] in text, True)
        for row in self.linux_years:
            # The year, the value as entered, as stored, its trend and its deviation.
            line = r"\s+".join([re.escape(row["year"]), r"\S+"] + [
                re.escape(row[column]) for column in ("value", "trend", "deviation")])
            self.check(f"run {row['Ряд']}: the line of {row['year']} in the report",
                       re.search(line, text) is not None, True)
        self.shot("7-after-the-report")


def main():
    build, batch, grab, shots = sys.argv[1:5]
    picture = sys.argv[5] if len(sys.argv) > 5 else None
    for tool in (batch, grab):
        if not os.access(tool, os.X_OK):
            print(f"missing {tool}: scripts/build release --target trevian-batch screen_grab")
            return 1
    os.makedirs(shots, exist_ok=True)
    session = Session(build, batch, grab, shots, picture)

    def steps():
        session.start()
        for step in (session.four_year_analysis, session.pasted_series, session.copied_results,
                     session.statistics_window, session.report):
            print(step.__name__, flush=True)
            step()
            session.ensure_running()
        if picture:
            shutil.copy(os.path.join(shots, "main-window.png"), picture)

    return session.run("wine session", steps)


if __name__ == "__main__":
    sys.exit(main())
