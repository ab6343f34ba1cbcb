# Files named by the user on the file programs: ps.file and laserjet.file
# write the first page to the named file and, unless every page goes to one
# file, each later page to a numbered file beside it (the number in front
# of the name, or in place of a run of "#"), never over an existing file;
# no page is lost.  Each file is read back by ghostscript (its text, page
# by page) or, for the LaserJet, by its raster rows.
text <- function(f) system(paste("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=-", f, "| tr -s ' ' '\\n' | grep -E '^(one|two|three)$'"), intern = T)
ljpages <- function(f) system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/../graphics/colours.py", sep = ""), "ljpages", f), intern = T)
pages <- function() { plot(1:3, main = "one"); plot(1:3, main = "two"); plot(1:3, main = "three") }
ps.file("x.ps")
pages()
dev.off()
text("x.ps")
text("2x.ps")
text("3x.ps")
# a file already there is left alone: page 2 goes to the next free number
cat("kept\n", file = "2y.ps")
ps.file("y.ps")
pages()
dev.off()
readLines("2y.ps")
text("3y.ps")
text("4y.ps")
# a run of "#" numbers every page; a folder is kept
ps.file("p##.ps")
pages()
dev.off()
text("p02.ps")
invisible(system("mkdir -p sub"))
ps.file("sub/z.ps")
pages()
dev.off()
text("sub/2z.ps")
# one file holds every page
ps.file("all.ps", onefile = T)
pages()
dev.off()
text("all.ps")
# LaserJet files: the name is the first argument
laserjet.file("x.pcl", resolution = 75)
pages()
dev.off()
ljpages("x.pcl")
ljpages("2x.pcl")
ljpages("3x.pcl")
laserjet.file("all.pcl", resolution = 75, onefile = T)
pages()
dev.off()
ljpages("all.pcl")
# a new session's one file starts afresh
laserjet.file("all.pcl", resolution = 75, onefile = T)
plot(1:3)
dev.off()
ljpages("all.pcl")
