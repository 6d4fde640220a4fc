#include "fiscal/nfe/nfe_r_grupo.h"

#include "fiscal/nfe/auxiliar.h"
#include "platform/text.h"

namespace fiscal::nfe::nfer {

Grupo::Grupo(const IndiceXml& indice, uint32_t elemento, uint32_t de, uint32_t ate, uint32_t deslocFilho,
             bool semCRLF)
    : indice_(&indice), elemento_(elemento), de_(de), ate_(ate), deslocFilho_(deslocFilho), semCRLF_(semCRLF) {}

Grupo::Grupo(const IndiceXml& indice, uint32_t elemento, bool semCRLF)
    : Grupo(indice, elemento, 0, 0, 1, semCRLF) {
  if (elemento != IndiceXml::npos) {
    de_ = elemento;
    ate_ = indice[elemento].fimSubarvore;
  }
}

Grupo Grupo::Documento(const IndiceXml& indice) {
  return Grupo(indice, IndiceXml::npos, 0, indice.Quantidade(), 0, false);
}

Grupo Grupo::SemCRLF() const {
  Grupo g = *this;
  g.semCRLF_ = true;
  return g;
}

Grupo Grupo::filho(std::string_view nome) const {
  if (!achado()) return Grupo(*indice_, IndiceXml::npos, semCRLF_);
  return Grupo(*indice_, indice_->Procurar(nome, de_ + deslocFilho_, ate_, false), semCRLF_);
}

std::string_view Grupo::conteudo(std::string_view tag, std::string& copia) const {
  const uint32_t i = indice_->Procurar(tag, de_, ate_, true);
  if (i == IndiceXml::npos) return {};
  std::string_view c = AparaConteudo(indice_->Conteudo(i));
  if (semCRLF_ && c.find("\r\n") != std::string_view::npos) {
    copia = platform::replaceAll(c, "\r\n", "");
    c = AparaConteudo(copia);
  }
  return c;
}

std::string Grupo::texto(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  return c.empty() ? std::string() : ReverterFiltroTextoXML(c);
}

std::string Grupo::bruto(std::string_view tag) const {
  std::string copia;
  return std::string(conteudo(tag, copia));
}

int32_t Grupo::inteiro(std::string_view tag) const {
  std::string copia;
  return static_cast<int32_t>(LerInteiroCampo(conteudo(tag, copia), false));
}

Currency Grupo::decimal(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  return c.empty() ? Currency() : DecimalParaCurrency(c);
}

double Grupo::real(std::string_view tag) const {
  std::string copia;
  const std::string_view c = conteudo(tag, copia);
  return c.empty() ? 0.0 : DecimalParaDouble(c);
}

DateTime Grupo::data(std::string_view tag) const {
  std::string copia;
  return LerDataHoraCampo(tcDat, conteudo(tag, copia));
}

DateTime Grupo::dataHora(std::string_view tag) const {
  std::string copia;
  return LerDataHoraCampo(tcDatHor, conteudo(tag, copia));
}

DateTime Grupo::hora(std::string_view tag) const {
  std::string copia;
  return LerDataHoraCampo(tcHor, conteudo(tag, copia));
}

std::string Grupo::CNPJCPF() const {
  std::string valor = texto("CNPJ");
  if (platform::trim(valor).empty()) valor = texto("CPF");
  return valor;
}

std::string Grupo::atributo(std::string_view nome) const {
  if (elemento_ == IndiceXml::npos) return {};
  const auto valor = indice_->Atributo(elemento_, nome);
  return valor ? ReverterFiltroTextoXML(*valor) : std::string();
}

}  // namespace fiscal::nfe::nfer
