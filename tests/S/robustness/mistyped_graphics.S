# Graphics calls typed with the wrong values, on a file device: the call ends
# in an error or draws what it can, the session goes on, and the file still
# opens in its reader.  A graphics parameter that is infinite or NA once went
# into the PostScript file as the names "inf" and "nan", which stop the
# interpreter; an NA or empty-string hatching angle once sent the bar hatching
# round an unbounded count of lines until memory ran out; labels of length
# zero once divided by zero.
gs <- "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage"
postscript(file = "a.ps")
plot(1:3, lwd = Inf)
plot(1:3, font = Inf)
plot(1:3, srt = NA)
plot(1:3, crt = Inf)
plot(1:3, adj = NaN, lty = -Inf)
par(lwd = Inf)
lines(1:3, 3:1)
dev.off()
system(paste(gs, "a.ps 2>&1; echo $?"), intern = T)
system("grep -c -w -e inf -e nan a.ps || true", intern = T)
postscript(file = "b.ps")
barplot(1:3, angle = NA)
barplot(1:3, angle = "")
barplot(matrix(c(1.5, 2, 4, 8, 9, 3, 1, 7, 2, 5), 5), angle = NA)
barplot(1:3, angle = Inf, density = 5)
legend(1, 3, "a", angle = NA, density = 5)
text(matrix(c(1.5, 2, 4, 8, 9, 3, 1, 7, 2, 5), 5), 1:3, numeric(0))
text(1:3, 1:3, character(0))
dev.off()
system(paste(gs, "b.ps 2>&1; echo $?"), intern = T)
"still here"
