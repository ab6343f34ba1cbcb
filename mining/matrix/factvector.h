/*
 * factvector.h — the factor-description vector: FactorInfo records of a
 * model's categorical variables in order, with an allocator over the
 * FactorInfo allocation hooks.
 */
#ifndef VOREL_MINING_FACTVECTOR_H
#define VOREL_MINING_FACTVECTOR_H

#include "containers.h"

#include <type_traits>
#include <utility>
#include <vector>

class FactorInfo;

// Allocation hooks for FactorInfo records.  Exhaustion propagates the
// standard allocation failure.
FactorInfo* _TAllocate(long n, FactorInfo*);
void _TDealloc(FactorInfo* p);
void _TConstruct(FactorInfo* p, const FactorInfo& v);
void _TDestroy(FactorInfo* p);

struct factAllocator {
  typedef FactorInfo value_type;
  factAllocator() noexcept {}
  template <class U> factAllocator(const vAllocator<U>&) noexcept {}
  template <class U> struct rebind {
    typedef std::conditional_t<std::is_same_v<U, FactorInfo>, factAllocator, vAllocator<U>> other;
  };
  FactorInfo* allocate(size_t n) { return _TAllocate((long)n, (FactorInfo*)nullptr); }
  void deallocate(FactorInfo* p, size_t) noexcept { _TDealloc(p); }
  void construct(FactorInfo* p, const FactorInfo& v) { _TConstruct(p, v); }
  template <class... A> void construct(FactorInfo* p, A&&... a);
  void destroy(FactorInfo* p) { _TDestroy(p); }
};
inline bool operator==(const factAllocator&, const factAllocator&) { return true; }
inline bool operator!=(const factAllocator&, const factAllocator&) { return false; }

class factVector : public std::vector<FactorInfo, factAllocator> {
public:
  static constexpr unsigned long npos = ~0UL;
  factVector() {}
  factVector(const factVector&) = default;
  factVector& operator=(const factVector&) = default;
  virtual ~factVector();
  // The name of every record, in order.
  strVector names() const;
};

#endif
