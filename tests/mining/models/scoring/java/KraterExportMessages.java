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
  }
}
