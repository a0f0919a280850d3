#!/usr/bin/python3
"""Writes the workbooks and text files the data window tests open, with writers of their own
(openpyxl, and Python's zipfile for ODS), so that the reader is checked against someone else's
files. Run from this folder; the files are kept in the repository.

    /usr/bin/python3 make-files.py
"""
import zipfile

import openpyxl

YEARS = [2001, 2002, 2003, 2004]
VALUES = [12.5, 13.0, 14.25, 15.0]


def xlsx():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Ряд"
    sheet.append(["Год", "Примечание", "Заболеваемость"])
    for year, value in zip(YEARS, VALUES):
        sheet.append([year, "обл.", value])
    # A second sheet that must not be read.
    other = book.create_sheet("Другое")
    other.append([1900, 1])
    book.save("series.xlsx")


def ods():
    rows = "".join(
        f'<table:table-row><table:table-cell office:value-type="float" office:value="{y}">'
        f"<text:p>{y}</text:p></table:table-cell>"
        f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p>'
        f"</table:table-cell></table:table-row>"
        for y, v in zip(YEARS, VALUES))
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
        '<office:body><office:spreadsheet><table:table table:name="Ряд">'
        '<table:table-row><table:table-cell office:value-type="string"><text:p>Год</text:p>'
        '</table:table-cell><table:table-cell office:value-type="string">'
        '<text:p>Заболеваемость</text:p></table:table-cell></table:table-row>'
        f"{rows}</table:table></office:spreadsheet></office:body></office:document-content>")
    manifest = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
        '<manifest:file-entry manifest:full-path="/" '
        'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        "</manifest:manifest>")
    with zipfile.ZipFile("series.ods", "w") as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"),
                         "application/vnd.oasis.opendocument.spreadsheet")
        archive.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)
        archive.writestr("content.xml", content, zipfile.ZIP_DEFLATED)


def bomb():
    # The workbook above with a first sheet that unpacks far past what any sheet needs.
    with zipfile.ZipFile("series.xlsx") as source, \
            zipfile.ZipFile("bomb.xlsx", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for item in source.infolist():
            data = source.read(item)
            if item.filename == "xl/worksheets/sheet1.xml":
                data = data.replace(b"<sheetData>", b"<sheetData>" + b" " * (200 << 20), 1)
            archive.writestr(item.filename, data)


def texts():
    text = "Год;Заболеваемость\r\n" + "".join(
        f"{y};{v:g}\r\n".replace(".", ",") for y, v in zip(YEARS, VALUES))
    with open("series-cp1251.csv", "wb") as out:
        out.write(text.encode("cp1251"))
    with open("series-utf8-bom.csv", "wb") as out:
        out.write(b"\xef\xbb\xbf" + text.encode("utf-8"))


xlsx()
ods()
bomb()
texts()
