package com.dalvarin.krater.tree.model;

/** The tree-ensemble predictor's export, as the native library implements it. */
public class TreePredictor {
  public native int output_model(String outputDir, String templateDir, long nTrees, long nLevels,
      long maxComparisons, long[] nodeCounts, double[] nodeIds, double[] splitColumns, double[] operators,
      double[] comparisonValues, double[] classProbabilities, double[] fittedValues, String[] dependentLevels,
      long ncol, long maxLevels, String[] columnNames, long[] levelCounts, String[] levelNames);
}
