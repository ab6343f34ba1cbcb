# Drawing trees as PostScript: the layout handed back, the page text, and
# texts holding PostScript's special characters.
dr <- function(vars, file, title = "A tree", ctext = paste("n", seq(along = vars)),
               btext = rep("", length(vars)), l = rep("<1", length(vars)),
               r = rep(">1", length(vars))) {
  M <- length(vars)
  .C("post", as.integer(vars), l, r, ctext, btext, 0L, as.integer(M), title, file, 10.0,
    x = double(M), y = double(M))[c("x", "y")]
}
f <- "tree.ps"
# a root alone: one rectangle at (0, 0)
dr(0, f)
lines <- scan(f, what = "", sep = "\n")
lines[1]
lines[grep("dorectangle$", lines)]
lines[grep("scale$", lines)]
# a complete tree of depth 2: leaves 72 apart, parents midway
p <- dr(c(1, 1, 0, 0, 1, 0, 0), f)
p$x
round(p$y, 4)
lines <- scan(f, what = "", sep = "\n")
lines[grep("doellipse$", lines)]
lines[grep("^/ndsz", lines)]
# ghostscript reads the page without complaint and finds the title, the
# seven node labels and the six branch labels on it
w <- system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- tree.ps 2>&1 | tr -s ' \\r' '\\n' | grep .", intern = T)
all(match(c("A", "tree", "n", "1", "2", "3", "4", "5", "6", "7", "<1", ">1"), w, 0) > 0)
length(w)
dr(0, "/nonexistent/dir/such.ps")
cat("after\n")
