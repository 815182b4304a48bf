// Engine objects and generation-checked references.
//
// Every scene object and component derives from Object, which owns a small shared "life token". A Ref<T>
// holds the pointer together with that token, so a reference to something destroyed reads as empty
// instead of dangling. Delayed calls, routines and "find" results all hold Refs.
//
// Copying a template (Engine::Instantiate) copies components member-wise. While such a copy runs, every
// Ref that is copy-constructed registers itself with the active remap context; after the copy the context
// points each of those Refs at the copy of its target if the target lay inside the template. That is how a
// template's internal references (a car's camera pivot, a panel's label) follow into the copy without each
// component listing its references by hand.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace zv {

struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>()) {}
  // A copy is a new object with a life of its own.
  Object(const Object&) : life_(std::make_shared<LifeToken>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { life_->alive = false; }

  const std::shared_ptr<LifeToken>& Life() const { return life_; }

 private:
  std::shared_ptr<LifeToken> life_;
};

class RefBase;

namespace detail {
// Collects the Refs copied during one template copy and the old -> new object map.
class RemapContext {
 public:
  void Note(RefBase* r) { refs_.insert(r); }
  void Forget(RefBase* r) { refs_.erase(r); }
  void Map(const Object* from, Object* to) { map_[from] = to; }
  void Apply();

 private:
  std::unordered_set<RefBase*> refs_;
  std::unordered_map<const Object*, Object*> map_;
};
inline thread_local RemapContext* g_remap = nullptr;
}  // namespace detail

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(const Object* o) : p_(const_cast<Object*>(o)), life_(o ? o->Life() : nullptr) {}
  RefBase(const RefBase& o) : p_(o.p_), life_(o.life_) {
    if (detail::g_remap && p_) detail::g_remap->Note(this);
  }
  RefBase& operator=(const RefBase& o) {
    p_ = o.p_;
    life_ = o.life_;
    return *this;
  }
  ~RefBase() {
    if (detail::g_remap) detail::g_remap->Forget(this);
  }

  Object* RawGet() const { return (life_ && life_->alive) ? p_ : nullptr; }
  void ResetTo(const Object* o) {
    p_ = const_cast<Object*>(o);
    life_ = o ? o->Life() : nullptr;
  }

 private:
  Object* p_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

// A reference that reads as empty once its target has been destroyed.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* p) : RefBase(p) {}  // NOLINT: implicit on purpose, so authoring reads `field = object;`
  Ref& operator=(const T* p) {
    ResetTo(p);
    return *this;
  }
  Ref(const Ref&) = default;
  Ref& operator=(const Ref&) = default;

  T* get() const { return static_cast<T*>(RawGet()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
};

inline void detail::RemapContext::Apply() {
  for (RefBase* r : refs_) {
    auto it = map_.find(r->RawGet());  // dead refs stay dead
    if (it != map_.end()) r->ResetTo(it->second);
  }
  refs_.clear();
}

}  // namespace zv
