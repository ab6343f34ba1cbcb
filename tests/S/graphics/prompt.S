# The page prompt without graphics.ask, and the text menu, read the
# session's own input.
options(device = function() graphicsPipe("../../fixtures/fakedev"))
dev.start()
graphics.ask.set(T)
invisible(.C("zejecz_"))
this line answers the prompt and is not evaluated
cat("after the prompt\n")
menu(c("red", "green"), title = "Colour")
2
menu(c("red", "green"))
