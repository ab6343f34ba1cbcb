c(NaN, 0)
c(NaN, 10, 100)
charToRaw("Hello")
rawFromHex("0a1f")
