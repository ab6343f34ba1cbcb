# The calling frame of the plotting routines: matching by exact name, unique
# abbreviation and position, the message lines, coercion errors, the x-y
# rules, and in-line graphical parameters put back at the end of a call.
use.legacy.graphics(T)   # the traditional graphics routines, not the library
options(device = function() graphicsPipe("../../fixtures/fakedev"))
# a bottom margin of half a line leaves no room for an x axis title:
# "xl" is taken as xlab, and an empty title never warns
par(mar = c(0.5, 4.1, 4.1, 2.1))
title(xl = "a")
title(xl = "")
par(mar = c(5.1, 4.1, 4.1, 2.1))
# two abbreviations of main, and one abbreviation of two keywords
title(ma = "a", m = "b")
axis(1, l = 2)
# an exact name is taken before an abbreviation; title hands back what it
# did not use
title(x = "a", xlab = "b")
# unknown names and extra positional arguments
axis(1, nosuch = 1)
mtext("a", 3, 0, F, 1, 2)
long <- paste(rep("a", 300), collapse = "")
eval(parse(text = paste("axis(1, ", long, " = 1)")))
# a character value where a real is wanted
axis(1, at = "a")
# x-y structures
plot(list(x = 1:3))
plot(list(x = 1:3, y = 3:1), xlim = 1)
plot(list(x = 1:3, y = 3:1), ylim = 0)
plot(1:3, 1:4)
# the title of a plot with an unused argument comes back from axes
plot(1:3, main = "T", nosuch = 7)
# in-line parameters: set for the call, put back when it ends, also when
# it fails after reading its arguments
par(col = 3)
plot(1:10, main = "T", col = 2)
query("col")
plot(1:10, col = 4, type = "q")
query("col")
axis(1, at = 1:3, labels = c("a", "b"), col = 5)
query("col")
axis(2, distn = "cauchy", col = 6)
query("col")
