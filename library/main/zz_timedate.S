# Classes of time-dates, time-spans and time zones, and the zone list.
# (In this chapter because the class definitions need the vector and text
# functions of the main chapter; this file sorts after its class file.)
#
# A timeDate holds two integer vectors in its .Data slot: day numbers
# (day 0 = 1 January 1960, GMT) and milliseconds of the day; a timeSpan
# holds whole days and milliseconds of one sign.  The compiled routines
# take them apart and make new ones (reached with .Call); the format and
# time.zone slots are set by S code.  A timeZoneC names one of the
# built-in zones; a timeZoneS gives a standard offset in seconds and a
# data frame of 14 integer rule columns (or none).

setClass("timeDate", representation(.Data = "list", format = "character", time.zone = "character"),
	prototype = list(.Data = list(integer(), integer()),
		format = "%02m/%02d/%Y %02H:%02M:%02S.%03N", time.zone = "GMT"))
setClass("timeSpan", representation(.Data = "list", format = "character"),
	prototype = list(.Data = list(integer(), integer()), format = "%dd %H:%02M:%02S.%03N"))
setClass("timeZoneC", representation(name = "character"), prototype = list(name = "utc"))
setClass("timeZoneS", representation(offset = "integer", rules = "data.frame"),
	prototype = list(offset = as.integer(0), rules = data.frame()))

# The zone list: the built-in zones under their own names, and "GMT" (the
# zone of objects and options that name none) as the built-in "utc".
.time.zone.list <- (function()
{
	nm <- c(
		"newzealand", "st/newzealand", "st/caroline", "st/eaustralia", "aust/nsw",
		"aust/tasmania", "aust/victoria", "st/caustralia", "aust/south", "st/japan",
		"st/china", "aust/western", "hongkong", "singapore", "st/saigon",
		"st/kazakh", "st/pakistan", "st/caspian", "st/moscow", "st/eeurope",
		"europe/east", "st/ceurope", "europe/central", "utc", "britain",
		"europe/west", "st/azores", "st/oscar", "st/wgreenland", "can/newfoundland",
		"can/atlantic", "st/atlantic", "us/eastern", "can/eastern", "st/eastern",
		"us/central", "can/central", "st/central", "us/mountain", "can/mountain",
		"st/mountain", "us/pacific", "can/pacific", "st/pacific", "us/alaska",
		"can/yukon", "st/alaska", "us/hawaii", "st/hawaii", "st/samoa")
	z <- vector("list", length(nm) + 1)
	for(i in seq(along = nm)) z[[i]] <- new("timeZoneC", name = nm[i])
	z[[length(nm) + 1]] <- new("timeZoneC", name = "utc")
	names(z) <- c(nm, "GMT")
	z
})()
