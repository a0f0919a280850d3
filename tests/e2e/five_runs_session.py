"""Five series analysed one after another, as an epidemiologist works through a season's tables:
each opened from a file whose title line names it (one without a title), analysed from the data
window, then the chart read through its accessible description (a ribbon a run, the year axis in
order), the names in the statistics window's rows and in the copied results, and the report saved
as PDF and read back page by page with pdftotext.

    five_runs_session.py PROGRAM

Run by run-session under the same X server and buses as the other sessions.
"""

import os
import re
import subprocess
import sys
import tempfile

from data_window_session import DataSession
from results_session import clipboard
from screen_reader_session import (local, DEADLINE_SECONDS, Atspi, CheckFailed, click, descendants,
                                   has_state, run_session, text_of, wait_for, xdotool)

RUNS = [(1996, 2020, "Северный район · грипп"), (2005, 2020, "Южный район · грипп"),
        (2010, 2020, "Северный район · корь"), (2000, 2004, ""), (2012, 2020, "Город · ОРВИ")]


def values(first, last):
    return [str(100 + (year * 7) % 23) for year in range(first, last + 1)]


def title(number, first, last, name):
    return f"Анализ {number}: " + (f"{name}, " if name else "") + f"{first}–{last}"


class FiveRunsSession(DataSession):
    def analyse_five_series(self, folder):
        name_field = self.control(self.data, Atspi.Role.TEXT, "Название")
        for number, (first, last, name) in enumerate(RUNS, start=1):
            path = os.path.join(folder, f"series{number}.csv")
            with open(path, "w", encoding="utf-8") as out:
                if name:
                    out.write(name + "\n")
                out.write("Год;Значение\n" if name else "")
                for year, value in zip(range(first, last + 1), values(first, last)):
                    out.write(f"{year};{value}\n")
            self.open_file(path, [[str(year), value] for year, value
                                  in zip(range(first, last + 1), values(first, last))])
            # Without a title line, the file's header would name it: this one has none.
            self.check(f"the name after opening series {number}", text_of(name_field), name)
            click(self.analyse)
            wanted = title(number, first, last, name)
            wait_for(f"run {number} on the chart",
                     lambda: True if wanted in (self.chart.get_description() or "") else None)

    def check_chart(self):
        description = self.chart.get_description()
        titles = [title(k, *run) for k, run in enumerate(RUNS, start=1)]
        points = sum(last - first + 1 for first, last, _ in RUNS)
        self.check("the chart's description", description,
                   f"фактическая: {points} точек; тенденция: {points} точек; ось лет: 1996–2020; "
                   f"анализов на графике: 5; " + "; ".join(titles) +
                   "; последний анализ: 2012–2020")

    def close_data_window(self):
        # The data window stands over the main window's buttons on a small screen: Escape first.
        click(self.table)
        xdotool("key", "Escape")
        wait_for("the data window closed",
                 lambda: None if has_state(self.data, Atspi.StateType.SHOWING) else True)

    def check_statistics(self):
        main = self.window(Atspi.Role.FILLER, "Тревиан v 1.0")
        click(self.control(main, Atspi.Role.PUSH_BUTTON, "Статистика…"))
        window = wait_for("the statistics window", lambda: next(
            (w for w in self.windows()
             if w.get_name() == "Статистика" and has_state(w, Atspi.StateType.SHOWING)), None))
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Статистика"],
                       check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE_SECONDS)
        table = self.control(window, Atspi.Role.TABLE, "Статистика тенденции")
        wait_for("five rows", lambda: True if Atspi.Table.get_n_rows(table) == 5 else None)
        first_cells = [Atspi.Table.get_accessible_at(table, row, 0).get_name() for row in range(5)]
        self.check("the statistics rows' first cells", first_cells,
                   [(f"{name}, " if name else "") + f"{first}–{last}" for first, last, name in RUNS])


    def check_copied_results(self):
        main = self.window(Atspi.Role.FILLER, "Тревиан v 1.0")
        click(self.control(main, Atspi.Role.PUSH_BUTTON, "Копировать"))
        text = wait_for("the results on the clipboard", lambda: clipboard("UTF8_STRING"))
        titles = [line for line in text.split("\n") if line.startswith("Анализ ")]
        self.check("the copied run titles", titles,
                   [title(k, *run) for k, run in enumerate(RUNS, start=1)])

    def check_report(self, folder):
        main = self.window(Atspi.Role.FILLER, "Тревиан v 1.0")
        click(self.control(main, Atspi.Role.PUSH_BUTTON, "Отчёт…"))
        # The menu's first item, chosen from the keyboard; the menu does not show on the
        # accessibility bus, so the keys wait until its window is mapped.
        xdotool("search", "--sync", "--onlyvisible", "--class", "trevian", "sleep", "0.3",
                "key", "Down", "key", "Return")
        dialog = wait_for("the save dialog", lambda: next(
            (w for w in self.windows() if w.get_name() == "Сохранить отчёт"
             and has_state(w, Atspi.StateType.SHOWING)), None))
        field = wait_for("the file name field with the keyboard", lambda: next(
            (c for c in descendants(dialog) if c.get_role() == Atspi.Role.TEXT
             and has_state(c, Atspi.StateType.FOCUSED)), None))
        path = os.path.join(folder, "report.pdf")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "10", path)
        wait_for("the typed path", lambda: True if text_of(field) == path else None)
        xdotool("key", "Return")
        wait_for("the written report", lambda: True if os.path.exists(path)
                 and os.path.getsize(path) > 0 else None)
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True,
                              timeout=DEADLINE_SECONDS).stdout
        pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        texts = [re.sub(r"\s+", " ", subprocess.run(
            ["pdftotext", "-layout", "-f", str(page), "-l", str(page), path, "-"],
            capture_output=True, text=True, check=True, timeout=DEADLINE_SECONDS).stdout)
            for page in range(1, pages + 1)]
        whole = " ".join(texts)
        at = -1
        for number, run in enumerate(RUNS, start=1):
            wanted = title(number, *run)
            found = whole.find(wanted, at + 1)
            chart = whole.find("График: " + wanted, found)
            self.check(f"run {number}'s section, then its chart, in order",
                       (found > at, chart > found), (True, True))
            at = chart
        for page, text in enumerate(texts, start=1):
            for start in [m.start() for m in re.finditer("Статистика тенденции", text)]:
                self.check(f"page {page}: the statistics block whole",
                           (text.find("Наклон Сена", start) > start,
                            text.find("Вывод ", start) > start), (True, True))
        self.check("the entered value beside the stored one",
                   "Введено Заболеваемость (хранимое значение)" in whole, True)
        # Kept for a look at its pages, when the caller asks for it.
        keep = os.environ.get("TREVIAN_KEEP_REPORT")
        if keep:
            subprocess.run(["cp", path, keep], check=True)


def main():
    with tempfile.TemporaryDirectory() as folder:
        return run_session("five runs session", FiveRunsSession,
                           lambda session: (session.open_data_window,
                                            lambda: session.analyse_five_series(folder),
                                            session.check_chart, session.close_data_window,
                                            session.check_copied_results,
                                            lambda: session.check_report(folder),
                                            session.check_statistics))


if __name__ == "__main__":
    sys.exit(main())
