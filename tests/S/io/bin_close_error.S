# A file that a binary reader or writer opened by name is closed again when
# the call fails, so the next call by that name reads from the start.
writeBin(c(-1, 1), "b6.bin", size = 2)
readBin("b6.bin", "integer", -1)
readBin("b6.bin", "integer", 1, size = 2)
readChar("b6.bin", 1)
readChar("b6.bin", -1)
readBin("b6.bin", "integer", 2, size = 2)
writeBin(1:2, "o.bin", size = 3)
writeBin(1:2, "o.bin", size = 1)
readChar("o.bin", 2)
# a size that fits no data is named, and nothing is read
readBin("b6.bin", "integer", 1, size = 0)
readBin("b6.bin", "integer", 1, size = -1)
readBin("b6.bin", "double", 1, size = 0)
readBin("b6.bin", "complex", 1, size = -1)
readBin("b6.bin", "integer", 1, size = 2)
