# Text formats of time-dates: percent codes with widths and the zero flag,
# old letter formats, names and the century option; parsing with months
# by name, am/pm, optional sections and zones; round trips in several zones.
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
# 5 March 2001 14:07:09.045 (day 15039, a Monday)
y <- td(15039, 50829045, format = "%d.%m.%Y %H:%02M:%02S.%03N")
txt(y)
y@format <- "%02d|%2Y|%2B|%8B|%b|%A|%a|%q %Q|%I %p|%3D|%1N|%2N|%%|%C"
txt(y)
# the century option 1930: 1999, 2001 and 1920 (outside 1930-2029)
txt(td(c(14609, 15340, -14610), format = "%y %02y"))
# a five-digit year is produced whole
txt(td(10000000, format = "%Y-%02m-%02d"))
# old letter formats
for(f in c("dd.mm.yy", "mm/dd/yyyy", "month dd yyyy", "mon-dd-year", "hh:mm:ss", "hms")) {
	y@format <- f
	print(txt(y))
}
y@format <- "mm/dd/yy hh:mm:ss"
txt(y)
y@format <- character(0)
txt(y)
# zones: a name cut at the slash, an empty zone vector (GMT), an unknown zone
z <- td(c(14609, 15506), c(61200000, 61200000), zone = "us/eastern", format = "%H:%02M %z %Z")
txt(z)
z@time.zone <- character(0)
txt(z)
z@time.zone <- "mars"
txt(z)
txt(td(c(NA, 1), c(0, NA)))
# parsing
p <- function(s, f, zone = "utc") pairs(.Call("time_from_string", s, f, opts(zone), .time.zone.list))
p(c("12/31/1999", "12/31/1999 x", "NA", "12/31/1999   ", "2/29/2001"), "%m/%d/%Y")
p(c("Dec 31 1999", "december 31 1999", "Ju 31 1999", "J 1 1999"), "%m %d %Y")
p(c("1999-06-01", "1999-06-01 10:20", "1999-06-01 10"), "%Y-%m-%d[ %H:%M]")
p(c("7:30 PM", "12:15 am", "12:15 PM", "7:30 XM"), "%H:%M %p")
p("PM 7:30", "%p %H:%M")
p(c("12/31/99", "1/2/25", "1/2/2025"), "mm/dd/yy")
p(c("1999-06", "1999-6"), "%Y-0%m")
p(c("19990601 1", "19990601 12", "19990601 123", "19990601 1234"), "%4Y%2m%2d %N")
p("31|12|1999", "%:|d|%:|m|%$Y")
p("12/31/1999", "%m/%d/%Y", "us/eastern")
p(c("12/31/1999 12:00 us/eastern", "07/04/1999 12:00 eastern"), "%m/%d/%Y %H:%M %Z")
p("07/04/1999 12:00 eastern", "%m/%d/%Y %H:%M %Z", "us/eastern")
p(c("a", "b"), c("%m/%d/%Y", "%Y", "%d"))
.Call("time_from_string", "1/1/2000", "bogus", eng, .time.zone.list)
.Call("time_from_string", "1/1/2000", 1, eng, .time.zone.list)
.Call("time_from_string", 1, "%Y", eng, .time.zone.list)
.Call("time_from_string", "1/1/2000", "%Y", 1, .time.zone.list)
# formatting then parsing 300 instants from 1850 to 2070 in six zones
i <- 1:300
x <- td((i * 7919) %% 80000 - 40000, (i * 104729007) %% 86400000, format = "%Y-%02m-%02d %02H:%02M:%02S.%03N")
for(zone in c("utc", "us/eastern", "newzealand", "aust/nsw", "britain", "can/newfoundland")) {
	x@time.zone <- zone
	back <- .Call("time_from_string", txt(x), "%Y-%m-%d %H:%M:%S.%N", opts(zone), .time.zone.list)
	print(c(zone, all(back@.Data[[1]] == x@.Data[[1]] & back@.Data[[2]] == x@.Data[[2]])))
}
