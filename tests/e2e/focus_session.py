"""The keyboard after the data window's file dialog, under a window manager (Openbox), which
decides where the focus goes when a dialog closes: four times "Открыть…" (Ctrl+O) cancelled with
Escape, and once a file opened; each time the data window must be the active window again, so
that the next Enter analyses the table instead of going into the main window's columns.

    focus_session.py PROGRAM DATA_FOLDER

Run by run-session under Openbox. Exits 0 when every check holds, 1 otherwise.
"""

import os
import subprocess
import sys

from data_window_session import DATA_TITLE, DataSession
from screen_reader_session import (DEADLINE_SECONDS, Atspi, CheckFailed, click, descendants,
                                   has_state, run_session, text_of, wait_for, xdotool)

DIALOG_TITLE = "Открыть данные"


def active_window_name():
    window = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True,
                            timeout=DEADLINE_SECONDS).stdout.strip()
    if not window:
        return None
    return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True,
                          timeout=DEADLINE_SECONDS).stdout.strip()


class FocusSession(DataSession):
    def dialog(self):
        return wait_for("the file dialog", lambda: next(
            (w for w in self.windows() if w.get_name() == DIALOG_TITLE
             and has_state(w, Atspi.StateType.SHOWING)), None))

    def dialog_gone(self):
        wait_for("the file dialog closed", lambda: None if any(
            w.get_name() == DIALOG_TITLE and has_state(w, Atspi.StateType.SHOWING)
            for w in self.windows()) else True)

    def back_in_the_data_window(self, what):
        try:
            wait_for(what, lambda: True if active_window_name() == DATA_TITLE else None)
        except CheckFailed:
            pass  # the check below says which window has it
        self.check(what, active_window_name(), DATA_TITLE)

    def cancel_four_times(self):
        for round in range(1, 5):
            click(self.table)
            xdotool("key", "ctrl+o")
            self.dialog()
            # The file name field has the keyboard once the dialog is up.
            wait_for("the file name field", lambda: next(
                (c for c in descendants(self.dialog()) if c.get_role() == Atspi.Role.TEXT
                 and has_state(c, Atspi.StateType.FOCUSED)), None))
            xdotool("key", "Escape")
            self.dialog_gone()
            self.back_in_the_data_window(f"the active window after cancel {round}")

    def open_a_file(self, path):
        click(self.table)
        xdotool("key", "ctrl+o")
        field = wait_for("the file name field", lambda: next(
            (c for c in descendants(self.dialog()) if c.get_role() == Atspi.Role.TEXT
             and has_state(c, Atspi.StateType.FOCUSED)), None))
        xdotool("type", "--delay", "10", path)
        wait_for("the typed path", lambda: True if text_of(field) == path else None)
        xdotool("key", "Return")
        self.dialog_gone()
        self.back_in_the_data_window("the active window after a file was opened")


def main():
    data_folder = sys.argv[2]
    return run_session("focus session", FocusSession,
                       lambda session: (session.open_data_window, session.cancel_four_times,
                                        lambda: session.open_a_file(
                                            os.path.join(data_folder, "series.ods"))))


if __name__ == "__main__":
    sys.exit(main())
