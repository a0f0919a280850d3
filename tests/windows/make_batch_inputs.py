#!/usr/bin/python3
"""Writes the inputs on which trevian-batch.exe is compared with the Linux trevian-batch.

Usage: make_batch_inputs.py FOLDER
Long and wide tables, a decimal point and a decimal comma, UTF-8 and Windows-1251, a Cyrillic
file name, many series at once, and series that fail in every way a series can: a value that is not a number, too few
years, a trend through zero, a growth that changes sign, a gap in the years, a repeated year.
"""
import os
import random
import sys


def long_rows(rng, count):
    rows = []
    for s in range(count):
        level = rng.uniform(5, 500)
        slope = rng.uniform(-0.03, 0.03) * level
        for k, year in enumerate(range(1994, 1994 + rng.randint(2, 30))):
            value = round(abs(level + slope * k + rng.gauss(0, 0.08) * level) + 0.5, rng.choice([0, 1, 2]))
            rows.append((f"Район {s % 7}", f"болезнь {s}", year, value))
    return rows


def failing_rows():
    return [
        ("Север", "не число", 2000, "12.5"), ("Север", "не число", 2001, "много"),
        ("Север", "не число", 2002, "14"),
        ("Север", "один год", 2000, "10"),
        ("Юг", "через ноль", 2000, "0"), ("Юг", "через ноль", 2001, "0"), ("Юг", "через ноль", 2002, "0"),
        ("Юг", "смена знака", 2000, "-5"), ("Юг", "смена знака", 2001, "1"), ("Юг", "смена знака", 2002, "8"),
        ("Запад", "пропуск", 2000, "5"), ("Запад", "пропуск", 2002, "6"), ("Запад", "пропуск", 2003, "7"),
        ("Запад", "повтор", 2000, "5"), ("Запад", "повтор", 2000, "6"), ("Запад", "повтор", 2001, "7"),
        ("Восток", "пусто", 2000, "4"), ("Восток", "пусто", 2001, ""), ("Восток", "пусто", 2002, "6"),
        ("Восток", "огромное", 2000, "1e4000"), ("Восток", "огромное", 2001, "2"),
    ]


def write(path, text, encoding="utf-8"):
    with open(path, "w", encoding=encoding, newline="") as out:
        out.write(text)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(22)
    rows = long_rows(rng, 400) + failing_rows()
    header = "регион,болезнь,год,значение\n"
    write(os.path.join(folder, "long.csv"),
          header + "".join(f"{r},{d},{y},{v}\n" for r, d, y, v in rows))
    comma = "регион;болезнь;год;значение\r\n" + "".join(
        f"{r};{d};{y};{str(v).replace('.', ',')}\r\n" for r, d, y, v in rows)
    write(os.path.join(folder, "comma.csv"), comma)
    write(os.path.join(folder, "ряды-1251.csv"), comma, encoding="cp1251")
    # Wide: a year column and a column for each series, some with holes and bad cells.
    years = list(range(1990, 2020))
    names = [f"ряд {i}" for i in range(60)] + ["плохой", "ноль"]
    lines = ["год\t" + "\t".join(names)]
    for k, year in enumerate(years):
        cells = [f"{100 + i * 3 + k * (i % 5 - 2) + rng.random():.2f}" for i in range(60)]
        cells += ["x" if k == 3 else f"{k + 1}", "0"]
        lines.append(f"{year}\t" + "\t".join(cells))
    write(os.path.join(folder, "wide.tsv"), "\n".join(lines) + "\n")
    # Many series, for all the worker threads (each of which ends when the run does).
    with open(os.path.join(folder, "many.csv"), "w", encoding="utf-8", newline="") as out:
        out.write("region,disease,year,value\n")
        for s in range(20000):
            level = rng.uniform(5, 500)
            slope = rng.uniform(-0.025, 0.025) * level
            for k in range(30):
                value = abs(level + slope * (k + 1) + rng.gauss(0, 0.08) * level) + 0.5
                out.write(f"r{s % 50},d{s},{1994 + k},{value:.2f}\n")
    # Not a table at all.
    write(os.path.join(folder, "empty.csv"), "")


if __name__ == "__main__":
    main()
