# Text files with a NUL byte inside a line.  Every line reader ends the
# line at the NUL and says so, once for a file read from line to line; the
# text after the NUL on that line is dropped and the next line is read
# whole.  (scan once joined the text after the NUL to the next line's
# first field, reading "b1" from these lines, count.fields counted the two
# lines as one, parse(file = ) and readLines dropped the rest of the line
# without a word, and the standard input's reader joined the next line to
# the statement before the NUL.)
invisible(system("printf 'a b\\000c d\\n1 2\\n' > nul.txt"))
scan("nul.txt", what = "")
count.fields("nul.txt")
scan("nul.txt", what = list("", ""))
readLines("nul.txt")
readLines(file("nul.txt"), n = 1)
# a NUL first on a line leaves an empty line; one in a last line without
# its newline ends that line too
invisible(system("printf '\\000x\\n3 4\\n5\\0006' > edge.txt"))
readLines("edge.txt")
scan("edge.txt")
count.fields("edge.txt")
# many lines with NUL bytes: one warning
invisible(system("for i in 1 2 3 4 5 6 7 8 9 10; do printf '%s\\000z\\n' $i; done > many.txt"))
scan("many.txt")
# a script: the statement after the NUL is dropped, with the warning, and
# the next line is parsed on its own
invisible(system("printf 'x <- 1\\000y <- 2\\nz <- 3\\n' > nul.S"))
parse(file = "nul.S")
# the same lines on the standard input of a session
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
invisible(system("mkdir -p sub/.Data; printf 'x <- 1\\000y <- 2\\nz <- 3\\nls()\\nx + z\\n' > sub/in.S"))
cat(system(paste("cd sub &&", vorel, "< in.S 2>&1"), intern = T), sep = "\n")
# A line of many statements: the rest of the line after each statement is
# read where it lies (it was copied for every statement and the copies kept
# until the parse ended, so 40000 statements on one line of 80 KB took
# 1.6 GB).  The session runs with its memory bounded (not under the address
# checker, whose shadow memory needs more).
invisible(system("mkdir -p many/.Data"))
writeLines(c(paste(rep("1", 40000), collapse = ";"), "2"), "many/st.S")
writeLines(c("p <- parse(file = \"st.S\")", "length(p)", "p[[40000]]", "p[[40001]]",
	"q <- parse(text = readLines(\"st.S\"))", "length(q)", "q[[40001]]"), "many/in.S")
cat(system(paste("cd many && if ! ldd", vorel, "| grep -q asan; then ulimit -v 1000000; fi;", vorel, "< in.S 2>&1"), intern = T), sep = "\n")
# The same on the standard input: the statements after each ";" are read
# where they lie (the rest was copied for each one, so a long line took
# time growing with the square of its length); a statement that goes on
# to the next line, a ";" inside a string and a syntax error part way
# along a line (which drops the rest of that line) read as before (the
# count of lines overall in the error report is left out).
writeLines(c(paste(c(rep("invisible(0)", 20000), "\"done\""), collapse = "; "),
	"a <- 1; b <- (2 +", "3); a + b; \"x;y\"; c(a,", "b)", "1 +; 4", "5; 6"), "many/in2.S")
cat(system(paste("cd many &&", vorel, "< in2.S 2>&1 | sed 's/ (line [0-9]* overall)//'"), intern = T), sep = "\n")
