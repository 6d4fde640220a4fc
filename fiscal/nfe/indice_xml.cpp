#include "fiscal/nfe/indice_xml.h"

#include <algorithm>
#include <cstring>

#include "fiscal/vocabulary/fyxo_exception.h"

namespace fiscal::nfe {

namespace {

// Not found, for text positions (IndiceXml::npos is for element numbers).
constexpr size_t kSemPosicao = std::string_view::npos;
// Below this many elements a range is searched element by element rather than through the names.
constexpr uint32_t kBuscaLinear = 48;

char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iguaisSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  return true;
}

bool ehEspaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool terminaNome(char c) { return ehEspaco(c) || c == '>' || c == '/'; }

// The local part of a qualified name.
std::string_view nomeLocal(std::string_view nome) {
  const size_t p = nome.rfind(':');
  return p == kSemPosicao ? nome : nome.substr(p + 1);
}

// Offset of the ">" that closes the tag opened at `de`, skipping quoted attribute values.
size_t fimDaTag(std::string_view t, size_t de) {
  char aspas = 0;
  for (size_t i = de; i < t.size(); ++i) {
    const char c = t[i];
    if (aspas) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == '>') {
      return i;
    }
  }
  return kSemPosicao;
}

// Offset just past a "<!" declaration (DOCTYPE and the like) opened at `de`, with its internal
// subset in brackets and quoted literals.
size_t fimDaDeclaracao(std::string_view t, size_t de) {
  char aspas = 0;
  int colchetes = 0;
  for (size_t i = de + 2; i < t.size(); ++i) {
    const char c = t[i];
    if (aspas) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == '[') {
      ++colchetes;
    } else if (c == ']') {
      --colchetes;
    } else if (c == '>' && colchetes <= 0) {
      return i + 1;
    }
  }
  return kSemPosicao;
}

size_t depoisDe(std::string_view t, size_t de, std::string_view marca) {
  const size_t p = t.find(marca, de);
  return p == kSemPosicao ? kSemPosicao : p + marca.size();
}

}  // namespace

size_t IndiceXml::HashSemCaixa::operator()(std::string_view s) const {
  size_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(minuscula(c))) * 1099511628211ull;
  return h;
}

bool IndiceXml::IgualSemCaixa::operator()(std::string_view a, std::string_view b) const {
  return iguaisSemCaixa(a, b);
}

IndiceXml::IndiceXml(std::string_view texto) : texto_(texto) {
  if (texto.size() >= UINT32_MAX) throw EFyxoException("Documento XML grande demais");
  elementos_.reserve(texto.size() / 16 + 16);  // about one element per 20 bytes in a note
  indexar();
}

void IndiceXml::indexar() {
  const std::string_view t = texto_;
  // An end tag closes the innermost open element of exactly its name. So that an end tag matching
  // nothing open, or one far out, costs no walk down the open elements, each open element records
  // the next outer open element of its exact name, and each exact name its innermost open one.
  // Exact names are numbered apart from the case-blind ids: the case-blind id when the name is
  // spelt as its first occurrence was, else a number of its own spelling (a mark bit set).
  constexpr uint32_t kNenhum = UINT32_MAX;
  constexpr uint32_t kGrafia = 0x80000000u;
  struct Aberto {
    uint32_t elemento;
    uint32_t nomeExato;
    uint32_t anteriorMesmoNome;  // depth of the next outer open element of the same exact name
  };
  std::vector<Aberto> abertos;
  std::vector<uint32_t> maisInternoPorId;       // by case-blind id: depth of the innermost, or kNenhum
  std::vector<uint32_t> maisInternoPorGrafia;   // likewise for the other spellings
  std::unordered_map<std::string_view, uint32_t> grafias;
  auto maisInterno = [&](uint32_t exato) -> uint32_t& {
    return exato & kGrafia ? maisInternoPorGrafia[exato & ~kGrafia] : maisInternoPorId[exato];
  };
  // The exact-name number of a name, nothing when no element of that spelling was opened.
  auto nomeExatoExistente = [&](std::string_view nome) -> uint32_t {
    const auto it = ids_.find(nome);
    if (it == ids_.end()) return kNenhum;
    if (it->first == nome) return it->second;
    const auto g = grafias.find(nome);
    return g == grafias.end() ? kNenhum : g->second;
  };
  auto fecharMaisInterno = [&](size_t fimConteudo) {
    const Aberto& a = abertos.back();
    elementos_[a.elemento].fimConteudo = static_cast<uint32_t>(fimConteudo);
    elementos_[a.elemento].fimSubarvore = static_cast<uint32_t>(elementos_.size());
    maisInterno(a.nomeExato) = a.anteriorMesmoNome;
    abertos.pop_back();
  };

  size_t pos = 0;
  while (pos < t.size()) {
    const void* achado = std::memchr(t.data() + pos, '<', t.size() - pos);
    if (!achado) break;
    const size_t lt = static_cast<size_t>(static_cast<const char*>(achado) - t.data());
    const char c = lt + 1 < t.size() ? t[lt + 1] : '\0';
    if (c == '?') {
      pos = depoisDe(t, lt + 2, "?>");
    } else if (c == '!') {
      if (t.compare(lt, 4, "<!--") == 0)
        pos = depoisDe(t, lt + 4, "-->");
      else if (t.compare(lt, 9, "<![CDATA[") == 0)
        pos = depoisDe(t, lt + 9, "]]>");
      else
        pos = fimDaDeclaracao(t, lt);
    } else if (c == '/') {
      const size_t gt = t.find('>', lt + 2);
      if (gt == kSemPosicao) break;
      size_t fimNome = lt + 2;
      while (fimNome < gt && !ehEspaco(t[fimNome])) ++fimNome;
      const std::string_view nome = nomeLocal(t.substr(lt + 2, fimNome - lt - 2));
      // The innermost open element of that name closes, and with it those left open inside it.
      if (!abertos.empty() && elementos_[abertos.back().elemento].nome == nome) {
        fecharMaisInterno(lt);
      } else if (const uint32_t exato = nomeExatoExistente(nome); exato != kNenhum) {
        const uint32_t profundidade = maisInterno(exato);
        if (profundidade != kNenhum)
          while (abertos.size() > profundidade) fecharMaisInterno(lt);
      }
      pos = gt + 1;
    } else {
      size_t fimNome = lt + 1;
      while (fimNome < t.size() && !terminaNome(t[fimNome])) ++fimNome;
      if (fimNome == lt + 1) {  // a "<" that opens no tag
        pos = lt + 1;
        continue;
      }
      const size_t gt = fimDaTag(t, fimNome);
      if (gt == kSemPosicao) break;
      if (t[gt - 1] != '/') {
        Elemento e;
        e.nome = nomeLocal(t.substr(lt + 1, fimNome - lt - 1));
        const auto [it, novo] = ids_.try_emplace(e.nome, static_cast<uint32_t>(porNome_.size()));
        if (novo) {
          porNome_.emplace_back();
          maisInternoPorId.push_back(kNenhum);
        }
        e.idNome = it->second;
        uint32_t exato = e.idNome;
        if (it->first != e.nome) {
          const auto [g, nova] = grafias.try_emplace(e.nome, static_cast<uint32_t>(maisInternoPorGrafia.size()) | kGrafia);
          if (nova) maisInternoPorGrafia.push_back(kNenhum);
          exato = g->second;
        }
        e.inicio = static_cast<uint32_t>(lt);
        e.inicioConteudo = static_cast<uint32_t>(gt + 1);
        const auto indice = static_cast<uint32_t>(elementos_.size());
        porNome_[e.idNome].push_back(indice);
        elementos_.push_back(e);
        uint32_t& interno = maisInterno(exato);
        abertos.push_back({indice, exato, interno});
        interno = static_cast<uint32_t>(abertos.size() - 1);
      }
      pos = gt + 1;
    }
  }
  while (!abertos.empty()) fecharMaisInterno(t.size());
}

bool IndiceXml::Fechado(uint32_t i) const {
  const Elemento& e = elementos_[i];
  // Closed by an end tag, at its "<": by its own when the tag's local name is the element's.
  const std::string_view fim = texto_.substr(e.fimConteudo);
  if (!fim.starts_with("</")) return false;
  size_t fimNome = 2;
  while (fimNome < fim.size() && fim[fimNome] != '>' && !ehEspaco(fim[fimNome])) ++fimNome;
  return nomeLocal(fim.substr(2, fimNome - 2)) == e.nome;
}

std::string_view IndiceXml::TagInicio(uint32_t i) const {
  const Elemento& e = elementos_[i];
  return texto_.substr(e.inicio, e.inicioConteudo - e.inicio);
}

std::string_view IndiceXml::Conteudo(uint32_t i) const {
  const Elemento& e = elementos_[i];
  return texto_.substr(e.inicioConteudo, e.fimConteudo - e.inicioConteudo);
}

const std::vector<uint32_t>* IndiceXml::ocorrencias(std::string_view nome) const {
  const auto it = ids_.find(nome);
  return it == ids_.end() ? nullptr : &porNome_[it->second];
}

uint32_t IndiceXml::Procurar(std::string_view nome, uint32_t de, uint32_t ate, bool ignorarCaixa) const {
  ate = std::min(ate, Quantidade());
  auto confere = [&](uint32_t i) {
    const std::string_view n = elementos_[i].nome;
    return ignorarCaixa ? iguaisSemCaixa(n, nome) : n == nome;
  };
  if (de >= ate) return npos;
  if (ate - de <= kBuscaLinear) {
    for (uint32_t i = de; i < ate; ++i)
      if (confere(i)) return i;
    return npos;
  }
  const std::vector<uint32_t>* lista = ocorrencias(nome);
  if (!lista) return npos;
  for (auto it = std::lower_bound(lista->begin(), lista->end(), de); it != lista->end() && *it < ate; ++it)
    if (confere(*it)) return *it;
  return npos;
}

std::optional<std::string_view> IndiceXml::Atributo(uint32_t i, std::string_view nome) const {
  const std::string_view tag = TagInicio(i);
  size_t p = 1;
  while (p < tag.size() && !terminaNome(tag[p])) ++p;  // the element's name
  while (p < tag.size()) {
    while (p < tag.size() && (ehEspaco(tag[p]) || tag[p] == '/')) ++p;
    const size_t iniNome = p;
    while (p < tag.size() && tag[p] != '=' && !terminaNome(tag[p])) ++p;
    const std::string_view atributo = tag.substr(iniNome, p - iniNome);
    while (p < tag.size() && ehEspaco(tag[p])) ++p;
    if (p >= tag.size() || tag[p] != '=') {
      if (atributo.empty()) break;
      continue;  // a name without a value
    }
    ++p;
    while (p < tag.size() && ehEspaco(tag[p])) ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) break;
    const char aspas = tag[p];
    const size_t fecha = tag.find(aspas, p + 1);
    if (fecha == kSemPosicao) break;
    if (atributo == nome) return tag.substr(p + 1, fecha - p - 1);
    p = fecha + 1;
  }
  return std::nullopt;
}

}  // namespace fiscal::nfe
