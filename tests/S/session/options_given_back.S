# Each option set and then given back with the value the setting call
# returned: the session is as it started, and the options it did not list
# at its start (NULL in the value given back) are gone from options() again.
start <- names(options())
settings <- list(audit = 1, audit.size = 10, compact = 5, completions = T, conflicts.ok = 1,
	continue = "... ", core.dump = T, digits = 3, echo = T, error = function() NULL,
	expressions = 100, free = 1, immediate = T, interactive = T, keep = "any", length = 20,
	memory = 1e12, object.depth = 5, object.size = 1e6, prompt = "$ ", scrap = 100, show = F,
	verbose = 1, verify = 1, warn = 1, width = 40)
for(n in names(settings)) {
	old <- options(settings[n])
	options(old)
	cat(n, ":", deparse(options(n)[[1]]), "\n")
}
length(options()) == length(start)
all(!is.na(match(names(options()), start)))
# What those options govern is as at the start: 7 digits, 80 columns,
# warnings collected, 256 nested expressions, no prompts and no log lines
# (interactive and verbose off again).
pi
1:30
log(-1)
f <- function(n) if(n > 0) f(n - 1) else "deep enough"
f(60)
# Several at once, given back at once.
old <- options(digits = 4, memory = 1e12, width = 30, scrap = 100)
pi
options(old)
pi
options("digits", "memory", "width", "scrap")
# NULL sets an option back to the value the session starts with.
options(digits = 3, object.size = 1e6, verify = 2)
options(digits = NULL, object.size = NULL, verify = NULL)
pi
options("object.size", "verify")
# A list whose names were given to it by names<-.
o <- list(5, 40)
names(o) <- c("digits", "width")
old <- options(o)
pi
1:15
options(old)
pi
# Given back, the options keep their places in options(): its order is as
# at the start.
identical(names(options()), start)
# A named vector sets the options its names give, as the list would.
old <- options(c(digits = 4, width = 30))
old
pi
options(old)
pi
identical(names(options()), start)
# One of its elements without a name: refused.
options(c(digits = 4, 30))
pi
