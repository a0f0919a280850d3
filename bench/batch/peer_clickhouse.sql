-- ClickHouse SQL: the closed-form least-squares sums by group in one pass over the file, which
-- the server reads itself (file(), from its user_files folder); {file}, {value_column}, {value}
-- and {read_settings} are filled in by side-by-side: for a file with "," between fields and "."
-- in the numbers, "value Float64", value and nothing; for a Russian spreadsheet's file,
-- "value_text String", the comma turned into a point, toFloat64(replaceOne(value_text, ',', '.')),
-- and "SETTINGS format_csv_delimiter=';'", which holds for the reading subquery only, so that the
-- result is written with "," and "." as trevian-batch writes it. The years of a series are counted from its first, 1, 2, …, as trevian-batch
-- counts them: x = year - first + 1, so sum(x) and the others follow from the sums of the years.
SELECT region, disease, first_year, last_year, a, b, growth_rate, growth_increment,
       if(growth_increment >= 0, 'Заболеваемость имеет тенденцию к повышению',
          'Заболеваемость имеет тенденцию к снижению') AS direction,
       multiIf(abs(growth_increment) <= 1, 'тенденция стабильная',
               abs(growth_increment) <= 2, 'тенденция слабо выраженая',
               abs(growth_increment) <= 3, 'тенденция умеренно выраженая',
               abs(growth_increment) <= 5, 'тенденция выраженая',
               'тенденция резко выраженая') AS intensity
FROM (
    SELECT region, disease, first_year, last_year, a, b, first_row,
           pow((a + b * n) / (a + b), 1 / (n - 1)) AS growth_rate,
           growth_rate * 100 - 100 AS growth_increment
    FROM (
        SELECT region, disease, first_year, last_year, n, first_row,
               (sxy - sx * sy / n) / (sxx - sx * sx / n) AS b,
               (sy - b * sx) / n AS a
        FROM (
            SELECT region, disease, min(year) AS first_year, max(year) AS last_year,
                   toFloat64(count()) AS n, sum(toFloat64(year)) AS st, sum(value) AS sy,
                   sum(year * value) AS sty, sum(toFloat64(year) * year) AS stt,
                   min(row) AS first_row,
                   -- x = t - (first - 1), with t the year
                   st - n * (first_year - 1) AS sx,
                   sty - (first_year - 1) * sy AS sxy,
                   stt - 2 * (first_year - 1) * st + n * (first_year - 1) * (first_year - 1) AS sxx
            FROM (SELECT region, disease, year, {value} AS value, rowNumberInAllBlocks() AS row
                  FROM file('{file}', 'CSVWithNames',
                            'region String, disease String, year UInt16, {value_column}')
                  {read_settings})
            GROUP BY region, disease
        )
    )
    ORDER BY first_row
)
FORMAT CSVWithNames
