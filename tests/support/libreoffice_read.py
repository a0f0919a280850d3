"""Reads a spreadsheet or CSV file back with LibreOffice Calc headless, a reader that shares no code
with the program, and prints what it holds as one line of JSON: {"rows": [[cell, ...], ...]} with
every cell as LibreOffice exports it to CSV unformatted (numbers in full, with "."), and with
--widths also "widths": the width of each used column in inches, as Calc lays it out, and with
--types also "types": each cell's kind as Calc holds it ("float" for a number, "string", "" for
an empty cell), row by row like "rows".

    libreoffice_read.py FILE [--separator ;] [--language 1049] [--widths] [--types]
                        [--filter "HTML (StarCalc):1049"]

--filter names the import filter and its options outright, for a file that is not CSV.

--separator and --language (a Windows language code; 1049 is Russian) say how to read a CSV
input. Each call has a profile of its own, so that calls can run at the same time.
"""
import argparse
import csv
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

CSV_EXPORT = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,false,false"
NAMESPACES = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
}


def convert(source, target_filter, work, infilter=None):
    out = pathlib.Path(work) / "out"
    command = ["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless",
               "--norestore", "--nologo", "--convert-to", target_filter, "--outdir", str(out)]
    if infilter:
        command.append(f"--infilter={infilter}")
    command.append(str(source))
    # In the C locale, whatever locale the test runs in: what is read must not depend on it.
    environment = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    environment.pop("LOCPATH", None)
    done = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=120)
    written = list(out.glob("*"))
    if done.returncode != 0 or len(written) != 1:
        sys.exit(f"soffice did not convert {source}: {done.stdout}{done.stderr}")
    return written[0]


def column_widths(fods):
    root = ElementTree.parse(fods).getroot()
    styles = {}
    for style in root.iter(f"{{{NAMESPACES['style']}}}style"):
        properties = style.find("style:table-column-properties", NAMESPACES)
        if properties is not None:
            width = properties.get(f"{{{NAMESPACES['style']}}}column-width")
            styles[style.get(f"{{{NAMESPACES['style']}}}name")] = float(re.sub("in$", "", width))
    table = root.find(".//table:table", NAMESPACES)
    widths = []
    for column in table.findall("table:table-column", NAMESPACES):
        repeated = int(column.get(f"{{{NAMESPACES['table']}}}number-columns-repeated", "1"))
        width = styles[column.get(f"{{{NAMESPACES['table']}}}style-name")]
        widths.extend([width] * min(repeated, 64))
    return widths


def cell_types(fods, rows):
    root = ElementTree.parse(fods).getroot()
    table = root.find(".//table:table", NAMESPACES)
    attribute = lambda name: f"{{{NAMESPACES['table']}}}{name}"
    kind = f"{{{NAMESPACES['office']}}}value-type"
    types = []
    for row in table.iter(attribute("table-row")):
        cells = []
        for cell in row:
            if cell.tag not in (attribute("table-cell"), attribute("covered-table-cell")):
                continue
            repeated = int(cell.get(attribute("number-columns-repeated"), "1"))
            cells.extend([cell.get(kind, "")] * min(repeated, 64))
        repeated = int(row.get(attribute("number-rows-repeated"), "1"))
        types.extend([cells] * min(repeated, len(rows) - len(types)))
        if len(types) >= len(rows):
            break
    return [cells[:len(row)] for cells, row in zip(types, rows)]


def read(path, separator=None, language=None, with_widths=False, with_types=False,
         infilter=None):
    if infilter is None and (separator or language):
        infilter = f"CSV:{ord(separator or ',')},34,76,1,,{language or 1033}"
    with tempfile.TemporaryDirectory(prefix="libreoffice-read-") as work:
        exported = convert(path, CSV_EXPORT, work, infilter)
        with open(exported, newline="", encoding="utf-8") as source:
            rows = [row for row in csv.reader(source)]
        result = {"rows": rows}
        if with_widths:
            exported.unlink()
            fods = convert(path, "fods", work, infilter)
            used = max((len(row) for row in rows), default=0)
            result["widths"] = column_widths(fods)[:used]
        if with_types:
            exported.unlink(missing_ok=True)
            for old in pathlib.Path(work, "out").glob("*.fods"):
                old.unlink()
            fods = convert(path, "fods", work, infilter)
            result["types"] = cell_types(fods, rows)
    return result


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--separator")
    parser.add_argument("--language", type=int)
    parser.add_argument("--widths", action="store_true")
    parser.add_argument("--types", action="store_true")
    parser.add_argument("--filter")
    arguments = parser.parse_args()
    print(json.dumps(read(arguments.file, arguments.separator, arguments.language,
                          arguments.widths, arguments.types, arguments.filter),
                     ensure_ascii=False))
