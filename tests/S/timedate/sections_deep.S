# Optional sections of input formats nested very deeply, or never closed:
# read like shallow ones, in bounded stack and time.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
p <- function(s, f) pairs(.Call("time_from_string", s, f, opts(), .time.zone.list))
q <- function(s, f) pairs(.Call("tspan_from_string", s, f))
n <- 50000
dashes <- paste(rep("-", n), collapse = "")
deep <- paste(c(rep("[-", n), "%m", rep("]", n)), collapse = "")
p(c("2000", paste("2000", dashes, "3", sep = ""), "2000-3"), paste("%Y", deep, sep = ""))
colons <- paste(rep(":", n), collapse = "")
q(c("5", paste("5", colons, "3", sep = "")), paste(c("%d", rep("[:", n), "%H", rep("]", n)), collapse = ""))
unclosed <- paste(rep("[", 200000), collapse = "")
p("2000", paste("%Y", unclosed, sep = ""))
q("5", paste("%d", unclosed, sep = ""))
# each section matched, then given up by the one around it
given.up <- paste(c("%Y", rep("[x", n), rep("]y", n)), collapse = "")
p(paste(c("2000", rep("x", n)), collapse = ""), given.up)
