# The character printer: cells marked by lines, pages with form feeds, rows
# without trailing blanks, and cells outside the grid ignored.
# One device unit per cell, the clip box the whole grid.
cells <- function() {
	set.am(36, 0); set.am(37, 1); set.am(38, 0); set.am(39, 1)
	set.am(32, -100); set.am(33, 100); set.am(34, -100); set.am(35, 100)
}
printer(width = 40, height = 20, file = "a.txt")
cells()
# a line from (0, 0) to (3, 1) marks (0, 0), (1, 0), (2, 1)
.Lines(c(0, 3), c(0, 1))
.Eject()
# a horizontal line from (5, 2) to (1, 2) marks five cells; one far outside the grid
.Lines(c(5, 1), c(2, 2))
.Lines(c(-50, 60), c(-7, -7))
dev.off()
system("cat -A a.txt", intern = T)
# to standard output: no form feeds
printer(width = 40, height = 20)
cells()
.Lines(c(0, 3), c(0, 1))
dev.off()
# a plotting character replaces a mark
printer(width = 40, height = 20)
cells()
.Lines(c(0, 5), c(1, 1))
set.am(26, 0); set.am(27, 0)
.Marks(2, 1, 43)
dev.off()
# refused sizes and outputs leave no device
n <- dev.count()
printer(width = 0)
printer(height = -1)
printer(file = "/nonexistent/dir/x.txt")
dev.count() == n
