# Gamma and chi-square quantiles against mpmath (gamma_quantile_oracle.py):
# the far lower tail of large shapes, the refined polynomial start, small
# shapes in both tails.  Each line prints the relative errors' maximum
# below 1e-13 (a few ulps of the root, allowing for the integral's own).
rel <- function(x, y) max(abs(x / y - 1))
rel(qgamma(1e-20, 1e5), 97099.190147436966362) < 1e-13
rel(qgamma(c(9.9e-11, 1.1e-10), 1e5), c(98001.022669137716695, 98006.075971740085433)) < 1e-13
q2 <- qgamma(c(9.9e-11, 1.1e-10), 1e5); q2[2] > q2[1]
rel(qchisq(1e-20, 2e5), 194198.38029487393272) < 1e-13
rel(qgamma(0.99, 5), 11.604625579477178551) < 1e-14
rel(qgamma(1e-20, 0.5), 7.8539816339744822346e-41) < 1e-13
rel(qgamma(0.5, 40), 39.667165010689099365) < 1e-14
rel(qgamma(1e-10, 3), 0.00084361056248472744303) < 1e-13
rel(qgamma(0.999999, 0.01), 7.1512534780848826283) < 1e-13
rel(qgamma(1e-100, 1e4), 8020.4643833717386077) < 1e-13
qgamma(c(1e-300, 1), 0.5)
