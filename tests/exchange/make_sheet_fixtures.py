"""Writes the spreadsheet fixtures of the sheet tests into a folder with Python's zipfile, so the
archives come from a writer independent of the reader under test.

    make_sheet_fixtures.py FOLDER
"""
import os
import struct
import sys
import zipfile

import make_hostile_sheets

ODS_MIME = b"application/vnd.oasis.opendocument.spreadsheet"
NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
)


def ods_content(tables):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>'
        f"<office:document-content {NS}><office:body><office:spreadsheet>"
        + "".join(tables)
        + "</office:spreadsheet></office:body></office:document-content>"
    ).encode()


def write_ods(path, content, mime=ODS_MIME):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), mime, compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", content, compress_type=zipfile.ZIP_DEFLATED)


def text_cell(text, repeat=1):
    return (
        f'<table:table-cell table:number-columns-repeated="{repeat}" office:value-type="string">'
        f"<text:p>{text}</text:p></table:table-cell>"
    )


def float_cell(value, shown, repeat=1):
    return (
        f'<table:table-cell table:number-columns-repeated="{repeat}" office:value-type="float" '
        f'office:value="{value}"><text:p>{shown}</text:p></table:table-cell>'
    )


def row(cells, repeat=1):
    return f'<table:table-row table:number-rows-repeated="{repeat}">{"".join(cells)}</table:table-row>'


EMPTY_CELLS = '<table:table-cell table:number-columns-repeated="16000"/>'
EMPTY_ROWS = '<table:table-row table:number-rows-repeated="1048000"><table:table-cell/></table:table-row>'


def series_ods(folder):
    first = (
        '<table:table table:name="Лист1">'
        + row([text_cell("Год"), text_cell("Заболеваемость"), EMPTY_CELLS])
        + row([float_cell("2000", "2000"), float_cell("12.50000", "12,5")])
        + row([float_cell("2001", "2001"), float_cell("0.30000000000000004", "0,3")])
        + row([float_cell("2002", "2002"), text_cell("н<text:s text:c=\"2\"/>д")])
        + row([float_cell("2003", "2003"), float_cell("1e-7", "0")])
        + EMPTY_ROWS
        + "</table:table>"
    )
    second = '<table:table table:name="Лист2">' + row([float_cell("1990", "1990")]) + "</table:table>"
    write_ods(os.path.join(folder, "series.ods"), ods_content([first, second]))
    repeated = (
        '<table:table table:name="Повторы">'
        + row([float_cell("7", "7", repeat=3), EMPTY_CELLS, float_cell("8", "8")])
        + row([float_cell("1", "1")], repeat=2)
        + EMPTY_ROWS
        + "</table:table>"
    )
    write_ods(os.path.join(folder, "repeated.ods"), ods_content([repeated]))
    huge = '<table:table table:name="Много">' + row([float_cell("1", "1")], repeat=2000000) + "</table:table>"
    write_ods(os.path.join(folder, "many_rows.ods"), ods_content([huge]))
    write_ods(os.path.join(folder, "text.odt"), ods_content([]), mime=b"application/vnd.oasis.opendocument.text")


BOMB_BYTES = 100 << 20


def minimal_xlsx_parts(sheet):
    return {
        "[Content_Types].xml": b"<Types/>",
        "xl/workbook.xml": b'<workbook><sheets><sheet name="a" sheetId="1" r:id="rId1" '
        b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": b'<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": sheet,
    }


def write_zip(path, parts):
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def lie_about_sizes(path, declared):
    """Rewrites every entry's uncompressed size, in its local header and in the central
    directory, to a small number, as a crafted archive would."""
    data = bytearray(open(path, "rb").read())
    # The field's offset in each kind of record: local file header, central directory entry.
    for signature, field in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        offset = data.find(signature)
        while offset >= 0:
            struct.pack_into("<I", data, offset + field, declared)
            offset = data.find(signature, offset + 4)
    open(path, "wb").write(bytes(data))


def bombs(folder):
    sheet = b"<worksheet><sheetData>" + b" " * BOMB_BYTES + b"</sheetData></worksheet>"
    write_zip(os.path.join(folder, "bomb_declared.xlsx"), minimal_xlsx_parts(sheet))
    write_zip(os.path.join(folder, "bomb_lying.xlsx"), minimal_xlsx_parts(sheet))
    lie_about_sizes(os.path.join(folder, "bomb_lying.xlsx"), 1000)
    content = ods_content(['<table:table table:name="a">' + " " * BOMB_BYTES + "</table:table>"])
    write_ods(os.path.join(folder, "bomb.ods"), content)
    write_zip(os.path.join(folder, "not_a_workbook.zip"), {"readme.txt": b"hello"})
    # XML that Qt's reader refuses with English messages of its own.
    write_zip(os.path.join(folder, "undeclared_entity.xlsx"),
              minimal_xlsx_parts(b"<worksheet><sheetData>&e;</sheetData></worksheet>"))
    write_zip(os.path.join(folder, "truncated.xlsx"),
              minimal_xlsx_parts(b"<worksheet>\n<sheetData><row>"))
    big_entity = b'<!DOCTYPE w [<!ENTITY e "' + b"x" * 5000 + b'">]><worksheet>&e;</worksheet>'
    write_zip(os.path.join(folder, "big_entity.xlsx"), minimal_xlsx_parts(big_entity))


if __name__ == "__main__":
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    series_ods(folder)
    bombs(folder)
    make_hostile_sheets.write_all(os.path.join(folder, "hostile"))
    # Written last, so that a folder holding it holds every fixture.
    open(os.path.join(folder, "complete"), "w").close()
