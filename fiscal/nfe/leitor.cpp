/*
 * Reads XML messages by plain text search: one string is the document, and the levels and the
 * current group are offset and length pairs into it. Both loaders end in setArquivo, which drops
 * those positions. rExtrai then narrows one level's text to a group and records it both as the
 * next level and as the current group. The field and attribute readers see only the current group,
 * so their results depend on the last rExtrai or setGrupo call. Text that is not found reads as
 * empty, while a level out of bounds throws.
 */
#include "fiscal/nfe/leitor.h"

#include <functional>
#include <istream>
#include <iterator>
#include <stdexcept>

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/auxiliar.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace {

[[noreturn]] void indiceInvalido(int indice) {
  throw std::out_of_range("List index out of bounds (" + std::to_string(indice) + ")");
}

char maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Position of `agulha` in `texto` from `de`, letters compared without regard to case (ASCII: tag
// names are ASCII, and the upper-casing of accented letters keeps every byte offset).
size_t acharSemCaixa(std::string_view texto, std::string_view agulha, size_t de = 0) {
  // An empty needle must leave here, because front() on an empty view is undefined.
  if (agulha.empty() || agulha.size() > texto.size()) return std::string_view::npos;
  const char primeira = maiuscula(agulha.front());
  for (size_t i = de; i + agulha.size() <= texto.size(); ++i) {
    if (maiuscula(texto[i]) != primeira) continue;
    size_t k = 1;
    while (k < agulha.size() && maiuscula(texto[i + k]) == maiuscula(agulha[k])) ++k;
    if (k == agulha.size()) return i;
  }
  return std::string_view::npos;
}

// The first end tag of `tag` in `texto` from `de`: "</tag>", else "</tag:". `tam` receives its size.
size_t acharFim(std::string_view texto, std::string_view fim, std::string_view fimPrefixado, size_t de,
                size_t& tam) {
  // The complete end tag wins even when a prefixed one stands earlier; "</tag:" is tried only if
  // no "</tag>" follows `de`.
  size_t p = texto.find(fim, de);
  tam = fim.size();
  if (p == std::string_view::npos) {
    p = texto.find(fimPrefixado, de);
    tam = fimPrefixado.size();
  }
  return p;
}

// Every line of the text (CR LF, CR or LF ends one) followed by CR LF, as a string list's text.
std::string linhasComCRLF(std::string_view texto) {
  std::string out;
  out.reserve(texto.size() + texto.size() / 32 + 2);
  size_t i = 0;
  while (i < texto.size()) {
    const size_t fim = texto.find_first_of("\r\n", i);
    if (fim == std::string_view::npos) {
      out.append(texto.substr(i));
      out += "\r\n";
      break;
    }
    out.append(texto.substr(i, fim - i));
    out += "\r\n";
    // CR LF is skipped as a pair, or its LF would add an empty line: "a\rb\r\nc" becomes three
    // lines, each ending in CR LF. An empty text stays empty.
    i = fim + (texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n' ? 2 : 1);
  }
  return out;
}

}  // namespace

void Leitor::setArquivo(std::string texto) {
  arquivo_ = std::move(texto);
  // Old offsets mean nothing in the new text, and one past its end would make substr throw in
  // trecho().
  niveis_.fill({});
  grupo_ = {};
  grupoProprio_ = false;
  grupoTexto_.clear();
}

std::string_view Leitor::Grupo() const { return grupoProprio_ ? std::string_view(grupoTexto_) : trecho(grupo_); }

void Leitor::setGrupo(std::string_view texto) {
  // The view may belong to an unrelated buffer; std::less gives a total order over such pointers,
  // which the built-in < does not promise.
  const std::less<const char*> antes;
  const char* ini = arquivo_.data();
  const char* fim = ini + arquivo_.size();
  if (texto.empty()) {
    grupo_ = {};
    grupoProprio_ = false;
  } else if (!antes(texto.data(), ini) && !antes(fim, texto.data() + texto.size())) {
    grupo_ = {static_cast<size_t>(texto.data() - ini), texto.size()};
    grupoProprio_ = false;
  } else {
    grupoTexto_ = std::string(texto);  // a copy first: the view may point into grupoTexto_ itself
    grupoProprio_ = true;
  }
}

std::string_view Leitor::Nivel(int nivel) const {
  if (nivel < 0 || nivel >= kNiveis) indiceInvalido(nivel);
  return nivel == 0 ? std::string_view(arquivo_) : trecho(niveis_[nivel]);
}

bool Leitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  // The file is read before setArquivo runs, so an exception while reading leaves the previous
  // document and its levels in place.
  setArquivo(linhasComCRLF(CarregarArquivoTexto(CaminhoArquivo)));
  return true;
}

bool Leitor::CarregarArquivo(std::istream& Stream) {
  // Unlike the file overload, this keeps the bytes as they come, line ends included.
  setArquivo(std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()));
  return true;
}

std::string_view Leitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
  const std::string inicio = platform::trim(TagInicio);
  std::string nomeFim = platform::trim(TagFim);
  if (nomeFim.empty()) nomeFim = inicio;
  if (nivel < 1 || nivel > kNiveis) indiceInvalido(nivel - 1);

  const std::string_view doc(arquivo_);
  std::string_view t = Nivel(nivel - 1);
  // Cleared before the search, so that every early return below leaves an empty current group.
  grupo_ = {};
  grupoProprio_ = false;

  const std::string fim = "</" + nomeFim + ">";
  const std::string fimPrefixado = "</" + nomeFim + ":";
  // Occurrences are counted by end tags: drop everything through the first item-1 of them.
  for (int i = 1; i < item; ++i) {
    // For item 2 of "<det>A</det><det>B</det>" this drops the first 12 characters, leaving
    // "<det>B</det>". Only the complete end tag counts here, not the prefixed one.
    const size_t p = t.find(fim);
    if (p == std::string_view::npos) return {};
    t.remove_prefix(p + fim.size());
  }
  size_t tam = 0;
  const size_t pFim = acharFim(t, fim, fimPrefixado, 0, tam);
  if (pFim == std::string_view::npos) return {};
  const std::string_view corte = t.substr(0, pFim + tam + 1);

  size_t pIni = std::string_view::npos;
  // The delimiter decides before the position: "<det>" anywhere in the cut is taken ahead of an
  // earlier "<det ".
  for (const char seguinte : {'>', ' ', ':'}) {
    pIni = corte.find("<" + inicio + seguinte);
    if (pIni != std::string_view::npos) break;
  }
  if (pIni == std::string_view::npos) return {};

  const size_t pFimGrupo = acharFim(corte, fim, fimPrefixado, pIni, tam);
  if (pFimGrupo == std::string_view::npos) return {};
  const std::string_view grupo = corte.substr(pIni, pFimGrupo + tam - pIni);
  // Level 11 may search the text of level 10 but has no slot to store a group, hence the check
  // only once one is found.
  if (nivel >= kNiveis) indiceInvalido(nivel);

  // The subtraction is valid because each view here is a slice of arquivo_.
  const Trecho trechoGrupo{static_cast<size_t>(grupo.data() - doc.data()), grupo.size()};
  niveis_[nivel] = trechoGrupo;
  grupo_ = trechoGrupo;
  return grupo;
}

ValorLido Leitor::rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) const {
  const std::string tag = platform::trim(TAG);
  const std::string parada = platform::trim(TAGparada);
  const std::string_view g = Grupo();
  const std::string abre = "<" + tag + ">";
  const std::string fecha = "</" + tag + ">";
  constexpr size_t npos = std::string_view::npos;

  // Positions counted from 1, 0 for "not found", as the comparisons below expect.
  auto posicao = [](size_t p) { return p == npos ? size_t{0} : p + 1; };
  const size_t ini = posicao(acharSemCaixa(g, abre));
  size_t fimCampo;
  if (!parada.empty()) {
    const size_t pParada = posicao(acharSemCaixa(g, "<" + parada + ">"));
    // Without the stop tag in the group, the limit equals the start, so the test below passes and
    // the field is read normally.
    fimCampo = pParada != 0 ? pParada : ini;
  } else {
    fimCampo = posicao(acharSemCaixa(g, fecha));
  }

  std::string_view conteudo;
  // A start tag without its end tag gives 0 here, less than `ini`, and so reads as empty.
  if (fimCampo >= ini) {
    size_t comeco = 0;
    if (ini != 0) {
      comeco = ini - 1 + abre.size();
    } else if (fimCampo > 1) {
      // No bare start tag was found, so it may carry attributes: in `<a x="1">7</a>` the last ">"
      // before the end tag is at offset 8, and the content starts at 9.
      const size_t gt = g.substr(0, fimCampo - 1).rfind('>');
      comeco = gt == npos ? 0 : gt + 1;
    }
    const size_t termino = acharSemCaixa(g, fecha);
    // An end tag lying before the content start would make the length wrap around.
    if (termino != npos && termino >= comeco) conteudo = AparaConteudo(g.substr(comeco, termino - comeco));
  }
  return ConverterValorCampo(Tipo, tag, conteudo, FloatIsIntString);
}

std::string Leitor::rCampoCNPJCPF(std::string_view TAGparada) const {
  std::string valor = rCampo(tcStr, "CNPJ", TAGparada).AsString();
  if (platform::trim(valor).empty()) valor = rCampo(tcStr, "CPF", TAGparada).AsString();
  return valor;
}

std::string Leitor::rAtributo(std::string_view Atributo, std::string_view Tag) const {
  const std::string atributo = platform::trim(Atributo);
  if (atributo.empty()) return {};
  const std::string tag = platform::trim(Tag);
  const std::string_view g = Grupo();
  constexpr size_t npos = std::string_view::npos;

  const bool comIgual = atributo.back() == '=';
  const std::string comoIgual = comIgual ? atributo : atributo + "=";
  const std::string comoBranco = atributo + " ";
  size_t tamNome = 0;
  auto achar = [&](size_t de) {
    size_t p = g.find(comoIgual, de);
    tamNome = comoIgual.size();
    if (p == npos && !comIgual) {
      p = g.find(comoBranco, de);
      tamNome = comoBranco.size();
    }
    return p;
  };

  size_t p = achar(0);
  if (!tag.empty()) {
    const size_t pTag = g.find(tag);
    // With `Id` and tag "b", `<a Id="1"><b Id="2">` first hits offset 3; "b" is at 11, so the
    // search restarts there and gives 2.
    if (pTag != npos && (p == npos || pTag > p)) p = achar(pTag);
  }
  if (p == npos) return {};

  const std::string_view depois = AparaConteudo(g.substr(p + tamNome));
  // Looking for the first quote also steps over the "=" in `Id = "1"`. The closing quote must be
  // of the same kind, so the other kind may appear inside the value.
  const size_t pAspas = depois.find_first_of("\"'");
  if (pAspas == npos) return {};
  const size_t pFecha = depois.find(depois[pAspas], pAspas + 1);
  if (pFecha == npos || pFecha == pAspas + 1) return {};
  return ReverterFiltroTextoXML(depois.substr(pAspas + 1, pFecha - pAspas - 1));
}

int Leitor::PosLast(std::string_view SubStr, std::string_view S) {
  // rfind would report an empty SubStr at the end of S, giving its length plus 1 instead of 0.
  if (SubStr.empty()) return 0;
  const size_t p = S.rfind(SubStr);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace fiscal::nfe
