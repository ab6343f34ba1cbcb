# doc/functions.md names the S functions area by area: each name in
# backticks there must be a function (or object) of the session, apart from
# the language's words, classes, paths, settings and environment variables
# the text also names.
# When a function goes away or is renamed, this fails until the guide says so.
guide <- paste(getenv("VOREL_TEST_DIR"), "/../../../doc/functions.md", sep = "")
l <- readLines(guide)
# the last section is about Java's side, whose names are Java's
end <- grep("^## The engine inside a Java program", l)
length(end)
l <- l[1:(end - 1)]
pieces <- strsplit(paste(l, collapse = " "), "`")[[1]]
quoted <- pieces[seq(2, length(pieces), by = 2)]
named <- quoted[regexpr("^[A-Za-z.][A-Za-z0-9._]*$", quoted) > 0]
# names in capitals are environment variables
named <- named[regexpr("^[A-Z_]+$", named) < 0]
length(named) > 250
words <- c("if", "for", "while", "repeat", ".Data", "enter", "edit", "vi",
	"cluster", "mclust", "robustts", "na.method", ".Call",
	"timeDate", "timeSpan", "timeZoneC", "timeZoneS")
missing <- character(0)
for (f in named) if (!exists(f) && !any(f == words)) missing <- c(missing, f)
missing
