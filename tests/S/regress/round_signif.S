# Rounding where the asked scale leaves no digit to drop, and significant
# digits where the rounding carries into a new leading digit.
round(1:3, 1e10)
round(1.25, 400)
round(123.456, -400)
round(4503599627370497) == 4503599627370497
signif(9.96, 2)
signif(c(95, 0.96, 9.6e-5), 1)
signif(9.99e307, 1) == 1e308
-9223372036854775807 - 1 -> m
m %% -1
7 %% -1
