# Plain R: read.csv, lm() per series, the coefficients gathered and the growth figures and
# verdicts computed on the vectors, one write.csv (15 significant digits, the precision
# trevian-batch prints); no number is formatted by hand.
# Usage: Rscript peer_lm.R INPUT SERIES_OUTPUT [YEARS_OUTPUT] [FORMAT]
# FORMAT report: the input has ";" between fields and a decimal comma, as a Russian spreadsheet
# saves it, and is read with read.csv2; plain (the default): "," and ".", read.csv. The output is
# written with "," and "." either way, as trevian-batch writes it.
args <- commandArgs(trailingOnly = TRUE)
report <- !is.na(args[4]) && args[4] == "report"
data <- (if (report) read.csv2 else read.csv)(args[1], encoding = "UTF-8",
                                               stringsAsFactors = FALSE)
key <- paste(data$region, data$disease, sep = "\r")
groups <- split(seq_len(nrow(data)), factor(key, levels = unique(key)))
count <- length(groups)
a <- b <- numeric(count)
first_year <- last_year <- integer(count)
years <- !is.na(args[3]) && nzchar(args[3])
trend <- if (years) numeric(nrow(data)) else NULL
for (g in seq_len(count)) {
    rows <- groups[[g]]
    year <- data$year[rows]
    first_year[g] <- min(year)
    last_year[g] <- max(year)
    # The years of a series counted from its first, 1, 2, ..., as trevian-batch counts them.
    x <- year - first_year[g] + 1
    fit <- lm(data$value[rows] ~ x)
    a[g] <- fit$coefficients[[1]]
    b[g] <- fit$coefficients[[2]]
    if (years) trend[rows] <- fit$fitted.values
}
n <- last_year - first_year + 1
rate <- ((a + b * n) / (a + b))^(1 / (n - 1))
increment <- rate * 100 - 100
first <- vapply(groups, `[`, 1L, 1L)
result <- data.frame(region = data$region[first], disease = data$disease[first],
                     first_year = first_year, last_year = last_year, a = a, b = b,
                     growth_rate = rate, growth_increment = increment,
                     direction = ifelse(increment >= 0, "Заболеваемость имеет тенденцию к повышению",
                                        "Заболеваемость имеет тенденцию к снижению"),
                     intensity = as.character(cut(abs(increment), c(-Inf, 1, 2, 3, 5, Inf),
                         labels = c("тенденция стабильная", "тенденция слабо выраженая",
                                    "тенденция умеренно выраженая", "тенденция выраженая",
                                    "тенденция резко выраженая"))))
write.csv(result, args[2], row.names = FALSE, fileEncoding = "UTF-8")
if (years) {
    data$trend <- trend
    data$deviation <- data$value - trend
    write.csv(data, args[3], row.names = FALSE, fileEncoding = "UTF-8")
}
