charToRaw("Hello")
rawFromHex("0a1f")
x <- charToRaw("AB")
x[2]
