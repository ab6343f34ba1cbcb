# The body of a for loop may assign the loop variable: the next pass still
# takes the next element, a break keeps what the body assigned, and a loop
# that runs to its end gives the variable back its earlier value.
f1 <- function() { s <- 0; for (i in 1:3) { s <- s + i; i <- 10 }; s }
f1()
f2 <- function() { r <- NULL; for (i in c(1.5, 2.5)) { i <- i * 10; r <- c(r, i) }; r }
f2()
f3 <- function() { t <- 0; for (i in 1:3) { t <- i; i <- 0 }; t }
f3()
f4 <- function() { i <- 5; for (i in c(a = 1L, b = 2L)) i <- 10L; i }
f4()
f5 <- function() { for (i in 1:4) { i <- i * 100; if (i > 150) break }; i }
f5()
f6 <- function() { n <- 0; for (e in list(1, "a")) { n <- n + 1; e <- 0 }; n }
f6()
f7 <- function() { k <- 0; for (i in 1:1000) { k <- k + i; i <- -1 }; k }
f7()
