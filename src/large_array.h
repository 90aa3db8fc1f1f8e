// A growable array for values that may fill hundreds of megabytes, such as the integers of a large
// proof. It grows geometrically as elements arrive, like std::vector, but once large its storage
// is a mapping on huge pages that grows by remapping (see GrowableBlock): the elements are never
// copied while it grows and the memory of earlier, smaller blocks is not touched and thrown away.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "huge_pages.h"

namespace corvane {

template <class T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  LargeArray() = default;
  // Delegates, so that the destructor frees what was taken if a push_back throws.
  LargeArray(std::initializer_list<T> items) : LargeArray() {
    for (const T& item : items) push_back(item);
  }
  LargeArray(const LargeArray& other) {
    if (other.size_ == 0) return;
    block_ = grow_block({}, 0, other.size_ * sizeof(T));
    std::memcpy(block_.data, other.block_.data, other.size_ * sizeof(T));
    size_ = other.size_;
  }
  LargeArray(LargeArray&& other) noexcept
      : block_(std::exchange(other.block_, {})), size_(std::exchange(other.size_, 0)) {}
  LargeArray& operator=(LargeArray other) noexcept {
    std::swap(block_, other.block_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~LargeArray() { free_block(block_); }

  /// Appends `value`; when full, the capacity doubles first. Throws std::bad_alloc. Takes a copy,
  /// since growing may move the storage that an argument of one's own elements refers to.
  void push_back(T value) {
    if (size_ == capacity()) grow();
    data()[size_++] = value;
  }
  /// Removes every element; the storage stays.
  void clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return block_.capacity / sizeof(T); }
  T* data() { return static_cast<T*>(block_.data); }
  const T* data() const { return static_cast<const T*>(block_.data); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }

  friend bool operator==(const LargeArray& a, const LargeArray& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void grow() {
    const std::size_t wanted = capacity() == 0 ? 16 : 2 * capacity();
    if (wanted > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    block_ = grow_block(block_, size_ * sizeof(T), wanted * sizeof(T));
  }

  GrowableBlock block_;
  std::size_t size_ = 0;
};

}  // namespace corvane
