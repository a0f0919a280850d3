"""Reads a table trevian-batch wrote with Python's own readers and prints it as one line a row,
the header first, the cells between tabs, so that the four formats compare alike: a cell that
reads as a number is printed as Python's shortest text of it, an empty or null cell as nothing.
Every JSON line must name the same columns in the same order, since that order is the header.

    read_table.py csv|tsv FILE SEPARATOR | jsonl FILE | xlsx FILE
"""
import csv
import json
import sys


def cell_text(value):
    if value is None:
        return ""
    try:
        return repr(float(value))
    except ValueError:
        return str(value)


def read_csv(path, separator):
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.reader(f, delimiter=separator, strict=True))


def read_jsonl(path):
    rows = []
    names = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            record = json.loads(line)
            if names is None:
                names = list(record)
                rows.append(names)
            elif list(record) != names:
                sys.exit(f"columns differ: {list(record)} after {names}")
            rows.append(list(record.values()))
    return rows


def read_xlsx(path):
    import openpyxl

    sheet = openpyxl.load_workbook(path).worksheets[0]
    return [[cell.value for cell in row] for row in sheet.iter_rows()]


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    if kind in ("csv", "tsv"):
        rows = read_csv(path, sys.argv[3])
    elif kind == "jsonl":
        rows = read_jsonl(path)
    else:
        rows = read_xlsx(path)
    width = len(rows[0]) if rows else 0
    for i, row in enumerate(rows):
        if len(row) != width:
            sys.exit(f"a row of {len(row)} cells under a header of {width}: {row}")
        print("\t".join(str(c) for c in row) if i == 0 else "\t".join(cell_text(c) for c in row))
