# The documentation filter with a small command table: help text read into
# sections and entries, then written as plain text and as LaTeX.
tab <- c("\\newline", "", "", "",
	"\\Co", "", "", "",
	"\\beginDoc", "", "", "TITLE",
	"\\endDoc", "", "", "TITLE")
# input table: section name, heading text, (unused), (unused)
itab <- c("ARGUMENTS", "ARGS", "", "", "DESCRIPTION", "DESCRIPTION", "", "")
options(width = 80)
lines.of <- function(f) {
	x <- readLines(f)
	cat(paste("|", x, "|", sep = ""), sep = "\n")
}
cat("DESCRIPTION:\n    Some text.\n", file = "d1.txt", sep = "")
d1 <- docInput("d1.txt", itab)
names(d1)
d1[[1]]
docOutput(d1, "o1.txt", tab)
lines.of("o1.txt")
cat("ARGS:\nx: the data\ny: more\n", file = "d2.txt", sep = "")
d2 <- docInput("d2.txt", itab)
names(d2)
names(d2[[1]])
d2[[1]]$x
d2[[1]]$y
docOutput(d2, "o2.txt", tab)
lines.of("o2.txt")
cat("USAGE:\n        the `sum' of `x' and \\`y'\n", file = "d3.txt", sep = "")
d3 <- docInput("d3.txt", itab)
d3[[1]]
docOutput(d3, "o3.txt", tab)
lines.of("o3.txt")
docOutput(list(NOTE = c("First.", "Second", "pre-", "fix")), "o4.txt", tab)
lines.of("o4.txt")
long <- paste(rep("w", 100), collapse = "")
docOutput(list(A = c(paste(rep("x", 66), collapse = ""), "abcde", long)), "o5.txt", tab)
lines.of("o5.txt")
tab2 <- c(tab, "HIDDEN", "", "", "IGNORE", "SHOWN", "", "", "TITLE")
docOutput(list(HIDDEN = "gone", SHOWN = "kept", OTHER = "text"), "o6.txt", tab2)
lines.of("o6.txt")
docOutput(d1, "o7.txt", tab[1:6])
cat("\\beginDoc:\nA:\n    x\n", file = "d4.txt", sep = "")
names(docInput("d4.txt", itab))
cat("A:\n    x\n\\beginDoc:\n", file = "d5.txt", sep = "")
docInput("d5.txt", itab)
cat("A:\n    one\n\n    two\n\\endDoc:\n    after\n", file = "d6.txt", sep = "")
docInput("d6.txt", itab)
docLatex("T1", "T2", d2, "l1.tex", tab)
lines.of("l1.tex")
tab3 <- c(tab, "DESCRIPTION", "\\section{Description}\n", "\\end{Description}\n", "")
docLatex("T1", "T2", d1, "l2.tex", tab3)
lines.of("l2.tex")
docInput("d1.txt", c(itab, "X", "DESCRIPTION", "", ""))
# a section that is not a list (a matrix, a factor) is written as its text;
# headings are the list's names however they were given
docOutput(list(A = matrix(1:4, 2), F = factor(c("u", "v", "u"))), "o8.txt", tab)
lines.of("o8.txt")
x <- list("one", "two")
names(x) <- c("FIRST", "SECOND")
docOutput(x, "o9.txt", tab)
lines.of("o9.txt")
docLatex("T1", "T2", c(x, list(M = matrix(1:2, 1))), "l3.tex", tab)
lines.of("l3.tex")
