region <- day[["region name"]]; x1 <- day[["x one"]]; y <- day[["y value"]]
ok <- !is.na(y)
for(dev in c("pdf", "ps")) {
 if(dev == "pdf") pdf.graph("rep.pdf") else postscript("rep.ps")
 plot(x1[ok], y[ok], xlab = "x one", ylab = "y value", main = "Response against x one", pch = ".")
 legend(2, 28, c("observed"), pch = "o")
 br <- seq(1, 18, by = 1)
 h <- cut(x1, br)
 cnt <- numeric(length(br) - 1)
 for(i in seq(along = cnt)) cnt[i] <- sum(h == i)
 barplot(cnt, names = paste(br[-length(br)]), main = "Counts of x one", xlab = "x one", ylab = "count")
 g <- levels(factor(region))
 bl <- list(); for(l in g) bl[[l]] <- y[ok & region == l]
 boxplot(bl, main = "y value by region", ylab = "y value")
 tsplot(cumsum(rnorm(100)), main = "A random walk", ylab = "level")
 m <- cbind(x1[1:200], day$x2[1:200], y[1:200])
 matplot(1:200, m, type = "l", main = "three columns", xlab = "row", ylab = "value")
 legend(5, 28, c("x one", "x2", "y value"), lty = 1:3)
 dev.off()
}
