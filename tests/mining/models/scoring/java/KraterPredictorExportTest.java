import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;

import com.dalvarin.krater.tree.model.NaiveBayesPredictor;
import com.dalvarin.krater.tree.model.TreePredictor;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.TimeUnit;
import java.util.Comparator;
import java.util.stream.Stream;
import org.junit.AfterClass;
import org.junit.BeforeClass;
import org.junit.Test;

/**
 * The Java predictors export their models through the native library; the
 * exported projects build with cc and score a data set written here in the
 * data-dump format.  Expected predictions are worked out by hand.
 */
public class KraterPredictorExportTest {
  static String templates;
  static Path scratch;

  @BeforeClass
  public static void load() throws IOException {
    System.load(System.getProperty("krater.lib"));
    templates = System.getProperty("krater.templates");
    scratch = Files.createTempDirectory("krater_java_");
  }

  @AfterClass
  public static void removeScratch() throws IOException {
    try (Stream<Path> paths = Files.walk(scratch)) {
      paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
    }
  }

  static final String[] COLUMNS = {"x", "g"};
  static final long[] LEVEL_COUNTS = {0, 2};
  static final String[] LEVEL_NAMES = {"", "", "a", "b"}; // ncol x maxLevels, column after column

  // A data set of x = {0.5, 2} and g = {a, b} as a data dump.
  static String inputDump() {
    StringBuilder s = new StringBuilder("# KRCSRC data's dump\n$krcsrcVersion\n  1.10\n");
    s.append(header(1006, "DataSet", 4));
    s.append(header(21, "Vector", 2));
    s.append(vector(4, " 0.5 2"));
    s.append(header(61, "Factor", 2)).append(vector(2, " 0 1")).append(vector(5, " a b"))
        .append(vector(5, " data levels"));
    s.append(vector(5, null));
    s.append(vector(2, " 2 2"));
    s.append(vector(5, null)).append(vector(5, " x g"));
    s.append(vector(5, " data dim rowNames columnNames"));
    return s.toString();
  }

  static String header(int mode, String cls, int length) {
    return "\n$class\n" + cls + "\n$mode\n" + mode + "\n$length\n" + length + "\n$data\n";
  }

  static String vector(int mode, String elements) {
    if (elements == null) return "\n$class\nVector\n$mode\n" + mode + "\n$length\n0\n";
    int n = elements.trim().split(" ").length;
    return "\n$class\nVector\n$mode\n" + mode + "\n$length\n" + n + "\n$data\n" + elements + " \n";
  }

  // Builds the project with cc, scores input.txt and returns what it prints.
  static String buildAndScore(Path project) throws Exception {
    Files.write(project.resolve("input.txt"), inputDump().getBytes(StandardCharsets.US_ASCII));
    assertEquals(0, run(project, "sh", "-c", "cc -o score *.c -lm"));
    Path out = project.resolve("predictions.txt");
    ProcessBuilder pb = new ProcessBuilder("./score").directory(project.toFile());
    pb.redirectOutput(out.toFile());
    pb.redirectError(ProcessBuilder.Redirect.INHERIT);
    Process p = pb.start();
    assertTrue(p.waitFor(60, TimeUnit.SECONDS));
    assertEquals(0, p.exitValue());
    return new String(Files.readAllBytes(out), StandardCharsets.US_ASCII);
  }

  static int run(Path dir, String... cmd) throws Exception {
    Process p = new ProcessBuilder(cmd).directory(dir.toFile()).inheritIO().start();
    assertTrue(p.waitFor(120, TimeUnit.SECONDS));
    return p.exitValue();
  }

  // Two regression trees: x < 1 goes right (20) else left (10); a leaf of 4.
  static int exportTrees(String out, String templateDir, double[] nodeIds, String[] columns) {
    return new TreePredictor().output_model(out, templateDir, 2, 0, 1, new long[] {3, 1}, nodeIds,
        new double[] {0, -1, -1, -1, 0, 0}, new double[] {4, 0, 0, 0, 0, 0}, new double[] {1.0, 0, 0, 0, 0, 0},
        new double[0], new double[] {0, 10, 20, 4, 0, 0}, new String[0], 2, 2, columns, LEVEL_COUNTS,
        LEVEL_NAMES);
  }

  static final double[] NODE_IDS = {1, 2, 3, 1, 0, 0};

  @Test
  public void treeEnsembleExportBuildsAndScores() throws Exception {
    Path project = scratch.resolve("tree");
    assertEquals(1, exportTrees(project.toString(), templates, NODE_IDS, COLUMNS));
    String readme = new String(Files.readAllBytes(project.resolve("readme.txt")), StandardCharsets.US_ASCII);
    assertTrue(readme.contains("KrTree.h") && !readme.contains("$$model"));
    String model = new String(Files.readAllBytes(project.resolve("model.txt")), StandardCharsets.US_ASCII);
    assertTrue(model.contains("treeDescription") && model.contains("outputLevels"));
    assertEquals("PREDICT.fit\n12\n7\n", buildAndScore(project)); // (20 + 4) / 2 and (10 + 4) / 2
  }

  // A directory and level names outside the BMP (emoji) reach the files
  // as their UTF-8: the project is where Java names it, the levels in its
  // header as Java gave them.
  @Test
  public void namesOutsideTheBmpReachTheFilesAsUtf8() throws Exception {
    Path project = scratch.resolve("bayes \uD83D\uDE00");
    int r = new NaiveBayesPredictor().output_model(project.toString(), templates, 1, 2, new long[] {2},
        new double[] {0.5, 0.5}, new double[] {0.8, 0.4, 0.2, 0.6}, new String[] {"n\uD83D\uDE00", "y\u00e9s"}, 1, 2,
        new String[] {"g"}, new long[] {2}, new String[] {"a", "b"});
    assertEquals(1, r);
    assertTrue(Files.isDirectory(project));
    Files.write(project.resolve("input.txt"), inputDump().getBytes(StandardCharsets.US_ASCII));
    assertEquals(0, run(project, "sh", "-c", "cc -o score *.c -lm && ./score > predictions.txt"));
    String got = new String(Files.readAllBytes(project.resolve("predictions.txt")), StandardCharsets.UTF_8);
    assertEquals("Pr(n\uD83D\uDE00),Pr(y\u00e9s)", got.split("\n")[0]);
  }

  @Test
  public void naiveBayesExportBuildsAndScores() throws Exception {
    Path project = scratch.resolve("bayes");
    int r = new NaiveBayesPredictor().output_model(project.toString(), templates, 1, 2, new long[] {2},
        new double[] {0.5, 0.5}, new double[] {0.8, 0.4, 0.2, 0.6}, new String[] {"no", "yes"}, 1, 2,
        new String[] {"g"}, new long[] {2}, new String[] {"a", "b"});
    assertEquals(1, r);
    // g = a: 0.4 and 0.2 normalised; g = b: 0.1 and 0.3.
    String got = buildAndScore(project);
    String[] lines = got.split("\n");
    assertEquals("Pr(no),Pr(yes)", lines[0]);
    double[][] want = {{2.0 / 3, 1.0 / 3}, {0.25, 0.75}};
    for (int i = 0; i < 2; ++i) {
      String[] v = lines[i + 1].split(",");
      for (int j = 0; j < 2; ++j) assertEquals(want[i][j], Double.parseDouble(v[j]), 1e-15);
    }
  }

  @Test
  public void refusedExportsWriteNothing() {
    String[] out = new String[4];
    for (int i = 0; i < 4; ++i) out[i] = scratch.resolve("refused" + i).toString();
    assertEquals(0, exportTrees(out[0], templates, NODE_IDS, new String[] {"x", null}));
    assertEquals(0, exportTrees(out[1], scratch.resolve("no-such-templates").toString(), NODE_IDS, COLUMNS));
    assertEquals(0, exportTrees(out[2], templates, new double[] {1, 2, 3}, COLUMNS)); // fewer ids than nodes
    assertEquals(0, new NaiveBayesPredictor().output_model(out[3], templates, 2, 2, new long[] {2, 2},
        new double[] {0.5, 0.5}, new double[] {0.8, 0.4, 0.2, 0.6}, new String[] {"no", "yes"}, 1, 2,
        new String[] {"g"}, new long[] {2}, new String[] {"a", "b"})); // a table of 4 for 2 x 2 x 2
    for (String o : out) assertFalse(o, new File(o).exists());
  }

  // Counts whose products overflow 64 bits are refused like arrays that
  // fall short: 4 nodes of 2^62 comparisons each would wrap to 0 values,
  // and 2 x 2^62 levels (4 x 2^61 places) to none.
  @Test
  public void overflowingCountsAreRefused() {
    String out = scratch.resolve("overflow").toString();
    double[] four = {1, 2, 1, 2};
    assertEquals(0, new TreePredictor().output_model(out, templates, 2, 0, 1L << 62, new long[] {2, 2}, four,
        new double[] {0, -1, 0, -1}, new double[] {4, 0, 4, 0}, new double[] {1, 0, 1, 0}, new double[0],
        new double[] {0, 10, 0, 20}, new String[0], 2, 2, COLUMNS, LEVEL_COUNTS, LEVEL_NAMES));
    assertFalse(new File(out).exists());
    assertEquals(0, exportTreesWithLevels(out, 1L << 61));
    assertFalse(new File(out).exists());
  }

  static int exportTreesWithLevels(String out, long maxLevels) {
    return new TreePredictor().output_model(out, templates, 2, 0, 1, new long[] {3, 1}, NODE_IDS,
        new double[] {0, -1, -1, -1, 0, 0}, new double[] {4, 0, 0, 0, 0, 0}, new double[] {1.0, 0, 0, 0, 0, 0},
        new double[0], new double[] {0, 10, 20, 4, 0, 0}, new String[0], 4, maxLevels,
        new String[] {"x", "g", "h", "k"}, new long[] {0, 2, 0, 0}, LEVEL_NAMES);
  }
}
