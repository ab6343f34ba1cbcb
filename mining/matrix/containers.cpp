/*
 * containers.cpp — allocation hooks, Index ordering and name proxies.
 */
#include "containers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

const Range _dot = {~0UL, ~0UL};

void* _TMalloc(long bytes) {
  void* p = malloc((size_t)bytes);
  if (!p) throw DQKMemoryException(bytes);
  return p;
}

void _TDestroy(String* p) { if (p) p->~String(); }

void _TConstruct(String* p, const std::string& v) { if (p) new (p) String(v.c_str()); }

Index::Index(unsigned long n) : std::vector<unsigned long, vAllocator<unsigned long>>(n) {
  for (unsigned long i = 0; i < n; ++i) (*this)[i] = i;
}

Index& Index::operator=(const Index& o) {
  if (this != &o) assign(o.begin(), o.end());
  return *this;
}

void Index::order() {
  if (empty()) return;
  Index before(*this);
  std::sort(begin(), end());
  for (auto& e : *this) {
    if (e == npos) continue;
    size_t p = 0;
    while (before[p] != e) ++p;  // the value is present: it came from this list
    e = p;
    before[p] = npos;
  }
}

unsigned long strVector::strProxy::count() const {
  if (!index.empty()) return index.size();
  if (first == npos && last == npos) return 0;
  return last - first + 1;
}

strVector& strVector::strProxy::copy(strVector& out) const {
  if (!index.empty()) {
    out.resize(index.size());
    for (size_t i = 0; i < index.size(); ++i) {
      if (index[i] >= vec->size()) DQK_ThrowException("Invalid index %lu", index[i]);
      out[i] = (*vec)[index[i]];
    }
  } else if (count() != 0) {
    if (vec->size() < last + 1) DQK_ThrowException("Bad range [%lu,%lu]", first, last);
    out.resize(last - first + 1);
    for (unsigned long k = 0; k <= last - first; ++k) out[k] = (*vec)[first + k];
  }
  return out;
}

strVector::strProxy& strVector::strProxy::operator=(const strVector& src) {
  size_t n = src.size();
  if (!index.empty()) {
    for (size_t i = 0; i < index.size() && i < n; ++i) {
      if (index[i] >= vec->size()) DQK_ThrowException("Invalid index %lu", index[i]);
      (*vec)[index[i]] = src[i];
    }
  } else if (count() != 0) {
    if (vec->size() < last + 1) DQK_ThrowException("Bad range [%lu,%lu]", first, last);
    for (unsigned long k = 0; k < std::min<unsigned long>(n, last - first + 1); ++k)
      (*vec)[first + k] = src[k];
  }
  return *this;
}

strVector::strProxy strVector::operator()(const Range& r) {
  return static_cast<const strVector&>(*this)(r);
}

strVector::strProxy strVector::operator()(const Range& r) const {
  if (r.first > r.last) DQK_ThrowException("Bad range [%lu,%lu]", r.first, r.last);
  return strProxy(this, r.first, r.last, Index());
}

strVector::strProxy strVector::operator()(const Index& idx) const {
  return strProxy(this, npos, npos, idx);
}

long lVector::sum() const {
  long s = 0;
  for (long v : *this) s += v;
  return s;
}

String* copy(const std::string* first, const std::string* last, String* out) {
  for (; first != last; ++first, ++out) *out = first->c_str();
  return out;
}
