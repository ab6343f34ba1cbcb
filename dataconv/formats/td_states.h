// The state a format reader or writer keeps for each open file: a table by
// the file's handle, looked up on every record, so the last entry found is
// remembered and a record costs no search of the map.
#pragma once

#include <map>
#include <memory>

struct td;

namespace dcv {

template <class T>
class td_states {
 public:
  // The state of t, or null.
  T *get(const td *t) { return last_t_ == t && last_ ? last_ : lookup(t); }
  // The state of t when it is the one found last, else null (get finds it).
  T *at_hand(const td *t) const { return last_t_ == t ? last_ : nullptr; }
  // Makes s the state of t (any earlier one is freed).
  T *put(const td *t, std::unique_ptr<T> s) {
    forget();
    T *p = s.get();
    map_[t] = std::move(s);
    return p;
  }
  // Takes t's state out of the table (null when it has none).
  std::unique_ptr<T> take(const td *t) {
    forget();
    auto it = map_.find(t);
    if (it == map_.end()) return nullptr;
    std::unique_ptr<T> s = std::move(it->second);
    map_.erase(it);
    return s;
  }
  void drop(const td *t) { take(t); }

 private:
  [[gnu::noinline]] T *lookup(const td *t) {
    auto it = map_.find(t);
    last_t_ = t;
    last_ = it == map_.end() ? nullptr : it->second.get();
    return last_;
  }
  void forget() { last_t_ = nullptr, last_ = nullptr; }

  std::map<const td *, std::unique_ptr<T>> map_;
  const td *last_t_ = nullptr;
  T *last_ = nullptr;
};

}  // namespace dcv
