r <- c(
  send.results.to.java(list(res.Expr = c("x <- 1:3", "x"), res.Out = "[1] 1 2 3", res.Result = 1:3)),
  send.results.to.java(list(res.Warn = c("w1", ""), res.Err = "bad", res.Result = c(0.5, -2))),
  send.results.to.java(list(res.Result = c("ab", "", "c"))),
  send.results.to.java(list(res.Result = as(c(1.5, 0.25), "single"))),
  send.results.to.java(list(res.Result = rawFromHex("00ff"))),
  send.results.to.java(list(res.Result = c(T, F, NA))),
  send.results.to.java(list(res.Expr = "q")))
r
