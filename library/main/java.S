# The outcome of an evaluation sent to a Java session over its data channel.

send.results.to.java <- function(results) .Call("S_send_results_to_java", results)
