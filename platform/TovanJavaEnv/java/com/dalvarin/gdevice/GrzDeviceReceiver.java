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
 * the top) map them onto the image.  ReadPen answers with points a test
 * gives it beforehand.
 */
public class GrzDeviceReceiver {
    private static final List<GrzDeviceReceiver> receivers = new ArrayList<>();
    private static float[] penX = new float[0], penY = new float[0];
    private static int penCount = -1;
    private static boolean logging = true;
    private static String failing = "";

    private static final Color[] PALETTE = {Color.BLACK, Color.RED, Color.GREEN.darker(), Color.BLUE,
        Color.ORANGE, Color.MAGENTA, Color.CYAN, Color.GRAY};

    private final List<String> log = new ArrayList<>();
    private final Map<String, Float> attrs = new HashMap<>();
    private final BufferedImage image;
    private final Graphics2D g;
    private final int width, height;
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
        if (c == 0) return Color.WHITE;
        return PALETTE[(Math.abs(c) - 1) % PALETTE.length];
    }

    private static int clamp(float v) { return v < 0 ? 0 : v > 255 ? 255 : (int) v; }

    private void pen() {
        g.setColor(color());
        float w = Math.max(1, a("LineWidth", 1));
        int t = (int) a("LineDashType", 1);
        if (t <= 1) g.setStroke(new BasicStroke(w));
        else g.setStroke(new BasicStroke(w, BasicStroke.CAP_BUTT, BasicStroke.JOIN_MITER, 10,
                new float[] {4 * t, 3 * w}, 0));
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
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, width, height);
    }

    public void SetBackgroundColor() {
        note("SetBackgroundColor");
        g.setColor(new Color(clamp(a("bgcolorr", 255)), clamp(a("bgcolorg", 255)), clamp(a("bgcolorb", 255))));
        g.fillRect(0, 0, width, height);
    }

    public void Wrap() { note("Wrap"); }

    public void Lines(float[] x, float[] y) {
        note("Lines " + x.length + " " + Thread.currentThread().getName());
        pen();
        g.draw(path(x, y));
    }

    public void Segments(float[] x0, float[] y0, float[] x1, float[] y1) {
        note("Segments " + x0.length);
        pen();
        for (int i = 0; i < x0.length; i++)
            g.draw(path(new float[] {x0[i], x1[i]}, new float[] {y0[i], y1[i]}));
    }

    public void Polygon(float[] x, float[] y) {
        note("Polygon " + x.length);
        Path2D p = path(x, y);
        p.closePath();
        g.setColor(color());
        g.fill(p);
    }

    public void Points(float[] x, float[] y) {
        note("Points " + x.length);
        g.setColor(color());
        double r = Math.max(2, a("SymbolSize", 0) * width / 2);
        for (int i = 0; i < x.length; i++) g.fill(new java.awt.geom.Ellipse2D.Double(px(x[i]) - r, py(y[i]) - r, 2 * r, 2 * r));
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
        drawImage(x, y, z, lo, hi, missing, null, null, null, null);
    }

    public void FloatImageRGBA(float[] x, float[] y, float[] z, float lo, float hi, float missing,
                               byte[] r, byte[] gr, byte[] b, byte[] al) {
        note("FloatImageRGBA " + x.length + " " + y.length + " " + z.length + " " + r.length);
        drawImage(x, y, z, lo, hi, missing, r, gr, b, al);
    }

    private void drawImage(float[] x, float[] y, float[] z, float lo, float hi, float missing,
                           byte[] r, byte[] gr, byte[] b, byte[] al) {
        int nx = x.length - 1, ny = y.length - 1;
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
                    g.setColor(Color.getHSBColor(0.7f * (1 - t), 1, 1));
                }
                double xa = px(x[j]), xb = px(x[j + 1]), ya = py(y[i]), yb = py(y[i + 1]);
                g.fill(new java.awt.geom.Rectangle2D.Double(Math.min(xa, xb), Math.min(ya, yb),
                        Math.abs(xb - xa), Math.abs(yb - ya)));
            }
    }

    public void Hook(int type, float[] x, float[] y) { note("Hook " + type + " " + x.length + " " + y.length); }

    public void Text(float x, float y, String s, float adj) {
        note("Text " + s.length() + " " + s.substring(0, Math.min(s.length(), 20)) + " " + adj);
        g.setColor(color());
        float size = Math.max(6, 12 * a("FontSize", 1));
        Font f = new Font(Font.SANS_SERIF, Font.PLAIN, Math.round(size));
        AffineTransform old = g.getTransform();
        g.translate(px(x), py(y));
        g.rotate(-Math.toRadians(a("StringRotation", 0)));
        g.setFont(f);
        int w = g.getFontMetrics().stringWidth(s);
        g.drawString(s, (float) (-adj * w), size * 0.35f);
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

    /** Forgets the calls kept so far. */
    public static void clearLog() {
        GrzDeviceReceiver r = last();
        if (r != null) synchronized (r.log) { r.log.clear(); }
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
