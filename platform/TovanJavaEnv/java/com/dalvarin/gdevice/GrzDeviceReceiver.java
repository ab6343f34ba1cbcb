package com.dalvarin.gdevice;

import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.AffineTransform;
import java.awt.geom.Path2D;
import java.awt.image.BufferedImage;
import java.io.File;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import javax.imageio.ImageIO;

/**
 * The receiver of the engine's Java graphics device.  It keeps every call
 * and attribute it receives, in order, and draws the calls headless with
 * Java2D into an image that can be written as PNG.  Coordinates arrive in
 * user units; the attributes PlotX1..UsrY2 (fractions of the page, y from
 * the top) map them onto the image, and everything is clipped to
 * ClipX1..ClipY2.  A pixel is a raster of the device (0.01 inch); text,
 * plotting symbols, line widths, dashes and colours are those of the
 * engine's PostScript device and its standard prolog, scaled to the
 * character size the engine lays the plot out with (11 by 21 pixels at
 * 1024 by 768, in proportion to the smaller of the two scales).  Besides
 * the calls, it keeps what it drew in pixels, one line per figure.
 * ReadPen answers with points a test gives it beforehand.
 */
public class GrzDeviceReceiver {
    private static final List<GrzDeviceReceiver> receivers = new ArrayList<>();
    private static float[] penX = new float[0], penY = new float[0];
    private static int penCount = -1;
    private static boolean logging = true;
    private static String failing = "";

    // The colours of the PostScript device's standard table, cycled from col 1.
    private static final Color[] PALETTE = {Color.BLACK, Color.RED, Color.GREEN, Color.BLUE,
        Color.YELLOW, Color.MAGENTA, Color.CYAN};
    // Dash patterns of lty 1 to 10, in points, as the PostScript prolog has them.
    private static final float[][] DASHES = {{}, {1, 2}, {4, 4}, {8, 4}, {13, 3}, {16, 2, 2, 2}, {8, 2, 2, 2},
        {1, 13}, {6, 5}, {12, 4}};
    // Pixels per inch: the device's rasters are 0.01 inch.
    private static final double PPI = 100;

    private final List<String> log = new ArrayList<>();
    private final List<String> drawn = new ArrayList<>();
    private final Map<String, Float> attrs = new HashMap<>();
    private final BufferedImage image;
    private final Graphics2D g;
    private final int width, height;
    // The engine's character height in pixels: 21 at 1024 by 768.
    private final double charHeight;
    private final float number;

    public GrzDeviceReceiver(float number, String settings) {
        this.number = number;
        int w = -1, h = -1;
        for (String line : settings.split("\n")) {
            int eq = line.lastIndexOf('=');
            if (eq <= 0) continue;
            String name = line.substring(0, eq), value = line.substring(eq + 1);
            try {
                if (name.equals("width")) w = Integer.parseInt(value.trim());
                if (name.equals("height")) h = Integer.parseInt(value.trim());
            } catch (NumberFormatException e) {
                // ignored, as the engine ignores it
            }
        }
        if (w <= 0) { w = h > 0 ? (int) Math.round(h * 1.3333) : 1024; if (h <= 0) h = 768; }
        else if (h <= 0) h = (int) Math.round(w / 1.3333);
        width = w;
        height = h;
        charHeight = 21 * Math.min(h / 768.0, w / 1024.0);
        image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        g = image.createGraphics();
        g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, width, height);
        synchronized (receivers) { receivers.add(this); }
        note("new " + number + " " + settings.replace('\n', ';'));
    }

    private void note(String what) {
        if (!failing.isEmpty() && what.startsWith(failing)) {
            failing = "";
            throw new IllegalStateException("asked to fail in " + what);
        }
        if (!logging) return;
        synchronized (log) { log.add(what); }
    }

    // Figures are noted only while calls are kept (keepLog), so a timing
    // run does not format them.
    private void drew(String what) {
        if (!logging) return;
        synchronized (drawn) { drawn.add(what); }
    }

    private static String f(double v) { return String.format(java.util.Locale.ROOT, "%.3f", v); }

    private float a(String name, float dflt) {
        Float v = attrs.get(name);
        return v == null ? dflt : v;
    }

    private double px(float x) {
        float ux1 = a("UsrX1", 0), ux2 = a("UsrX2", 1), x1 = a("PlotX1", 0), x2 = a("PlotX2", 1);
        double f = ux2 == ux1 ? x1 : x1 + (x - ux1) / (ux2 - ux1) * (x2 - x1);
        return f * width;
    }

    private double py(float y) {
        float uy1 = a("UsrY1", 1), uy2 = a("UsrY2", 0), y1 = a("PlotY1", 0), y2 = a("PlotY2", 1);
        double f = uy2 == uy1 ? y1 : y1 + (y - uy1) / (uy2 - uy1) * (y2 - y1);
        return f * height;
    }

    private Color color() {
        if (a("usenewcolor", 0) != 0)
            return new Color(clamp(a("newcolorr", 0)), clamp(a("newcolorg", 0)), clamp(a("newcolorb", 0)));
        int c = (int) a("color", 1);
        if (c < 1) return Color.WHITE;
        return PALETTE[(c - 1) % PALETTE.length];
    }

    /** The clip rectangle in pixels (the whole page before any is sent). */
    private java.awt.geom.Rectangle2D clipRect() {
        double x1 = a("ClipX1", 0), y1 = a("ClipY1", 0), x2 = a("ClipX2", 1), y2 = a("ClipY2", 1);
        return new java.awt.geom.Rectangle2D.Double(x1 * width, y1 * height, (x2 - x1) * width,
                (y2 - y1) * height);
    }

    /** Clips what follows to the clip rectangle, and notes it when it changed. */
    private String lastClip = "";
    private void clip() {
        java.awt.geom.Rectangle2D r = clipRect();
        g.setClip(r);
        if (!logging) return;
        String c = "clip " + f(r.getMinX()) + " " + f(r.getMinY()) + " " + f(r.getMaxX()) + " " + f(r.getMaxY());
        if (!c.equals(lastClip)) {
            lastClip = c;
            drew(c);
        }
    }

    /** Font size in pixels: the engine's character height is 1.2 times it. */
    private double fontSize() { return charHeight / 1.2 * a("FontSize", 1); }

    // Font numbers as the PostScript device's standard font list gives them:
    // Helvetica, Courier, Times-Roman, Helvetica-Oblique, Helvetica-Bold,
    // Helvetica-BoldOblique, Courier-Oblique, Courier-Bold,
    // Courier-BoldOblique, Times-Italic, Times-Bold, Times-BoldItalic, Symbol.
    private static final String[] FAMILY = {Font.SANS_SERIF, Font.MONOSPACED, Font.SERIF, Font.SANS_SERIF,
        Font.SANS_SERIF, Font.SANS_SERIF, Font.MONOSPACED, Font.MONOSPACED, Font.MONOSPACED, Font.SERIF,
        Font.SERIF, Font.SERIF, Font.SERIF};
    private static final int[] STYLE = {Font.PLAIN, Font.PLAIN, Font.PLAIN, Font.ITALIC, Font.BOLD,
        Font.BOLD | Font.ITALIC, Font.ITALIC, Font.BOLD, Font.BOLD | Font.ITALIC, Font.ITALIC, Font.BOLD,
        Font.BOLD | Font.ITALIC, Font.PLAIN};

    private Font font(double size) {
        int n = Math.abs((int) a("FontNumber", 1) - 1) % FAMILY.length;
        return new Font(FAMILY[n], STYLE[n], 1).deriveFont((float) size);
    }

    private static int clamp(float v) { return v < 0 ? 0 : v > 255 ? 255 : (int) v; }

    /** Colour, width (lwd / 96 inch), dashes and round ends and joins of the PostScript prolog. */
    private void pen() {
        g.setColor(color());
        float w = (float) (a("LineWidth", 1) * PPI / 96);
        int t = (int) a("LineDashType", 1);
        float[] d = t < 1 ? DASHES[0] : DASHES[(t - 1) % DASHES.length];
        if (d.length == 0) {
            g.setStroke(new BasicStroke(w, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND));
        } else {
            float[] px = new float[d.length];
            for (int i = 0; i < d.length; i++) px[i] = (float) (d[i] * PPI / 72);
            g.setStroke(new BasicStroke(w, BasicStroke.CAP_ROUND, BasicStroke.JOIN_ROUND, 10, px, 0));
        }
    }

    private static String points(Path2D p) {
        StringBuilder b = new StringBuilder();
        double[] c = new double[6];
        for (java.awt.geom.PathIterator i = p.getPathIterator(null); !i.isDone(); i.next()) {
            int k = i.currentSegment(c);
            if (k == java.awt.geom.PathIterator.SEG_CLOSE) continue;
            b.append(' ').append(f(c[0])).append(',').append(f(c[1]));
        }
        return b.toString();
    }

    private Path2D path(float[] x, float[] y) {
        Path2D p = new Path2D.Double();
        for (int i = 0; i < x.length; i++) {
            if (i == 0) p.moveTo(px(x[i]), py(y[i]));
            else p.lineTo(px(x[i]), py(y[i]));
        }
        return p;
    }

    public void setAttribute(String name, float value) {
        attrs.put(name, value);
        note("setAttribute " + name + " " + value);
    }

    public void Clear() {
        note("Clear");
        drew("page");
        lastClip = "";
        g.setClip(null);
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, width, height);
    }

    public void SetBackgroundColor() {
        note("SetBackgroundColor");
        g.setClip(null);
        g.setColor(new Color(clamp(a("bgcolorr", 255)), clamp(a("bgcolorg", 255)), clamp(a("bgcolorb", 255))));
        g.fillRect(0, 0, width, height);
    }

    public void Wrap() { note("Wrap"); }

    public void Lines(float[] x, float[] y) {
        note("Lines " + x.length + " " + Thread.currentThread().getName());
        clip();
        pen();
        Path2D p = path(x, y);
        if (logging) drew("L" + points(p));
        g.draw(p);
    }

    public void Segments(float[] x0, float[] y0, float[] x1, float[] y1) {
        note("Segments " + x0.length);
        clip();
        pen();
        int n = Math.min(Math.min(x0.length, y0.length), Math.min(x1.length, y1.length));
        for (int i = 0; i < n; i++) {
            Path2D p = path(new float[] {x0[i], x1[i]}, new float[] {y0[i], y1[i]});
            if (logging) drew("L" + points(p));
            g.draw(p);
        }
    }

    public void Polygon(float[] x, float[] y) {
        note("Polygon " + x.length);
        clip();
        Path2D p = path(x, y);
        p.closePath();
        if (logging) drew("F" + points(p));
        g.setColor(color());
        g.fill(p);
    }

    // The strokes of plotting symbols 0 to 18 (a negative stroke is
    // filled), and the figures of strokes 1 to 8 as offsets in half sizes
    // (h) and quarter sizes (q) of the symbol, y upward; strokes 4 and 5 are
    // two separate lines each.
    private static final int[][] SYMBOL = {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {1, 5}, {4, 5}, {4, 6}, {2, 4},
        {3, 7}, {1, 4}, {2, 5}, {8}, {-1}, {-2}, {-3}, {-6}};
    private static final double[][][] STROKE = {
        {{-2, 2, 2, 2, 2, -2, -2, -2, -2, 2}},
        {{-1, 2, 1, 2, 2, 1, 2, -1, 1, -2, -1, -2, -2, -1, -2, 1, -1, 2}},
        {{0, 2, 2, -2, -2, -2, 0, 2}},
        {{2, 0, -2, 0}, {0, 2, 0, -2}},
        {{-2, 2, 2, -2}, {-2, -2, 2, 2}},
        {{0, 2, 2, 0, 0, -2, -2, 0, 0, 2}},
        {{-2, 2, 2, 2, 0, -2, -2, 2}},
        {{-2, -2, -2, 2, 2, 2, 2, -2, -2, -2, 0, 2, 2, -2}}};

    /** Plotting symbols: characters from 32 up centred on the points, as the
     *  PostScript prolog places them; 0 to 18 as the plotting layer's line
     *  figures, 0.4 character heights (times FontSize) across, or SymbolSize
     *  inches. */
    public void Points(float[] x, float[] y) {
        note("Points " + x.length);
        clip();
        int pch = (int) a("PlotCharacter", 79);
        int n = Math.min(x.length, y.length);
        if (pch >= 32) {
            g.setColor(color());
            double size = fontSize();
            g.setFont(font(size));
            String c = String.valueOf((char) (pch & 255));
            double w = g.getFontMetrics().getStringBounds(c, g).getWidth();
            for (int i = 0; i < n; i++) {
                double X = px(x[i]), Y = py(y[i]);
                if (logging) drew("P " + f(X) + " " + f(Y) + " " + f(size) + " " + c);
                g.drawString(c, (float) (X - w / 2), (float) (Y + 0.35 * size));
            }
            return;
        }
        if (pch > 18) return;
        double s = a("SymbolSize", 0) > 0 ? a("SymbolSize", 0) * PPI : 0.4 * charHeight * a("FontSize", 1);
        double q = s / 4;
        pen();  // the figures are lines of the current type, as the plotting layer draws them
        for (int i = 0; i < n; i++) {
            double X = px(x[i]), Y = py(y[i]);
            for (int k : SYMBOL[pch]) {
                for (double[] line : STROKE[Math.abs(k) - 1]) {
                    // a filled figure goes through its corners without the closing point
                    int m = k < 0 ? line.length - 2 : line.length;
                    Path2D p = new Path2D.Double();
                    for (int j = 0; j < m; j += 2) {
                        double u = X + line[j] * q, v = Y - line[j + 1] * q;
                        if (j == 0) p.moveTo(u, v);
                        else p.lineTo(u, v);
                    }
                    if (k < 0) {
                        p.closePath();
                        if (logging) drew("F" + points(p));
                        g.fill(p);
                    } else {
                        if (logging) drew("L" + points(p));
                        g.draw(p);
                    }
                }
            }
        }
    }

    public int ReadPen(float[] x, float[] y) {
        note("ReadPen " + x.length);
        int n = Math.min(penX.length, x.length);
        System.arraycopy(penX, 0, x, 0, n);
        System.arraycopy(penY, 0, y, 0, n);
        return penCount >= 0 ? penCount : n;
    }

    public void FloatImage(float[] x, float[] y, float[] z, float lo, float hi, float missing) {
        note("FloatImage " + x.length + " " + y.length + " " + z.length);
        clip();
        drawImage(x, y, z, lo, hi, missing, null, null, null, null);
    }

    public void FloatImageRGBA(float[] x, float[] y, float[] z, float lo, float hi, float missing,
                               byte[] r, byte[] gr, byte[] b, byte[] al) {
        note("FloatImageRGBA " + x.length + " " + y.length + " " + z.length + " " + r.length);
        clip();
        drawImage(x, y, z, lo, hi, missing, r, gr, b, al);
    }

    private void drawImage(float[] x, float[] y, float[] z, float lo, float hi, float missing,
                           byte[] r, byte[] gr, byte[] b, byte[] al) {
        int nx = x.length - 1, ny = y.length - 1;
        if (lo > hi) { float t = lo; lo = hi; hi = t; }
        if (hi == lo) { lo -= 0.5f; hi += 0.5f; }
        for (int i = 0; i < ny; i++)
            for (int j = 0; j < nx; j++) {
                int k = nx * i + j;
                if (k >= z.length || z[k] == missing) continue;
                float t = Math.max(0, Math.min(1, (z[k] - lo) / (hi - lo)));
                if (r != null && r.length > 0) {
                    int c = Math.min(r.length - 1, (int) (t * r.length));
                    if ((al[c] & 0xff) == 0) continue;
                    g.setColor(new Color(r[c] & 0xff, gr[c] & 0xff, b[c] & 0xff));
                } else {
                    // the PostScript device's 15 grey levels: white at the lower limit, black at the upper
                    int d = ((int) ((z[k] - lo) * (14 / (hi - lo))) + 1) % 16;
                    if (d < 0) d += 16;
                    float v = 1 - d / 15f;
                    g.setColor(new Color(v, v, v));
                }
                double xa = px(x[j]), xb = px(x[j + 1]), ya = py(y[i]), yb = py(y[i + 1]);
                g.fill(new java.awt.geom.Rectangle2D.Double(Math.min(xa, xb), Math.min(ya, yb),
                        Math.abs(xb - xa), Math.abs(yb - ya)));
            }
    }

    public void Hook(int type, float[] x, float[] y) { note("Hook " + type + " " + x.length + " " + y.length); }

    public void Text(float x, float y, String s, float adj) {
        note("Text " + s.length() + " " + s.substring(0, Math.min(s.length(), 20)) + " " + adj);
        if (a("FontSize", 1) <= 0) return;
        clip();
        g.setColor(color());
        double size = fontSize();
        double X = px(x), Y = py(y), srt = a("StringRotation", 0);
        if (logging) drew("T " + f(X) + " " + f(Y) + " " + f(srt) + " " + f(adj) + " " + f(size) + " " + s);
        AffineTransform old = g.getTransform();
        g.translate(X, Y);
        g.rotate(-Math.toRadians(srt));
        g.setFont(font(size));
        double w = g.getFontMetrics().getStringBounds(s, g).getWidth();
        // anchored at adj of its width, centred on the line as the PostScript prolog has it
        g.drawString(s, (float) (-adj * w), (float) (size * 0.35));
        g.setTransform(old);
    }

    // ---- For tests and callers that read the receiver back ----------------

    private static GrzDeviceReceiver last() {
        synchronized (receivers) { return receivers.isEmpty() ? null : receivers.get(receivers.size() - 1); }
    }

    /** The calls the last receiver has had, one per line. */
    public static String log() {
        GrzDeviceReceiver r = last();
        if (r == null) return "";
        synchronized (r.log) { return String.join("\n", r.log); }
    }

    /** Forgets the calls and figures kept so far. */
    public static void clearLog() {
        GrzDeviceReceiver r = last();
        if (r == null) return;
        synchronized (r.log) { r.log.clear(); }
        synchronized (r.drawn) { r.drawn.clear(); }
        r.lastClip = "";  // the next figure's clip is noted again
    }

    /** What the last receiver drew, in pixels from the top left corner, one
     *  figure per line: "clip x1 y1 x2 y2" when the clip changes, "L" and
     *  "F" with the points of a line or a filled figure, "P x y size c" for
     *  a plotting character, "T x y srt adj size text", and "page" at a
     *  new page. */
    public static String drawn() {
        GrzDeviceReceiver r = last();
        if (r == null) return "";
        synchronized (r.drawn) { return String.join("\n", r.drawn); }
    }

    /** Makes the next call whose log line starts with `what` throw. */
    public static void failNext(String what) { failing = what; }

    /** Turns the keeping of calls on or off (off for timing). */
    public static void keepLog(boolean on) { logging = on; }

    /** The points ReadPen answers with ("x,y;x,y;..."), and the count it returns (-1: their number). */
    public static void givePen(String points, int count) {
        String[] p = points.isEmpty() ? new String[0] : points.split(";");
        penX = new float[p.length];
        penY = new float[p.length];
        for (int i = 0; i < p.length; i++) {
            String[] xy = p[i].split(",");
            penX[i] = Float.parseFloat(xy[0]);
            penY[i] = Float.parseFloat(xy[1]);
        }
        penCount = count;
    }

    /** Nanoseconds of `times` rounds of what the engine sends for one lines
     *  call (the 29 attributes with the values the last receiver holds, then
     *  Lines with fresh arrays), made from Java to a new receiver. */
    public static long timeDirect(int times, float[] x, float[] y) {
        GrzDeviceReceiver from = last();
        GrzDeviceReceiver r = new GrzDeviceReceiver(0, "width=" + from.width + "\nheight=" + from.height);
        String[] names = {"color", "usenewcolor", "newcolorr", "newcolorg", "newcolorb", "newcolora",
            "bgcolorr", "bgcolorg", "bgcolorb", "bgcolora", "LineDashType", "LineWidth", "PlotCharacter",
            "FontSize", "StringRotation", "SymbolSize", "FontNumber", "ClipX1", "ClipY1", "ClipX2", "ClipY2",
            "PlotX1", "PlotY1", "PlotX2", "PlotY2", "UsrX1", "UsrY1", "UsrX2", "UsrY2"};
        float[] v = new float[names.length];
        for (int i = 0; i < v.length; i++) v[i] = from.a(names[i], 0);
        long t0 = System.nanoTime();
        for (int k = 0; k < times; k++) {
            for (int i = 0; i < names.length; i++) r.setAttribute(names[i], v[i]);
            r.Lines(x.clone(), y.clone());
        }
        long t = System.nanoTime() - t0;
        synchronized (receivers) { receivers.remove(r); }
        return t;
    }

    /** Writes the last receiver's picture as a PNG file; true when written. */
    public static boolean writePNG(String path) {
        GrzDeviceReceiver r = last();
        if (r == null) return false;
        try {
            return ImageIO.write(r.image, "png", new File(path));
        } catch (java.io.IOException e) {
            return false;
        }
    }
}
