# The analyst's way in R: lm() per series, every figure written with formatC(digits = 15).
# Usage: Rscript peer_lm.R INPUT SERIES_OUTPUT YEARS_OUTPUT
args <- commandArgs(trailingOnly = TRUE)
data <- read.csv(args[1], encoding = "UTF-8", stringsAsFactors = FALSE)
key <- paste(data$region, data$disease, sep = ",")
groups <- split(seq_len(nrow(data)), factor(key, levels = unique(key)))
# width = 1: no padding to the width of the widest number.
text <- function(x) formatC(x, digits = 15, format = "g", width = 1)

series_lines <- character(length(groups))
year_lines <- vector("list", length(groups))
for (g in seq_along(groups)) {
    rows <- groups[[g]]
    y <- data$value[rows]
    n <- length(y)
    x <- seq_len(n)
    fit <- lm(y ~ x)
    a <- unname(coef(fit)[1])
    b <- unname(coef(fit)[2])
    trend <- unname(fitted(fit))
    deviation <- unname(residuals(fit))
    rate <- (trend[n] / trend[1])^(1 / (n - 1))
    increment <- rate * 100 - 100
    name <- names(groups)[g]
    series_lines[g] <- paste(name, data$year[rows[1]], data$year[rows[n]], text(a), text(b),
                             text(rate), text(increment), sep = ",")
    year_lines[[g]] <- paste(name, data$year[rows], text(y), text(trend), text(deviation),
                             sep = ",")
}
writeLines(c("region,disease,first_year,last_year,a,b,growth_rate,growth_increment",
             series_lines), args[2])
writeLines(c("region,disease,year,value,trend,deviation", unlist(year_lines)), args[3])
