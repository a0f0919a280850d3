#!/bin/sh
# Writes the inputs that LibreOffice Calc saves, so that the batch is tried on a spreadsheet
# program's own files: a series typed in a Russian locale and saved as CSV with ";" between the
# fields and "," as the decimal mark. Run from this folder; the files are kept in the repository.
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Год;Заболеваемость\n2001;10,5\n2002;12\n2003;13,25\n2004;15\n' > "$work/series-libreoffice.csv"
LC_ALL=ru_RU.UTF-8 soffice --headless -env:UserInstallation="file://$work/profile" \
    --infilter="CSV:59,34,76,1,,1049" \
    --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1049' \
    --outdir "$work/out" "$work/series-libreoffice.csv"
cp "$work/out/series-libreoffice.csv" .
# The same saved as "Unicode" (UTF-16, little-endian, with a byte-order mark).
LC_ALL=ru_RU.UTF-8 soffice --headless -env:UserInstallation="file://$work/profile" \
    --infilter="CSV:59,34,76,1,,1049" \
    --convert-to 'csv:Text - txt - csv (StarCalc):59,34,65535,1,,1049' \
    --outdir "$work/utf16" "$work/series-libreoffice.csv"
cp "$work/utf16/series-libreoffice.csv" series-libreoffice-utf16.csv
# The same series as the workbooks the batch must refuse, naming what they are.
for target in xlsx:"Calc MS Excel 2007 XML" ods:calc8 xls:"MS Excel 97"; do
    LC_ALL=ru_RU.UTF-8 soffice --headless -env:UserInstallation="file://$work/profile" \
        --infilter="CSV:59,34,76,1,,1049" --convert-to "$target" \
        --outdir "$work/out" "$work/series-libreoffice.csv"
done
for suffix in xlsx ods xls; do
    cp "$work/out/series-libreoffice.$suffix" .
done
# A report's table as Calc saves it: a title line above the header, its other cells empty.
printf 'Заболеваемость гриппом, Северный район;\nГод;Заболеваемость\n2001;10,5\n2002;12\n2003;13,25\n2004;15\n' \
    > "$work/series-titled-libreoffice.csv"
LC_ALL=ru_RU.UTF-8 soffice --headless -env:UserInstallation="file://$work/profile" \
    --infilter="CSV:59,34,76,1,,1049" \
    --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1049' \
    --outdir "$work/titled" "$work/series-titled-libreoffice.csv"
cp "$work/titled/series-titled-libreoffice.csv" .
