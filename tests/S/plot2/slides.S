# Text slides: sizes, lists, the box, and a small synthetic stroke font.
pdf.graph("v.pdf")
# ".L" twice makes the size factor 1.25^2 = 1.5625, then ".S" 1.25
vu(c("Alpha", ".L", ".L", "Beta", ".S", "Gamma"))
# an item before any list, lists nested deeper than 10, a bullet with no pen step
vu(c(".LI", "x"))
vu(c(rep(".BL", 11), "x"))
vu(c(".BL", ".LI", "item", ".NL", ".LI", "one", ".LI", "two", ".LE", ".LI", "back", ".LE"), line = 0)
vu("wide", width = 100)
vu("high", height = 100)
vu()
vu(c(".GL ->", ".LI", "given", ".DL", ".B 2", ".LI", "diamond", ".R", ".H 3", "shadow", ".CE 2", "c1", ".SP", "c2", "left"))
vu(".GL 01234567890123456789")
vu(".ABCDEFGHIJ")
font.tiny <- list(left = paste(rep("I", 95), collapse = ""), right = paste(rep("U", 95), collapse = ""),
	Data = rep("IMUM\tMIMW", 95))
vu(c("stroke", ".F", "device", ".F tiny", "again"), font = "tiny")
# 26 fonts in one slide: the cache of 25 lets the oldest go
for(i in 1:26) assign(paste("font.f", i, sep = ""), font.tiny)
vu(c(paste(".F f", 1:26, sep = ""), ".F f1", "x", ".F f26", "y"))
font.short <- list(left = "I", right = "U", Data = "IMUM")
vu("x", font = "short")
dev.off()
system("qpdf --check v.pdf > /dev/null 2>&1")
w <- system("pdftotext -f 1 -l 1 -bbox v.pdf - | sed -n 's/.*yMin=\"\\([0-9.]*\\)\".*yMax=\"\\([0-9.]*\\)\">\\(.*\\)<.word>/\\3 \\1 \\2/p'", intern = T)
w <- matrix(unlist(strsplit(w, " ")), 3)
h <- as.numeric(w[3, ]) - as.numeric(w[2, ])
w[1, ]
abs(h[2:3]/h[1] - c(1.5625, 1.25)) < 0.005
system("pdftoppm -gray -r 20 v.pdf pg && test -s pg-1.pgm")
