#!/usr/bin/python3
"""The fastest honest NumPy version: the whole fit vectorised over all series at once, every
figure written with np.savetxt and %.15g.

Usage: peer_numpy.py INPUT SERIES_OUTPUT YEARS_OUTPUT
The input is the generator's long table, whose rows come grouped by series in year order, so a
reshape groups them; a general reader would have to sort, which this one is spared.
"""
import sys

import numpy as np


def main():
    source, series_output, years_output = sys.argv[1:4]
    table = np.loadtxt(source, delimiter=",", skiprows=1, usecols=(2, 3), dtype=np.float64,
                       encoding="utf-8")
    with open(source, encoding="utf-8") as lines:
        next(lines)
        keys = [line.rsplit(",", 2)[0] for line in lines]
    years = table[:, 0].astype(np.int64)
    values = table[:, 1]
    # Series boundaries from the key column; every series has the same length here.
    n = int(np.argmax(np.array(keys[1:]) != np.array(keys[:-1]))) + 1 if len(keys) > 1 else 1
    y = values.reshape(-1, n)
    x = np.arange(1, n + 1, dtype=np.float64)
    xm = x.mean()
    ym = y.mean(axis=1)
    b = ((x - xm) * (y - ym[:, None])).sum(axis=1) / ((x - xm) ** 2).sum()
    a = ym - b * xm
    trend = a[:, None] + b[:, None] * x
    deviation = y - trend
    # A trend that changes sign has no real growth rate: NaN, as in the other programs.
    with np.errstate(invalid="ignore"):
        rate = (trend[:, -1] / trend[:, 0]) ** (1.0 / (n - 1))
    increment = rate * 100 - 100

    series_keys = np.array(keys[::n], dtype=object)
    first = years[::n]
    last = years[n - 1::n]
    with open(series_output, "w", encoding="utf-8") as out:
        out.write("region,disease,first_year,last_year,a,b,growth_rate,growth_increment\n")
        numbers = np.column_stack([a, b, rate, increment])
        rows = np.column_stack([series_keys, first, last, numbers]).astype(object)
        np.savetxt(out, rows, fmt=["%s", "%d", "%d", "%.15g", "%.15g", "%.15g", "%.15g"],
                   delimiter=",")
    with open(years_output, "w", encoding="utf-8") as out:
        out.write("region,disease,year,value,trend,deviation\n")
        rows = np.column_stack([np.array(keys, dtype=object), years, y.ravel(), trend.ravel(),
                                deviation.ravel()]).astype(object)
        np.savetxt(out, rows, fmt=["%s", "%d", "%.15g", "%.15g", "%.15g"], delimiter=",")


if __name__ == "__main__":
    main()
