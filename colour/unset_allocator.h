#pragma once

#include <memory>
#include <new>
#include <utility>

namespace tintel {

// An allocator that makes elements with no value (a char or a plain struct left as the memory
// holds it): a list each of whose elements is written once, on the thread that finds it, is
// sized without first being filled on the thread that sizes it, which would also take every
// fresh page of it from the system there.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

}  // namespace tintel
