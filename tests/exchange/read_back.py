"""Reads a file the exchange writers wrote with Python's own readers and prints what it holds as
one line of JSON, for the writer tests to compare.

    read_back.py csv FILE SEPARATOR | tsv FILE | jsonl FILE | xlsx FILE

TSV is read as its readers take it: each line split on tabs, then \\t, \\n, \\r and \\\\ in
a field unescaped.
"""
import csv
import json
import sys


def read_csv(path, separator):
    with open(path, "rb") as f:
        bom = f.read(3) == b"\xef\xbb\xbf"
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f, delimiter=separator, strict=True))
    return {"bom": bom, "rows": rows}


def read_tsv(path):
    escapes = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}

    def unescape(field):
        out, i = [], 0
        while i < len(field):
            if field[i] == "\\":
                out.append(escapes[field[i + 1]])
                i += 2
            else:
                out.append(field[i])
                i += 1
        return "".join(out)

    with open(path, "rb") as f:
        data = f.read()
    lines = data.decode("utf-8").split("\n")
    if lines.pop() != "":
        sys.exit("the last record has no line break")
    return {"bom": data.startswith(b"\xef\xbb\xbf"),
            "rows": [[unescape(field) for field in line.split("\t")] for line in lines]}


def read_jsonl(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def read_xlsx(path):
    import openpyxl

    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = [[cell.value for cell in row] for row in sheet.iter_rows()]
    bold = [bool(cell.font and cell.font.b) for cell in sheet[1]]
    widths = {key: int(dim.width) for key, dim in sheet.column_dimensions.items() if dim.width}
    return {"rows": rows, "bold": bold, "widths": widths}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "csv":
        result = read_csv(path, sys.argv[3])
    elif kind == "tsv":
        result = read_tsv(path)
    elif kind == "jsonl":
        result = read_jsonl(path)
    else:
        result = read_xlsx(path)
    print(json.dumps(result, ensure_ascii=False, sort_keys=True))
