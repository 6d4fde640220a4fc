/*
 * Gives the reply readers getters that build on each other: Filho finds the element, Texto takes
 * its text, and the number and date getters convert that text. Absence passes through the chain as
 * null, then "", then zero, so callers need no test of their own. The remaining functions format
 * log lines and describe answers that could not be read, working on the raw text without parsing
 * it.
 */
#include "fiscal/webservices/services/leitura_resposta.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "fiscal/nfe/fyxo_xml_base.h"
#include "fiscal/nfe/leitor_campo.h"

namespace fiscal::webservices::resposta {

XmlNode Filho(XmlNode pai, std::string_view nome) { return xmlbase::ObterFilho(pai, nome); }

std::string Texto(XmlNode pai, std::string_view nome) {
  return xmlbase::ObterConteudoTag(Filho(pai, nome), xmlbase::tcStr).AsString();
}

int Inteiro(XmlNode pai, std::string_view nome) {
  return static_cast<int>(nfe::LerInteiroCampo(Texto(pai, nome), false));
}

platform::DateTime DataHora(XmlNode pai, std::string_view nome) {
  return nfe::LerDataHoraCampo(tcDatHor, Texto(pai, nome));
}

platform::DateTime Data(XmlNode pai, std::string_view nome) { return nfe::LerDataHoraCampo(tcDat, Texto(pai, nome)); }

std::string Atributo(XmlNode no, std::string_view nome) {
  if (!no) return {};
  // The view need not end in a null character, as libxml2 requires, hence the temporary string,
  // which lives until the call is over.
  return xmlbase::ObterConteudoTag(xmlHasProp(no, BAD_CAST std::string(nome).c_str()));
}

std::string DataHoraLog(const platform::DateTime& d) {
  if (d.isNull()) return {};
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", d.date.day, d.date.month, d.date.year,
                d.time.hour, d.time.minute, d.time.second);
  return texto;
}

std::string LinhaLog(std::string_view rotulo, std::string_view valor) {
  std::string linha(rotulo);
  linha += ": ";
  linha += valor;
  linha += " \r\n";
  return linha;
}

std::string CompletarZeros(const std::string& texto, size_t largura) {
  // An empty text stays empty, so a missing value is not turned into zeros; "7" in width 3 gives
  // "007".
  if (texto.empty() || texto.size() >= largura) return texto;
  return std::string(largura - texto.size(), '0') + texto;
}

bool TemDoctype(std::string_view bruta) {
  constexpr std::string_view kDoctype = "<!doctype";
  for (size_t p = bruta.find("<!"); p != std::string_view::npos; p = bruta.find("<!", p + 2)) {
    // Later matches would have even fewer characters left, so the search can end here.
    if (bruta.size() - p < kDoctype.size()) return false;
    bool igual = true;
    // The first two characters were matched by the search. The test is purely textual: "<!DocType"
    // counts, even inside a comment, while "<!--" moves on to the next match.
    for (size_t k = 2; k < kDoctype.size() && igual; ++k)
      igual = std::tolower(static_cast<unsigned char>(bruta[p + k])) == kDoctype[k];
    if (igual) return true;
  }
  return false;
}

std::string Ilegivel(const std::string& bruta) {
  if (TemDoctype(bruta)) return "Resposta do webservice ilegível: DOCTYPE não permitido.";
  size_t i = 0;
  for (size_t contados = 0; i < bruta.size() && contados < 300; ++contados) {
    const auto c = static_cast<unsigned char>(bruta[i]);
    // The lead byte tells the length of the character, so the cut never splits one: 0xC3 opens two
    // bytes, 0xE2 three, 0xF0 four. A stray byte counts as one, which keeps the loop advancing.
    i += c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  }
  return "Resposta do webservice ilegível: " + bruta.substr(0, std::min(i, bruta.size()));
}

}  // namespace fiscal::webservices::resposta
