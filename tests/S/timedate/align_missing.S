# Missing positions have no place in the sorted order the alignment walks:
# they are refused as invalid data for numbers, as for time-dates (before,
# old positions 1, NA, 3 with the new position 2.4 and "nearest" gave index
# 1, though 3 is nearer).  The same table without missing values takes the
# nearest position: 2.4 is 0.6 from 3 and 1.4 from 1, so index 2 of (1, 3).
for(e in parse(file = paste(getenv("VOREL_TEST_DIR"), "/setup.Sin", sep = ""))) eval(e)
al <- function(pos, newpos, how = c("nearest", "NA"))
	.Call("num_align", pos, newpos, how, 0)[[3]]
al(c(1, 3), 2.4)
al(c(1, NA, 3), 2.4)
al(c(1, NaN, 3), 2.4)
al(c(1:1, NA, 3:3), 2.4)
al(NA, 2.4)
al(c(1, 3), c(2.4, NA))
al(c(1, 3), NA)
al(c(1:1, 3:3), c(2:2, NA))
al(c(1, NA, 3), 2.4, c("interp", "NA"))
.Call("time_align", td(c(1, NA, 3)), td(2, 34560000), c("nearest", "NA"), 0)
.Call("time_align", td(c(1, 3)), td(c(2, NA), 34560000), c("nearest", "NA"), 0)
