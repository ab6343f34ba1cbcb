# writeLines copies each string, its length found and its newlines counted
# in the same pass: strings with newlines inside, empty ones, newlines
# alone, strings longer than half a chunk and longer than a chunk, written
# with separators of none, one and several characters, with and without
# newlines in them, to files and through a pipe; Python builds the same
# strings and checks every byte (lines_write_oracle.py).
base <- paste(rep("abcdefghij\n", 200), collapse = "")
i <- 1:3000
j <- 1:500
x <- c(substring(base, 1, (i * 37) %% 300), "", "\n", "\n\n", "", "x",
	paste(rep("0123456\n89", 70000), collapse = ""), paste(rep("y", 1500000), collapse = ""), "z\n",
	substring(base, 1, (j * 53) %% 250))
seps <- c("\n", "", ", ", "\n\n", "ab\ncd", paste(paste(rep("-", 100), collapse = ""), "\n", sep = ""))
for (k in 1:length(seps)) writeLines(x, paste("w", k, ".txt", sep = ""), sep = seps[k])
writeLines(x, pipe("cat > p1.txt"))
writeLines(x, pipe("cat > p5.txt"), sep = seps[5])
system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/lines_write_oracle.py", sep = ""), "check"), intern = T)
# read back, the lines are the strings' lines
y <- readLines("w1.txt")
length(y) == length(x) + sum(nchar(x) - nchar(gsub("\n", "", x)))
