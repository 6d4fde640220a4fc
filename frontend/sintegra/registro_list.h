#pragma once
// A typed list of Sintegra records, one per register type. The list shares ownership of its records
// (the 60A, 60D and 60I records are also held by the 60M they are grouped under while the file is
// written), so a record lives as long as any list holds it.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sintegra {

// RefusesDuplicateCodes: the product tables (74, 75, 88EAN) keep one record per `Codigo`; adding a
// record whose code is already present drops the new record and answers the index of the old one.
template <class R, bool RefusesDuplicateCodes = false>
class RegistroList {
 public:
  using Ptr = std::shared_ptr<R>;

  // Appends the record and returns its index.
  int Add(Ptr registro) {
    if (!registro) throw std::invalid_argument("Registro nulo não pode ser adicionado à lista.");
    if constexpr (RefusesDuplicateCodes) {
      int existente = GetRegistroExiste(registro->Codigo);
      if (existente >= 0) return existente;
    }
    items_.push_back(std::move(registro));
    return Count() - 1;
  }

  // Index of the first record whose code equals `codigo` (texts compared exactly), or -1.
  template <class Codigo>
    requires RefusesDuplicateCodes
  int GetRegistroExiste(const Codigo& codigo) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i]->Codigo == codigo) return static_cast<int>(i);
    return -1;
  }

  // The record at the index; std::out_of_range for an index outside the list.
  R& GetObject(int index) const { return *items_.at(checked(index)); }
  // Replaces the entry at the index; the replaced record is released by this list.
  void SetObject(int index, Ptr registro) {
    if (!registro) throw std::invalid_argument("Registro nulo não pode ser adicionado à lista.");
    items_.at(checked(index)) = std::move(registro);
  }

  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }

  // Orders the list itself by `less` over the records.
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(items_.begin(), items_.end(),
                     [&less](const Ptr& a, const Ptr& b) { return less(*a, *b); });
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  static size_t checked(int index) {
    if (index < 0) throw std::out_of_range("Índice de lista fora dos limites (" + std::to_string(index) + ")");
    return static_cast<size_t>(index);
  }

  std::vector<Ptr> items_;
};

}  // namespace sintegra
