import com.dalvarin.krater.BDLSampleEngineNode;
import com.dalvarin.krater.UnivariateEngineNode;
import com.dalvarin.krater.tree.model.NaiveBayesPredictor;
import com.dalvarin.krater.tree.model.TreePredictor;
import java.util.Random;

/**
 * The model library's Java exports (libdqkmisc): the predictor exports
 * with null, empty, short and hostile arrays and texts and counts at the
 * ends of long, and the test probabilities and binomial draw at random
 * with NaN, the infinities, -0 and the ends of long.  `java ScoringFuzz`
 * prints the number of cases; `java ScoringFuzz LIB TEMPLATES OUT K` runs
 * case K (the last case is the random probabilities).  A probability
 * outside [0, 1] that is not NaN is a FLAG line.
 */
public class ScoringFuzz {
    static final long[] COUNTS = {0, 1, -1, 2, Long.MAX_VALUE, Long.MIN_VALUE, 1L << 32, 1L << 62};
    static final String NUL = "a\u0000b", LONE = "\uD800x", BIG = "n".repeat(1_000_000);

    interface Case { Object run(String t, String out); }

    static int nb(String out, String t, long ni, long nd, long[] lc, double[] pr, double[] p, String[] cls, long ncol,
                  long ml, String[] cn, long[] lv, String[] ln) {
        return new NaiveBayesPredictor().output_model(out, t, ni, nd, lc, pr, p, cls, ncol, ml, cn, lv, ln);
    }

    static int tree(String out, String t, long nt, long nl, long mc, long[] nc, double[] ids, double[] sc, double[] op,
                    double[] cv, double[] cp, double[] fv, String[] dl, long ncol, long ml, String[] cn, long[] lv,
                    String[] ln) {
        return new TreePredictor().output_model(out, t, nt, nl, mc, nc, ids, sc, op, cv, cp, fv, dl, ncol, ml, cn, lv, ln);
    }

    static final long[] L2 = {2};
    static final double[] P2 = {0.5, 0.5}, P4 = {0.1, 0.2, 0.9, 0.8};
    static final String[] CLS = {"no", "yes"}, COL = {"g"}, LEV = {"a", "b"};

    static final Case[] CASES = {
        (t, o) -> nb(null, t, 1, 2, L2, P2, P4, CLS, 1, 2, COL, L2, LEV),
        (t, o) -> nb(o + "/a", null, 1, 2, L2, P2, P4, CLS, 1, 2, COL, L2, LEV),
        (t, o) -> nb(o + "/b", t, 1, 2, null, null, null, null, 1, 2, null, null, null),
        (t, o) -> nb(o + "/c", t, 1, 2, new long[0], new double[0], new double[0], new String[0], 1, 2, new String[0],
                     new long[0], new String[0]),
        (t, o) -> nb(o + "/d", t, 1, 2, L2, P2, P4, new String[] {null, "yes"}, 1, 2, new String[] {null}, L2,
                     new String[] {"a", null}),
        (t, o) -> nb(o + "/e", t, 1, 2, L2, P2, P4, new String[] {NUL, LONE}, 1, 2, new String[] {BIG}, L2, LEV),
        (t, o) -> nb(o + "/f", t, 1, 2, L2, new double[] {Double.NaN, Double.POSITIVE_INFINITY},
                     new double[] {-0.0, Double.NaN, 1e308, -1e308}, CLS, 1, 2, COL, L2, LEV),
        (t, o) -> nb(o + "/g" + NUL, t, 1, 2, L2, P2, P4, CLS, 1, 2, COL, L2, LEV),
        (t, o) -> nb(o + "/h", t, 1, 2, new long[] {Long.MAX_VALUE}, P2, P4, CLS, 1, 2, COL, new long[] {-1}, LEV),
        (t, o) -> tree(null, null, 1, 0, 1, null, null, null, null, null, null, null, null, 1, 0, null, null, null),
        (t, o) -> tree(o + "/t1", t, 1, 0, 1, new long[] {1}, new double[] {1}, new double[] {-1}, new double[] {0},
                       new double[] {0}, new double[0], new double[] {Double.NaN}, new String[0], 1, 0,
                       new String[] {"x"}, new long[] {0}, new String[0]),
        (t, o) -> tree(o + "/t2", t, 1, 0, 1, new long[] {1}, new double[] {Double.NaN},
                       new double[] {Double.POSITIVE_INFINITY}, new double[] {-0.0}, new double[] {1e308},
                       new double[0], new double[] {4}, new String[0], 1, 0, new String[] {"x"}, new long[] {0},
                       new String[0]),
        (t, o) -> tree(o + "/t3", t, 1, 0, 1, new long[] {1}, new double[] {1}, new double[] {2147483648.0},
                       new double[] {99}, new double[] {0}, new double[0], new double[] {4}, new String[0], 1, 0,
                       new String[] {"x"}, new long[] {0}, new String[0]),
        (t, o) -> tree(o + "/t4", t, 1, 0, 1, new long[] {1_000_000}, new double[1_000_000], new double[1_000_000],
                       new double[1_000_000], new double[1_000_000], new double[0], new double[1_000_000],
                       new String[0], 1, 0, new String[] {"x"}, new long[] {0}, new String[0]),
    };

    static Object counts(String t, String o, Random g) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < 200; i++) {
            long[] c = new long[8];
            for (int k = 0; k < 8; k++) c[k] = COUNTS[g.nextInt(COUNTS.length)];
            int r = g.nextBoolean()
                ? nb(o + "/n" + i, t, c[0], c[1], new long[] {c[2], 2}, P2, P4, CLS, c[3], c[4], COL, new long[] {c[5]}, LEV)
                : tree(o + "/r" + i, t, c[0], c[1], c[2], new long[] {c[3]}, new double[] {1}, new double[] {-1},
                       new double[] {0}, new double[] {0}, new double[0], new double[] {4}, new String[0], c[4], c[5],
                       new String[] {"x"}, new long[] {c[6]}, new String[0]);
            b.append(r);
        }
        return b;
    }

    static final double[] D = {Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, -0.0, 0, 1, -1, 0.5, 2,
                               1e308, -1e308, 4.9e-324, 1e6, 1e15, 9.2e18, 20, 3.5};
    static final long[] J = {0, 1, -1, 20, Long.MAX_VALUE, Long.MIN_VALUE, 1L << 31};

    static Object probabilities(Random g) {
        UnivariateEngineNode u = new UnivariateEngineNode();
        BDLSampleEngineNode b = new BDLSampleEngineNode();
        int bad = 0;
        for (int i = 0; i < 20000; i++) {
            double a = D[g.nextInt(D.length)], w = D[g.nextInt(D.length)], n = D[g.nextInt(D.length)];
            double v = D[g.nextInt(D.length)];
            long f = J[g.nextInt(J.length)], m = J[g.nextInt(J.length)];
            double[] ps = {u.getPrStudentT(a, w), u.getPrSignStat(a, w), u.getPrSignedRank(a, w, n, v, f, m)};
            String[] names = {"getPrStudentT", "getPrSignStat", "getPrSignedRank"};
            for (int k = 0; k < 3; k++)
                if (!Double.isNaN(ps[k]) && !(ps[k] >= 0 && ps[k] <= 1) && bad++ < 20)
                    System.out.println("FLAG " + names[k] + "(" + a + ", " + w + ", " + n + ", " + v + ", " + f + ", "
                                       + m + ") = " + ps[k]);
            double x = b.getRBinom(a, w, f);
            if (!Double.isNaN(x) && !(x >= 0 && x <= a && x == Math.floor(x)) && bad++ < 20)
                System.out.println("FLAG getRBinom(" + a + ", " + w + ", " + f + ") = " + x);
        }
        return "probabilities drawn";
    }

    public static void main(String[] a) {
        if (a.length == 0) { System.out.println(CASES.length + 2); return; }
        System.load(a[0]);
        int k = Integer.parseInt(a[3]);
        Object r;
        try {
            r = k < CASES.length ? CASES[k].run(a[1], a[2])
                : k == CASES.length ? counts(a[1], a[2], new Random(k)) : probabilities(new Random(7));
        } catch (Throwable e) {
            r = "threw " + e;
        }
        String s = String.valueOf(r);
        System.out.println("case " + k + ": " + (s.length() > 200 ? s.substring(0, 200) + "..." : s));
    }
}
