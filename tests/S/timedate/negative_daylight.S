# A zone whose daylight amount is negative ("singapore", 7.5 hours east of
# GMT up to 1981, through a year-long rule that ends at midnight of
# 31 December): local readings of the last half hour of a year go to the
# instant they at, as text and through time_to_zone, and every instant of
# that half hour reads back from its own text.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
fmt <- "%Y-%m-%d %H:%M:%S"
sg <- function(s) .Call("time_from_string", s, fmt, opts("singapore"), .time.zone.list)
at <- function(x, zone) { x@format <- "%Y-%02m-%02d %02H:%02M:%02S"; x@time.zone <- zone; txt(x) }
local <- c("1970-12-31 23:29:59", "1970-12-31 23:30:00", "1970-12-31 23:59:59",
	"1971-01-01 00:00:00", "1981-12-31 23:15:00", "1981-12-31 23:30:00", "1982-01-01 00:00:00")
g <- sg(local)
at(g, "utc")
at(g, "singapore")
# GMT 15:45, 16:00 and 16:15 on 31 December 1970: shown and read back
x <- td(4017, c(56700000L, 57600000L, 58500000L), zone = "singapore", format = "%Y-%02m-%02d %02H:%02M:%02S")
l <- txt(x)
l
pairs(sg(l))
# a stored reading of 23:45 taken as Singapore time
at(.Call("time_to_zone", td(4017, 85500000L), "singapore", .time.zone.list), "utc")
# the rule of a year is the rule of the local year: Singapore's 8 hours
# begin at its own midnight, 16:00 GMT on 31 December 1981, and Perth's
# daylight time of 1991-92 (a rule ending on 1 January) holds through the
# morning of 1 January 1992 (GMT 15:30, 16:00 and 23:30 on 31 December)
x <- td(8035, c(55800000L, 57600000L, 84600000L), zone = "singapore", format = "%Y-%02m-%02d %02H:%02M:%02S")
txt(x)
x <- td(11687, c(55800000L, 57600000L, 84600000L), zone = "aust/western", format = "%Y-%02m-%02d %02H:%02M:%02S")
txt(x)
pairs(.Call("time_from_string", txt(x), fmt, opts("aust/western"), .time.zone.list))
