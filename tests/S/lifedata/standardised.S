# Standardised distribution functions of the censored-data fits, against
# scipy.stats (gumbel_l, norm, logistic) and the table's edge values.
sf <- function(name, v, kdist) .Fortran(name, v = as.double(v), length(v), as.integer(kdist))$v
near <- function(a, b, tol = 1e-13) all(abs(a - b) <= tol * (1 + abs(b)))
z <- c(-3, 0, 1.5)
near(sf("sphibf", z, 1), c(0.04856800709954658, 0.6321205588285577, 0.9886857136195404))
near(sf("sphibf", z, 3), c(0.0013498980316300933, 0.5, 0.9331927987311419))
near(sf("sphibf", z, 6), c(0.04742587317756678, 0.5, 0.8175744761936437))
near(sf("sphibm", z, 2), 1 - c(0.04856800709954658, 0.6321205588285577, 0.9886857136195404))
near(sf("sphibm", z, 4), 1 - c(0.0013498980316300933, 0.5, 0.9331927987311419))
near(sf("sphbml", z, 1), c(-0.04978706836786394, -1.0, -4.481689070338065))
near(sf("sphbml", z, 3), c(-0.001350809964748193, -0.6931471805599453, -2.7059444008238898))
near(sf("sphbml", z, 5), c(-0.04858735157374206, -0.6931471805599453, -1.7014132779827524))
near(sf("sphisl", z, 2), c(-3.049787068367864, -1.0, -2.9816890703380654))
near(sf("sphisl", z, 3), c(-5.418938533204672, -0.9189385332046727, -2.0439385332046727))
near(sf("sphisl", z, 5), c(-3.097174703147484, -1.3862943611198906, -1.9028265559655049))
near(sf("squant", c(0.001, 0.025, 0.3, 0.9, 0.999999), 3),
  c(-3.090232306167813, -1.9599639845400545, -0.5244005127080409, 1.2815515655446004, 4.753424308817087), 1e-12)
near(sf("squant", c(0.001, 0.3, 0.9), 6), c(-6.906754778648554, -0.8472978603872036, 2.1972245773362196))
near(sf("squant", c(0.001, 0.3, 0.9), 1), c(-6.907255070523716, -1.0309304331587228, 0.8340324452479558))
# edges: log density outside the table is 0; guarded exponential and logarithm
options(digits = 16)
sf("sphisl", c(9, 7.9), 3)
sf("sphibm", 80, 1)
sf("sphbml", 40, 3)
sf("squant", 0.5, 5)
# p = 0 and p = 1 use 1e-25 and 1 - 1e-15: log(1e-25) and -log(1e-15) for the logistic
near(sf("squant", c(0, 1), 5), c(-log(1/1e-25 - 1), -log(1/(1 - 1e-15) - 1)), 1e-9)
# the smallest extreme value F is the constant above 2.5
sf("sphibf", c(2.5, 3), 1) == c(1 - exp(-exp(2.5)), 0.9999989867210388)
