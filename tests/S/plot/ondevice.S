# plot(1:10, main = "T") on the PostScript device, read back by ghostscript:
# one page; ten "O" marks on a straight line rising from lower left to upper
# right; numeric labels on both axes; the title "T" centred above them; and
# the in-line colour is put back afterwards.
postscript("p.ps")
col <- query("col")
plot(1:10, main = "T", col = 2)
query("col") == col
dev.off()
l <- scan("p.ps", what = "", sep = "\n")
l[grep("^%%Pages", l)]
length(grep("^%%Page:", l))
# every character drawn, with its place on the page (ghostscript measures y
# downwards from the top)
invisible(system("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- p.ps | sed -n 's/.*<char bbox=\"\\([0-9]*\\) \\([0-9]*\\) [0-9]* [0-9]*\" c=\"\\(.\\)\".*/\\3 \\1 \\2/p' > chars.txt"))
ch <- scan("chars.txt", what = list("", 0, 0))
o <- ch[[1]] == "O"
sum(o)
x <- ch[[2]][o]
y <- -ch[[3]][o]
# rising, evenly spaced: a straight line
dx <- x[-1] - x[-10]
dy <- y[-1] - y[-10]
all(dx > 0) && all(dy > 0)
max(abs(dx - dx[1])) <= 1 && max(abs(dy - dy[1])) <= 1
# the title: above the highest mark, centred between the first and the last
t <- ch[[1]] == "T"
sum(t)
-ch[[3]][t] > max(y)
abs(ch[[2]][t] - (x[1] + x[10]) / 2) <= 3
# tick labels 1 to 10 below the marks, and 2, 4, ... 10 left of them
digits <- ch[[1]][!o & !t]
sort(unique(digits))
