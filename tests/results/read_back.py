"""Reads a written table back with readers that share no code with the writers, and prints it a
row a line, the cells separated by U+001F, each cell as KIND:TEXT (s text, n number, b bold text).

    read_back.py csv|xlsx|html FILE
"""

import csv
import html.parser
import sys

SEPARATOR = "\x1f"


def read_csv(path):
    with open(path, "rb") as raw:
        data = raw.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        sys.exit("no byte-order mark")
    text = data[3:].decode("utf-8")
    dialect = csv.Sniffer().sniff(text.splitlines()[1], delimiters=",;")
    print(f"delimiter{SEPARATOR}s:{dialect.delimiter}")
    for row in csv.reader(text.splitlines(), delimiter=dialect.delimiter):
        print(SEPARATOR.join("s:" + cell for cell in row))


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.active
    print(f"sheet{SEPARATOR}s:{sheet.title}")
    widths = []
    for column in range(1, sheet.max_column + 1):
        letter = openpyxl.utils.get_column_letter(column)
        widths.append(sheet.column_dimensions[letter].width)
    print("widths" + SEPARATOR + SEPARATOR.join(f"n:{w!r}" for w in widths))
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            if cell.value is None:
                cells.append("s:")
            elif isinstance(cell.value, (int, float)):
                cells.append(f"n:{float(cell.value)!r}")
            else:
                cells.append(("b:" if cell.font.b else "s:") + cell.value)
        while cells and cells[-1] == "s:":
            cells.pop()
        print(SEPARATOR.join(cells))


class TableParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows = []
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            attributes = dict(attrs)
            self.cell = [tag, "", attributes.get("x:num"), attributes.get("sdval")]

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            kind, text, num, sdval = self.cell
            if num != sdval:
                sys.exit(f"x:num {num} and sdval {sdval} differ")
            self.rows[-1].append(f"n:{float(num)!r}|{text}" if num else
                                 ("b:" if kind == "th" else "s:") + text)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[1] += data


def read_html(path):
    parser = TableParser()
    with open(path, encoding="utf-8") as source:
        parser.feed(source.read())
    for row in parser.rows:
        print(SEPARATOR.join(row))


if __name__ == "__main__":
    {"csv": read_csv, "xlsx": read_xlsx, "html": read_html}[sys.argv[1]](sys.argv[2])
