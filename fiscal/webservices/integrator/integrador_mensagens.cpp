#include "fiscal/webservices/integrator/integrador_mensagens.h"

#include <limits>

#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/leitura_resposta.h"

namespace fiscal::webservices {

namespace {

// Attribute values go between double quotes unchanged, as the integrator expects them; a quote
// inside one would break the frame, so it is the one character escaped.
std::string atributo(std::string_view nome, std::string_view valor) {
  std::string r(nome);
  r += "=\"";
  for (char c : valor) {
    if (c == '"')
      r += "&quot;";
    else
      r += c;
  }
  r += '"';
  return r;
}

}  // namespace

int32_t InteiroDoTexto(std::string_view texto) {
  size_t i = 0;
  while (i < texto.size() && (texto[i] == ' ' || texto[i] == '\t' || texto[i] == '\r' || texto[i] == '\n')) ++i;
  bool negativo = i < texto.size() && texto[i] == '-';
  if (negativo) ++i;
  int64_t valor = 0;
  bool algum = false;
  for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i) {
    algum = true;
    valor = valor * 10 + (texto[i] - '0');
    if (valor > std::numeric_limits<int32_t>::max()) return 0;
  }
  if (!algum) return 0;
  return static_cast<int32_t>(negativo ? -valor : valor);
}

void Metodo::GerarMetodo(int64_t Valor, std::string_view Componente, std::string_view NomeMetodo) {
  FGerador.wGrupo("Integrador");
  FGerador.wGrupo("Identificador");
  FGerador.wCampo(tcStr, "", "Valor", 1, 99, 1, std::to_string(Valor), "Valor do Identificador");
  FGerador.wGrupo("/Identificador");
  FGerador.wGrupo("Componente " + atributo("Nome", Componente));
  FGerador.wGrupo("Metodo " + atributo("Nome", NomeMetodo));
  if (AdicionarParametros) FGerador.wGrupo("Parametros");
}

void Metodo::FinalizarMetodo() {
  if (AdicionarParametros) FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Metodo");
  FGerador.wGrupo("/Componente");
  FGerador.wGrupo("/Integrador");
}

void Parametro::GerarParametro(std::string_view Nome, const nfe::ValorCampo& Valor, TpcnTipoCampo Tipo,
                               bool ParseTextoXML) {
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Parametro");
  FGerador.wCampo(Tipo, "", "Valor", 1, 99, 1, Valor, "Valor do Parametro", ParseTextoXML);
  FGerador.wGrupo("/Parametro");
}

void Construtor::GerarConstructor(std::string_view Nome, std::string_view Valor) {
  FGerador.wGrupo("Construtor");
  FGerador.wGrupo("Parametros");
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(tcStr, "", "Nome", 1, 99, 1, Nome, "Nome do Construtor");
  FGerador.wCampo(tcStr, "", "Valor", 1, 99, 1, Valor, "Valor do Construtor");
  FGerador.wGrupo("/Parametro");
  FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Construtor");
}

void IntegradorResposta::Clear() {
  Identificador = 0;
  Codigo.clear();
  Valor.clear();
}

void IntegradorResposta::LerResposta(std::string_view XML) {
  // The envelope as parsed: the session number is the Valor of the root's Identificador, the
  // answer the Codigo and Valor of its IntegradorResposta. A reply that does not parse, or whose
  // root is not Integrador, leaves every field as it was.
  const XmlOriginal doc{std::string(XML)};
  const XmlOriginal::Elemento* raiz = doc.raiz();
  if (!raiz || raiz->nome != "Integrador") return;
  if (const XmlOriginal::Elemento* id = doc.filho("Identificador", raiz))
    Identificador = InteiroDoTexto(resposta::Texto(id->no, "Valor"));
  if (const XmlOriginal::Elemento* r = doc.filho("IntegradorResposta", raiz)) {
    Codigo = resposta::Texto(r->no, "Codigo");
    Valor = resposta::Texto(r->no, "Valor");
  }
}

}  // namespace fiscal::webservices
