"""The statistics window as a screen reader user meets it: one analysis typed at the prompts, the
window opened with a real click, its table read back through AT-SPI (name, column headers, cells,
the selected row) and the row copied with a real Ctrl+C, the clipboard read back by xclip.

    statistics_session.py PROGRAM

Run by run-session after screen_reader_session.py, under the same X server and buses.
Exits 0 when every check holds, 1 with the failed checks listed otherwise.
"""

import html.parser
import subprocess
import sys

from screen_reader_session import (local, DEADLINE_SECONDS, MAIN_TITLE, Session, click,
                                   has_state, run_session, wait_for, xdotool)
from gi.repository import Atspi

WINDOW_TITLE = "Статистика"
TABLE_NAME = "Статистика тенденции"
HEADERS = ["Период", "b", "95% ДИ для b", "p для b", "APC, %", "95% ДИ для APC", "p для APC",
           "p Манна–Кендалла", "Расчёт p Манна–Кендалла", "Наклон Сена", "Прогноз (95% ИП)",
           "Прогноз по APC (95% ИП)", "Вывод"]
# R 4.2 on 10, 12, 13, 15: lm(y ~ x), confint, lm(log(y) ~ x),
# cor.test(method = "kendall", exact = TRUE).
FORECAST = ("2003: 16.5 (95% ИП 14.35…18.65); 2004: 18.1 (95% ИП 15.48…20.72); "
            "2005: 19.7 (95% ИП 16.57…22.83); 2006: 21.3 (95% ИП 17.62…24.98)")
LOG_FORECAST = ("2003: 17.1 (95% ИП 13.98…20.92); 2004: 19.47 (95% ИП 15.24…24.87); "
                "2005: 22.17 (95% ИП 16.53…29.71); 2006: 25.23 (95% ИП 17.89…35.59)")
SENTENCE = "Рост статистически значим: b = 1.6 (95% ДИ 0.99…2.2), p = 0.0077"
FOUR_YEAR_ROW = local(["1999–2002", "1.6", "0.9915…2.208", "0.007722", "13.84", "7.541…20.51",
                       "0.01026", "0.08333", "точное распределение S", "1.583",
                       # predict(interval = "prediction") for x = 5:8, and exp() of it for log(y).
                       FORECAST, LOG_FORECAST, SENTENCE])

# The copy gives each interval end a column of its own.
COPY_HEADERS = ["Период", "b", "95% ДИ для b, нижняя граница", "95% ДИ для b, верхняя граница",
                "p для b", "APC, %", "95% ДИ для APC, нижняя граница",
                "95% ДИ для APC, верхняя граница", "p для APC", "p Манна–Кендалла",
                "Расчёт p Манна–Кендалла", "Наклон Сена", "Прогноз (95% ИП)",
                "Прогноз по APC (95% ИП)", "Вывод"]
COPIED_FOUR_YEAR_ROW = local(["1999–2002", "1.6", "0.9915", "2.208", "0.007722", "13.84", "7.541",
                              "20.51", "0.01026", "0.08333", "точное распределение S", "1.583",
                              FORECAST, LOG_FORECAST, SENTENCE])


class TableCells(html.parser.HTMLParser):
    """The text of every th and td, row by row."""

    def __init__(self):
        super().__init__()
        self.rows = []
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("th", "td"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("th", "td") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def clipboard(target):
    return subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target], check=True,
                          capture_output=True, timeout=DEADLINE_SECONDS).stdout.decode("utf-8")


class StatisticsSession(Session):
    def open_main_window(self):
        main = self.window(Atspi.Role.FILLER, MAIN_TITLE)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", MAIN_TITLE],
                       check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE_SECONDS)
        self.main = main
        self.start = self.control(main, Atspi.Role.PUSH_BUTTON, "Начать анализ")
        self.statistics = self.control(main, Atspi.Role.PUSH_BUTTON, "Статистика…")
        self.check("the statistics button's description", self.statistics.get_description(),
                   "Нажмите для просмотра статистики тенденции по каждому анализу")
        self.check("a statistics window before it is asked for",
                   [w.get_name() for w in self.windows() if w.get_name() == WINDOW_TITLE], [])

    def analysis(self):
        click(self.start)
        self.answer("Введите с какого года производить анализ", "1999", "1999")
        self.answer("Введите по какой года производить анализ", "2002", "2002")
        for year, value in zip(range(1999, 2003), ["10", "12", "13", "15"]):
            self.answer("Введите заболеваемость за очередной год", str(year), value)
        conclusions = self.control(self.main, Atspi.Role.TEXT, "Выводы")
        wait_for("the conclusions of the run", lambda: True if "тенденция резко выраженая" in
                 Atspi.Text.get_text(conclusions, 0, -1) else None)

    def statistics_window(self):
        click(self.statistics)
        window = wait_for("the statistics window", lambda: next(
            (w for w in self.windows()
             if w.get_name() == WINDOW_TITLE and has_state(w, Atspi.StateType.SHOWING)), None))
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", WINDOW_TITLE],
                       check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE_SECONDS)
        table = self.control(window, Atspi.Role.TABLE, TABLE_NAME)
        self.check("the table's description", table.get_description(),
                   "Статистика тенденции каждого анализа: Ctrl+C копирует выделенные строки")
        columns = Atspi.Table.get_n_columns(table)
        self.check("the column headers",
                   [Atspi.Table.get_column_header(table, c).get_name() for c in range(columns)],
                   HEADERS)
        rows = Atspi.Table.get_n_rows(table)
        self.check("the rows", [[Atspi.Table.get_accessible_at(table, r, c).get_name()
                                 for c in range(columns)] for r in range(rows)], [FOUR_YEAR_ROW])
        self.check("the newest row selected", [Atspi.Table.is_row_selected(table, r)
                                               for r in range(rows)], [True])
        self.table = table

    def copy(self):
        # A real click on the row gives the table the keyboard, with the row still selected.
        click(Atspi.Table.get_accessible_at(self.table, 0, 0))
        wait_for("the table with the keyboard",
                 lambda: True if has_state(self.table, Atspi.StateType.FOCUSED) else None)
        xdotool("key", "ctrl+c")
        expected = [COPY_HEADERS, COPIED_FOUR_YEAR_ROW]
        text = wait_for("the row on the clipboard", lambda: self._clipboard_text())
        self.check("the copied text", text, "".join("\t".join(row) + "\n" for row in expected))
        cells = TableCells()
        cells.feed(clipboard("text/html"))
        self.check("the copied HTML table", cells.rows, expected)

    def _clipboard_text(self):
        try:
            text = clipboard("text/plain")
        except subprocess.CalledProcessError:
            return None  # nobody owns the clipboard yet
        return text or None


def main():
    return run_session("statistics session", StatisticsSession,
                       lambda session: (session.open_main_window, session.analysis,
                                        session.statistics_window, session.copy))


if __name__ == "__main__":
    sys.exit(main())
