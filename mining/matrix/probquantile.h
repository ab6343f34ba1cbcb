/*
 * probquantile.h — DQKProbQuantile, quantiles of a stream in fixed memory:
 * b buffers of k weighted values; when all are full, the buffers from the
 * lowest one at the current level on are collapsed into one buffer of
 * heavier values.
 */
#ifndef VOREL_MINING_PROBQUANTILE_H
#define VOREL_MINING_PROBQUANTILE_H

struct WeightedValue {
  double value;
  long weight;
};

class DQKProbQuantile {
public:
  DQKProbQuantile(int b, int k);
  virtual ~DQKProbQuantile();
  DQKProbQuantile(const DQKProbQuantile&) = delete;
  DQKProbQuantile& operator=(const DQKProbQuantile&) = delete;
  void add(double x);
  // Replaces each of the m probabilities by its quantile (clamped into [0, 1];
  // NaN gives NaN), then resets.
  void output(double* p, int m);
  void reset();
  void collapse();
  static int compare(const double* x, const double* y);

  // For inspection.
  const WeightedValue* buffer(int i) const { return buffers[i]; }
  int level(int i) const { return levels[i]; }
  int getCurrentBuffer() const { return currentBuffer; }
  int getFill() const { return fill; }
  long getCount() const { return count; }
  long storedWeight() const;

private:
  WeightedValue* storage;
  WeightedValue* scratch;
  WeightedValue** buffers;
  int* levels;
  int currentLevel;
  long* positions;
  long count;
  int currentBuffer;
  int fill;
  int nBuffers;
  int bufferSize;
};

#endif
