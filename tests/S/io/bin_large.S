# readBin of native-order numbers read straight into the result in large
# pieces: counts around the pieces (256 KB) and around four elements, fewer
# elements in the file than asked, a partial last element, a read after
# buffered ones on an open connection, and the layouts read through a
# conversion (big-endian, 4-byte singles) beside those read directly
# (8-byte integers, complex).  The files are packed by Python's struct
# (bin_large.py), element i (from 0) being v(i) = (i %% 1000) / 4 - 100.
invisible(system(paste("/usr/bin/python3", paste(getenv("VOREL_TEST_DIR"), "/bin_large.py", sep = ""), "write")))
v <- function(i) (i %% 1000) * 0.25 - 100
check <- function(x, want) c(length(x), length(x) == length(want) && all(x == want))
for (n in c(1, 3, 4, 5, 32767, 32768, 32769, 65537, 100000))
	print(check(readBin("d100k", "double", n), v(0:(n - 1))))
check(readBin("d100k", "double", 200000), v(0:99999))
check(readBin("d40k", "double", 50000), v(0:39999))
check(readBin("d40k3", "double", 1000000), v(0:39999))
check(readBin("dpiece", "double", 40000), v(0:32767))
check(readBin("dpiece", "double", 32768), v(0:32767))
f <- file("d100k", "rb")
check(readBin(f, "double", 3), v(0:2))
check(readBin(f, "double", 50000), v(3:50002))
check(readBin(f, "double", 100000), v(50003:99999))
close(f)
check(readBin("dbig", "double", 100000, endian = "big"), v(0:99999))
check(readBin("dbig", "double", 32769, endian = "swap"), v(0:32768))
check(readBin("f4", "single", 100000), v(0:99999))
check(readBin("f4", "single", 100000, output = "double"), v(0:99999))
check(readBin("i8", "integer", 100000, size = 8), 0:99999 - 50000)
check(readBin("i8", "integer", 4, size = 8), 0:3 - 50000)
z <- readBin("c16", "complex", 60000)
check(z, v(0:49999) - v(0:49999) * 1i)
