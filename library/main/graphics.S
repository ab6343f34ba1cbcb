# The graphics device layer from S: devices, the page's display list,
# named graphics parameters, pictures and the low-level primitives.

# ---- Devices -------------------------------------------------------------
# The device opened when drawing starts with none open: the function named
# by options("device"), called with no arguments.
dev.start <- function()
{
	dev <- options("device")[[1]]
	if(is.null(dev) || (is.character(dev) && length(dev) == 0))
		stop("No graphics device specified: set options(device = ...)")
	if(is.character(dev)) dev <- get(dev)
	if(!is.function(dev))
		stop("options(\"device\") must be a device function or the name of one")
	dev()
	invisible(dev.cur())
}
dev.cur <- function() .C("S_current_device", out = integer(1))$out
dev.set <- function(which = dev.cur())
{
	if(length(which) != 1 || !is.numeric(which) || is.na(which) || abs(which) == Inf)
		stop("which must be one finite device number")
	.C("S_set_device", as.integer(if(abs(which) > 1e9) 0 else which))
	dev.cur()
}
dev.off <- function(which = dev.cur())
{
	if(length(which) != 1 || !is.numeric(which) || is.na(which) || abs(which) == Inf)
		stop("which must be one finite device number")
	if(abs(which) > 1e9) {
		# beyond any device number (and beyond what an integer holds)
		warning(paste("Device", format(which), "does not exist"))
		return(invisible(dev.cur()))
	}
	.C("S_shutdown_device", as.integer(which))
	.grz.forget.device(which)
	invisible(dev.cur())
}
dev.status <- function() invisible(.C("S_device_status"))
dev.count <- function() .C("gr_n_devices", n = integer(1))$n
# Slot n of the graphics parameter block (slots 1 to 200; the routines
# check nothing).
get.am <- function(n)
{
	if(!is.numeric(n) || length(n) != 1 || is.na(n) || n != round(n) || n < 1 || n > 200)
		stop("n must be one slot number from 1 to 200")
	.C("gr_get_am", as.integer(n), value = double(1))$value
}
set.am <- function(n, value)
{
	if(!is.numeric(n) || length(n) != 1 || is.na(n) || n != round(n) || n < 1 || n > 200)
		stop("n must be one slot number from 1 to 200")
	if(length(value) != 1) stop("value must be one number")
	invisible(.C("gr_set_am", as.integer(n), as.double(value), NAOK = T))
}
# A device program driven over the device pipe.
graphicsPipe <- function(program, parameters = numeric(0))
{
	parameters <- as.single(parameters)
	.C("graphicspipe", as.character(program), parameters, length(parameters))
	invisible(dev.cur())
}
graphics.pipe.ps <- function(key, value)
{
	key <- as.character(key)
	if(missing(value)) .C("S_send_ps_opcode", key)
	else if(is.character(value)) {
		if(length(value) == 1) .C("S_send_ps_string", value, key)
		else .C("S_send_ps_strings", value, length(value), key)
	}
	else if(length(dim(value)) == 2) .C("S_send_ps_colors", as.single(value), nrow(value), ncol(value), key)
	else if(storage.mode(value) == "integer") .C("S_send_ps_int", value, key)
	else .C("S_send_ps_floats", as.single(value), length(value), key)
	invisible()
}

# ---- Display list ---------------------------------------------------------
dev.dump <- function(verbose = T) invisible(.C("S_dump_displaylist", as.integer(verbose)))
dev.redraw <- function() invisible(.C("S_draw_displaylist"))
dev.copy <- function(from) invisible(.C("S_copy_displaylist", as.integer(from)))
dev.record <- function(on = T)
{
	if(on) .C("S_init_displaylist") else .C("S_inhibit_displaylist")
	invisible()
}

# ---- Named graphics parameters -------------------------------------------
gr.set <- function(...) .Internal(gr.set(...), "S_gr_set", T, 0)
gr.query <- function(...) .Internal(gr.query(...), "S_gr_set", T, 1)
gr.reset <- function() .Internal(gr.reset(), "S_gr_set", T, 3)

# ---- Pictures -------------------------------------------------------------
.Begin.pic <- function() .Internal(.Begin.pic(), "S_cur_pic", T, 1)
.End.pic <- function(value = NULL) .Internal(.End.pic(value), "S_cur_pic", T, 0)
# The drawing done by expr, captured as a picture instead of drawn.
picture <- function(expr)
{
	old <- options(show = F)
	on.exit(options(old))
	.Begin.pic()
	expr
	.End.pic()
}
display <- function(...) invisible(.Internal(display(...), "S_gr_disp", T, 0))
gr.distance <- function(picture, point) .Internal(gr.distance(picture, point), "gr_distance", T, 0)

# ---- Low-level primitives (also the calls that pictures hold) -------------
.Wrap <- function(...) .Internal(.Wrap(...), "S_gr_things", T, 1)
.Flush <- function(...) .Internal(.Flush(...), "S_gr_things", T, 2)
.Signalled <- function(...) .Internal(.Signalled(...), "S_gr_things", T, 3)
.Marks <- function(x, y, pch) .Internal(.Marks(x, y, pch), "S_gr_things", T, 4)
.Lines <- function(x, y) .Internal(.Lines(x, y), "S_gr_things", T, 5)
.Polygon <- function(x, y) .Internal(.Polygon(x, y), "S_gr_things", T, 6)
.Text <- function(x, y, string, adj) .Internal(.Text(x, y, string, adj), "S_gr_things", T, 7)
.Segments <- function(x1, y1, x2, y2) .Internal(.Segments(x1, y1, x2, y2), "S_gr_things", T, 8)
.Clear <- function(...) .Internal(.Clear(...), "S_gr_things", T, 9)
.Eject <- function(...) .Internal(.Eject(...), "S_gr_things", T, 9)
.Menu <- function(items) .Internal(.Menu(items), "S_gr_things", T, 11)
.Hook <- function(code, x, y) if(missing(y)) .Internal(.Hook(code, x), "S_gr_things", T, 12) else .Internal(.Hook(code, x, y), "S_gr_things", T, 12)
.Image <- function(x, y, z, zlow, zhigh, zmissing) .Internal(.Image(x, y, z, zlow, zhigh, zmissing), "S_gr_things", T, 18)
.Image.rgba <- function(x, y, z, zlow, zhigh, zmissing, red, green, blue, alpha) .Internal(.Image.rgba(x, y, z, zlow, zhigh, zmissing, red, green, blue, alpha), "S_gr_things", T, 26)
.Printgraph <- function(...) .Internal(.Printgraph(...), "S_gr_things", T, 19)
.Redraw <- function(...) .Internal(.Redraw(...), "S_gr_things", T, 20)
.Brush <- function(...) .Internal(.Brush(...), "S_gr_things", T, 21)
.Spin <- function(...) .Internal(.Spin(...), "S_gr_things", T, 22)
menu <- function(items, graphics = F, title = "") .Internal(menu(items, graphics, title), "S_menu", T, 0)
graphics.ask.set <- function(ask = T)
{
	if(length(ask) != 1 || !(is.logical(ask) || is.numeric(ask)) || is.na(ask))
		stop("ask must be one logical value")
	.C("S_set_graphics_ask", flag = as.integer(ask))$flag
}
