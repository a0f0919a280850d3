"""Takes the results out of the window as a user would: a run typed at the prompts, then
"Копировать" clicked with the real mouse, and the clipboard read back with xclip, which is
another X client, and compared with what the columns show through AT-SPI.

    results_session.py PROGRAM

Run by run-session after the screen reader session, under the same X server and buses.
"""

import subprocess
import sys

from screen_reader_session import (local, CHART_TITLE, COLUMNS, DEADLINE_SECONDS, Atspi, Session, click,
                                   run_session, wait_for)


def clipboard(target):
    """The clipboard's content of the given type, or None while it has none."""
    result = subprocess.run(["xclip", "-selection", "clipboard", "-target", target, "-out"],
                            capture_output=True, timeout=DEADLINE_SECONDS)
    return result.stdout.decode("utf-8") if result.returncode == 0 and result.stdout else None


def copy_results(session):
    main = session.window(Atspi.Role.FILLER, "Тревиан v 1.0")
    session.columns = [session.control(main, Atspi.Role.TEXT, name) for name in COLUMNS]
    session.chart = session.control(main, Atspi.Role.CHART, CHART_TITLE)
    session.start = session.control(main, Atspi.Role.PUSH_BUTTON, "Начать анализ")
    copy = session.control(main, Atspi.Role.PUSH_BUTTON, "Копировать")
    session.check("the copy button's hint", copy.get_description(),
                  "Нажмите для копирования результатов в буфер обмена")
    session.whole_analysis()
    shown = session.column_lines()

    click(copy)
    text = wait_for("the results on the clipboard", lambda: clipboard("UTF8_STRING"))
    rows = [row.split("\t") for row in text.split("\n")]
    session.check("the clipboard's title row", rows[0], ["Анализ 1: 1999–2002"])
    session.check("the clipboard's header row", rows[1], COLUMNS[:4])
    # Line 0 of each column is its designed first line; the run's lines follow.
    years = [[shown[column][line] for column in range(4)] for line in range(1, 5)]
    session.check("the clipboard's year rows", rows[2:6], years)
    session.check("the clipboard's coefficients", rows[6:8],
                  [["a", shown[4][1][2:]], ["b", shown[4][2][2:]]])
    session.check("the clipboard's growth figures", rows[8:10],
                  [["Темп роста", shown[5][2]], ["Темп прироста", shown[5][4]]])
    session.check("the clipboard's conclusions", rows[10], ["Выводы", *shown[6][1:]])

    html = clipboard("text/html") or ""
    for figure in ("10.1000003814697", "-0.100000381469727", "1.60000002384186"):
        session.check(f"the HTML table's cell for {figure}",
                      f'x:num="{figure}" sdval="{figure}" sdnum="1033;" align="right">{local([figure])[0]}</td>'
                      in html,
                      True)


def main():
    return run_session("results session", Session,
                       lambda session: (lambda: copy_results(session),))


if __name__ == "__main__":
    sys.exit(main())
