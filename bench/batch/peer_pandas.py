#!/usr/bin/python3
"""pandas: read_csv, one groupby over the keys for the closed-form least-squares sums, the growth
figures and verdicts as columns, to_csv at 15 significant digits, the precision trevian-batch
prints.

Usage: peer_pandas.py [--format plain|report] INPUT SERIES_OUTPUT [YEARS_OUTPUT]
  --format report: the input has ";" between fields and a decimal comma, as a Russian spreadsheet
      saves it, and read_csv is told so (sep=";", decimal=","); plain (the default): "," and ".".
The output is written with "," and "." either way, as trevian-batch writes it.
"""
import argparse

import numpy as np
import pandas as pd


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--format", choices=["plain", "report"], default="plain")
    parser.add_argument("source")
    parser.add_argument("series_output")
    parser.add_argument("years_output", nargs="?")
    options = parser.parse_args()
    source, series_output, years_output = (options.source, options.series_output,
                                           options.years_output)
    dialect = {"sep": ";", "decimal": ","} if options.format == "report" else {}
    table = pd.read_csv(source, dtype={"year": np.int32, "value": np.float64}, **dialect)
    keys = list(table.columns[:-2])
    groups = table.groupby(keys, sort=False)
    # The years of a series counted from its first, 1, 2, …, as trevian-batch counts them.
    table["x"] = (table["year"] - groups["year"].transform("min") + 1).astype(np.float64)
    table["xy"] = table["x"] * table["value"]
    table["xx"] = table["x"] * table["x"]
    sums = table.groupby(keys, sort=False).agg(
        first_year=("year", "min"), last_year=("year", "max"), n=("value", "size"),
        sx=("x", "sum"), sy=("value", "sum"), sxy=("xy", "sum"), sxx=("xx", "sum"))
    n = sums["n"].astype(np.float64)
    b = (sums["sxy"] - sums["sx"] * sums["sy"] / n) / (sums["sxx"] - sums["sx"] ** 2 / n)
    a = (sums["sy"] - b * sums["sx"]) / n
    result = sums[["first_year", "last_year"]].copy()
    result["a"] = a
    result["b"] = b
    with np.errstate(invalid="ignore", divide="ignore"):
        result["growth_rate"] = ((a + b * n) / (a + b)) ** (1.0 / (n - 1))
    result["growth_increment"] = result["growth_rate"] * 100 - 100
    result["direction"] = np.where(result["growth_increment"] >= 0,
                                   "Заболеваемость имеет тенденцию к повышению",
                                   "Заболеваемость имеет тенденцию к снижению")
    result["intensity"] = pd.cut(result["growth_increment"].abs(), [-np.inf, 1, 2, 3, 5, np.inf],
                                 labels=["тенденция стабильная", "тенденция слабо выраженая",
                                         "тенденция умеренно выраженая", "тенденция выраженая",
                                         "тенденция резко выраженая"])
    result.to_csv(series_output, float_format="%.15g")
    if years_output:
        line = table[keys].join(result[["a", "b"]], on=keys)
        trend = line["a"] + line["b"] * table["x"]
        years = table[keys + ["year", "value"]].copy()
        years["trend"] = trend
        years["deviation"] = table["value"] - trend
        years.to_csv(years_output, index=False, float_format="%.15g")


if __name__ == "__main__":
    main()
