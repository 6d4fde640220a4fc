/*
 * Turns state and municipality records into lines of fields split by bars and back, and keeps the
 * lists that hold them. Reading a line splits it, converts its numbers strictly and raises
 * EFyxoIBGEException if the field count or a number is wrong. Each list notes in sortOrder_ how it
 * was last sorted, so repeating that sort costs nothing; Add and Clear reset the note. The
 * LowerBound searches need the matching sort done first, while Find works in any order.
 */
#include <algorithm>
#include <charconv>
#include <optional>

#include "fiscal/vocabulary/fyxo_ibge_cidade.h"
#include "fiscal/vocabulary/fyxo_ibge_exception.h"
#include "fiscal/vocabulary/fyxo_ibge_uf.h"

namespace fiscal {

namespace {

// The views point into linha's characters and must not outlive them. Empty fields are kept, so the
// count is the number of bars plus one: "a||b" gives "a", "" and "b", and an empty line gives one
// empty field.
std::vector<std::string_view> campos(std::string_view linha) {
  std::vector<std::string_view> out;
  size_t inicio = 0;
  for (size_t bar = linha.find('|'); bar != std::string_view::npos; bar = linha.find('|', inicio)) {
    out.push_back(linha.substr(inicio, bar - inicio));
    inicio = bar + 1;
  }
  out.push_back(linha.substr(inicio));
  return out;
}

// Takes the whole text or nothing: "35" gives 35, while "35 ", "+35" and a value too large for T
// give nullopt.
template <typename T>
std::optional<T> inteiro(std::string_view s) {
  T v{};
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A decimal number with "." or "," as its separator.
std::optional<double> numero(std::string_view s) {
  std::string t(s);
  // from_chars reads only "." as the decimal point. There is no support for thousands separators:
  // "1521,11" gives 1521.11, but "1.521,11" becomes "1.521.11", stops at the second point and is
  // refused.
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

// Up to 15 significant digits, "." as the separator, whatever the process locale.
std::string textoArea(double area) {
  // Fifteen digits with sign, point and exponent stay far below 64 characters, so the conversion
  // cannot run out of room.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, area, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string FyxoIBGEUF::AsString() const {
  return std::to_string(CodUF) + "|" + UF + "|" + Nome + "|" + CodRegiao + "|" + Regiao + "|" +
         textoArea(Area) + "|" + std::to_string(Populacao);
}

// CidadesCarregadas is not part of the line and keeps its value.
void FyxoIBGEUF::setAsString(std::string_view linha) {
  const auto f = campos(linha);
  const auto erro = [&] { return EFyxoIBGEException("Linha de UF inválida: " + std::string(linha)); };
  if (f.size() != 7) throw erro();
  const auto cod = inteiro<int>(f[0]);
  const auto area = numero(f[5]);
  const auto pop = inteiro<int64_t>(f[6]);
  // All numbers are converted before the first assignment, so a refused line leaves the record as
  // it was.
  if (!cod || !area || !pop) throw erro();
  CodUF = *cod;
  UF = f[1];
  Nome = f[2];
  CodRegiao = f[3];
  Regiao = f[4];
  Area = *area;
  Populacao = *pop;
}

// The new item may break the order, hence the reset. The returned reference holds only until the
// list next grows, is sorted or is cleared.
FyxoIBGEUF& FyxoIBGEUFs::Add(FyxoIBGEUF uf) {
  sortOrder_ = 0;
  itens_.push_back(std::move(uf));
  return itens_.back();
}

void FyxoIBGEUFs::Clear() {
  sortOrder_ = 0;
  itens_.clear();
}

void FyxoIBGEUFs::SortByCodigo() {
  if (sortOrder_ == 1) return;
  // The stable sort keeps items with equal codes in the order they had before.
  std::stable_sort(itens_.begin(), itens_.end(), [](const auto& a, const auto& b) { return a.CodUF < b.CodUF; });
  sortOrder_ = 1;
}

void FyxoIBGEUFs::SortByNome() {
  if (sortOrder_ == 2) return;
  std::stable_sort(itens_.begin(), itens_.end(), [](const auto& a, const auto& b) { return a.Nome < b.Nome; });
  sortOrder_ = 2;
}

// Scans from the front, so the first of several equal codes wins. The pointer goes stale when the
// list grows or is reordered.
FyxoIBGEUF* FyxoIBGEUFs::Find(int codUF) {
  for (auto& uf : itens_)
    if (uf.CodUF == codUF) return &uf;
  return nullptr;
}

void FyxoIBGECidade::Assign(const FyxoIBGECidade& origem) {
  CodMunicipio = origem.CodMunicipio;
  Municipio = origem.Municipio;
  CodUF = origem.CodUF;
  UF = origem.UF;
  Area = origem.Area;
  Populacao = origem.Populacao;
}

std::string FyxoIBGECidade::AsString() const {
  return std::to_string(CodMunicipio) + "|" + Municipio + "|" + std::to_string(CodUF) + "|" + UF + "|" +
         textoArea(Area) + "|" + std::to_string(Populacao);
}

void FyxoIBGECidade::setAsString(std::string_view linha) {
  const auto f = campos(linha);
  const auto erro = [&] { return EFyxoIBGEException("Linha de Cidade inválida: " + std::string(linha)); };
  // Six fields here against seven for a state, so a line of the other kind is refused by its
  // count.
  if (f.size() != 6) throw erro();
  const auto cod = inteiro<int>(f[0]);
  const auto codUF = inteiro<int>(f[2]);
  const auto area = numero(f[4]);
  const auto pop = inteiro<int64_t>(f[5]);
  if (!cod || !codUF || !area || !pop) throw erro();
  CodMunicipio = *cod;
  Municipio = f[1];
  CodUF = *codUF;
  UF = f[3];
  Area = *area;
  Populacao = *pop;
}

FyxoIBGECidade& FyxoIBGECidades::Add(FyxoIBGECidade cidade) {
  sortOrder_ = 0;
  itens_.push_back(std::move(cidade));
  return itens_.back();
}

FyxoIBGECidade& FyxoIBGECidades::Copy(const FyxoIBGECidade& cidade) {
  FyxoIBGECidade nova;
  nova.Assign(cidade);
  return Add(std::move(nova));
}

void FyxoIBGECidades::Clear() {
  sortOrder_ = 0;
  itens_.clear();
}

void FyxoIBGECidades::SortByCodigo() {
  if (sortOrder_ == 1) return;
  std::stable_sort(itens_.begin(), itens_.end(),
                   [](const auto& a, const auto& b) { return a.CodMunicipio < b.CodMunicipio; });
  sortOrder_ = 1;
}

void FyxoIBGECidades::SortByNome() {
  if (sortOrder_ == 2) return;
  // Orders by MunicipioIdx, the same key LowerBoundNome compares; the two must change together.
  std::stable_sort(itens_.begin(), itens_.end(),
                   [](const auto& a, const auto& b) { return a.MunicipioIdx < b.MunicipioIdx; });
  sortOrder_ = 2;
}

// Requires SortByCodigo beforehand. Gives the position of the first code not below codigo, or
// size() when all are lower, so the caller must still check for an exact match.
size_t FyxoIBGECidades::LowerBoundCodigo(int codigo) const {
  const auto it = std::lower_bound(itens_.begin(), itens_.end(), codigo,
                                   [](const FyxoIBGECidade& c, int v) { return c.CodMunicipio < v; });
  return static_cast<size_t>(it - itens_.begin());
}

// Requires SortByNome beforehand, and a chave written in the same form as MunicipioIdx, since the
// comparison is byte by byte.
size_t FyxoIBGECidades::LowerBoundNome(std::string_view chave) const {
  const auto it = std::lower_bound(itens_.begin(), itens_.end(), chave,
                                   [](const FyxoIBGECidade& c, std::string_view v) { return c.MunicipioIdx < v; });
  return static_cast<size_t>(it - itens_.begin());
}

}  // namespace fiscal
