# Scripts as users bring them: saved by a Windows editor (a UTF-8
# byte-order mark, CR/LF line ends), in UTF-16, in Latin-1, without a final
# newline, empty; read from the standard input, by parse(file = ) and as the
# engine's -i file.
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
invisible(system("mkdir -p sub/.Data"))
put <- function(bytes, file) invisible(system(paste("printf '", bytes, "' > sub/", file, sep = "")))
run <- function(cmd) cat(system(paste("cd sub &&", cmd, "2>&1"), intern = T), sep = "\n")
# a UTF-8 byte-order mark at the start is skipped, with LF and CR/LF line
# ends (it was an error on the first line)
put("\\357\\273\\277a <- 1\\nprint(a + 1)\\n", "bom.S")
put("\\357\\273\\277a <- 1\\r\\nprint(a + 2)\\r\\n", "bomcrlf.S")
run(paste(vorel, "< bom.S"))
run(paste(vorel, "< bomcrlf.S"))
parse(file = "sub/bom.S")
parse(file = "sub/bomcrlf.S")
con <- file("sub/bomcrlf.S")
parse(con)
# only there: one on a later line is an error on that line, named whole
put("1\\n\\357\\273\\2772\\n3\\n", "bom2.S")
run(paste(vorel, "< bom2.S"))
parse(file = "sub/bom2.S")
# the -i option's file likewise, CR/LF line ends too (each line was an
# error: "\r")
put("\\357\\273\\277i0 <- 7\\r\\ni1 <- i0 + 1\\r\\n", "init.S")
run(paste("echo i1 |", vorel, "-i init.S"))
# UTF-16, in either byte order, is refused by name and none of it runs
# (its bytes were read as names and NULs: Object "\377\376x" not found)
put("\\377\\376x\\000 \\000<\\000-\\000 \\0001\\000\\n\\000x\\000\\n\\000", "u16le.S")
put("\\376\\377\\000x\\000 \\000<\\000-\\000 \\0002\\000\\n\\000x\\000\\n", "u16be.S")
run(paste(vorel, "< u16le.S"))
run(paste(vorel, "< u16be.S"))
parse(file = "sub/u16le.S")
parse(file = "sub/u16be.S")
run(paste("echo 2+2 |", vorel, "-i u16le.S"))
# Latin-1 bytes in strings and comments are kept as they are
put("s <- \"caf\\351\" # caf\\351\\nf <- function() {\\n\\t# d\\351j\\340\\n\\t1\\n}\\ncat(s, file = \"s.txt\")\\nf\\n",
	"lat1.S")
run(paste(vorel, "< lat1.S | od -c"))
run("od -c s.txt")
# no final newline, an empty script, one of a byte-order mark alone
put("a <- 3\\na * 2", "nofinal.S")
put("a <- 4\\r\\na * 2", "crlfnofinal.S")
put("", "empty.S")
put("\\357\\273\\277", "bomonly.S")
for(f in c("nofinal.S", "crlfnofinal.S", "empty.S", "bomonly.S")) {
	run(paste(vorel, "<", f))
	print(parse(file = paste("sub/", f, sep = "")))
}
# a string of 10^6 characters reads whole; a name or a number longer than
# 8191 characters is an error on its line
writeLines(c("x <- 1", paste("s <- \"", paste(rep("a", 1e6), collapse = ""), "\"", sep = ""), "nchar(s)",
	paste(b <- paste(rep("b", 8191), collapse = ""), " <- 5; nchar(\"", b, "\") + ", b, sep = ""),
	paste(rep("b", 8192), collapse = ""),
	paste(rep("9", 1e5), collapse = ""), "2+2"), "sub/long.S")
run(paste(vorel, "< long.S"))
parse(file = "sub/long.S")
# a NUL byte in the -i file ends its line, with a warning, as on the
# standard input and in parse(file = ): the lines after it run (they were
# dropped without a word, so n0 and n1 were not found)
put("n0 <- 1\\000junk\\nn1 <- 2\\n", "nulinit.S")
run(paste("printf 'n0\\nn1\\n' |", vorel, "-i nulinit.S"))
# a statement cut at the NUL is an error on its line, and none of the file
# runs, as in parse(file = ) (the text after the NUL went, the rest of
# the file with it)
put("n2 <- 3\\nn3 <- 4 +\\000 1\\nn4 <- 5\\n", "nulinit2.S")
run(paste("printf 'n3\\nn4\\n' |", vorel, "-i nulinit2.S"))
parse(file = "sub/nulinit2.S")
# with ALWAYS_PROMPT set the standard input prompts though it is a pipe
# (the prompt and continuation prompt go to the message stream)
run(paste("printf '1 +\\n2\\n3\\n' | ALWAYS_PROMPT=", vorel))
run(paste("printf '1 +\\n2\\n3\\n' |", vorel))
# a folder given to -i is refused as parse(file = ) refuses it (nothing was
# said and the session went on without it); a FIFO no program writes to
# gives no text, as parse(file = ) reads it, where the session waited on it
# for ever
invisible(system("mkdir -p sub/initdir && rm -f sub/init.fifo && mkfifo sub/init.fifo"))
run(paste("echo 2+3 |", vorel, "-i initdir"))
parse(file = "sub/initdir")
run(paste("echo 2+4 | timeout 60", vorel, "-i init.fifo"))
parse(file = "sub/init.fifo")
