# Relative times: months and years with the end-of-month rule, aligned
# steps, weekdays, business days and holidays, ten-day periods, local days
# against exact hours across a daylight-saving change, 64-bit counts, and
# sequences with their messages.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
none <- new("timeDate")
rel <- function(day, ms, text, hol = none, zone = "utc")
	pairs(.Call("time_rel_add", td(day, ms, zone = zone), text, hol, .time.zone.list))
rel(15006, 0, "+1mth")                                   # 31 Jan 2001 -> 28 Feb
rel(14669, 0, "+1yr")                                    # 29 Feb 2000 -> 28 Feb 2001
rel(15049, 36000000, c("+a1mth", "-a1mth", "+a0mth", "+a0qtr", "-a1yr", "+a1day", "-a1day", "+a0day"))
rel(15035, 0, c("-a1mth", "+a1mth"))                     # from 1 March 00:00
rel(15110, 0, c("+a3mth", "+a5mth", "+a1qtr", "+a2qtr"))   # from 15 May
rel(0, 37800000, c("+a6hr", "-a6hr", "+a7hr", "+a0hr", "+a15min", "-a0ms", "+a250ms")) # 10:30
rel(0, 43200000, "-a6hr")                                # from 12:00
rel(15050, 36000000, c("+1wkd", "+1biz", "-1wkd", "+2wkd"))  # Friday 16 March 2001 10:00
rel(15050, 36000000, c("+1biz", "+2biz"), hol = td(15053))   # Monday 19 March a holiday
rel(15050, 36000000, "+1biz", hol = td(c(15053, NA)))
rel(15050, 36000000, "+1biz", hol = td(c(15060, 15053, 15054, 15100)))
rel(15069, 0, c("+2mon", "+1wed", "-1wed", "+a0wed", "+a1wed"))  # Wednesday 4 April 2001
rel(15081, 36000000, c("+a0mon", "+a0sun", "-1wk", "+2wk", "+a1wk"))  # Monday 16 April 10:00
rel(c(15120, 15324, 14980, 14980, 14976), 0, c("+1tdy", "+1tdy", "-1tdy", "-2tdy", "+a0tdy"))
rel(15049, 36000000, c("+a1day +8hr", "-1mth +a1mth", "", "   "))
rel(15049, 36000000, c("1day", "+day", "+1days", "+1", "+1day -", "+-1day", "+1 day"))
# 10 March 2007 12:00 in us/eastern: a local day is 23 hours here
rel(17235, 61200000, c("+1day", "+24hr", "+1wkd", "+1440min"), zone = "us/eastern")
# counts beyond 32 bits
rel(0, 0, c("+5000000000hr", "+3000000000min", "-3000000000sec", "+99999999999999999999hr"))
rel(0, 0, c("+100000000000000mth", "+1000000000000000000day", "+200000000wkd"))
.Call("time_rel_add", td(1:2), c("+1day", "+2day", "+3day"), none, .time.zone.list)
.Call("time_rel_add", 1, "+1day", none, .time.zone.list)
.Call("time_rel_add", td(1, zone = "mars"), "+1day", none, .time.zone.list)
.Call("time_rel_add", td(1), "+1day", 1, .time.zone.list)
.Call("time_rel_add", td(1), "+1day", td(1, zone = "mars"), .time.zone.list)
.Call("time_rel_add", td(1), 1, none, .time.zone.list)
# sequences
sq <- function(from, to, text, len = 0L, bylen = F, hol = none)
	.Call("time_rel_seq", from, to, len, bylen, text, hol, .time.zone.list)
pairs(sq(td(14976), td(15035), "+1mth"))
pairs(sq(td(14976), none, "+1mth", 3L, T))
pairs(sq(td(14976), none, "-1mth", 3L, T))
pairs(sq(td(15035), td(14976), "-1mth"))
pairs(sq(td(15035), td(15035), "+1mth"))
pairs(sq(td(14976), none, "+1mth", 0L, T))
pairs(sq(td(c(14976, 1)), td(c(15035, 1)), c("+1mth", "x")))
pairs(sq(td(14976), none, "+1mth", c(2L, 5L), T))
sq(td(15035), td(14976), "+1mth")
sq(td(14976), td(15035), "")
sq(td(14976), td(15035), "+1days")
sq(td(14976), td(15035), "+1mth", hol = td(NA))
sq(td(NA), td(15035), "+1mth")
sq(td(14976), td(NA), "+1mth")
sq(td(14976), none, "+1mth", -1L, T)
sq(td(14976), none, "+1mth", as.integer(NA), T)
sq(td(14976), none, "+1mth", "a", T)
sq(td(14976), none, "+1mth", 3L, "a")
sq(1, none, "+1mth", 3L, T)
sq(td(1, zone = "mars"), none, "+1mth", 3L, T)
sq(td(14976), 1, "+1mth")
sq(td(14976), none, 1, 3L, T)
# a start on a day the step never lands on (Saturday 17 March 2001)
pairs(sq(td(15051), none, "+1wkd", 3L, T))
.C("s_set_avoid_bad_start_day", 1L)[[1]]
pairs(sq(td(15051), none, "+1wkd", 3L, T))
pairs(sq(td(15051), none, "+a1wkd", 3L, T))
.C("s_set_avoid_bad_start_day", -1L)[[1]]
.C("s_set_avoid_bad_start_day", 0L)[[1]]
pairs(sq(td(15051), none, "+1wkd", 3L, T))
