"""The data window as a screen reader user meets it, under the same X server and buses as
screen_reader_session.py: a column pasted through the real clipboard (xclip), "Анализ", the
columns read back over AT-SPI; a CSV, a Windows-1251 CSV and an XLSX opened through the file
dialog; "Очистить" with its question.

    data_window_session.py PROGRAM DATA_FOLDER

Exits 0 when every check holds, 1 with the failed checks listed otherwise.
"""

import os
import subprocess
import sys
import tempfile

from screen_reader_session import (local, COLUMNS, DEADLINE_SECONDS, FOUR_YEAR_LINES, INITIAL_LINES,
                                   CheckFailed, Atspi, Session, click, descendants, has_state,
                                   run_session, text_of, wait_for, xdotool)

DATA_TITLE = "Данные"
SHEET_VALUES = local(["12.5", "13", "14.25", "15"])


class DataSession(Session):
    def open_data_window(self):
        self.open_main_window()
        main = self.window(Atspi.Role.FILLER, "Тревиан v 1.0")
        click(self.control(main, Atspi.Role.PUSH_BUTTON, "Данные…"))
        self.data = wait_for("the data window", lambda: next(
            (w for w in self.windows()
             if w.get_name() == DATA_TITLE and has_state(w, Atspi.StateType.SHOWING)), None))
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", DATA_TITLE],
                       check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE_SECONDS)
        self.table = self.control(self.data, Atspi.Role.TABLE, "Таблица данных")
        self.analyse = self.control(self.data, Atspi.Role.PUSH_BUTTON, "Анализ")
        self.clear = self.control(main, Atspi.Role.PUSH_BUTTON, "Очистить")

    def table_cells(self):
        # A table being filled may name a cell that is already gone: asked again, it is not.
        cells = []
        for row in range(Atspi.Table.get_n_rows(self.table)):
            accessibles = [Atspi.Table.get_accessible_at(self.table, row, column)
                           for column in range(2)]
            if None in accessibles:
                return None
            cells.append([accessible.get_name() for accessible in accessibles])
        return cells

    def wait_for_cells(self, what, expected):
        try:
            wait_for(what, lambda: True if self.table_cells() == expected else None)
        except CheckFailed:
            pass  # the check below says how they differ
        self.check(what, self.table_cells(), expected)

    def paste_and_analyse(self):
        # xclip serves the selection from the background until someone else takes it over.
        subprocess.run(["xclip", "-selection", "clipboard"], input=b"10\r\n12\r\n13\r\n15\r\n",
                       check=True, timeout=DEADLINE_SECONDS)
        click(self.table)
        xdotool("key", "ctrl+v")
        self.wait_for_cells("the pasted column",
                            [[str(1999 + k), v] for k, v in enumerate(["10", "12", "13", "15"])])
        click(self.analyse)
        try:
            wait_for("the four-year results", lambda: True if self.column_lines()
                     == FOUR_YEAR_LINES else None)
        except CheckFailed:
            pass
        for name, lines, expected in zip(COLUMNS, self.column_lines(), FOUR_YEAR_LINES):
            self.check(f"the column {name!r} after the table's run", lines, expected)

    def open_file(self, path, expected):
        click(self.table)
        xdotool("key", "ctrl+o")
        dialog = wait_for("the file dialog", lambda: next(
            (w for w in self.windows() if w.get_name() == "Открыть данные"
             and has_state(w, Atspi.StateType.SHOWING)), None))
        self.check("the file dialog's role", dialog.get_role(), Atspi.Role.DIALOG)
        # The file name field has the keyboard once the dialog is up.
        field = wait_for("the file name field with the keyboard", lambda: next(
            (c for c in descendants(dialog) if c.get_role() == Atspi.Role.TEXT
             and has_state(c, Atspi.StateType.FOCUSED)), None))
        xdotool("type", "--delay", "10", path)
        try:
            wait_for("the typed path", lambda: True if text_of(field) == path else None)
        except CheckFailed:
            raise CheckFailed(f"the file name field holds {text_of(field)!r}, not {path!r}")
        xdotool("key", "Return")
        self.wait_for_cells(f"the table after opening {os.path.basename(path)}", expected)

    def open_files(self, data_folder):
        with tempfile.TemporaryDirectory() as folder:
            # An ASCII name: xdotool types other letters through a remapped key, which a slow
            # program can miss.
            csv = os.path.join(folder, "series.csv")
            with open(csv, "w", encoding="utf-8") as out:
                out.write("Год,Заболеваемость\n2005,7.5\n2006,8\n")
            self.open_file(csv, [["2005", *local(["7.5"])], ["2006", "8"]])
        sheet = [[str(2001 + k), v] for k, v in enumerate(SHEET_VALUES)]
        self.open_file(os.path.join(data_folder, "series-cp1251.csv"), sheet)
        self.open_file(os.path.join(data_folder, "series.xlsx"), sheet)

    def clear_results(self):
        # The data window stands over the main window's buttons on a small screen: Escape first.
        click(self.table)
        xdotool("key", "Escape")
        wait_for("the data window closed",
                 lambda: None if has_state(self.data, Atspi.StateType.SHOWING) else True)
        click(self.clear)
        box = wait_for("the question", lambda: next(
            (w for w in self.windows() if w.get_role() == Atspi.Role.ALERT
             and has_state(w, Atspi.StateType.SHOWING)), None))
        self.check("the question's text", [c.get_name() for c in descendants(box)
                                           if c.get_role() == Atspi.Role.LABEL],
                   ["Очистить результаты?"])
        click(self.control(box, Atspi.Role.PUSH_BUTTON, "Да"))
        try:
            wait_for("the columns as at the start",
                     lambda: True if self.column_lines() == INITIAL_LINES else None)
        except CheckFailed:
            pass
        self.check("the columns after Очистить", self.column_lines(), INITIAL_LINES)
        self.check("the chart after Очистить", self.chart.get_description(),
                   "фактическая: 0 точек; тенденция: 0 точек")


def main():
    data_folder = sys.argv[2]
    return run_session("data window session", DataSession,
                       lambda session: (session.open_data_window, session.paste_and_analyse,
                                        lambda: session.open_files(data_folder),
                                        session.clear_results))


if __name__ == "__main__":
    sys.exit(main())
