/*
 * ga.cpp — GA, a generational genetic algorithm over real genes in boxes:
 * fitness from the objective (maximised, or minimised by flipping it),
 * linear scaling so that the best gets twice the average, roulette-wheel
 * selection on cumulative fitness, one-point crossover, uniform-reset
 * mutation, and the fittest kept in slot 0 from one generation to the next.
 */
#include "mining/neunet/neunet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The gene array gets at least one element, so an individual without genes still owns an array
// that can be deleted. The trailing () zeroes it.
static individual* NewIndividual(int nGenes) {
  individual* p = new individual;
  p->genes = new double[nGenes > 0 ? nGenes : 1]();
  p->fitness = 0.0;
  p->scaled = 0.0;
  return p;
}

GA::GA(int popSize, int nGenes, double crossoverRate, double mutationRate, double (*fitness)(double*),
       int maximise)
    : m_nPopSize(popSize > 0 ? popSize : 0), m_nGenes(nGenes > 0 ? nGenes : 0), m_nMutations(0), m_nCrossovers(0),
      m_dCrossoverRate(crossoverRate),
      m_dMutationRate(mutationRate), m_dSumFitness(0), m_dAvgFitness(0), m_dMaxFitness(0), m_dMinFitness(0),
      m_nBest(0), m_nWorst(0), m_bConstrained(0), m_bMaximise(maximise), m_pFitness(fitness) {
  // A population below one individual is empty: it has no generations.
  popSize = m_nPopSize;
  nGenes = m_nGenes;
  m_pPopulation = new individual*[popSize];
  m_pNewPopulation = new individual*[popSize];
  for (int i = 0; i < popSize; i++) {
    m_pPopulation[i] = NewIndividual(nGenes);
    m_pNewPopulation[i] = NewIndividual(nGenes);
  }
  m_pUpper = new double[nGenes > 0 ? nGenes : 1];
  m_pLower = new double[nGenes > 0 ? nGenes : 1];
  // Until SetConstraints is called the box of a gene is [-1, 1]. The bounds have to be filled in
  // before the RandomizePopulation call below, which draws from them.
  for (int j = 0; j < nGenes; j++) {
    m_pUpper[j] = 1.0;
    m_pLower[j] = -1.0;
  }
  m_pShareMatrix = new double[static_cast<size_t>(popSize) * popSize]();
  // This evaluates the objective for the whole population, so the callback runs before the
  // constructor returns and whatever it depends on must be ready by then.
  RandomizePopulation();
}

GA::~GA() {
  // Swaps move individuals between the two arrays, but together the arrays still hold every
  // individual exactly once, so walking both frees each one once.
  for (int i = 0; i < m_nPopSize; i++) {
    delete[] m_pPopulation[i]->genes;
    delete m_pPopulation[i];
    delete[] m_pNewPopulation[i]->genes;
    delete m_pNewPopulation[i];
  }
  delete[] m_pPopulation;
  delete[] m_pNewPopulation;
  delete[] m_pUpper;
  delete[] m_pLower;
  delete[] m_pShareMatrix;
}

void GA::RandomizePopulation() {
  for (int i = 0; i < m_nPopSize; i++)
    for (int j = 0; j < m_nGenes; j++)
      m_pPopulation[i]->genes[j] = m_pLower[j] + frandom() * (m_pUpper[j] - m_pLower[j]);
  Statistics();
}

// On return the population is sorted best first and scaled holds running totals instead of single
// values, which is the form Select searches. A change to the genes must be followed by this call,
// or the ranking still describes the old genes.
void GA::Statistics() {
  const int n = m_nPopSize;
  if (n <= 0) return;
  double rawMax = 0, rawMin = 0;
  for (int i = 0; i < n; i++) {
    individual* p = m_pPopulation[i];
    p->fitness = m_pFitness(p->genes);
    if (i == 0 || p->fitness > rawMax) rawMax = p->fitness;
    if (i == 0 || p->fitness < rawMin) rawMin = p->fitness;
  }
  double sum = 0, mx = 0, mn = 0;
  for (int i = 0; i < n; i++) {
    individual* p = m_pPopulation[i];
    // Either form yields values of zero or more, as a roulette wheel requires. Raw -3, 1, 5 become
    // 0, 4, 8 when maximising; raw 2, 5, 9 become 7, 4, 0 when minimising.
    p->scaled = m_bMaximise ? p->fitness + std::fabs(rawMin) : rawMax - p->fitness;
    sum += p->scaled;
    if (i == 0 || p->scaled > mx) { mx = p->scaled; m_nBest = i; }
    if (i == 0 || p->scaled < mn) { mn = p->scaled; m_nWorst = i; }
  }
  m_dAvgFitness = sum / n;
  m_dMaxFitness = mx;
  m_dMinFitness = mn;
  scalepop(mx, m_dAvgFitness, mn);
  std::sort(m_pPopulation, m_pPopulation + n,
            [](const individual* a, const individual* b) { return a->scaled > b->scaled; });
  double run = 0;
  for (int i = 0; i < n; i++) run += m_pPopulation[i]->scaled;
  m_dSumFitness = run;
  run = 0;
  for (int i = 0; i < n; i++) {
    run += m_pPopulation[i]->scaled;
    m_pPopulation[i]->scaled = run;
  }
}

// Linear scaling with multiple 2; a population whose maximum or minimum
// equals its average is left unscaled (the divisors would be zero).
void GA::scalepop(double max, double avg, double min) {
  double a = 1.0, b = 0.0;
  if (max == avg || avg == min) {
    a = 1.0;
    b = 0.0;
  } else if (min > 2.0 * avg - max) {
    // Values 2, 3, 7 average 4, and 2 > 2 * 4 - 7, so a = 4/3 and b = -4/3 give 4/3, 8/3 and 8:
    // the average stays 4 and the best is twice that.
    a = avg / (max - avg);
    b = avg * (max - 2.0 * avg) / (max - avg);
  } else {
    // Doubling the best would push the smallest value to zero or below, so the minimum is mapped
    // to zero instead. Values 1, 5, 6 become 0, 16/3, 20/3 and still average 4.
    a = avg / (avg - min);
    b = -min * avg / (avg - min);
  }
  for (int i = 0; i < m_nPopSize; i++) m_pPopulation[i]->scaled = a * m_pPopulation[i]->scaled + b;
}

int GA::Select() {
  // The search finds the first slot whose running total exceeds r: with totals 8, 10, 12 and r = 9
  // that is slot 1. If r reaches the last total, lo ends one past the array and the final min
  // brings it back to the last slot.
  const double r = frandom() * m_dSumFitness;
  int lo = 0, hi = m_nPopSize - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (r < m_pPopulation[mid]->scaled) hi = mid - 1;
    else lo = mid + 1;
  }
  return std::min(lo, m_nPopSize - 1);
}

void GA::Crossover(double* p1, double* p2, double* child) {
  // Without a crossover the cut stays at the full length, so the child is a plain copy of p1. With
  // five genes and a cut of 2 it takes genes 0 and 1 from p1 and genes 2 to 4 from p2.
  int cut = m_nGenes;
  if (frandom() <= m_dCrossoverRate) {
    cut = randN(m_nGenes - 2) + 1;
    m_nCrossovers++;
  }
  if (cut > m_nGenes) cut = m_nGenes;
  for (int j = 0; j < cut; j++) child[j] = p1[j];
  for (int j = cut; j < m_nGenes; j++) child[j] = p2[j];
}

void GA::Generation() {
  const int n = m_nPopSize;
  if (n < 1) return;  // nobody to breed
  std::swap(m_pPopulation[0], m_pNewPopulation[0]);  // the fittest survives
  int i = 1;
  // Children are made in pairs from slot 1 on. For n = 5 the pairs fill slots 1 to 4; for n = 4
  // they fill 1 and 2, and the step after the loop makes the single child for slot 3.
  for (; i < n - 1; i += 2) {
    const int a = Select(), b = Select();
    Crossover(m_pPopulation[a]->genes, m_pPopulation[b]->genes, m_pNewPopulation[i]->genes);
    Crossover(m_pPopulation[a]->genes, m_pPopulation[b]->genes, m_pNewPopulation[i + 1]->genes);
  }
  if (n % 2 == 0 && n > 1) {
    const int a = Select(), b = Select();
    Crossover(m_pPopulation[a]->genes, m_pPopulation[b]->genes, m_pNewPopulation[n - 1]->genes);
  }
}

void GA::Mutation() {
  m_nMutations = 0;
  // Starting at slot 1 leaves the survivor in slot 0 unmutated, so a generation cannot lose it by
  // chance.
  for (int i = 1; i < m_nPopSize; i++)
    for (int j = 0; j < m_nGenes; j++)
      if (frandom() <= m_dMutationRate)
        m_pPopulation[i]->genes[j] = m_pLower[j] + frandom() * (m_pUpper[j] - m_pLower[j]);
}

void GA::DoOneGeneration() {
  Generation();
  // The children become the current population before Mutation, which works on m_pPopulation, and
  // Statistics comes last so that it rates the mutated genes.
  std::swap(m_pPopulation, m_pNewPopulation);
  Mutation();
  Statistics();
}

void GA::Sharing() {
  const int n = m_nPopSize;
  for (int i = 0; i < n; i++) {
    m_pShareMatrix[i * n + i] = 0.0;
    for (int j = i + 1; j < n; j++) {
      double d = 0.0;
      for (int k = 0; k < m_nGenes; k++) {
        // The gene distance is taken relative to the width of its box, so wide genes don't
        // dominate. A box of zero width counts as 1.0, which avoids a division by zero.
        const double w = m_pUpper[k] - m_pLower[k];
        d += w != 0.0 ? std::fabs(m_pPopulation[i]->genes[k] - m_pPopulation[j]->genes[k]) / w : 1.0;
      }
      d /= m_nGenes;
      m_pShareMatrix[i * n + j] = m_pShareMatrix[j * n + i] = d;
    }
  }
  for (int i = 0; i < n; i++) {
    double niche = 0.0;
    for (int j = 0; j < n; j++) {
      const double d = m_pShareMatrix[i * n + j];
      if (d < 1.0) niche += 1.0 - d * d * d * d;
    }
    if (niche > 0.0) m_pPopulation[i]->scaled /= niche;
  }
}

// Both arrays must hold m_nGenes values. Existing genes are not moved into the new box; they
// change when RandomizePopulation or Mutation redraws them.
void GA::SetConstraints(double* upper, double* lower) {
  std::memcpy(m_pUpper, upper, sizeof(double) * m_nGenes);
  std::memcpy(m_pLower, lower, sizeof(double) * m_nGenes);
  m_bConstrained = 1;
}
void GA::SetConstraints(double c) {
  for (int j = 0; j < m_nGenes; j++) {
    m_pUpper[j] = c;
    m_pLower[j] = -c;
  }
  m_bConstrained = 1;
}
void GA::GetConstraints(double* upper, double* lower) {
  std::memcpy(upper, m_pUpper, sizeof(double) * m_nGenes);
  std::memcpy(lower, m_pLower, sizeof(double) * m_nGenes);
}
void GA::SetIndividual(double* genes, int i) {
  if (i < 0 || i >= m_nPopSize) return;
  std::memcpy(m_pPopulation[i]->genes, genes, sizeof(double) * m_nGenes);
  // The population is sorted again here, so afterwards the individual may sit in another slot than
  // i.
  Statistics();
}
void GA::GetIndividual(double* genes, int i) {
  if (i < 0 || i >= m_nPopSize) return;
  std::memcpy(genes, m_pPopulation[i]->genes, sizeof(double) * m_nGenes);
}
void GA::GetBestIndividual(double* genes) { GetIndividual(genes, 0); }
