#!/usr/bin/python3
"""Writes engine/graphics/drivers/pdf_widths.cpp: the advance widths of the 29
proportional standard fonts for the 256 codes of the PDF device's encoding.

The widths come from the AFM files of Debian's fonts-urw-base35, whose fonts are
metric-compatible with the standard 35; each standard name maps to its
counterpart below.  The encoding is WinAnsiEncoding with the device's
/Differences (24-31 accents, 128-158 the typographic glyphs).  Codes 0-23, 127,
159, 160 and 173 are given width 0.  Run: scripts/gen-pdf-widths.py > the file.
"""
import sys

AFM_DIR = "/usr/share/fonts/type1/urw-base35/"
# font number: (standard name, counterpart); fixed-width fonts (2, 7, 8, 9, 13, 35) need no table
FONTS = {
    1: ("Helvetica", "NimbusSans-Regular"), 3: ("Times-Roman", "NimbusRoman-Regular"),
    4: ("Helvetica-Oblique", "NimbusSans-Italic"), 5: ("Helvetica-Bold", "NimbusSans-Bold"),
    6: ("Helvetica-BoldOblique", "NimbusSans-BoldItalic"), 10: ("Times-Italic", "NimbusRoman-Italic"),
    11: ("Times-Bold", "NimbusRoman-Bold"), 12: ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
    14: ("AvantGarde-Book", "URWGothic-Book"), 15: ("AvantGarde-BookOblique", "URWGothic-BookOblique"),
    16: ("AvantGarde-Demi", "URWGothic-Demi"), 17: ("AvantGarde-DemiOblique", "URWGothic-DemiOblique"),
    18: ("Bookman-Demi", "URWBookman-Demi"), 19: ("Bookman-DemiItalic", "URWBookman-DemiItalic"),
    20: ("Bookman-Light", "URWBookman-Light"), 21: ("Bookman-LightItalic", "URWBookman-LightItalic"),
    22: ("Helvetica-Narrow", "NimbusSansNarrow-Regular"), 23: ("Helvetica-Narrow-Bold", "NimbusSansNarrow-Bold"),
    24: ("Helvetica-Narrow-BoldOblique", "NimbusSansNarrow-BoldOblique"),
    25: ("Helvetica-Narrow-Oblique", "NimbusSansNarrow-Oblique"),
    26: ("NewCenturySchlbk-Roman", "C059-Roman"), 27: ("NewCenturySchlbk-Bold", "C059-Bold"),
    28: ("NewCenturySchlbk-Italic", "C059-Italic"), 29: ("NewCenturySchlbk-BoldItalic", "C059-BdIta"),
    30: ("Palatino-Roman", "P052-Roman"), 31: ("Palatino-Bold", "P052-Bold"),
    32: ("Palatino-Italic", "P052-Italic"), 33: ("Palatino-BoldItalic", "P052-BoldItalic"),
    34: ("ZapfChancery-MediumItalic", "Z003-MediumItalic"),
}

ASCII = ("space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright "
         "asterisk plus comma hyphen period slash zero one two three four five six seven eight nine "
         "colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W "
         "X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l "
         "m n o p q r s t u v w x y z braceleft bar braceright asciitilde").split()
LATIN1 = ("space exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine "
          "guillemotleft logicalnot hyphen registered macron degree plusminus twosuperior threesuperior "
          "acute mu paragraph periodcentered cedilla onesuperior ordmasculine guillemotright onequarter "
          "onehalf threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE "
          "Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde "
          "Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex "
          "Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae "
          "ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde "
          "ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex "
          "udieresis yacute thorn ydieresis").split()
DIFF24 = "breve caron circumflex dotaccent hungarumlaut ogonek ring tilde".split()
DIFF128 = ("bullet dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft guilsinglright "
           "minus perthousand quotedblbase quotedblleft quotedblright quoteleft quoteright "
           "quotesinglbase trademark fi fl Lslash OE Scaron Ydieresis Zcaron dotlessi lslash").split()
# WinAnsi's own names at the codes the differences leave alone
WIN_KEEP = {156: "oe"}
DIFF157 = ["scaron", "zcaron"]


def encoding():
    names = [None] * 256
    for i, n in enumerate(DIFF24):
        names[24 + i] = n
    for i, n in enumerate(ASCII):
        names[32 + i] = n
    for i, n in enumerate(DIFF128):
        names[128 + i] = n
    for c, n in WIN_KEEP.items():
        names[c] = n
    for i, n in enumerate(DIFF157):
        names[157 + i] = n
    for i, n in enumerate(LATIN1):
        names[160 + i] = n
    for c in (127, 159, 160, 173):
        names[c] = None
    return names


def widths(afm):
    w = {}
    for line in open(AFM_DIR + afm + ".afm", encoding="latin-1"):
        if not line.startswith("C "):
            continue
        fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip() and " " in p.strip())
        w[fields["N"]] = int(float(fields["WX"]))
    return w


def main():
    names = encoding()
    out = sys.stdout
    out.write("// Generated by scripts/gen-pdf-widths.py from the fonts-urw-base35 AFM files; do not edit.\n")
    out.write("// Advance widths (1/1000 of the font size) of the proportional standard fonts for the 256\n")
    out.write("// codes of the PDF device's encoding; pdf_font_widths[n - 1] is font n, null for the\n")
    out.write("// fixed-width fonts.\n")
    out.write('#include "graphics/drivers/pdf.h"\n\nnamespace {\n')
    for n, (std, urw) in sorted(FONTS.items()):
        w = widths(urw)
        row = []
        for c in range(256):
            nm = names[c]
            if nm is None:
                row.append(0)
            else:
                if nm not in w:
                    sys.exit("no glyph %s in %s" % (nm, urw))
                row.append(w[nm])
        out.write("const short w%02d[256] = {  // %s\n" % (n, std))
        for k in range(0, 256, 16):
            out.write("    " + ", ".join("%d" % v for v in row[k:k + 16]) + ",\n")
        out.write("};\n")
    out.write("}  // namespace\n\nconst short *const pdf_font_widths[35] = {\n")
    for n in range(1, 36):
        out.write("    %s,\n" % ("w%02d" % n if n in FONTS else "nullptr"))
    out.write("};\n")


main()
