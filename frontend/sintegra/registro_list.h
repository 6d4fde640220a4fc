#pragma once
// A typed list of Sintegra records, one per register type. The list shares ownership of its records
// (the 60A, 60D and 60I records are also held by the 60M they are grouped under while the file is
// written), so a record lives as long as any list holds it.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sintegra {

namespace detail {

// The index of a list that refuses duplicate codes: each code with the position of its first record.
// Once the records move (Sort) or one is replaced (SetObject) it is built again, when next needed.
// Lists that keep every record carry nothing.
template <class R, bool PorCodigo>
struct IndiceCodigos {};

template <class R>
struct IndiceCodigos<R, true> {
  using Codigo = std::remove_cvref_t<decltype(std::declval<R&>().Codigo)>;
  std::unordered_map<Codigo, int> primeiro;
  bool emDia = true;
};

}  // namespace detail

// RefusesDuplicateCodes: the product tables (74, 75, 88EAN) keep one record per `Codigo`; adding a
// record whose code is already present drops the new record and answers the index of the old one.
// Such a list knows its records by the codes they had when they entered it (a product table of a
// year holds tens of thousands of codes, too many to search one by one on every Add).
template <class R, bool RefusesDuplicateCodes = false>
class RegistroList {
 public:
  using Registro = R;
  using Ptr = std::shared_ptr<R>;

  // Appends the record and returns its index.
  int Add(Ptr registro) {
    if (!registro) throw std::invalid_argument("Registro nulo não pode ser adicionado à lista.");
    if constexpr (RefusesDuplicateCodes) {
      auto [it, novo] = indice().try_emplace(registro->Codigo, Count());
      if (!novo) return it->second;
    }
    items_.push_back(std::move(registro));
    return Count() - 1;
  }

  // Index of the first record whose code equals `codigo` (texts compared exactly), or -1.
  template <class Codigo>
    requires RefusesDuplicateCodes
  int GetRegistroExiste(const Codigo& codigo) const {
    const auto& porCodigo = indice();
    auto it = porCodigo.find(codigo);
    return it == porCodigo.end() ? -1 : it->second;
  }

  // The record at the index; std::out_of_range for an index outside the list.
  R& GetObject(int index) const { return *items_.at(checked(index)); }
  // Replaces the entry at the index; the replaced record is released by this list.
  void SetObject(int index, Ptr registro) {
    if (!registro) throw std::invalid_argument("Registro nulo não pode ser adicionado à lista.");
    items_.at(checked(index)) = std::move(registro);
    if constexpr (RefusesDuplicateCodes) indice_.emDia = false;
  }

  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  void Clear() {
    items_.clear();
    if constexpr (RefusesDuplicateCodes) {
      indice_.primeiro.clear();
      indice_.emDia = true;
    }
  }

  // Orders the list itself by `less` over the records.
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(items_.begin(), items_.end(),
                     [&less](const Ptr& a, const Ptr& b) { return less(*a, *b); });
    if constexpr (RefusesDuplicateCodes) indice_.emDia = false;
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  static size_t checked(int index) {
    if (index < 0) throw std::out_of_range("Índice de lista fora dos limites (" + std::to_string(index) + ")");
    return static_cast<size_t>(index);
  }

  // The first position of every code, built again after the records moved or one was replaced.
  auto& indice() const
    requires RefusesDuplicateCodes
  {
    if (!indice_.emDia) {
      indice_.primeiro.clear();
      for (size_t i = 0; i < items_.size(); ++i) indice_.primeiro.try_emplace(items_[i]->Codigo, static_cast<int>(i));
      indice_.emDia = true;
    }
    return indice_.primeiro;
  }

  std::vector<Ptr> items_;
  [[no_unique_address]] mutable detail::IndiceCodigos<R, RefusesDuplicateCodes> indice_;
};

}  // namespace sintegra
