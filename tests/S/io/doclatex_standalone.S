# docLatex(standalone = T): a whole LaTeX document that pdflatex compiles,
# whose titles and names print as they are written although they hold
# TeX's special characters; the text read from a help file keeps its code
# quotes, written through the table's \Co.
tab <- c("\\newline", "", "", "",
	"\\Co", "\\Co", "", "",
	"DESCRIPTION", "\\Paragraph{Description}\n", "", "")
itab <- c("DESCRIPTION", "DESCRIPTION", "", "", "USAGE", "USAGE", "", "")
tex <- function(f) system(paste("pdflatex -interaction=nonstopmode -halt-on-error", f, "> /dev/null 2>&1; echo $?"), intern = T)
text <- function(f) cat(system(paste("pdftotext", f, "- | tr -d '\\f' | grep -v '^$'"), intern = T), sep = "\n")
cat("USAGE:\n        `x %*% y'\nDESCRIPTION:\n        The product of `x' and `y_2', `{a} $b$ #1 & ~c^2 \\\\n'.\n",
	file = "mm.txt", sep = "")
d <- docInput("mm.txt", itab)
d$DESCRIPTION
odd <- list(ARGUMENTS = list(x = "a matrix", "%*%" = "an operator", "a_b$c" = "a component",
	"{[[}" = "braces", "{" = "opens", "}" = "closes", "#&~^\\" = "the rest"),
	"na_me 50%" = "a section", "sec{" = "unbalanced", list("unnamed"))
docLatex("%*%", "Matrix Product: 50% of a_b$c {d} #1 & ~ ^ \\ \"q\" 'a' `b` -- end", c(d, odd), "mm.tex", tab, standalone = T)
tex("mm.tex")
text("mm.pdf")
# the header is copied whole from SHOME, before the document's beginning
h <- readLines(paste(getenv("SHOME"), "/texlib/beginDoc.tex", sep = ""))
all(readLines("mm.tex")[seq(along = h)] == h)
cat(readLines("mm.tex")[length(h) + 1:2], sep = "\n")
# a title that is a lone brace, a section of text only
docLatex("{", "Grouping", list(DETAILS = "Braces group expressions."), "br.tex", tab, standalone = T)
tex("br.tex")
text("br.pdf")
# without standalone the environment is written alone
docLatex("{", "Grouping", "x", "part.tex", tab)
readLines("part.tex")[1]
# titles, names and text holding "}{", an unbalanced brace and every TeX
# special character: written in their escaped forms, so the document
# compiles and each shows as typed (a title holding "}{" once split between
# the environment's two arguments, and a "%" in the text hid the rest of its
# line); the help text's quotes and dashes are set as LaTeX sets prose
sp <- "a}{b {c \\ 50% #1 & $x$ y_2 ^ ~ \"q\" 'a' `b` -- end"
docLatex("x}{y", sp, list(DETAILS = c(sp, "after"), "n}{m %" = "t", ARGUMENTS = list("a}{b" = sp, "{" = "u")),
	"sp.tex", tab, standalone = T)
tex("sp.tex")
text("sp.pdf")
x <- readLines("sp.tex")
cat(grep("Helpfile|Paragraph|item", x[-(1:match("\\begin{document}", x))], value = T), sep = "\n")
