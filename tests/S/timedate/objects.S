# The time objects as compiled code sees them: the class prototypes, empty
# objects, spans that have no zone, components of unequal length, and a
# class derived from timeDate (which the routines do not accept).
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
x <- new("timeDate")
x@format
x@time.zone
.Call("time_to_string", x, opts(), .time.zone.list)
.Call("time_to_numeric", new("timeSpan"))
# a span has no zone
.Call("time_rel_add", ts(1), "+1day", new("timeDate"), .time.zone.list)
.Call("time_to_month_day_year", ts(1), .time.zone.list)
# day and millisecond vectors of different lengths: as text, the length of
# the milliseconds wins; an element without a day number is missing
y <- td(1:3)
y@.Data <- list(1:3, 0L)
.Call("time_to_string", y, opts(), .time.zone.list)
y@.Data <- list(1L, c(0L, 1000L, 2000L))
.Call("time_to_string", y, opts(), .time.zone.list)
y@.Data <- list(integer(0), c(0L, 1000L))
.Call("time_to_string", y, opts(), .time.zone.list)
y@.Data <- list(1:3, 0L)
.Call("time_to_numeric", y)
setClass("myDate", representation("timeDate"))
z <- new("myDate")
z@.Data <- list(1L, 0L)
.Call("time_to_numeric", z)
