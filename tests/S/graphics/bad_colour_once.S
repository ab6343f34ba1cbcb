# A colour that cannot be resolved is warned about once in the drawing call
# that names it, though the call's in-line parameters, its drawing and its
# axes each resolve it; each call warns on its own, an error in one call
# leaves the next warning as before.
postscript(file = "a.ps")
plot(1:3, col = "nosuch")
plot(1:3, col = c("nosuch", "bad2", "nosuch"))
points(1:3, col = c("red", "nosuch"))
text(2, 2, "a", col = "bad2")
barplot(1:3, col = c("nosuch", "blue"))
legend(1, 3, "a", col = "nosuch", lty = 1)
plot(1:3, col = 1e30)
{plot(1:3, col = "nosuch"); plot(1:3, col = "nosuch")}
plot(1:3, col = "nosuch", xlim = "a")
plot(1:3, col = "nosuch")
dev.off()
