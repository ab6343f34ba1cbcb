f <- function(x) f(1) + g(f(2))
findCalls(f, "f")
findCalls(f, "g")
h <- function(x) { f(x) <- 3; y <- f(2); f(x[1]) <<- 4; x }
findCalls(h, "f", replacement = T)
findCalls(h, "f", calls = T, replacement = T)
findCalls(h, "f", calls = T)
findCalls(h, "nothing", calls = T)
findCalls(3, "f")
r <- .C("S_mktempseq", "out.###", 0:0)
r[[1]]
r <- .C("S_mktempseq", "out.###", 0:0)
r[[1]]
r <- .C("S_mktempseq", "out.###", 7:7)
r[[1]]
r[[2]]
r <- .C("S_mktempseq", "out.##", 120:120)
r[[1]]
r[[2]]
r <- .C("S_mktempseq", "none", 0:0)
r[[1]]
r <- .C("S_mktempx", "tmpXXXXXXX")
substring(r[[1]], 1, 4)
.Call("S_fileModTimes", c(r[[1]], "out.001")) > 0
.Call("S_fileModTimes", "no.such.file")
r <- .C("S_seq_dates", 5:5, 2:2, 1:1, 0:0, c(1:1, 31:31, 2001:2001), 0:0, c(1:1, 1:1, 2001:2001), rep.int(0:0, 5))
r[[8]]
r <- .C("S_seq_dates", -4:-4, 2:2, 1:1, 0:0, c(3:3, 31:31, 2004:2004), 0:0, c(1:1, 1:1, 2001:2001), rep.int(0:0, 4))
r[[8]]
r <- .C("S_seq_dates", 0:0, 1:1, 10957:10957, 0:0, c(1:1, 1:1, 1970:1970), 0:0, c(1:1, 1:1, 2000:2000), rep.int(0:0, 3))
r[[1]]
r[[8]]
2440588 + r[[8]][2]
system("echo out; exit 1", intern = T)
system("exit 1", intern = T, stop.on.error = T)
system("exit 2")
.C("S_LoadDate", "")[[1]]
.C("S_BuildNumber", "")[[1]]
.C("S_S_symbol", "abcdefgh", "")[[2]]
.Internal(version(), "S_version", T, 0)
r <- .C("S_set_try_java_swap", 5:5)
r[[1]]
r <- .C("S_set_try_java_swap", -1:-1)
r[[1]]
r <- .C("S_set_try_java_swap", 0:0)
