# Values at the seam between S and Java: texts as Java holds them and back,
# integers at and past the ends of Java's types, numbers bit for bit.
java.attach.class.path("../../fixtures/java")
cps <- function(x) java.call("JFix", "codePoints", "(Ljava/lang/String;)[I", list(x))
echo <- function(x) java.call("JFix", "t", "(Ljava/lang/String;)Ljava/lang/String;", list(x))
made <- function(x) java.call("JFix", "fromCodePoints", "([I)Ljava/lang/String;", list(x))
# UTF-8 to Java: e-acute 233, two CJK characters 28450 23383, an emoji
# (outside the BMP) 128512 with the text after it kept
cps("\303\251")
cps("\346\274\242\345\255\227")
cps("\360\237\230\200")
cps("a\360\237\230\200b\360\240\200\200c")
java.call("JFix", "length", "(Ljava/lang/String;)I", list("\360\237\230\200"))
# bytes of no UTF-8 sequence (Latin-1, a cut emoji) are their Latin-1 characters
cps("a\351b")
cps("\360\237\230")
cps("")
# the same bytes come back, one string or many
s <- c("", "\303\251", "\346\274\242\345\255\227", "\360\237\230\200", "x\360\237\230\200y\360\240\200\200")
for(x in s) print(identical(echo(x), x))
identical(java.call("JFix", "ta", "([Ljava/lang/String;)[Ljava/lang/String;", list(s)), s)
cps(java.call("JFix", "showObjects", "([Ljava/lang/Object;)Ljava/lang/String;", list(list(s[4]))))
# texts made in Java arrive as UTF-8, whichever way they are declared
made(c(128512L, 233L, 65L)) == "\360\237\230\200\303\251A"
java.call("JFix", "fromCodePointsArray", "([I)[Ljava/lang/String;", list(c(128512L, 27721L))) ==
	c("\360\237\230\200\346\261\211", "", "\360\237\230\200\346\261\211\360\237\230\200\346\261\211")
java.call("JFix", "fromCodePointsObject", "([I)Ljava/lang/Object;", list(128512L)) == "\360\237\230\200"
# U+0000 and a lone surrogate come as the bytes that take them back to Java
z <- made(c(65L, 0L, 66L)); z == "A\300\200B"; cps(z)
z <- made(55357L); z == "\355\240\275"; cps(z)
# an exception's text keeps its characters
java.call("JFix", "exceptionText", "(Ljava/lang/String;)Ljava/lang/String;", list("\360\237\230\200 went wrong"))
# long texts: 10^6 bytes each way
big <- paste(rep("\303\251", 5e5), collapse = "")
java.call("JFix", "length", "(Ljava/lang/String;)I", list(big))
identical(echo(big), big)
u <- java.call("JFix", "repeated", "(Ljava/lang/String;I)Ljava/lang/String;", list("\360\237\230\200", 250000L))
identical(u, paste(rep("\360\237\230\200", 250000), collapse = ""))
# an NA string crosses as its text (no NA translation)
echo(NA)
# int and short take the values that fit; NA goes as its low bits
java.call("JFix", "i", "(I)I", list(2^31 - 1))
java.call("JFix", "i", "(I)I", list(-2^31))
java.call("JFix", "i", "(I)I", list(NA))
java.call("JFix", "s", "(S)S", list(32767L))
java.call("JFix", "ia", "([I)[I", list(c(-2147483648L, 2147483647L, NA)))
# ... and refuse the rest instead of keeping their low bits
java.call("JFix", "i", "(I)I", list(2^31))
java.call("JFix", "i", "(I)I", list(-2^31 - 1))
java.call("JFix", "i", "(I)I", list(2^32 + 5))
java.call("JFix", "i", "(I)I", list(Inf))
java.call("JFix", "s", "(S)S", list(32768L))
java.call("JFix", "s", "(S)S", list(-32769L))
java.call("JFix", "ia", "([I)[I", list(c(1, 2^32 + 3, NA)))
java.call("JFix", "sa", "([S)[S", list(c(1L, -40000L)))
java.call("JFix", "show", "(ZBCSIJFDLjava/lang/String;)Ljava/lang/String;", list(T, rawFromHex("01"), "a", 1L, 3e9, 1L, 1, 1, "s"))
java.call("JFix", "showObjects", "([Ljava/lang/Object;)Ljava/lang/String;", list(list(1L, as.integer(2^40))))
# long: 64 bits each way, past 2^53
java.call("JFix", "j", "(J)J", list(9007199254740993L))
java.call("JFix", "ja", "([J)[J", list(c(9007199254740993L, -9223372036854775807L, NA)))
# doubles bit for bit: NA, NaN, infinities, -0, the smallest subnormal, a normal
d <- c(NA, NaN, Inf, -Inf, -0, 4.940656458412465e-324, 2.2e-308, 1)
b <- java.call("JFix", "bits", "([D)[J", list(d))
b
identical(java.call("JFix", "bits", "([D)[J", list(java.call("JFix", "da", "([D)[D", list(d)))), b)
identical(java.call("JFix", "bits", "([D)[J", list(java.call("JFix", "d", "(D)D", list(d[1])))), b[1])
java.call("JFix", "floatBits", "(F)I", list(1.401298464324817e-45))
# -0 made in Java keeps its sign both ways
z <- java.call("java/lang/Math", "copySign", "(DD)D", list(0, -1)); 1/z
java.call("JFix", "bits", "([D)[J", list(c(z, java.call("JFix", "d", "(D)D", list(z)))))
# vectors with attributes are refused by the coercion to a plain vector
java.call("JFix", "da", "([D)[D", list(c(a = 1, b = 2)))
java.call("JFix", "ia", "([I)[I", list(matrix(1:4, 2)))
java.call("JFix", "da", "([D)[D", list(as.vector(matrix(1:4, 2))))
