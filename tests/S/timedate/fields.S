# Calendar fields of time-dates in their zones, time-dates built from
# fields, weekday indices and Easter, and stored clocks read as the wall
# clock of another zone.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
x <- td(c(0, 0, NA), c(0, 86400500, 0))
unlist(.Call("time_to_month_day_year", x, .time.zone.list))
unlist(.Call("time_to_hour_min_sec", x, .time.zone.list))
unlist(.Call("time_to_year_day", td(c(14975, -75713)), .time.zone.list))
.Call("time_to_weekday", td(c(0, 3653, -75714)), .time.zone.list)
x@time.zone <- "us/eastern"
unlist(.Call("time_to_month_day_year", x, .time.zone.list))
unlist(.Call("time_to_hour_min_sec", x, .time.zone.list))
.Call("time_to_weekday", ts(1), .time.zone.list)
.Call("time_to_month_day_year", 1, .time.zone.list)
x@time.zone <- "mars"
.Call("time_to_weekday", x, .time.zone.list)
.Call("time_to_year_day", x, .time.zone.list)
# building time-dates
pairs(mdy(c(2, 9, 9, 1, NA), c(29, 14, 13, 1, 1), c(2001, 1752, 1752, 1960, 2000)))
.Call("time_from_month_day_year", 1:2, 1:2, 1L)
.Call("time_from_month_day_year", "a", 1L, 1L)
pairs(.Call("time_from_month_day_index", 11L, 4L, 4L, c(2001L, NA)))
pairs(.Call("time_from_month_day_index", 5L, 1L, -1L, 2001L))
pairs(.Call("time_from_month_day_index", 2L, 1L, 5L, 2001L))
pairs(.Call("time_from_month_day_index", c(2L, 3L), 1:3, c(1L, 2L, 3L, 4L), 2001L))
pairs(.Call("time_from_month_day_index", as.integer(NA), 1L, 1L, 2001:2002))
.Call("time_from_month_day_index", 2L, integer(0), 1L, 2001L)
pairs(.Call("time_easter", c(2000L, 2024L, 1818L, NA)))
.Call("time_easter", "2000")
h <- .Call("time_from_hour_min_sec", c(24L, 23L, 0L), c(0L, 59L, 0L), c(0L, 60L, 0L), c(0L, 999L, 1L))
pairs(h)
.Call("time_from_hour_min_sec", 1L, 1:2, 1L, 1L)
# stored readings as wall clocks: 4 November 2007 01:30 (the repeated hour,
# taken as standard time) and 15 January 2007 12:00 in us/eastern
w <- td(c(17474, 17181), c(5400000, 43200000))
pairs(.Call("time_to_zone", w, "us/eastern", .time.zone.list))
pairs(.Call("time_to_zone", w, c("utc", "britain"), .time.zone.list))
.Call("time_to_zone", w, 1, .time.zone.list)
.Call("time_to_zone", w, "mars", .time.zone.list)
.Call("time_to_zone", 1, "utc", .time.zone.list)
