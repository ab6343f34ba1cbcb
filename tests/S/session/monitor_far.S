# A monitor set to wait for ever, or longer than the clock can count, is
# never due (such waits wrapped round and ran at once); a near one still
# runs first.
never <- set.monitor(Inf, function() cat("Inf ran\n"), drop = quote(cat("Inf dropped\n")))
far <- set.monitor(1e300, function() cat("1e300 ran\n"))
year <- set.monitor(3e7, function() cat("a year ran\n"))
soon <- set.monitor(0.5, function() cat("soon ran\n"))
c(never, far, year, soon)
sleep(1)
1
drop.monitor(never)
drop.monitor()
