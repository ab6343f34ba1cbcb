# Rotation of factor loadings.  A is a simple structure turned by 0.5 radians
# (rounded to 6 places).  The references are statsmodels' rotate_factors
# (varimax, quartimax, and oblimin with gamma 0, oblique) run as a black box
# with tol 1e-13; their criteria were recomputed from those loadings.
A <- matrix(c(0.750009, 0.710193, 0.658187, 0.423356, 0.38354, 0.463172, 0.630561,
  -0.295782, -0.160081, -0.359569, 0.566365, 0.702066, 0.430664, 0.11132), 7)
Vmax <- c(0.8020205824, 0.7042617325, 0.749815673, 0.1154938899, 0.01773504, 0.2132527398,
  0.5087444926, 0.0822403609, 0.1844327409, -0.0166267645, 0.6976107635, 0.7998031435,
  0.5954183835, 0.3888166128)
Qmax <- c(0.803647554, 0.7081796762, 0.7492623376, 0.1309404542, 0.0354725764, 0.2264083321,
  0.5172443606, 0.0644290345, 0.1687648364, -0.0332557099, 0.6948771211, 0.799212923,
  0.5905413192, 0.3774355423)
Qmin <- c(0.8099111107, 0.6971680962, 0.7688779155, 0.0309379371, -0.0818050774, 0.1436809516,
  0.4716826485, -0.0159344045, 0.1007695231, -0.1105319623, 0.6990257311, 0.8157296587,
  0.5823218035, 0.3341764129)
# largest difference of two loading matrices, up to the order and sign of columns
coldiff <- function(L, R) {
  R <- matrix(R, nrow(L))
  d <- 0
  for(j in 1:ncol(R)) {
    best <- Inf
    for(i in 1:ncol(L)) best <- min(best, max(abs(L[, i] - R[, j])), max(abs(L[, i] + R[, j])))
    d <- max(d, best)
  }
  d
}
omcrit <- function(L, g) sum(L^4) - g * sum((t(L^2) %*% rep(1, nrow(L)))^2)/nrow(L)
qmcrit <- function(L) sum((L^2 %*% rep(1, ncol(L)))^2) - sum(L^4)
v <- varimax(A, normalize = F, eps = 1e-13)
coldiff(v$loadings, Vmax) < 1e-7
abs(omcrit(v$loadings, 1) - 0.8584024712197207) < 1e-9
q <- orthomax(A, 0, normalize = F, eps = 1e-13)
coldiff(q$loadings, Qmax) < 1e-7
abs(omcrit(q$loadings, 0) - 1.8421886416934075) < 1e-9
o <- quartimin(A, eps = 1e-13)
coldiff(o$loadings, Qmin) < 1e-7
abs(qmcrit(o$loadings) - 0.09818293219652041) < 1e-9
abs(o$Phi[1, 2] - 0.2405735691) < 1e-7
# the loadings are A times the transformation
max(abs(A %*% o$Tmat - o$loadings)) < 1e-12
# Kaiser normalisation: varimax of the row-normalised loadings, rows scaled back
h <- sqrt((A^2) %*% c(1, 1))
vn <- varimax(A, eps = 1e-13)
vh <- varimax(A / matrix(h, 7, 2), normalize = F, eps = 1e-13)
max(abs(vn$loadings - vh$loadings * matrix(h, 7, 2))) < 1e-12
# a zero row stays zero under normalisation
varimax(rbind(A, 0))$loadings[8, ]
# quartimin on perfect simple structure with Phi = I changes nothing
S <- matrix(c(0.8, 0.7, 0, 0, 0, 0, 0.6, 0.5), 4)
s <- quartimin(S)
all(s$loadings == S)
all(s$Phi == c(1, 0, 0, 1))
all(s$Tmat == c(1, 0, 0, 1))
s$sweeps
# sweep counts: one sweep for limit 0 or 1 (count 1 when it did not converge),
# at most limit + 1 orthomax sweeps; one factor has no pairs
crawford.ferguson(A, maxit = 0)$sweeps
crawford.ferguson(A, maxit = 1)$sweeps
orthomax(A, maxit = 0)$sweeps
orthomax(A, eps = -1, maxit = 3)$sweeps
crawford.ferguson(A[, 1], maxit = 10)$sweeps
orthomax(A[, 1], maxit = 10)$sweeps
# a factor without loadings has no quartic term: its pairs are skipped
z <- quartimin(cbind(A[, 1], 0))
all(z$loadings == cbind(A[, 1], 0))
