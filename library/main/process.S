# Helper processes over framed pipes and typed handle slots: thin wrappers
# over the compiled entry points.

process.start <- function(command, option = "") {
	r <- .C("S_process_start", as.character(command), as.character(option),
		status = as.integer(0), handle = as.integer(0))
	list(handle = r$handle, status = r$status)
}
process.send <- function(handle, text, ack.receipt = F, ack.done = F)
	invisible(.C("S_process_send", as.integer(handle), as.character(text),
		as.integer(ack.receipt), as.integer(ack.done)))
process.bsend <- function(handle, data, length = nchar(data), ack.receipt = F,
	ack.done = F, binary = F)
	invisible(.C("S_process_bsend", as.integer(handle), as.character(data),
		as.integer(length), as.integer(ack.receipt), as.integer(ack.done),
		as.integer(binary)))
process.receive <- function(handle)
	.C("S_process_receive", as.integer(handle), text = "")$text
process.breceive <- function(handle) {
	r <- .C("S_process_breceive", as.integer(handle), data = "", length = as.integer(0))
	list(data = r$data, length = r$length)
}
process.onpipe <- function(handle, expr, remove = F)
	invisible(.C("S_process_onpipe", as.integer(handle), list(substitute(expr)), as.integer(remove)))
process.flush <- function(handle)
	invisible(.C("S_process_flush", as.integer(handle)))
process.status <- function(handle)
	.C("S_process_status", as.integer(handle), status = as.integer(0))$status
process.deallocate <- function(handle)
	invisible(.C("S_process_deallocate", as.integer(handle)))
process.errmsg <- function(status)
	.C("S_process_errmsg", as.integer(status), text = "")$text
process.getparms <- function(handle) {
	r <- .C("S_process_getparms", as.integer(handle), pid = as.integer(0),
		write = as.integer(0), read = as.integer(0))
	r[c("pid", "write", "read")]
}

handle.new <- function() .C("S_handle_new", handle = as.integer(0))$handle
handle.free <- function(handle) invisible(.C("S_handle_free", as.integer(handle)))
handle.gettype <- function(handle)
	.C("S_handle_gettype", as.integer(handle), type = "")$type
handle.settype <- function(handle, type)
	invisible(.C("S_handle_settype", as.integer(handle), as.character(type)))
handle.valid <- function(handle)
	.C("S_handle_valid", as.integer(handle), flag = as.integer(0))$flag == 1
handle.inuse <- function(handle)
	.C("S_handle_inuse", as.integer(handle), flag = as.integer(0))$flag == 1
handle.dump <- function() invisible(.C("S_handle_dump"))
