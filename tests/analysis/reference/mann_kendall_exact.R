# The exact two-sided p of the Mann-Kendall test for short series without ties, as R 4.2's
# cor.test(method = "kendall", exact = TRUE) gives it, and as an exact fraction from the count of
# the orderings of 1..n by their inversions. cor.test takes the upper tail as 1 - P and so loses
# up to 1e-13 of it; the fraction, rounded once, is what the program must give exactly.
# Prints the rows of MannKendallExactCases in TrendStatisticsTest.cpp.
# Run: Rscript mann_kendall_exact.R
series <- list(
  three_rising = c(1, 2, 3),
  three_mixed = c(2, 1, 3),
  four_rising = c(10, 12, 13, 15),
  four_falling = c(9, 7, 8, 4),
  five_falling = c(100, 90, 85, 70, 60),
  six_mixed = c(3.1, 2.7, 4.4, 3.9, 5.2, 4.8),
  seven_rising = c(1234.567, 1234.569, 1234.568, 1234.571, 1234.570, 1234.573, 1234.574),
  eight_flat = c(5.2, 4.9, 5.6, 5.1, 4.7, 5.4, 5.0, 5.3),
  nine_falling = c(50, 48, 49, 45, 46, 41, 44, 39, 40),
  ten_rising = c(11, 10, 13, 12, 15, 14, 17, 16, 19, 18),
  ten_none = c(5, 9, 1, 7, 3, 10, 2, 8, 4, 6),
  three_reference = c(7.5, 8.25, 8.0),
  six_near_ten_to_30 = c(1.000001e30, 1.000003e30, 1.000002e30, 1.000006e30, 1.000005e30,
                         1.000008e30),
  six_with_zero = c(0, 3, -1, 4, 2, 5)
)
f32 <- function(v) readBin(writeBin(v, raw(), size = 4), "double", size = 4, n = length(v))
s_of <- function(y) {
  n <- length(y)
  sum(sapply(1:(n - 1), function(i) sum(sign(y[(i + 1):n] - y[i]))))
}
# The number of orderings of 1..n with each count of inversions (S = pairs - 2 * inversions),
# by the recurrence of Kendall's inversions: an independent exact p, as a fraction.
orderings <- function(n) {
  counts <- 1
  if (n >= 2) for (m in 2:n) counts <- rowSums(sapply(0:(m - 1), function(j)
    c(rep(0, j), counts, rep(0, m - 1 - j))))
  counts
}
for (name in names(series)) {
  y <- f32(series[[name]])
  n <- length(y)
  x <- seq_len(n)
  S <- s_of(y)
  s <- n * (n - 1) / 2 - 2 * (seq_along(orderings(n)) - 1)
  tail <- if (S == 0) factorial(n) / 2 else sum(orderings(n)[sign(s) == sign(S) & abs(s) >= abs(S)])
  numerator <- min(2 * tail, factorial(n))
  p <- cor.test(x, y, method = "kendall", exact = TRUE)$p.value
  stopifnot(abs(p / (numerator / factorial(n)) - 1) < 1e-13)
  cat(sprintf("    {\"%s\", {%s}, %d, %.0f, %.0f, %.17g},\n", name,
              paste(sprintf("%.9g", y), collapse = ", "), S, numerator, factorial(n), p))
}
