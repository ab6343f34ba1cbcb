# A count in a dump beyond what the rest of the file holds (each value a
# line, raw data four to a line, each component at least three) ends the
# read with the end-of-file error before room is made for the values: no
# allocation of the count's size, whatever it claims.
h <- "## Dump S Version 4 Dump ##"
cat(h, "a", "character", "character", "1000000000000", "x", sep = "\n", file = "chr.dump")
cat(h, "a", "list", "list", "1000000000000", "numeric", "numeric", "1", "1", sep = "\n", file = "list.dump")
cat(h, "a", "numeric", "numeric", "1000000000000", "1.5", sep = "\n", file = "num.dump")
cat(h, "a", "raw", "raw", "4000000000000", "ff", sep = "\n", file = "raw.dump")
cat(h, "a", "list", "list", "1", "character", "character", "134217728", "y", sep = "\n", file = "inner.dump")
data.restore("chr.dump")
data.restore("list.dump")
data.restore("num.dump")
data.restore("raw.dump")
data.restore("inner.dump")
exists("a")
cat("character", "character", "1000000000000", "x", sep = "\n", file = "chr.put")
data.get("chr.put")
# counts the file holds still read, to the last line
cat(h, "a", "list", "list", "2", "character", "character", "2", "x", "y", "raw", "raw", "5", "04030201", "05",
    sep = "\n", file = "ok.dump")
data.restore("ok.dump")
a
