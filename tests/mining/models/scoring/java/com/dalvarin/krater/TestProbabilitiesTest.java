package com.dalvarin.krater;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import org.junit.FixMethodOrder;
import org.junit.Test;
import org.junit.runners.MethodSorters;

// Expected values: closed forms of the binomial and signed-rank
// distributions, and SciPy's t distribution (black box) for 2 * t.sf(2, 10).
@FixMethodOrder(MethodSorters.NAME_ASCENDING)
public class TestProbabilitiesTest {
    private final UnivariateEngineNode u = new UnivariateEngineNode();
    private final BDLSampleEngineNode b = new BDLSampleEngineNode();

    // Runs first: the first draw of the process seeds the generator.
    @Test public void a_firstDrawOfTheProcess() {
        assertEquals(2.0, b.getRBinom(10, 0.3, 0), 0.0);
        assertEquals(0.0, b.getRBinom(10, 0.0, 5), 0.0);
        assertEquals(10.0, b.getRBinom(10, 1.0, 5), 0.0);
        assertEquals(0.0, b.getRBinom(0, 0.5, 5), 0.0);
        for (double[] bad : new double[][] {{-1, 0.5}, {2.5, 0.5}, {Double.POSITIVE_INFINITY, 0.5}, {4, Double.NaN}})
            assertTrue(Double.isNaN(b.getRBinom(bad[0], bad[1], 0)));
        for (int i = 0; i < 200; i++) {
            double x = b.getRBinom(1000, 0.4, 0);
            assertTrue(x >= 0 && x <= 1000 && x == Math.floor(x));
        }
    }

    @Test public void studentT() {
        assertEquals(0.07338803477074039, u.getPrStudentT(2, 10), 5e-8);
        assertEquals(1.0, u.getPrStudentT(0, 7), 1e-15);
        assertEquals(0.5, u.getPrStudentT(1, 1), 1e-15);
        assertEquals(0.0, u.getPrStudentT(Double.POSITIVE_INFINITY, 3), 0.0);
        assertTrue(Double.isNaN(u.getPrStudentT(Double.NaN, 3)));
        assertTrue(Double.isNaN(u.getPrStudentT(1, -2)));
        // df infinite: 2 Phi(-|t|) (SciPy's 2 norm.sf(2)); df tiny, down to the
        // smallest subnormal: the tails hold nearly all (SciPy's t.sf)
        assertEquals(0.04550026389635839, u.getPrStudentT(-2, Double.POSITIVE_INFINITY), 1e-15);
        assertEquals(0.0, u.getPrStudentT(Double.NEGATIVE_INFINITY, Double.POSITIVE_INFINITY), 0.0);
        assertEquals(0.9999285750148227, u.getPrStudentT(2, 1e-5), 1e-12);
        assertEquals(1.0, u.getPrStudentT(1, 1e-300), 1e-15);
        assertEquals(1.0, u.getPrStudentT(-1, Double.MIN_VALUE), 1e-15);
        assertTrue(Double.isNaN(u.getPrStudentT(1, Double.NaN)));
    }

    @Test public void signTest() {
        assertEquals(0.0625, u.getPrSignStat(0, 5), 1e-15);
        assertEquals(0.021484375, u.getPrSignStat(1, 9), 1e-15);
        assertEquals(0.109375, u.getPrSignStat(2, 8), 1e-15);
        assertEquals(1.0, u.getPrSignStat(3, 3), 0.0);
        assertEquals(1.0, u.getPrSignStat(0, 0), 0.0);
    }

    @Test public void signedRank() {
        assertEquals(1.0, u.getPrSignedRank(0, 0, 0, 0, 0, 0), 0.0);
        assertEquals(0.0625, u.getPrSignedRank(0, 0, 5, 0, 0, 0), 1e-15);
        assertEquals(0.0625, u.getPrSignedRank(0, 15, 5, 0, 0, 0), 1e-15);
        assertEquals(1.0, u.getPrSignedRank(0, 5, 4, 0, 0, 0), 0.0);  // w at the mean n(n+1)/4
        // Outside the exact table: NaN, not a read beyond the array.
        assertTrue(Double.isNaN(u.getPrSignedRank(0, 16, 5, 0, 0, 0)));
        assertTrue(Double.isNaN(u.getPrSignedRank(0, 3, -1, 0, 0, 0)));
        // The normal approximation: z = (a + m(m+1)/4 - 1/2)/sqrt(v) =
        // (-105 + 105 - 0.5)/sqrt(0.25) = -1, p = 2 Phi(-1) = 0.31731050786291415.
        double p = u.getPrSignedRank(-105, 0, 20, 0.25, 0, 20);
        assertEquals(0.31731050786291415, p, 1e-15);
        assertEquals(p, u.getPrSignedRank(-105, 0, 3, 0.25, 1, 20), 0.0);  // f forces it
        assertEquals(0.0, u.getPrSignedRank(-100, 0, 30, 0, 1, 5), 0.0);
    }

    @Test public void normalityPlaceholder() {
        assertEquals(0.25, u.getPrNormality(0.25), 0.0);
    }
}
