# Dates at the far ends of the 64-bit day numbers: a day number or year
# that the calendar cannot convert without overflowing is missing, never a
# date wrapped round to the other end (a year of -25252734927764595 for
# day 2^63 - 2, or 1 January of year 2^63 - 2 turned into a day number of
# another date).  Expected dates from the Julian day number formulas.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
txt(td(c(4611686018427387903L, 9223372036854775806L, -9223372036854775806L, -2305843009213693952L, 4611686018427387904L)))
pairs(mdy(1, 1, c(12600000000000000L, -6000000000000000L, 9223372036854775806L, -9223372036854775806L, 12626367463885238L)))
pairs(.Call("time_easter", c(12600000000000000L, 9223372036854775806L, -9223372036854775806L)))
pairs(.Call("time_from_string", c("1/1/12600000000000000", "1/1/9223372036854775806"), "%m/%d/%Y", opts(), .time.zone.list))
pairs(.Call("time_from_month_day_index", 1L, 1L, 1L, c(12600000000000000L, 9223372036854775806L)))
# a far day in a zone with daylight rules, and moved by a year
txt(td(4602055499999284125L, zone = "us/eastern"))
pairs(.Call("time_rel_add", td(c(4602055499999284125L, 4611686018427387903L)), "+1yr", new("timeDate"), .time.zone.list))
