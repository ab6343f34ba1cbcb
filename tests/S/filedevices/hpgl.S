# The HP-GL device: commands for pens, line types, paper and labels, read
# back by hp2xx.
cmds <- function(f) system(paste("tr ';' '\\n' <", f), intern = T)
hpgl("a.hpgl", width = 8.5, height = 7, advance = T)
.Lines(c(0.1, 0.5, 0.9), c(0.1, 0.9, 0.3))
set.am(10, 2)
.Polygon(c(0.2, 0.4, 0.3), c(0.2, 0.2, 0.5))
set.am(10, 25)
.Marks(c(0.6, 0.7, 0.8), c(0.5, 0.5, 0.5), 79)
.Text(0.5, 0.7, "abc 0")
set.am(8, 5)
.Lines(c(0.1, 0.9), c(0.2, 0.2))
.Eject()
dev.off()
l <- cmds("a.hpgl")
l[1:3]
length(grep("^VS", l))
# col 1, 2, then 25 (pen 1), then the parking pen 0
l[grep("^SP", l)]
system("grep -o 'LT[0-9,]*;' a.hpgl", intern = T)
l[grep("^LB", l)]
l[grep("^A[FH]$", l)]
l[length(l) - 2:0]
system("hp2xx -q -m png -f a.png a.hpgl > /dev/null 2>&1; echo $?", intern = T)
# an 8-inch page advances by half a page; velocity 39 is sent; lty 2 and 8
hpgl("b.hpgl", width = 8, height = 7, advance = T, velocity = 39)
set.am(8, 2)
.Lines(c(0.1, 0.9), c(0.2, 0.2))
set.am(8, 8)
.Lines(c(0.1, 0.9), c(0.3, 0.3))
set.am(10, 24)
.Lines(c(0.1, 0.9), c(0.4, 0.4))
.Eject()
dev.off()
l <- cmds("b.hpgl")
l[grep("^VS|^A[FH]$|^SP", l)]
system("grep -o 'LT[0-9,]*;' b.hpgl", intern = T)
n <- dev.count()
hpgl("/nonexistent/dir/x.hpgl")
dev.count() == n
