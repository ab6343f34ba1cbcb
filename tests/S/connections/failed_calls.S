# A call typed at the prompt that opened its file for itself and then
# failed leaves the file closed: the next call naming the file starts at
# its first line, not where the failed call stopped.
writeLines(c("one", "two", "three"), "lines.txt")
readLines("lines.txt", NA)
isOpen("lines.txt")
readLines("lines.txt")
readLines("lines.txt", 2.5)
writeRaw(as.numeric(1:4), "four.bin")
readRaw("four.bin", numeric(0), 1e15)
isOpen("four.bin")
readRaw("four.bin", numeric(0), 2)
# a missing count is refused, not read as "everything"
readRaw("four.bin", numeric(0), NA)
readRaw("four.bin", numeric(0), 1e30)
readRaw("four.bin", numeric(0), 3)
# the same failure inside a function (closed by the frame's exit action)
f <- function(n) readLines("lines.txt", n)
f(NA)
f(1)
# closed connections are refused by name
tc <- textConnection(c("a", "b"))
readLines(tc, 1)
close(tc)
readLines(tc)
pushBack("x", tc)
con <- file("lines.txt", "r")
close(con)
pushBack("x", con)
# descriptors are checked whole: NA and values beyond 32 bits are not
# taken for descriptors 2147483647 or 1
fdConnection(NA)
fdConnection(4294967297, "w")
fdConnection(-1)
# a seek origin other than 0, 1, 2 is named as such
con <- file("lines.txt", "r")
seek(con, c(0, 5))
seek(con, c(2, 0))
readLines(con, 1)
# moving back by lines: from beyond the end, or with NA, is refused and
# the position stays where it was
backupLines(con, 0, 1000)
backupLines(con, NA)
seek(con)
backupLines(con, 1)
backupLines(con, 0, 6, text = T)
close(con)
backupLines(textConnection("a"), 0, 0)
# the prefix of a unique name is cut to five characters, a letter kept whole
u <- uniqueFileName("\303\251t\303\251s\303\251x", ".")
substring(u, 1, 10)
