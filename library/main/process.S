# Helper processes over framed pipes and typed handle slots: thin wrappers
# over the compiled entry points.  Each entry point reads one value of each
# argument, so each is passed as its first element (an empty vector gives
# NA, which .C refuses, or the empty text), never as a vector of none.

process.start <- function(command, option = "") {
	r <- .C("S_process_start", as.character(command)[1], as.character(option)[1],
		status = as.integer(0), handle = as.integer(0))
	list(handle = r$handle, status = r$status)
}
process.send <- function(handle, text, ack.receipt = F, ack.done = F)
	invisible(.C("S_process_send", as.integer(handle)[1], as.character(text)[1],
		as.integer(ack.receipt)[1], as.integer(ack.done)[1]))
process.bsend <- function(handle, data, length = nchar(data), ack.receipt = F,
	ack.done = F, binary = F)
	invisible(.C("S_process_bsend", as.integer(handle)[1], as.character(data)[1],
		as.integer(length)[1], as.integer(ack.receipt)[1], as.integer(ack.done)[1],
		as.integer(binary)[1]))
process.receive <- function(handle)
	.C("S_process_receive", as.integer(handle)[1], text = "")$text
process.breceive <- function(handle) {
	r <- .C("S_process_breceive", as.integer(handle)[1], data = "", length = as.integer(0))
	list(data = r$data, length = r$length)
}
process.onpipe <- function(handle, expr, remove = F)
	invisible(.C("S_process_onpipe", as.integer(handle)[1], list(substitute(expr)), as.integer(remove)[1]))
process.flush <- function(handle)
	invisible(.C("S_process_flush", as.integer(handle)[1]))
process.status <- function(handle)
	.C("S_process_status", as.integer(handle)[1], status = as.integer(0))$status
process.deallocate <- function(handle)
	invisible(.C("S_process_deallocate", as.integer(handle)[1]))
process.errmsg <- function(status)
	.C("S_process_errmsg", as.integer(status)[1], text = "")$text
process.getparms <- function(handle) {
	r <- .C("S_process_getparms", as.integer(handle)[1], pid = as.integer(0),
		write = as.integer(0), read = as.integer(0))
	r[c("pid", "write", "read")]
}

handle.new <- function() .C("S_handle_new", handle = as.integer(0))$handle
handle.free <- function(handle) invisible(.C("S_handle_free", as.integer(handle)[1]))
handle.gettype <- function(handle)
	.C("S_handle_gettype", as.integer(handle)[1], type = "")$type
handle.settype <- function(handle, type)
	invisible(.C("S_handle_settype", as.integer(handle)[1], as.character(type)[1]))
handle.valid <- function(handle)
	.C("S_handle_valid", as.integer(handle)[1], flag = as.integer(0))$flag == 1
handle.inuse <- function(handle)
	.C("S_handle_inuse", as.integer(handle)[1], flag = as.integer(0))$flag == 1
handle.dump <- function() invisible(.C("S_handle_dump"))
