-- ClickHouse SQL: the trend and the statistics trevian-batch writes beside it, as far as this
-- server's functions reach, in one pass over the file (file(), from its user_files folder). The
-- placeholders are those of peer_clickhouse.sql, filled in the same way by side-by-side.
--
-- Each series' years and values are gathered by groupArray, the values sorted by year; the
-- fits, Mann–Kendall's S and Sen's slope are then computed on that array, x = 1 … n, as
-- trevian-batch counts the years of a series (whose years run without a gap, at most 30 of them:
-- it computes no figures for any other). Not computed: the Student p values of b and of the APC
-- (b_p, apc_p), which need the incomplete beta function that 18.16 lacks, and the exact p of
-- Mann–Kendall's S (at most 10 values without ties: mk_p stays empty there). 18.16 has no
-- quantile of Student's t either: the 95 % critical values are a table, R's qt(0.975, df) to 17
-- digits for 1 to 28 degrees of freedom. Series whose values are all equal or lie exactly on a
-- line are not told apart: their residuals are what rounding leaves, where trevian-batch gives
-- the reason instead of a figure.
SELECT region, disease, first_year, last_year, a, b, growth_rate, growth_increment,
       if(growth_increment >= 0, 'Заболеваемость имеет тенденцию к повышению',
          'Заболеваемость имеет тенденцию к снижению') AS direction,
       multiIf(abs(growth_increment) <= 1, 'тенденция стабильная',
               abs(growth_increment) <= 2, 'тенденция слабо выраженая',
               abs(growth_increment) <= 3, 'тенденция умеренно выраженая',
               abs(growth_increment) <= 5, 'тенденция выраженая',
               'тенденция резко выраженая') AS intensity,
       b_se, b_ci_lower, b_ci_upper, b_t, r_squared,
       apc, apc_ci_lower, apc_ci_upper,
       mk_s, mk_var_s, mk_z, mk_p, mk_p_method, sen_slope,
       forecast_year, forecast, forecast_pi_lower, forecast_pi_upper,
       forecast_log, forecast_log_pi_lower, forecast_log_pi_upper
FROM (
    SELECT region, disease, first_year, last_year, first_row,
           arraySort((value, year) -> year, values, years) AS ys,
           arrayMap(x -> toFloat64(x), arrayEnumerate(ys)) AS xs,
           toFloat64(n) AS count,
           count - 2 AS df,
           -- Two values leave no degrees of freedom: no error, no interval.
           if(df >= 1 AND df <= 28,
              [12.706204736174694, 4.3026527297494619, 3.1824463052837078, 2.7764451051977934,
               2.5705818356363137, 2.4469118511449688, 2.3646242515927844, 2.3060041352041658,
               2.2621571627982049, 2.2281388519862739, 2.2009851600916388, 2.1788128296672284,
               2.1603686564627917, 2.1447866879178039, 2.1314495455597751, 2.1199052992212541,
               2.1098155778333165, 2.1009220402410382, 2.0930240544083092, 2.0859634472658648,
               2.07961384472768, 2.0738730679040258, 2.0686576104190482, 2.0638985616280254,
               2.0595385527532977, 2.0555294386428726, 2.051830516480285, 2.0484071417952445]
              [toUInt32(greatest(df, 1))],
              nan) AS critical,
           -- The line y = a + b·x, from the deviations from the means.
           arraySum(xs) / count AS mean_x,
           arraySum(ys) / count AS mean_y,
           arraySum(x -> (x - mean_x) * (x - mean_x), xs) AS sxx,
           arraySum((x, y) -> (x - mean_x) * (y - mean_y), xs, ys) / sxx AS b,
           mean_y - b * mean_x AS a,
           arraySum((x, y) -> pow(y - mean_y - b * (x - mean_x), 2), xs, ys) AS rss,
           if(df >= 1, rss / df, nan) AS variance,
           sqrt(variance / sxx) AS b_se,
           b - critical * b_se AS b_ci_lower,
           b + critical * b_se AS b_ci_upper,
           b / b_se AS b_t,
           if(df >= 1, b * b * sxx / (b * b * sxx + rss), nan) AS r_squared,
           pow((a + b * count) / (a + b), 1 / (count - 1)) AS growth_rate,
           growth_rate * 100 - 100 AS growth_increment,
           -- The line of ln y: a value at or below zero leaves these figures NaN.
           arrayMap(y -> log(y), ys) AS logs,
           arraySum(logs) / count AS mean_log,
           arraySum((x, l) -> (x - mean_x) * (l - mean_log), xs, logs) / sxx AS beta,
           mean_log - beta * mean_x AS alpha,
           arraySum((x, l) -> pow(l - mean_log - beta * (x - mean_x), 2), xs, logs) AS log_rss,
           if(df >= 1, log_rss / df, nan) AS log_variance,
           sqrt(log_variance / sxx) AS beta_se,
           100 * (exp(beta) - 1) AS apc,
           100 * (exp(beta - critical * beta_se) - 1) AS apc_ci_lower,
           100 * (exp(beta + critical * beta_se) - 1) AS apc_ci_upper,
           -- The slopes of all pairs, shift by shift: the values d years apart (a series' years
           -- run without a gap, as trevian-batch requires of a series it computes).
           arrayReduce('groupArrayArray',
               arrayMap(d -> arrayMap((later, earlier) -> (later - earlier) / d,
                                      arraySlice(ys, d + 1), arraySlice(ys, 1, n - d)),
                        arrayMap(i -> i + 1, range(toUInt32(n - 1))))) AS slopes,
           -- Mann–Kendall's S: a pair's slope has the sign of its difference.
           arrayCount(v -> v > 0, slopes) - arrayCount(v -> v < 0, slopes) AS mk_s,
           -- Each group of t equal values takes t(t − 1)(2t + 5) = Σ 6(k² − 1) over its k-th
           -- occurrences, k = 1 … t.
           arraySum(k -> 6 * (k * k - 1), arrayEnumerateUniq(ys)) AS ties,
           (count * (count - 1) * (2 * count + 5) - ties) / 18 AS mk_var_s,
           (mk_s - ((mk_s > 0) - (mk_s < 0))) / sqrt(mk_var_s) AS mk_z,
           n > 10 OR ties > 0 AS normal,
           if(normal, erfc(abs(mk_z) / sqrt(2)), NULL) AS mk_p,
           if(normal, 'normal', NULL) AS mk_p_method,
           -- Sen's slope: their median. medianExact takes the element at m/2 (from 0) of the m
           -- in order, the upper of the middle two when m is even; the same of the slopes
           -- negated gives the lower one (the middle one twice when m is odd).
           (arrayReduce('medianExact', slopes)
            - arrayReduce('medianExact', arrayMap(v -> -v, slopes))) / 2 AS sen_slope,
           -- The next year and its 95 % prediction interval, on the line and on the line of ln y.
           last_year + 1 AS forecast_year,
           xs[-1] + 1 AS next_x,
           sqrt(1 + 1 / count + (next_x - mean_x) * (next_x - mean_x) / sxx) AS spread,
           a + b * next_x AS forecast,
           forecast - critical * sqrt(variance) * spread AS forecast_pi_lower,
           forecast + critical * sqrt(variance) * spread AS forecast_pi_upper,
           alpha + beta * next_x AS log_forecast,
           exp(log_forecast) AS forecast_log,
           exp(log_forecast - critical * sqrt(log_variance) * spread) AS forecast_log_pi_lower,
           exp(log_forecast + critical * sqrt(log_variance) * spread) AS forecast_log_pi_upper
    FROM (
        SELECT region, disease, min(year) AS first_year, max(year) AS last_year, count() AS n,
               groupArray(year) AS years, groupArray(value) AS values, min(row) AS first_row
        FROM (SELECT region, disease, year, {value} AS value, rowNumberInAllBlocks() AS row
              FROM file('{file}', 'CSVWithNames',
                        'region String, disease String, year UInt16, {value_column}')
              {read_settings})
        GROUP BY region, disease
        -- With one stream 18.16 hands the groups over as one block, on which the arrays below
        -- would be made for every series at once (2.7 GB at 10^5 series); its two-level
        -- aggregation hands them over in 256 blocks, and one stream takes it only where
        -- aggregation may spill to disk. The limit is far above what the groups hold: nothing
        -- is spilled.
        SETTINGS max_bytes_before_external_group_by = 10000000000
    )
)
-- Sorted here, where a row is its figures alone: the arrays above would be held for every series.
ORDER BY first_row
FORMAT CSVWithNames
