# scan and count.fields on lines ended by carriage returns alone (as old
# Macintosh programs write them) and with carriage returns inside lines:
# a carriage return that is not part of a CR/LF pair ends its line, so the
# fields on either side stay apart instead of being joined into one number
# or text, and records, skipped lines, flushed lines and field counts go by
# those lines; CR/LF line ends read as before.  A component no field can
# be read into is named as such before anything is read.
cat("1 2\r3 4\r5 6\r", file = "cr.txt", sep = "")
scan("cr.txt")
scan("cr.txt", list(0, 0))
count.fields("cr.txt")
scan("cr.txt", list(0, 0), skip = 1)
scan("cr.txt", 0, skip = 2)
cat("1 2 x3 4 y", file = "crflush.txt", sep = "")
scan("crflush.txt", list(0, 0), flush = T)
cat("1 23", file = "crshort.txt", sep = "")
scan("crshort.txt", list(0, 0))
cat("1 2\r\n3 4\r\n", file = "crlf.txt", sep = "")
scan("crlf.txt")
count.fields("crlf.txt")
cat("1\r2\r3", file = "cr3.txt", sep = "")
scan("cr3.txt")
scan("cr3.txt", "")
# with a separator, and the last line ended by CR/LF
cat("a,1\rb,2\r\n", file = "crsep.txt", sep = "")
scan("crsep.txt", "", sep = ",")
scan("crsep.txt", list("", 0), sep = ",")
count.fields("crsep.txt", sep = ",")
# a quoted field cannot run over a line end
cat("\"x\ry\" z\r\n", file = "crq.txt", sep = "")
scan("crq.txt", "")
# components of modes no field can be read into
cat("1 2\n", file = "two.txt", sep = "")
scan("two.txt", list(0, sum))
scan("two.txt", list(0, quote(x + 1)))
scan("two.txt", list(0, list(1)))
