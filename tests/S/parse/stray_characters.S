# Characters pasted into scripts that no rule of the lexer knows (control
# characters, DEL, a backslash outside a string, bytes of typographic
# quotes, dashes and Unicode spaces) are syntax errors reported on their
# own line; the next line is read on its own.  (A line ending in such a
# character used to run on into the next line, which was lost with the
# error.)
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
invisible(system("mkdir -p sub/.Data"))
session <- function(bytes) {
	system(paste("printf '", bytes, "' > sub/in.S", sep = ""))
	cat(system(paste("cd sub &&", vorel, "< in.S 2>&1"), intern = T), sep = "\n")
}
session("\\020\\n2+2\\n3+3\\n")
session("x <- 1\\020\\n2+2\\nx\\n")
session("x <- \\342\\200\\234a\\342\\200\\235\\n2+2\\n")
session("y <- 1 + 1\\\\\\n2+2\\n")
session("{\\n  y <- 1\\177\\n  2\\n}\\n3\\n")
session("f(1,\\001\\n2)\\n3\\n")
# a no-break space, an en dash and an em space (each is named whole, with
# its code point)
session("x <- 1\\302\\240\\n2+2\\n")
session("y <- 3 \\342\\200\\223 1\\n2+2\\n")
session("z <- 3\\342\\200\\203+ 1\\n2+2\\n")
# the same for a "," outside every bracket (a call's closing parenthesis
# deleted, a line cut short), which no following line can make right
session("x <- c(1, 2),\\n2+2\\n")
# each control character but tab, newline, carriage return and form feed
# (and NUL), then DEL and a lone byte above 0x7F, at the end of a line
invisible(system(paste("cd sub && for c in 001 002 003 004 005 006 007 010 013 016 017 020 021 022",
	"023 024 025 026 027 030 031 032 033 034 035 036 037 177 200 240 327 377; do printf \"1\\\\$c\\\\n$c\\\\n\";",
	"done > in.S")))
cat(system(paste("cd sub &&", vorel, "< in.S 2>&1"), intern = T), sep = "\n")
# the same lines through parse(file = ) and parse(text = ): the whole parse
# is refused, naming the line
writeLines("x <- 1\020", "ctl.S")
parse(file = "ctl.S")
parse(text = c("x <- 1", "y <- 2\020", "z <- 3"))
# a tab and a form feed are blanks; a carriage return before the newline
# ends the line
invisible(system("printf '1\\t+\\f1\\r\\n2\\r\\n' > blanks.S"))
parse(file = "blanks.S")
session("1\\t+\\f1\\r\\n2\\r\\n")
# carriage returns alone as line ends (an old Macintosh file) leave one
# line holding them, refused by name (a file's were dropped, joining the
# text on either side: this file parsed as 1 + 12 + 2)
invisible(system("printf '1+1\\r2+2\\r' > cr.S"))
parse(file = "cr.S")
session("1+1\\r2+2\\r\\n3\\n")
# a carriage return inside a string is kept; the one of a CR/LF pair goes
invisible(system("printf 's <- \"a\\rb\\r\\nc\"\\r\\n' > crstr.S"))
eval(parse(file = "crstr.S"))
s
# a line holding a NUL byte ends at it, with a warning; a statement left
# incomplete there is an error on that line (it went on with the next
# line: this session printed 5, from 1 + 2 + 2); one complete there runs
session("1 +\\000 1\\n2+2\\nx <- 3\\000y <- 4\\nx\\n")
invisible(system("printf 'f(1,\\000 2)\\n3\\n' > nul.S"))
parse(file = "nul.S")
# a UTF-8 byte-order mark at the start of a script is skipped (it was an
# error on the first line)
session("\\357\\273\\277w <- 1\\nw\\n2+2\\n")
# a line of 10^6 characters parses; a single token longer than 8191
# characters is refused (the rest of its line goes with it)
writeLines(c(paste("x <- c(", paste(rep("1", 5e5 - 4), collapse = ","), ")", sep = ""), "length(x)",
	paste(paste(rep("y", 1e4), collapse = ""), "<- 1; 5"), "2+2"), "sub/in.S")
nchar(readLines("sub/in.S"))
# The long line with the consistency checks on, which validate the
# statement's tokens (each of them at every reduction took more than 7
# minutes for this line; a session that takes over two minutes is cut short
# and prints nothing), then the long token without them (its error would
# say that it turned them off)
cat(system(paste("cd sub && head -2 in.S | S_DEBUG=1 timeout 120", vorel, "2>&1"), intern = T), sep = "\n")
cat(system(paste("cd sub && tail -2 in.S | env -u S_DEBUG", vorel, "2>&1"), intern = T), sep = "\n")
