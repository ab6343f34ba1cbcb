# Zones: the rule data of built-in zones, zones defined in S (timeZoneS)
# and their failures, names in any case, and zone lists that are missing,
# empty or malformed.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
d <- .Call("S_get_timezone_data", "utc", .time.zone.list)
d$offset
names(d$rules)
length(d$rules$yearfrom) + length(d$rules$timeend)
d <- .Call("S_get_timezone_data", "newzealand", .time.zone.list)
d$offset
d$rules$yearfrom
d$rules$codestart
d$rules$xdaystart
.Call("S_get_timezone_data", "", .time.zone.list)
.Call("S_get_timezone_data", "atlantis", .time.zone.list)
# a zone of our own with the 2007 rule of the United States (codes from 1)
rules <- function(codestart = 3L, last = T) {
	r <- data.frame(yearfrom = 2007L, yearto = -1L, hasdaylight = 1L, dsextra = 3600L,
		monthstart = 3L, codestart = codestart, daystart = 0L, xdaystart = 8L, timestart = 7200L,
		monthend = 11L, codeend = 3L, dayend = 0L, xdayend = 1L)
	if(last) r$timeend <- 3600L
	r
}
zl <- list(mine = new("timeZoneS", offset = -18000L, rules = rules()),
	fixed = new("timeZoneS", offset = 19800L),
	upper = new("timeZoneC", name = "US/Eastern"),
	short = new("timeZoneS", offset = 0L, rules = rules(last = F)),
	badcode = new("timeZoneS", offset = 0L, rules = rules(codestart = 5L)),
	nobuiltin = new("timeZoneC", name = "us/easternx"))
dd <- .Call("S_get_timezone_data", "mine", zl)
unlist(dd)
# 11 March 2007 06:59:59 and 07:00:00 GMT
x <- td(17236, c(25199000, 25200000), format = "%02H:%02M:%02S %Z")
for(z in c("mine", "fixed", "upper")) {
	x@time.zone <- z
	print(.Call("time_to_string", x, opts(), zl))
}
# none of these resolves: a rules frame of 13 columns, a code of 5, a
# built-in name that does not exist, a name missing from the list
for(z in c("short", "badcode", "nobuiltin", "none")) print(is.null(.Call("S_get_timezone_data", z, zl)))
x@time.zone <- "short"
.Call("time_to_string", x, opts(), zl)
x@time.zone <- "badcode"
.Call("time_to_string", x, opts(), zl)
x@time.zone <- "utc"
.Call("time_to_string", x, opts(), NULL)
.Call("time_to_string", x, opts(), list(1, 2))
.Call("time_to_string", x, opts(), "utc")
.Call("time_to_string", x, opts(), list(utc = 1))
