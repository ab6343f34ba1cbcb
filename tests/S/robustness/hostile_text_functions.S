# Text functions given inputs aimed at their own syntax.
#
# sprintf: a negative precision given through "*" is taken as no precision,
# as C takes it (it was written into the rebuilt conversion, "%.0-5f"); a
# "%c" whose code has a zero low byte would end the string and drop the rest
# of the result ("a%cb" with 0 gave "a"), so it is refused; a literal width
# beyond the limit is not called a '*' width.
sprintf("%.*f|", -5, 1)
sprintf("%*.*f|", -8, -2, 3.5)
sprintf("%.*s|", -1, "abc")
sprintf("%.*e|", c(2, -1), 1234.5)
sprintf("a%cb", 65)
sprintf("a%cb", 0)
sprintf("a%cb", 256)
sprintf("%2147483648d", 1)
sprintf("%.2147483648f", 1)
# POSIX patterns: the walk that chooses the subexpression spans recursed once
# or more for each byte of the whole match and ran off the stack on a long
# one (a bad-address signal ended the session); a span too long to walk now
# keeps the library's spans.
a5 <- paste(rep("a", 1e5), collapse = "")
for(p in c("(a+)+$", "(a*)*$")) {
	r <- regexpr(p, a5, subpattern = -1)
	s <- attr(r, "subpatterns")[[1]]
	print(c(r, attr(r, "match.length"), s, attr(s, "match.length")))
}
r <- regexpr("(a|aa)+$", a5)
c(r, attr(r, "match.length"))
nchar(gsub("(a)+", "<\\1>", a5))
strsplit(paste(a5, "b", a5, sep = ""), "(a+)+", extract = T)[[1]] == a5
# substitution: a later search sees the rest of the string on its own, and
# the word brackets never match at its first position (they matched there
# from the byte that followed alone, so every byte of a word was taken as a
# word start: "|a|b |c|d" for the first)
gsub("[[:<:]]", "|", "ab cd")
gsub("[[:<:]]|[[:>:]]", "|", "ab cd")
gsub("[[:<:]]a", "X", "aaa a")
gsub("[[:<:]](a)", "<\\1>", "aa a")
gsub(" |[[:<:]]", "|", "a b")
gsub("b[[:>:]]", "X", "abb b")
# splitting at the empty pattern with a subpattern number that the match
# record has no place for (it was read from outside the record; a
# bad-address signal at times) is refused as for other patterns
strsplit("abab", "", subpattern = -2)
strsplit("abab", "", subpattern = 10)
strsplit("abab", "", subpattern = 1)
# time-date and time-span formats: a field wider than 10^6 fails its element
# (it was written, up to a gigabyte an element), and a format whose fields
# add up past options("object.size") is refused before it is written (it
# was built first: 16 GB and half a minute for the one below)
eng <- list(month.name = c("January", "February", "March", "April", "May", "June", "July",
	"August", "September", "October", "November", "December"),
	month.abb = c("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"),
	day.name = c("Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"),
	day.abb = c("Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"),
	am.pm = c("AM", "PM"), century = 1930L, zone = "utc")
td <- function(day, format) {
	x <- new("timeDate")
	x@.Data <- list(as.integer(day), integer(length(day)))
	x@format <- format
	x
}
tsp <- function(day, format) {
	x <- new("timeSpan")
	x@.Data <- list(as.integer(day), rep(1000L, length(day)))
	x@format <- format
	x
}
txt <- function(x) .Call("time_to_string", x, eng, .time.zone.list)
# 5 March 2001
txt(td(15039, "%Y|%6Y|%06m"))
nchar(txt(td(15039, "%1000000Y|")))
txt(td(15039, "%1000001Y|"))
txt(td(15039, "%10000000Y|"))
txt(td(c(15039, 0), paste(rep("%999999Y", 10000), collapse = "")))
.Call("tspan_to_string", tsp(3, "%5d|"))
nchar(.Call("tspan_to_string", tsp(3, "%1000000d|")))
.Call("tspan_to_string", tsp(3, "%9999999999d|"))
.Call("tspan_to_string", tsp(3, "%-9999999999d|"))
.Call("tspan_to_string", tsp(3, paste(rep("%999999d", 10000), collapse = "")))
