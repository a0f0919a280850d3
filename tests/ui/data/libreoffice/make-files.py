#!/usr/bin/python3
"""Has LibreOffice Calc (headless) write the series the data window tests open, as a user of it
would save them: XLSX, ODS, and CSV saved with a Russian locale profile (semicolons between the
fields, decimal commas). The sheet is typed here as a flat ODS document and converted by Calc, so
every file is one Calc wrote. Run from this folder; the files are kept in the repository.

    /usr/bin/python3 make-files.py
"""
import os
import pathlib
import shutil
import subprocess
import tempfile

YEARS = [2001, 2002, 2003, 2004, 2005]
VALUES = ["12.5", "13", "14.25", "15", "16.1"]

CELL = '<table:table-cell office:value-type="{kind}" {value}><text:p>{text}</text:p></table:table-cell>'


def row(*cells):
    return "<table:table-row>" + "".join(cells) + "</table:table-row>"


def text(value):
    return CELL.format(kind="string", value="", text=value)


def number(value):
    return CELL.format(kind="float", value=f'office:value="{value}"', text=value)


def flat_ods():
    rows = [row(text("Год"), text("Заболеваемость"))]
    rows += [row(number(str(year)), number(value)) for year, value in zip(YEARS, VALUES)]
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
    xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
    office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Ряд">
{"".join(rows)}
</table:table></office:spreadsheet></office:body></office:document>
"""


# A regional report as one is kept: a title, the counts, the population and the rate as a formula,
# a total and the source under the table.
REPORT_YEARS = list(range(2000, 2025))


def report_cases(i):
    return 100 + 7 * i


def report_population(i):
    return 1234567 - 1000 * i


def formula(expression, value):
    return (f'<table:table-cell table:formula="of:={expression}" office:value-type="float" '
            f'office:value="{value!r}"><text:p>{value}</text:p></table:table-cell>')


def report_ods(with_rate):
    header = [text("Год"), text("Число случаев"), text("Среднегодовая численность населения")]
    if with_rate:
        header.append(text("Заболеваемость на 100 тыс."))
    rows = [row(text("Заболеваемость гриппом в Северном районе, 2000–2024")), row(*header)]
    for i, year in enumerate(REPORT_YEARS):
        line = 3 + i
        cells = [number(str(year)), number(str(report_cases(i))), number(str(report_population(i)))]
        if with_rate:
            cells.append(formula(f"[.B{line}]/[.C{line}]*100000",
                                 report_cases(i) / report_population(i) * 100000))
        rows.append(row(*cells))
    total = sum(report_cases(i) for i in range(len(REPORT_YEARS)))
    rows.append(row(text("Итого"), formula(f"SUM([.B3:.B{2 + len(REPORT_YEARS)}])", total)))
    rows.append(row(text("Источник: форма № 8")))
    return flat_ods().replace(flat_ods()[flat_ods().index("<table:table-row>"):
                                         flat_ods().index("</table:table>")], "".join(rows) + "\n")


def convert(source, target_filter, name, work, language):
    out = pathlib.Path(work) / "out"
    shutil.rmtree(out, ignore_errors=True)
    environment = dict(os.environ, LANG=language, LC_ALL=language)
    # A fresh profile takes its locale from the environment.
    profile = pathlib.Path(work) / ("profile-" + language)
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--norestore", "--convert-to", target_filter, "--outdir", str(out),
                    str(source)], env=environment, check=True, capture_output=True)
    (written,) = out.iterdir()
    shutil.move(written, name)


def main():
    with tempfile.TemporaryDirectory() as work:
        source = pathlib.Path(work) / "series.fods"
        source.write_text(flat_ods(), encoding="utf-8")
        convert(source, "xlsx:Calc MS Excel 2007 XML", "series.xlsx", work, "C.UTF-8")
        convert(source, "ods", "series.ods", work, "C.UTF-8")
        # Semicolons, UTF-8, the cells as shown: in a Russian profile, decimal commas.
        convert(source, "csv:Text - txt - csv (StarCalc):59,34,76,1,,1049,false,true,true",
                "series-ru.csv", work, "ru_RU.UTF-8")
        for with_rate, name in ((True, "report"), (False, "counts")):
            source = pathlib.Path(work) / (name + ".fods")
            source.write_text(report_ods(with_rate), encoding="utf-8")
            convert(source, "xlsx:Calc MS Excel 2007 XML", name + ".xlsx", work, "C.UTF-8")
            convert(source, "ods", name + ".ods", work, "C.UTF-8")
            convert(source, "csv:Text - txt - csv (StarCalc):59,34,76,1,,1049,false,true,true",
                    name + "-ru.csv", work, "ru_RU.UTF-8")


if __name__ == "__main__":
    main()
