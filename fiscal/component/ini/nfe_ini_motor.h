#pragma once
// The two ends of the NF-e INI text: the writer's text builder (sections in the order written,
// keys "key=value", CR LF, no blank lines) and the reader's view of one section (presence, key
// precedence, defaults). Both walk the key tables of nfe_ini_campos.h.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "fiscal/component/ini/nfe_ini_campos.h"
#include "fiscal/component/ini/nfe_ini_valores.h"
#include "platform/ini_text.h"

namespace fiscal::ini {

// One counter of a section name: the entry's 1-based number and its width in digits.
struct Contador {
  int numero;
  int largura;
};

// Prefix followed by each counter zero-padded to its width ("Produto001", "origComb00101").
std::string NomeSecao(std::string_view prefixo, std::initializer_list<Contador> contadores);
// The largest number a counter of this width can name (999, 99, 9).
int LimiteContador(int largura);

class EscritorIni {
 public:
  EscritorIni() { out_.reserve(16 * 1024); }
  void secao(std::string_view nome);
  void chave(std::string_view chave, std::string_view valor);
  template <class G>
  void campos(std::span<const Campo<G>> tabela, const G& g);
  template <class G, size_t N>
  void campos(const Campo<G> (&tabela)[N], const G& g) {
    campos(std::span<const Campo<G>>(tabela), g);
  }
  // Raises EFyxoNFeException when a list holds more entries than its counter can name.
  static void verificarLimite(std::string_view lista, int quantidade, int largura);
  const std::string& texto() const { return out_; }
  std::string extrair() { return std::move(out_); }

 private:
  std::string out_;
};

class SecaoIni {
 public:
  SecaoIni(const platform::IniText& ini, std::string_view nome) : s_(ini.section(nome)) {}
  // The first of two names that exists (the reader's two names of a section).
  SecaoIni(const platform::IniText& ini, std::string_view nome, std::string_view alternativo)
      : s_(ini.section(nome)) {
    if (!s_) s_ = ini.section(alternativo);
  }

  bool existe() const { return s_ != nullptr; }
  // Null when the key (or the section) is missing.
  const std::string* valor(std::string_view chave) const { return platform::IniText::value(s_, chave); }
  // The value of the first key that exists, in the order given.
  const std::string* primeiro(std::initializer_list<std::string_view> chaves) const;
  // Set: exists with a value that is neither empty nor exactly "FIM".
  bool definido(std::string_view chave) const { return Definido(valor(chave)); }
  static bool Definido(const std::string* v) { return v && !v->empty() && *v != "FIM"; }
  // Text of the first existing key, its "\xHH" escapes decoded; the default when none exists.
  std::string texto(std::initializer_list<std::string_view> chaves, std::string_view padrao = {}) const;
  template <class G>
  void ler(std::span<const Campo<G>> tabela, G& g) const;
  template <class G, size_t N>
  void ler(const Campo<G> (&tabela)[N], G& g) const {
    ler(std::span<const Campo<G>>(tabela), g);
  }

 private:
  const platform::IniText::Section* s_;
};

// ---- the table walks ----

template <class G>
void EscritorIni::campos(std::span<const Campo<G>> tabela, const G& g) {
  for (const Campo<G>& c : tabela) {
    if (c.chave.empty()) continue;
    std::visit(
        [&](const auto& alvo) {
          using A = std::decay_t<decltype(alvo)>;
          if constexpr (std::is_same_v<A, std::string G::*>) chave(c.chave, g.*alvo);
          else if constexpr (std::is_same_v<A, int32_t G::*>) chave(c.chave, std::to_string(g.*alvo));
          else if constexpr (std::is_same_v<A, Currency G::*>) chave(c.chave, FormatarDecimal(g.*alvo));
          else if constexpr (std::is_same_v<A, double G::*>) chave(c.chave, FormatarReal(g.*alvo));
          else if constexpr (std::is_same_v<A, DateTime G::*>)
            chave(c.chave, FormatarDataNaForma(g.*alvo, c.forma));
          else if constexpr (std::is_same_v<A, DataHoraFuso G::*>)
            chave(c.chave, FormatarDataHoraFuso(g.*alvo, c.forma));
          else chave(c.chave, alvo.escrever(g));
        },
        c.alvo);
  }
}

template <class G>
void SecaoIni::ler(std::span<const Campo<G>> tabela, G& g) const {
  for (const Campo<G>& c : tabela) {
    if (c.leitura[0].empty()) continue;
    const std::string* v = nullptr;
    for (std::string_view k : c.leitura) {
      if (k.empty()) break;
      const std::string* achado = valor(k);
      if (c.mantido ? (achado && !achado->empty()) : achado != nullptr) {
        v = achado;
        break;
      }
    }
    if (!v && c.mantido) continue;
    const std::string_view t = v ? std::string_view(*v) : c.padrao;
    std::visit(
        [&](const auto& alvo) {
          using A = std::decay_t<decltype(alvo)>;
          if constexpr (std::is_same_v<A, std::string G::*>) {
            g.*alvo = t.find('\\') == std::string_view::npos ? std::string(t) : DecodificarEscapes(t);
          } else if constexpr (std::is_same_v<A, int32_t G::*>) {
            g.*alvo = InteiroDef(t, v ? InteiroDef(c.padrao, 0) : 0);
          } else if constexpr (std::is_same_v<A, Currency G::*>) {
            g.*alvo = DecimalDef(t, v ? DecimalDef(c.padrao) : Currency{});
          } else if constexpr (std::is_same_v<A, double G::*>) {
            g.*alvo = StringToFloatDef(t, v ? StringToFloatDef(c.padrao, 0) : 0);
          } else if constexpr (std::is_same_v<A, DateTime G::*>) {
            g.*alvo = StringToDateTime(t);
          } else if constexpr (std::is_same_v<A, DataHoraFuso G::*>) {
            g.*alvo = StringToDataHoraFuso(t);
          } else {
            alvo.ler(g, t);
          }
        },
        c.alvo);
  }
}

}  // namespace fiscal::ini
