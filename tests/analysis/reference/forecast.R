# The forecast of the next year and the three after it with the 95 % prediction interval, as
# R 4.2's predict.lm gives it for the line and, back through exp, for the line of ln y.
# Prints the rows of ForecastCases in TrendStatisticsTest.cpp. Run: Rscript forecast.R
series <- list(
  four = c(10, 12, 13, 15),
  five = c(100, 90, 85, 70, 60),
  twelve = c(45.3, 47.1, 44.8, 50.2, 52.7, 51.9, 55.4, 58.1, 57.3, 60.8, 59.6, 63.2),
  ties = c(31, 28, 28, 30, 25, 25, 25, 22, 24, 20, 19, 19, 21, 17, 18),
  zero_and_negative = c(0, 3, -1, 4, 2, 5)
)
f32 <- function(v) readBin(writeBin(v, raw(), size = 4), "double", size = 4, n = length(v))
rows <- function(m) paste(sprintf("{%.17g, %.17g, %.17g}", m[, 1], m[, 2], m[, 3]), collapse = ", ")
for (name in names(series)) {
  y <- f32(series[[name]])
  n <- length(y)
  x <- seq_len(n)
  ahead <- data.frame(x = n + 1:4)
  linear <- predict(lm(y ~ x), ahead, interval = "prediction", level = 0.95)
  log <- if (all(y > 0)) {
    sprintf("LogForecast{{{%s}}}", rows(exp(predict(lm(log(y) ~ x), ahead, interval = "prediction",
                                                  level = 0.95))))
  } else "std::nullopt"
  cat(sprintf("    {\"%s\", {%s},\n     {{%s}},\n     %s},\n", name,
              paste(sprintf("%.9g", y), collapse = ", "), rows(linear), log))
}
