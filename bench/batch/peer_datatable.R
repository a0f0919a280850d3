# R data.table: fread, the closed-form least-squares sums by group (data.table's own optimised
# sum, min and max), the growth figures and verdicts as columns, fwrite (15 significant digits,
# the precision trevian-batch prints).
# Usage: Rscript peer_datatable.R INPUT SERIES_OUTPUT [YEARS_OUTPUT] [THREADS] [FORMAT]
# FORMAT report: the input has ";" between fields and a decimal comma, as a Russian spreadsheet
# saves it (fread(sep = ";", dec = ",")); plain (the default): "," and ".". The output is written
# with "," and "." either way, as trevian-batch writes it.
suppressPackageStartupMessages(library(data.table))
args <- commandArgs(trailingOnly = TRUE)
setDTthreads(if (length(args) >= 4) as.integer(args[4]) else 1L)
report <- length(args) >= 5 && args[5] == "report"
dt <- if (report) fread(args[1], encoding = "UTF-8", sep = ";", dec = ",") else
    fread(args[1], encoding = "UTF-8")
keys <- head(names(dt), -2)
# The years of a series counted from its first, 1, 2, ..., as trevian-batch counts them.
dt[, x := as.double(year - min(year) + 1L), by = keys]
dt[, `:=`(xy = x * value, xx = x * x)]
s <- dt[, .(first_year = min(year), last_year = max(year), n = as.double(.N), sx = sum(x),
            sy = sum(value), sxy = sum(xy), sxx = sum(xx)), by = keys]
s[, b := (sxy - sx * sy / n) / (sxx - sx^2 / n)]
s[, a := (sy - b * sx) / n]
# A trend that changes sign has no growth rate: NaN, where trevian-batch names the error.
s[, growth_rate := ((a + b * n) / (a + b))^(1 / (n - 1))]
s[, growth_increment := growth_rate * 100 - 100]
s[, direction := fifelse(growth_increment >= 0, "Заболеваемость имеет тенденцию к повышению",
                         "Заболеваемость имеет тенденцию к снижению")]
s[, intensity := fcase(abs(growth_increment) <= 1, "тенденция стабильная",
                       abs(growth_increment) <= 2, "тенденция слабо выраженая",
                       abs(growth_increment) <= 3, "тенденция умеренно выраженая",
                       abs(growth_increment) <= 5, "тенденция выраженая",
                       default = "тенденция резко выраженая")]
fwrite(s[, c(keys, "first_year", "last_year", "a", "b", "growth_rate", "growth_increment",
             "direction", "intensity"), with = FALSE], args[2])
if (length(args) >= 3 && nzchar(args[3])) {
    dt[s, on = keys, trend := i.a + i.b * x]
    dt[, deviation := value - trend]
    fwrite(dt[, c(keys, "year", "value", "trend", "deviation"), with = FALSE], args[3])
}
