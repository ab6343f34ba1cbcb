package com.dalvarin.krater.tree.model;

/** The naive-Bayes predictor's export, as the native library implements it. */
public class NaiveBayesPredictor {
  public native int output_model(String outputDir, String templateDir, long nIndep, long nDep,
      long[] indepLevelCounts, double[] priors, double[] probabilities, String[] classNames, long ncol,
      long maxLevels, String[] columnNames, long[] levelCounts, String[] levelNames);
}
