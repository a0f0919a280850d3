"""Writes workbooks of a few hundred bytes to a few hundred kilobytes that unpack within the
reader's budget but would make it produce gigabytes of cell text, one file for each way of doing it.

    make_hostile_sheets.py FOLDER [--small] [NAME...]

--small writes the same shapes at a size that fits a fuzzing corpus (64 KiB at most).
"""
import os
import sys
import zipfile

ODS_MIME = b"application/vnd.oasis.opendocument.spreadsheet"
NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
)
RELS_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def write_zip(path, parts):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in parts:
            method = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(name), data, compress_type=method, compresslevel=9)


def write_ods(path, table_xml):
    content = (
        f'<?xml version="1.0" encoding="UTF-8"?><office:document-content {NS}>'
        "<office:body><office:spreadsheet>" + table_xml + "</office:spreadsheet></office:body>"
        "</office:document-content>"
    ).encode()
    write_zip(path, [("mimetype", ODS_MIME), ("content.xml", content)])


def write_xlsx(path, sheet, shared=None):
    parts = [
        ("[Content_Types].xml", b"<Types/>"),
        (
            "xl/workbook.xml",
            f'<workbook xmlns:r="{RELS_NS}"><sheets><sheet name="a" sheetId="1" r:id="rId1"/>'
            "</sheets></workbook>".encode(),
        ),
        (
            "xl/_rels/workbook.xml.rels",
            b'<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>'
            b"</Relationships>",
        ),
        ("xl/worksheets/sheet1.xml", sheet),
    ]
    if shared is not None:
        parts.append(("xl/sharedStrings.xml", shared))
    write_zip(path, parts)


def string_cell(text, columns=1):
    return (
        f'<table:table-cell table:number-columns-repeated="{columns}" office:value-type="string">'
        f"<text:p>{text}</text:p></table:table-cell>"
    )


def ods_rows_repeated(path, small):
    # One long cell, its row repeated down the sheet.
    cell = string_cell("x" * (4096 if small else 64 << 10))
    rows = 10000 if small else 1000000
    write_ods(path, f'<table:table table:name="a"><table:table-row '
                    f'table:number-rows-repeated="{rows}">{cell}</table:table-row></table:table>')


def ods_columns_repeated(path, small):
    # One long cell, repeated across the row.
    cell = string_cell("x" * (16 << 10 if small else 1 << 20), columns=16384)
    write_ods(path, f'<table:table table:name="a"><table:table-row>{cell}</table:table-row>'
                    "</table:table>")


def ods_spaces(path, small):
    # A cell of nothing but runs of spaces, each the longest one allowed.
    runs = '<text:s text:c="1000"/>' * (100000 if small else 2500000)
    write_ods(path, f'<table:table table:name="a"><table:table-row>{string_cell(runs)}'
                    "</table:table-row></table:table>")


def xlsx_shared_string(path, small):
    # One long shared string, referenced by every cell.
    text = "x" * (16 << 10 if small else 1 << 20)
    shared = f'<sst count="1" uniqueCount="1"><si><t>{text}</t></si></sst>'.encode()
    cells = 4000 if small else 100000
    rows = '<row><c t="s"><v>0</v></c></row>' * cells
    write_xlsx(path, f"<worksheet><sheetData>{rows}</sheetData></worksheet>".encode(), shared)


def xlsx_entity(path, small):
    # An entity just under the XML reader's own expansion limit, referenced over and over.
    references = "&e;" * (20000 if small else 6700000)
    sheet = (
        f'<?xml version="1.0"?><!DOCTYPE worksheet [<!ENTITY e "{"x" * 4000}">]><worksheet>'
        f'<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>{references}</t></is></c></row>'
        "</sheetData></worksheet>"
    )
    write_xlsx(path, sheet.encode())


def xlsx_nested(path, small):
    # Elements opened and never closed.
    depth = 20000 if small else 20000000
    write_xlsx(path, b"<worksheet><sheetData>" + b"<a>" * depth)


HOSTILE = {
    "rows_repeated.ods": ods_rows_repeated,
    "columns_repeated.ods": ods_columns_repeated,
    "spaces.ods": ods_spaces,
    "shared_string.xlsx": xlsx_shared_string,
    "entity.xlsx": xlsx_entity,
    "nested.xlsx": xlsx_nested,
}


def write_all(folder, small=False, names=()):
    os.makedirs(folder, exist_ok=True)
    for name, write in HOSTILE.items():
        if not names or name in names:
            write(os.path.join(folder, name), small)


if __name__ == "__main__":
    options = sys.argv[2:]
    write_all(sys.argv[1], "--small" in options, [o for o in options if not o.startswith("--")])
