import com.dalvarin.krater.tree.model.NaiveBayesPredictor;
import com.dalvarin.krater.tree.model.TreePredictor;
import java.io.File;

/**
 * Refused exports through the native library, one after the other; the
 * library says why on the standard output (Java sees only the 0), and
 * run_java_tests.sh checks those lines.  Arguments: library, templates,
 * a scratch directory.
 */
public class KraterExportMessages {
  public static void main(String[] a) {
    System.load(a[0]);
    String templates = a[1], out = a[2];
    int r = new NaiveBayesPredictor().output_model(out + "/blank", templates, 1, 2, new long[] {2},
        new double[] {0.5, 0.5}, new double[] {0.1, 0.2, 0.9, 0.8}, new String[] {"no class", "yes"}, 1, 2,
        new String[] {"g"}, new long[] {2}, new String[] {"a", "b"});
    System.out.println("blank class name: " + r + (new File(out + "/blank").exists() ? " written" : ""));
    r = new TreePredictor().output_model(out + "/tree", out + "/no-such-templates", 1, 0, 1, new long[] {1},
        new double[] {1}, new double[] {-1}, new double[] {0}, new double[] {0}, new double[0], new double[] {4},
        new String[0], 1, 0, new String[] {"x"}, new long[] {0}, new String[0]);
    System.out.println("missing templates: " + r + (new File(out + "/tree").exists() ? " written" : ""));
    // numbers that would make every prediction NaN
    double[][] priors = {{Double.NaN, 0.5}, {0.5, Double.POSITIVE_INFINITY}, {-0.25, 1}};
    for (double[] p : priors) {
      r = new NaiveBayesPredictor().output_model(out + "/bayes", templates, 1, 2, new long[] {2}, p,
          new double[] {0.1, 0.2, 0.9, 0.8}, new String[] {"no", "yes"}, 1, 2, new String[] {"g"}, new long[] {2},
          new String[] {"a", "b"});
      System.out.println("priors: " + r + (new File(out + "/bayes").exists() ? " written" : ""));
    }
    r = new NaiveBayesPredictor().output_model(out + "/bayes", templates, 1, 2, new long[] {2},
        new double[] {0.5, 0.5}, new double[] {0.1, 0.2, Double.NaN, 0.8}, new String[] {"no", "yes"}, 1, 2,
        new String[] {"g"}, new long[] {2}, new String[] {"a", "b"});
    System.out.println("probabilities: " + r + (new File(out + "/bayes").exists() ? " written" : ""));
    // a root split on x and two leaves; one number spoilt at a time
    double[][] spoilt = {{Double.NaN, 0, 4}, {1, Double.NaN, 4}, {1, 1, 4}, {1, 0, Double.NEGATIVE_INFINITY},
                         {1, 0, 4}};
    for (double[] v : spoilt) {
      r = new TreePredictor().output_model(out + "/tree", templates, 1, 0, 1, new long[] {3},
          new double[] {v[0], 2, 3}, new double[] {v[1], -1, -1}, new double[] {3, 0, 0}, new double[] {1.5, 0, 0},
          new double[0], new double[] {0, v[2], 6}, new String[0], 1, 0, new String[] {"x"}, new long[] {0},
          new String[0]);
      System.out.println("tree: " + r + (new File(out + "/tree").exists() ? " written" : ""));
    }
  }
}
