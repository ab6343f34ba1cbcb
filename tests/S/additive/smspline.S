# The smoothing spline: knot counts, a fit at a given lambda against
# SciPy's make_smoothing_spline (fixtures from make_fixtures.py), the
# leverages against the fit's response to unit vectors, the criteria
# against their formulas, and the additive-term smoother.
for(n in c(49, 50, 51, 100, 200, 800, 3200, 3201))
	print(.Fortran("sknotl", as.double(1:n), as.integer(n), knot = double(n + 6), k = integer(1))$k - 6)
x <- c(0.0, 0.02276720738995086, 0.026483916168360322, 0.048673383552438665, 0.13993709024668133, 0.14862861187794574, 0.17071966435835007, 0.18743379437935426, 0.24914386985203718, 0.289899293250353, 0.33495402609880964, 0.37129800331227536, 0.3844104844424966, 0.47811252350609523, 0.480903668879894, 0.4862320793023578, 0.5914012184376222, 0.7495979942218406, 0.7706794251375235, 0.780435498617124, 0.8064822944207758, 0.8280673358598426, 0.8476468416269974, 0.851059103225192, 0.9135969087983463, 0.9147575927186734, 0.9201386853611698, 0.9363702886906444, 0.9853333502277418, 1.0)
y <- c(-0.06589066466242625, 0.015922586646880205, 0.428648611723353, 0.6480846741604724, 1.35057425258942, 0.6503295908041645, 0.9058222674048504, 0.4661047601997911, 1.101446931675435, 1.2056644619324206, 1.3017063459757638, 0.4605468487967717, 1.1487836414650192, 0.020786168242124786, 0.3582290772150936, 0.2521470746728174, -1.1224223453942856, -1.2179981312419286, -1.1907433736623219, -1.2813519457055609, -0.9954944041543704, -0.9060716657247797, -1.4284608699479464, -0.7930862065337607, -0.5967240690390603, -0.6575726515806237, -0.14756091808400007, -0.599879489048293, 0.19826927837295952, 0.8832955361494533)
w <- c(0.5809516435660836, 1.0031236106357646, 1.2654135897557683, 1.1057285678534972, 0.9452540720266873, 0.9815345358925043, 0.7099624415711335, 1.3192689697402253, 0.7072090812380678, 0.6218145009045775, 1.7118020666839622, 0.5718165030874943, 0.5179990326768188, 1.9679670610696864, 0.5634053001731785, 0.6747536598171934, 0.6457912949981448, 0.7900653584289121, 0.8833146449838176, 1.5824860393910534, 0.9565934665748037, 1.870373671752245, 0.8649709670246349, 0.8011829716327775, 0.6053868481746012, 1.1519927948038664, 1.256761256047421, 1.198726431279079, 0.5745651564273162, 1.8430103644625557)
lam <- 0.0001
fit <- c(0.07683173242609795, 0.27367439900958307, 0.30511656957904004, 0.48056176440117837, 0.8399945149288806, 0.8432168539924936, 0.84492367551068, 0.8559334366735555, 1.0361962157399032, 1.1463012931109597, 1.129294052811387, 0.9725298538563225, 0.8960431100548663, 0.13158678923860428, 0.10475337063360624, 0.05302448319851194, -0.9254093851124953, -1.2617347157999945, -1.2220849383130745, -1.1989017925074616, -1.12358544138507, -1.053328968366286, -0.9801068266004482, -0.9651047716354144, -0.5231671583649685, -0.511558637376327, -0.45597799102729847, -0.27014512934639795, 0.4602920779718501, 0.7093169906209947)
tol <- 0.00038932031335869866
# SciPy's penalty integrates (a + b t)^2 with b^2/3; ours with 0.333 b^2,
# a smaller penalty by at most 0.0004 b^2 <= 0.004 times the integral (as
# b^2/12 <= the integral), so the fit lies within the fits at lambda and
# 0.996 lambda: tol is their largest difference (from SciPy).
s <- smooth.spline(x, y, w, spar = lam, all.knots = T)
max(abs(s$y - fit)) < tol
# leverages: the fit is linear in y, so the i-th fitted value of the fit to
# the unit vector e(i) is the i-th leverage
lv <- double(30)
for(i in 1:30) {
	e <- double(30)
	e[i] <- 1
	lv[i] <- smooth.spline(x, e, w, spar = lam, all.knots = T)$y[i]
}
max(abs(s$lev - lv)) < 1e-9
# the criteria from the returned fit and leverages
crit <- function(s, code, dofoff = 0) {
	r <- (y - s$y) * sqrt(w)
	switch(code, (sum(r^2) / sum(w)) / (1 - (dofoff + sum(s$lev)) / sum(w))^2,
		sum((r / (1 - s$lev))^2) / sum(w), 3 + (dofoff - sum(s$lev))^2)
}
# (generalised cross-validation with unit weights: its formula divides by
# the weight sum, so other weights can make interpolation look best)
w1 <- rep(1, 30)
g <- smooth.spline(x, y, w1, all.knots = T)
w.keep <- w
w <- w1
abs(g$crit - crit(g, 1)) < 1e-12 * g$crit
w <- w.keep
cv <- smooth.spline(x, y, w, cv = T, all.knots = T)
abs(cv$crit - crit(cv, 2)) < 1e-12 * cv$crit
d <- smooth.spline(x, y, w, df = 6, all.knots = T)
abs(d$crit - crit(d, 3, 6)) < 1e-12
# the search finds a trace near the target, and the criterion is at its minimum
abs(d$df - 6) < 0.01
c(g$crit <= smooth.spline(x, y, w1, spar = g$spar * 1.1, all.knots = T)$crit,
  g$crit <= smooth.spline(x, y, w1, spar = g$spar / 1.1, all.knots = T)$crit)
# additive-term smoother: a large lambda (1e5 on the [0, 1] scale) leaves the straight line, df near 1,
# and a distinct value of zero weight gets variance factor 0
n <- 30
o <- as.integer(1:n)
w0 <- w
w0[5] <- 0
z <- .Fortran("splsm", x, y, w0, as.integer(n), o, as.integer(n), spar = 1e5, df = 0.0,
	smo = double(n), s0 = double(1), var = double(n), as.integer(1),
	double(3 * n + n + 9 + 40 * n))
abs(z$df - 1) < 1e-3
z$var[5]
max(abs(z$smo)) < 1e-6
abs(z$s0 - sum(w0 * y) / sum(w0)) < 1e-14
# with lambda 0 and df 0 the smoother chooses lambda by cross-validation
z <- .Fortran("splsm", x, y, w, as.integer(n), o, as.integer(n), spar = 0.0, df = 0.0,
	smo = double(n), s0 = double(1), var = double(n), as.integer(1),
	double(3 * n + n + 9 + 40 * n))
z$spar > 0
z$df > 2 && z$df < 20
