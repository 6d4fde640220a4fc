#pragma once
// The owning list of the NF-e object tree. Items live on the heap, so a reference returned by New()
// stays valid while more items are added; the list frees an item when it is removed, replaced or
// when the list goes. Copying a list copies every item (two lists never share an item).

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fiscal::nfe {

template <typename T>
class FyxoObjectList {
  using Store = std::vector<std::unique_ptr<T>>;

 public:
  template <typename It, typename V>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = V*;
    using reference = V&;
    Iterator() = default;
    explicit Iterator(It it) : it_(it) {}
    V& operator*() const { return **it_; }
    V* operator->() const { return it_->get(); }
    Iterator& operator++() {
      ++it_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++it_;
      return old;
    }
    bool operator==(const Iterator& o) const { return it_ == o.it_; }

   private:
    It it_{};
  };
  using iterator = Iterator<typename Store::iterator, T>;
  using const_iterator = Iterator<typename Store::const_iterator, const T>;

  FyxoObjectList() = default;
  FyxoObjectList(const FyxoObjectList& other) { Assign(other); }
  // Assigning a list never replaces the list object: it copies the other list's items into it.
  FyxoObjectList& operator=(const FyxoObjectList& other) {
    Assign(other);
    return *this;
  }
  ~FyxoObjectList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }

  // A new item made with the item's own constructor, appended and returned.
  T& New() {
    items_.push_back(std::make_unique<T>());
    return *items_.back();
  }
  T& Add() { return New(); }
  // Appends an item the caller made; the list takes it over. Returns its index.
  int Add(std::unique_ptr<T> item) {
    if (!item) throw std::invalid_argument("FyxoObjectList::Add: null item");
    items_.push_back(std::move(item));
    return Count() - 1;
  }

  T& GetItem(int index) { return *items_[checked(index)]; }
  const T& GetItem(int index) const { return *items_[checked(index)]; }
  T& operator[](int index) { return GetItem(index); }
  const T& operator[](int index) const { return GetItem(index); }
  // Puts `value` at `index`, freeing the item it replaces.
  void SetItem(int index, std::unique_ptr<T> value) {
    const size_t i = checked(index);
    if (!value) throw std::invalid_argument("FyxoObjectList::SetItem: null item");
    items_[i] = std::move(value);
  }
  void Delete(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(checked(index))); }

  // Clears the list, then appends a copy of each item of `source`, in order.
  void Assign(const FyxoObjectList& source) {
    if (&source == this) return;
    Store copy;
    copy.reserve(source.items_.size());
    for (const auto& item : source.items_) copy.push_back(std::make_unique<T>(*item));
    items_ = std::move(copy);
  }

  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  size_t checked(int index) const {
    if (index < 0 || index >= Count())
      throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return static_cast<size_t>(index);
  }

  Store items_;
};

}  // namespace fiscal::nfe
