#!/usr/bin/python3
"""NumPy, vectorised over all series at once: the series found by their keys, the closed-form
least-squares sums by np.bincount, the growth figures and the verdicts as arrays, written with
np.savetxt at 15 significant digits, the precision trevian-batch prints.

Usage: peer_numpy.py [--format plain|report] INPUT SERIES_OUTPUT [YEARS_OUTPUT]
  --format report: the input has ";" between fields and a decimal comma, as a Russian spreadsheet
      saves it: the fields are split at ";" and np.loadtxt reads the lines with the comma turned
      into a point; plain (the default): "," and ".". The output is written with "," and "."
      either way, as trevian-batch writes it.
The rows of a series may be anywhere in the file (series after series, or year after year); the
years of a series are counted from its first, 1, 2, …, as trevian-batch counts them.
"""
import argparse

import numpy as np

INCREASE = "Заболеваемость имеет тенденцию к повышению"
DECREASE = "Заболеваемость имеет тенденцию к снижению"
BANDS = ["тенденция стабильная", "тенденция слабо выраженая", "тенденция умеренно выраженая",
         "тенденция выраженая", "тенденция резко выраженая"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--format", choices=["plain", "report"], default="plain")
    parser.add_argument("source")
    parser.add_argument("series_output")
    parser.add_argument("years_output", nargs="?")
    options = parser.parse_args()
    source, series_output, years_output = (options.source, options.series_output,
                                           options.years_output)
    report = options.format == "report"
    if not report:
        with open(source, encoding="utf-8") as lines:
            header = next(lines).rstrip("\n").split(",")
            keys = np.array([line.rsplit(",", 2)[0] for line in lines])
        numbers = np.loadtxt(source, delimiter=",", skiprows=1, usecols=(2, 3), dtype=np.float64,
                             encoding="utf-8")
    else:
        # The keys as their UTF-8 bytes: a fixed-width Unicode array takes four bytes a
        # character, and these long Cyrillic keys would double the memory (2 GB at 10^5 series).
        with open(source, "rb") as lines:
            header = next(lines).decode("utf-8").rstrip("\n").split(";")
            keys = np.array([line.rsplit(b";", 2)[0] for line in lines])
        # loadtxt knows only the point: the comma of every line becomes one as it is read (the
        # keys, where a comma would change too, are taken from the lines as they are, above).
        with open(source, encoding="utf-8") as lines:
            numbers = np.loadtxt((line.replace(",", ".") for line in lines), delimiter=";",
                                 skiprows=1, usecols=(2, 3), dtype=np.float64)
    year = numbers[:, 0].astype(np.int64)
    value = numbers[:, 1]

    # Series in the order of their first row, as trevian-batch writes them.
    unique, first_row, inverse = np.unique(keys, return_index=True, return_inverse=True)
    order = np.argsort(first_row, kind="stable")
    rank = np.empty_like(order)
    rank[order] = np.arange(order.size)
    series = rank[inverse]
    count = order.size

    first = np.full(count, np.iinfo(np.int64).max)
    np.minimum.at(first, series, year)
    last = np.full(count, np.iinfo(np.int64).min)
    np.maximum.at(last, series, year)
    x = (year - first[series] + 1).astype(np.float64)
    n = np.bincount(series, minlength=count).astype(np.float64)
    sx = np.bincount(series, x, count)
    sy = np.bincount(series, value, count)
    sxy = np.bincount(series, x * value, count)
    sxx = np.bincount(series, x * x, count)
    b = (sxy - sx * sy / n) / (sxx - sx * sx / n)
    a = (sy - b * sx) / n
    # A trend that changes sign has no growth rate: NaN, where trevian-batch names the error.
    with np.errstate(invalid="ignore", divide="ignore"):
        rate = ((a + b * n) / (a + b)) ** (1.0 / (n - 1))
    increment = rate * 100 - 100
    direction = np.where(increment >= 0, INCREASE, DECREASE)
    intensity = np.array(BANDS, dtype=object)[np.searchsorted([1, 2, 3, 5], np.abs(increment),
                                                              side="left").clip(0, 4)]

    names = unique[order]
    if report:
        # The key cells are written with "," between them, as in the rest of the row.
        names = np.char.decode(np.char.replace(names, b";", b","), "utf-8")
    with open(series_output, "w", encoding="utf-8") as out:
        out.write(",".join(header[:-2] + ["first_year", "last_year", "a", "b", "growth_rate",
                                          "growth_increment", "direction", "intensity"]) + "\n")
        rows = np.empty((count, 9), dtype=object)
        rows[:, 0] = names
        rows[:, 1] = first
        rows[:, 2] = last
        rows[:, 3] = a
        rows[:, 4] = b
        rows[:, 5] = rate
        rows[:, 6] = increment
        rows[:, 7] = direction
        rows[:, 8] = intensity
        np.savetxt(out, rows, fmt=["%s", "%d", "%d", "%.15g", "%.15g", "%.15g", "%.15g", "%s",
                                   "%s"], delimiter=",")
    if years_output:
        trend = a[series] + b[series] * x
        with open(years_output, "w", encoding="utf-8") as out:
            out.write(",".join(header[:-2] + ["year", "value", "trend", "deviation"]) + "\n")
            rows = np.empty((keys.size, 5), dtype=object)
            rows[:, 0] = names[series]
            rows[:, 1] = year
            rows[:, 2] = value
            rows[:, 3] = trend
            rows[:, 4] = value - trend
            np.savetxt(out, rows, fmt=["%s", "%d", "%.15g", "%.15g", "%.15g"], delimiter=",")


if __name__ == "__main__":
    main()
