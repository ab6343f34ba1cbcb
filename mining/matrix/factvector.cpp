/*
 * factvector.cpp — the factor-description vector and its allocation hooks.
 */
#include "factvector.h"

#include "factorinfo.h"

#include <new>

// Returns raw storage holding no constructed records; the unnamed pointer argument is unused.
// Records have to be constructed in the storage before they are read, and destroyed before
// _TDealloc releases it.
FactorInfo* _TAllocate(long n, FactorInfo*) {
  return static_cast<FactorInfo*>(::operator new(sizeof(FactorInfo) * (size_t)n));
}
void _TDealloc(FactorInfo* p) {
  if (p) ::operator delete(p);
}
void _TConstruct(FactorInfo* p, const FactorInfo& v) {
  if (p) new (p) FactorInfo(v);
}
void _TDestroy(FactorInfo* p) {
  if (p) p->~FactorInfo();
}

factVector::~factVector() {}

strVector factVector::names() const {
  strVector out;
  out.reserve(size());
  for (const FactorInfo& f : *this) out.push_back(f.name);
  return out;
}
