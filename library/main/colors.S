# Colour specifications, HLS and RGB conversion and the image colour range.
# color.spec("1:8,red:blue") describes colours 1 to 8 with hues from red
# down to blue; the result gives hue (degrees, blue 0, red 120, green 240),
# lightness and saturation (percent) of colours 1 to n, 0 where not named.
color.spec <- function(spec)
{
	if(!is.character(spec) && !is.numeric(spec)) stop("spec must be a text: the colours and their hues")
	n <- .caller.C("color_spec", as.character(spec), n = integer(1))$n
	z <- .C("color_fill", hue = double(n), lightness = double(n), saturation = double(n))
	list(n = n, hue = z$hue, lightness = z$lightness, saturation = z$saturation)
}

# Red, green and blue (0 to 1) of hue, lightness and saturation, one row each.
hlsrgb <- function(hue, lightness = 50, saturation = 100)
{
	if(length(p <- .grz.colour.problem(list(hue, lightness, saturation), c("hue", "lightness", "saturation"))))
		stop(p)
	n <- max(length(hue), length(lightness), length(saturation))
	hue <- rep(as.double(hue), length = n)
	lightness <- rep(as.double(lightness), length = n)
	saturation <- rep(as.double(saturation), length = n)
	out <- matrix(0, n, 3)
	if(n > 0) {
		# every colour through the one-colour routine, in one call
		z <- .C("hlsrgb_vec", r = single(n), g = single(n), b = single(n), hue, lightness,
			saturation, as.integer(n))
		out[] <- c(z$r, z$g, z$b)
	}
	dimnames(out) <- list(NULL, c("red", "green", "blue"))
	out
}

# Hue, lightness and saturation of red, green and blue (0 to 1), one row each.
rgbhls <- function(red, green, blue)
{
	if(length(p <- .grz.colour.problem(list(red, green, blue), c("red", "green", "blue"))))
		stop(p)
	n <- max(length(red), length(green), length(blue))
	red <- rep(as.single(red), length = n)
	green <- rep(as.single(green), length = n)
	blue <- rep(as.single(blue), length = n)
	out <- matrix(0, n, 3)
	if(n > 0) {
		# every colour through the one-colour routine, in one call
		z <- .C("rgbhls_vec", h = double(n), l = double(n), s = double(n), red, green, blue,
			as.integer(n))
		out[] <- c(z$h, z$l, z$s)
	}
	dimnames(out) <- list(NULL, c("hue", "lightness", "saturation"))
	out
}

# The range of colour numbers images use: queried, or set to `range` (two
# numbers; a missing one would leave the range undefined).
image.scale <- function(range)
{
	if(missing(range)) return(.Internal(image.scale(), "image_scale", T, 0))
	if(length(range) >= 2 && any(is.na(range[1:2]))) stop("the image colour range must not be missing (NA)")
	.Internal(image.scale(range), "image_scale", T, 1)
}
