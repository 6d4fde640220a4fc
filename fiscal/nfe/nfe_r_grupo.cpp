/*
 * Turns the parsed element index into typed field values for the group readers. A group is a range
 * of index positions, and looking up a child or walking a list yields a narrower group that
 * carries the line-break setting and the shared entry counter along. The field readers obtain
 * their text from conteudo, which finds the first match in the range and trims it, and then
 * convert it by kind. Values that cannot be converted raise an exception naming the tag. A group
 * refers to the index without owning it, so the index must outlive it.
 */
#include "fiscal/nfe/nfe_r_grupo.h"

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/text.h"

namespace fiscal::nfe::nfer {

namespace {

// Only ASCII letters count; digits, signs and separators pass. An exponent is a letter too, so
// "1e5" is refused as a number.
bool temLetra(std::string_view c) {
  for (const char ch : c)
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return true;
  return false;
}

// A number field holding letters ("abc", "12x") would read as 0 or as its digits alone, and a
// note with a wrong total would pass as read; it is refused naming the field.
[[noreturn]] void numeroInvalido(std::string_view tag, std::string_view c) {
  throw EFyxoException(std::string(tag) + " '" + std::string(c) + "' não é um número válido");
}

// A date that does not exist (month 13, hour 99) names its field instead of the encoder's text.
template <typename F>
DateTime lerData(std::string_view tag, std::string_view c, const char* oQue, F ler) {
  // Only EFyxoException is reworded with the tag and its text; any other exception passes through
  // unchanged.
  try {
    return ler();
  } catch (const EFyxoException&) {
    throw EFyxoException(std::string(tag) + " '" + std::string(c) + "' não é uma " + oQue + " válida");
  }
}

}  // namespace

void LimiteDeEntradas::contar() {
  // The count rises before the comparison: with a maximum of 3, the third entry passes and the
  // fourth raises.
  if (++lidas > maximo)
    throw EFyxoException("NF-e com grupos repetidos demais: mais de " + std::to_string(maximo) +
                         " entradas de listas (itens, referências, volumes, pagamentos...)");
}

Grupo::Grupo(const IndiceXml& indice, uint32_t elemento, uint32_t de, uint32_t ate, uint32_t deslocFilho,
             bool semCRLF, LimiteDeEntradas* limite)
    : indice_(&indice),
      elemento_(elemento),
      de_(de),
      ate_(ate),
      deslocFilho_(deslocFilho),
      semCRLF_(semCRLF),
      limite_(limite) {}

// The range starts as [0, 0), which is what makes a group absent. An element at 5 whose subtree
// ends at 9 gets [5, 9): its fields are searched from 5 and its children from 6.
Grupo::Grupo(const IndiceXml& indice, uint32_t elemento, bool semCRLF)
    : Grupo(indice, elemento, 0, 0, 1, semCRLF, nullptr) {
  if (elemento != IndiceXml::npos) {
    de_ = elemento;
    ate_ = indice[elemento].fimSubarvore;
  }
}

Grupo Grupo::Documento(const IndiceXml& indice, LimiteDeEntradas* limite) {
  // With an offset of 0, the child search includes position 0, so the root element can itself be
  // found as a group.
  return Grupo(indice, IndiceXml::npos, 0, indice.Quantidade(), 0, false, limite);
}

Grupo Grupo::SemCRLF() const {
  Grupo g = *this;
  g.semCRLF_ = true;
  return g;
}

Grupo Grupo::filho(std::string_view nome) const {
  Grupo g(*indice_, achado() ? indice_->Procurar(nome, de_ + deslocFilho_, ate_, false) : IndiceXml::npos, semCRLF_);
  // The public constructor leaves the counter null, so without this copy the lists below a child
  // group would escape the limit.
  g.limite_ = limite_;
  return g;
}

// The returned view may point into copia, so the caller must keep that string alive for as long as
// it uses the view.
std::string_view Grupo::conteudo(std::string_view tag, std::string& copia) const {
  const uint32_t i = indice_->Procurar(tag, de_, ate_, true);
  if (i == IndiceXml::npos) return {};
  std::string_view c = indice_->Conteudo(i);
  // Markup is never part of a value; and a field left open would otherwise carry the rest of the
  // document along, once for every group that reads it.
  if ((*indice_)[i].fimSubarvore > i + 1)
    c = c.substr(0, (*indice_)[i + 1].inicio - (*indice_)[i].inicioConteudo);
  c = AparaConteudo(c);
  if (semCRLF_ && c.find("\r\n") != std::string_view::npos) {
    copia = platform::replaceAll(c, "\r\n", "");
    c = AparaConteudo(copia);
  }
  return c;
}

std::string Grupo::texto(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  // Escapes are undone last, after trimming and line joining, so those steps act only on the
  // characters as written in the document.
  return c.empty() ? std::string() : ReverterFiltroTextoXML(c);
}

std::string Grupo::bruto(std::string_view tag) const {
  std::string copia;
  return std::string(conteudo(tag, copia));
}

int32_t Grupo::inteiro(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  if (temLetra(c)) numeroInvalido(tag, c);
  return static_cast<int32_t>(LerInteiroCampo(c, false));
}

Currency Grupo::decimal(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  if (c.empty()) return Currency();
  // A not-a-number keeps the converter's own refusal; any other letter is refused here.
  const Currency valor = DecimalParaCurrency(c);
  // Conversion comes first and the letter test second, so a text both would refuse gets the
  // converter's message.
  if (temLetra(c)) numeroInvalido(tag, c);
  return valor;
}

double Grupo::real(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  if (c.empty()) return 0.0;
  const double valor = DecimalParaDouble(c);
  if (temLetra(c)) numeroInvalido(tag, c);
  return valor;
}

DateTime Grupo::data(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  return lerData(tag, c, "data", [&] { return LerDataHoraCampo(tcDat, c); });
}

DataHoraFuso Grupo::dataHora(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  const DateTime valor = lerData(tag, c, "data-hora", [&] { return LerDataHoraCampo(tcDatHor, c); });
  // An empty date returns before the offset is looked for, so no offset is attached to a missing
  // time.
  if (valor.isNull()) return {};
  return DataHoraFuso(valor, FusoDoTexto(c));
}

DateTime Grupo::hora(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  return lerData(tag, c, "hora", [&] { return LerDataHoraCampo(tcHor, c); });
}

std::string Grupo::CNPJCPF() const {
  std::string valor = texto("CNPJ");
  // The blank test is repeated on the final text, because undoing escapes can leave only spaces in
  // a value that was not empty before.
  if (platform::trim(valor).empty()) valor = texto("CPF");
  return valor;
}

bool Grupo::preenchido(std::string_view tag) const {
  const uint32_t i = indice_->Procurar(tag, de_, ate_, true);
  return i != IndiceXml::npos && !AparaConteudo(indice_->Conteudo(i)).empty();
}

std::string Grupo::atributo(std::string_view nome) const {
  if (elemento_ == IndiceXml::npos) return {};
  const auto valor = indice_->Atributo(elemento_, nome);
  return valor ? ReverterFiltroTextoXML(*valor) : std::string();
}

}  // namespace fiscal::nfe::nfer
