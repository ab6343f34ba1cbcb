# The field decoder on given texts: the fixture sets the decode state
# (unit -1 or -2, strict flag) and the decoders are called from S.
z <- dyn.load("../../fixtures/libfixffi.so")
dec <- function(text, unit = -1, strict = 0) invisible(.C("fixdecset", text, as.integer(unit), as.integer(strict)))
state <- function() .C("fixdecstate", s = integer(6))$s
deci <- function(sign = 1) .Fortran("deci00", v = 0:0, as.integer(sign))$v
decr <- function() .Fortran("decr00", v = as.single(0))$v
name <- function() .C("fixdecstr", 1:1, s = "")$s
str <- function() cat(.C("fixdecstr", 2:2, s = "")$s, "|\n", sep = "")
dec("  12, -3.5e2 NA x")
deci()
decr()
deci()
name()
dec("1.5e 3")
decr()
dec("0e5")
decr()
dec("-")
z <- deci()
state()[4]
z <- .C("fixdecclear")
dec(")")
deci(0)
dec("NAME")
.C("fixnafld", r = 0:0)$r
name()
dec("na,")
deci(0)
dec("-.5")
decr()
dec("1,,2")
c(deci(), deci(), deci())
dec("1,2", unit = -2)
c(deci(), deci())
dec("'it\"s' \"a\\\"b\" \"x\\ny\" plain")
str()
str()
str()
str()
str()
dec("12x")
deci()
state()
deci()
cat("after the pending error\n")
dec("5", strict = 1)
deci()
deci()
cat("after the end of input\n")
dec("abcdef")
.Fortran("decs00", 0:0, r = "xyz", 3:3)$r
dec("abcdef")
.Fortran("decs00", 1:1, r = "xyz", 3:3)$r
