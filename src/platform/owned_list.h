// A list of owned pointers in two words, the one element of a list of one
// held in place: the children and components of a scene object. A course
// makes hundreds of thousands of objects, most with one component and few
// children; a std::vector took three words in each, and a block of its own
// for a single pointer.
//
// It reads like the std::vector<std::unique_ptr<T>> it replaces: iteration
// gives `const std::unique_ptr<T>&`, with size(), empty(), operator[],
// front(), back(), push_back() and erase(). Growing moves the elements, as a
// vector does: pointers to the elements (not the objects) are invalidated.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace cp {

template <class T>
class OwnedList {
 public:
  using Item = std::unique_ptr<T>;
  using value_type = Item;
  using iterator = Item*;
  using const_iterator = const Item*;

  OwnedList() { new (&one_) Item(); }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() {
    clear();
    Release();
  }

  Item* begin() { return data(); }
  Item* end() { return data() + size_; }
  const Item* begin() const { return data(); }
  const Item* end() const { return data() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Item& operator[](size_t i) { return data()[i]; }
  const Item& operator[](size_t i) const { return data()[i]; }
  Item& front() { return data()[0]; }
  Item& back() { return data()[size_ - 1]; }
  const Item& front() const { return data()[0]; }
  const Item& back() const { return data()[size_ - 1]; }

  void push_back(Item item) {
    if (size_ == capacity_) Grow();
    Item* items = data();
    if (size_ == 0 && capacity_ == 1)
      items[0] = std::move(item);
    else
      new (items + size_) Item(std::move(item));
    ++size_;
  }
  // Removes (and frees) the element at `at`; the ones after it move up.
  Item* erase(const Item* at) {
    Item* items = data();
    Item* pos = items + (at - items);
    for (Item* p = pos; p + 1 < items + size_; ++p) *p = std::move(p[1]);
    --size_;
    Destroy(items + size_);
    return pos;
  }
  // Frees the elements first to last, as a vector does.
  void clear() {
    Item* items = data();
    for (uint32_t i = 0; i < size_; ++i) Destroy(items + i);
    size_ = 0;
  }

 private:
  // Inline (capacity 1), the place always holds an element, empty when the
  // list is; on the heap, only the first size_ places do.
  Item* data() { return capacity_ == 1 ? &one_ : heap_; }
  const Item* data() const { return capacity_ == 1 ? &one_ : heap_; }
  void Destroy(Item* item) {
    if (capacity_ == 1)
      item->reset();
    else
      item->~Item();
  }
  void Grow() {
    const uint32_t capacity = capacity_ * 2;
    Item* items = static_cast<Item*>(::operator new(sizeof(Item) * capacity));
    Item* old = data();
    for (uint32_t i = 0; i < size_; ++i) {
      new (items + i) Item(std::move(old[i]));
      old[i].~Item();
    }
    if (capacity_ > 1) ::operator delete(heap_);
    heap_ = items;
    capacity_ = capacity;
  }
  void Release() {
    if (capacity_ == 1)
      one_.~Item();
    else
      ::operator delete(heap_);
  }

  union {
    Item one_;    // capacity 1: the element, or an empty one
    Item* heap_;  // capacity above 1
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = 1;
};

}  // namespace cp
