# Whole numbers of a dump beyond 64 bits are damaged fields, not the
# largest integer; numbers in range still read.
h <- "## Dump S Version 4 Dump ##"
cat(h, "a", "integer", "integer", "1", "99999999999999999999999", sep = "\n", file = "big.dump")
cat(h, "a", "integer", "integer", "1", "-99999999999999999999999", sep = "\n", file = "small.dump")
cat(h, "a", "integer", "integer", "99999999999999999999999", "1", sep = "\n", file = "long.dump")
cat(h, "a", "integer", "integer", "2", "9223372036854775806", "-9223372036854775807", sep = "\n", file = "ok.dump")
data.restore("big.dump")
exists("a")
data.restore("small.dump")
exists("a")
data.restore("long.dump")
exists("a")
data.restore("ok.dump")
a
