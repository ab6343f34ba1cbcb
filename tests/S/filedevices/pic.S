# The troff pic device: pic input that groff reads without complaint and
# renders, line types, escaped labels, vertical text and empty pages.
rd <- function(f) system(paste("cat", f), intern = T)
pic("a.pic")
.Lines(c(0.1, 0.5, 0.9), c(0.1, 0.9, 0.3))
set.am(10, 2)
.Polygon(c(0.2, 0.4, 0.3), c(0.2, 0.2, 0.5))
set.am(10, 1)
.Marks(c(0.6, 0.7, 0.8), c(0.5, 0.5, 0.5), 79)
.Text(0.5, 0.7, "abc")
dev.off()
l <- rd("a.pic")
l[1:3]
l[length(l) - 1:0]
length(grep("^\"abc\" ", l))
length(grep("^\"O\"$", l))
system("groff -p -z -ww a.pic 2>&1", intern = T)
system("groff -p -Tps a.pic > a.ps; gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=- a.ps 2>&1 | tr -s ' \\r' '\\n\\n' | grep abc", intern = T)
# line types, a label needing escapes, text at srt 90, an empty page
pic("b.pic")
set.am(8, 2)
.Lines(c(0.1, 0.9), c(0.2, 0.2))
set.am(8, -2)
.Lines(c(0.1, 0.9), c(0.3, 0.3))
set.am(8, 1)
.Lines(c(0.1, 0.9), c(0.4, 0.4))
.Text(0.5, 0.5, "a\\b\"c\001d", 0)
.Text(0.5, 0.5, "right", 1)
.Eject()
.Eject()
set.am(14, 90)
.Text(0.5, 0.5, "u p")
dev.off()
l <- rd("b.pic")
l[grep("^line", l)]
l[grep("^\"a", l)]
l[grep("^\"right", l)]
length(grep("^\\.bp$", l))
# the vertical text: one upright character each, blanks skipped, stacked downward
v <- l[(grep("^\\.bp$", l) + 2):length(l)]
v[grep("^\"", v)]
y <- as.numeric(sub(".*,", "", v[grep("^move to", v)]))
all(y[-1] < y[-length(y)])
x <- as.numeric(sub("move to ([^,]*),.*", "\\1", v[grep("^move to", v)]))
all(x == x[1])
system("groff -p -z -ww b.pic 2>&1", intern = T)
# bad outputs leave no device
n <- dev.count()
pic("/nonexistent/dir/x.pic")
dev.count() == n
