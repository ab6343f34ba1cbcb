# par in the traditional routines: parameter names alone ask for their
# values, as query does and as par does in the graphics library.
use.legacy.graphics(T)
postscript("par.ps")
par("usr")
par("usr", "mex")
par(c("usr", "mex"))
plot(1:10)
par("usr")
par(usr = c(0, 2, 0, 2))
par("usr")
par(list(col = 2, lty = 3))
unlist(par(c("col", "lty")))
# values still set, and bad names are still refused
par(col = 3)
par("col")
par(nonsense = 1)
dev.off()
use.legacy.graphics(F)
