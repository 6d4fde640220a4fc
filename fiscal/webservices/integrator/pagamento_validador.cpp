/*
 * Turns payment validator requests into integrator commands and reads the validator's replies back
 * into fields. A request's AsXMLString builds a writer over itself, runs GerarXml and returns the
 * writer's text; in between, the frame is opened, the parameters are added one by one and the
 * groups are closed. The writer only refers to the request, so the request must outlive it. An
 * enveloped reply is parsed twice from the same text: once for the validator's own fields and once
 * by IntegradorResposta for the session number and code.
 */
#include "fiscal/webservices/integrator/pagamento_validador.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "fiscal/nfe/leitor_campo.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

// Steps 1 and 2 of every request: the frame without its parameter group, then the constructor.
void abrir(nfe::Gerador& g, int32_t Identificador, const char* metodo, const std::string& chave) {
  // The writer appends, so the text is emptied first; a second GerarXml on the same writer would
  // otherwise put one command after another. Indentation is off because a command travels without
  // line breaks.
  g.ArquivoFormatoXML.clear();
  g.Opcoes.IdentarXML = false;
  Metodo m(g);
  // With the flag off GerarMetodo stops after opening Metodo, which leaves room for the Construtor
  // block ahead of Parametros. That group is then opened by hand below, and fechar must close it.
  m.AdicionarParametros = false;
  m.GerarMetodo(Identificador, "VFP-e", metodo);
  Construtor(g).GerarConstructor("chaveAcessoValidador", chave);
  g.wGrupo("Parametros");
}

// Closes what abrir opened. A new Metodo will do, as it holds no state beyond the writer and the
// flag; the flag has to be on here so that FinalizarMetodo also closes the Parametros group opened
// by hand. Each GerarXml must therefore pair one abrir with one fechar.
bool fechar(nfe::Gerador& g) {
  Metodo m(g);
  m.AdicionarParametros = true;
  m.FinalizarMetodo();
  return g.ListaDeAlertas.empty();
}

const char* logico(bool b) { return b ? "true" : "false"; }

// Gives the total as text for the fixed key and an empty string for any other, which tells the
// caller to use the ordinary number format. Fifteen significant digits hide binary noise and drop
// trailing zeros: 1234.50 becomes "1234,5" and 100.00 becomes "100".
std::string valorTotalVenda(const EnviarPagamento& p) {
  if (p.ChaveAcessoValidador != kChaveAcessoValidadorFixa) return {};
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.15g", p.ValorTotalVenda);
  std::string r = texto;
  std::replace(r.begin(), r.end(), '.', ',');
  return r;
}

// Integers of the replies keep only their digits; none gives 0.
int32_t soDigitos(const std::string& s) {
  // Digits are joined across whatever separates them, so "12.345" gives 12345, unlike
  // InteiroDoTexto, which stops at the first character that is not a digit.
  int64_t v = 0;
  for (char c : s)
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      // Tested after each digit, so the 64-bit sum cannot overflow however long the text is;
      // 2147483647 is kept and 2147483648 gives 0.
      if (v > 0x7fffffff) return 0;
    }
  return static_cast<int32_t>(v);
}

// An absent or empty element counts as 0 and never reaches the converter.
double decimalDe(const std::string& v) { return v.empty() ? 0 : nfe::DecimalParaDouble(v); }

// A validator's reply as parsed: its fields are the children of the root's Resposta (of the root
// when it has none), never a namesake deeper down, in a comment or in a CDATA section. A reply that
// does not parse has no fields.
struct LeitorResposta {
  XmlOriginal doc;
  resposta::XmlNode grupo = nullptr;
  explicit LeitorResposta(const std::string& xml) : doc(xml) {
    if (!doc.ok()) return;
    const XmlOriginal::Elemento* r = doc.filho("Resposta");
    // raiz() is dereferenced without a test when there is no Resposta, so the ok() check has to
    // come before this line.
    grupo = (r ? r : doc.raiz())->no;
  }
  std::string texto(const char* tag) const { return resposta::Texto(grupo, tag); }
  int32_t inteiro(const char* tag) const { return soDigitos(texto(tag)); }
  double decimal(const char* tag) const { return decimalDe(texto(tag)); }
};

// A request loaded back from elements named after its fields, wherever they stand in the parsed text.
struct LeitorPedido {
  XmlOriginal doc;
  explicit LeitorPedido(const std::string& xml) : doc(xml) {}
  // An absent element and an empty one read the same, as an empty string, so a caller cannot tell
  // them apart.
  std::string texto(const char* tag) const { return platform::trim(doc.valor(tag).value_or("")); }
  double decimal(const char* tag) const { return decimalDe(texto(tag)); }
};

// Tells a bare answer from an XML one by looking for either word anywhere in the text, in any
// letter case. "12345" is bare, while a text with a retorno element or an Integrador root goes on
// to the parser. The lambda takes unsigned char because toupper is undefined for negative values,
// which accented bytes can be.
bool semEnvelope(const std::string& xml) {
  std::string alto(xml);
  std::transform(alto.begin(), alto.end(), alto.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return alto.find("RETORNO") == std::string::npos && alto.find("INTEGRADOR") == std::string::npos;
}

}  // namespace

void EnviarPagamento::Clear() {
  Identificador = 0;
  ChaveAcessoValidador.clear();
  ChaveRequisicao.clear();
  Estabelecimento.clear();
  SerialPOS.clear();
  CNPJ.clear();
  IcmsBase = 0;
  ValorTotalVenda = 0;
}

bool EnviarPagamentoW::GerarXml() {
  const auto& p = FPagamento;
  abrir(Gerador, p.Identificador, "EnviarPagamento", p.ChaveAcessoValidador);
  Parametro par(Gerador);
  par.GerarParametro("ChaveRequisicao", p.ChaveRequisicao, tcStr);
  par.GerarParametro("Estabelecimento", p.Estabelecimento, tcStr);
  par.GerarParametro("SerialPos", p.SerialPOS, tcStr);
  par.GerarParametro("Cnpj", p.CNPJ, tcStr);
  par.GerarParametro("IcmsBase", p.IcmsBase, tcDe2);
  // Empty means the key is not the fixed one. A formatted total is never empty, since even zero
  // gives "0", so exactly one of the two branches writes the parameter.
  std::string total = valorTotalVenda(p);
  if (!total.empty())
    par.GerarParametro("ValorTotalVenda", total, tcStr);
  else
    par.GerarParametro("ValorTotalVenda", p.ValorTotalVenda, tcDe2);
  par.GerarParametro("HabilitarMultiplosPagamentos", logico(p.HabilitarMultiplosPagamentos), tcStr);
  par.GerarParametro("HabilitarControleAntiFraude", logico(p.HabilitarControleAntiFraude), tcStr);
  par.GerarParametro("CodigoMoeda", p.CodigoMoeda, tcStr);
  par.GerarParametro("EmitirCupomNFCE", logico(p.EmitirCupomNFCE), tcStr);
  par.GerarParametro("OrigemPagamento", p.OrigemPagamento, tcStr);
  return fechar(Gerador);
}

// Parameter names are spelled per command: "cnpj" here, "Cnpj" in EnviarPagamento and "CNPJ" in
// RespostaFiscal. Each literal is sent as it stands, so they should not be unified.
bool VerificarStatusValidadorW::GerarXml() {
  const auto& v = FVerificar;
  abrir(Gerador, v.Identificador, "VerificarStatusValidador", v.ChaveAcessoValidador);
  Parametro par(Gerador);
  par.GerarParametro("idFila", v.IDFila, tcInt);
  par.GerarParametro("cnpj", v.CNPJ, tcStr);
  return fechar(Gerador);
}

bool RespostaFiscalW::GerarXml() {
  const auto& r = FResposta;
  abrir(Gerador, r.Identificador, "RespostaFiscal", r.ChaveAcessoValidador);
  Parametro par(Gerador);
  par.GerarParametro("idFila", r.IDFila, tcInt);
  par.GerarParametro("ChaveAcesso", r.ChaveAcesso, tcStr);
  par.GerarParametro("Nsu", r.Nsu, tcStr);
  par.GerarParametro("NumerodeAprovacao", r.NumerodeAprovacao, tcStr);
  par.GerarParametro("Bandeira", r.Bandeira, tcStr);
  par.GerarParametro("Adquirente", r.Adquirente, tcStr);
  par.GerarParametro("CNPJ", r.CNPJ, tcStr);
  par.GerarParametro("ImpressaoFiscal", r.ImpressaoFiscal, tcStr);
  par.GerarParametro("NumeroDocumento", r.NumeroDocumento, tcStr);
  return fechar(Gerador);
}

bool StatusPagamentoW::GerarXml() {
  const auto& s = FStatus;
  // The method name sent differs from the class name, StatusPagamento; renaming the class must not
  // touch this literal.
  abrir(Gerador, s.Identificador, "EnviarStatusPagamento", s.ChaveAcessoValidador);
  Parametro par(Gerador);
  par.GerarParametro("CodigoAutorizacao", s.CodigoAutorizacao, tcStr);
  par.GerarParametro("Bin", s.Bin, tcStr);
  par.GerarParametro("DonoCartao", s.DonoCartao, tcStr);
  par.GerarParametro("DataExpiracao", s.DataExpiracao, tcStr);
  par.GerarParametro("InstituicaoFinanceira", s.InstituicaoFinanceira, tcStr);
  par.GerarParametro("Parcelas", s.Parcelas, tcInt);
  par.GerarParametro("CodigoPagamento", s.CodigoPagamento, tcStr);
  par.GerarParametro("ValorPagamento", s.ValorPagamento, tcDe2);
  par.GerarParametro("idFila", s.IDFila, tcInt);
  par.GerarParametro("Tipo", s.Tipo, tcStr);
  par.GerarParametro("UltimosQuatroDigitos", s.UltimosQuatroDigitos, tcInt);
  return fechar(Gerador);
}

// A request with alerts is still written: the integrator is the one to refuse it.
std::string EnviarPagamento::AsXMLString() const {
  EnviarPagamentoW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}
std::string VerificarStatusValidador::AsXMLString() const {
  VerificarStatusValidadorW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}
std::string RespostaFiscal::AsXMLString() const {
  RespostaFiscalW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}
std::string StatusPagamento::AsXMLString() const {
  StatusPagamentoW w(*this);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

// Expects one element per field, not the command AsXMLString writes, where field names are text
// inside Nome. Texts and decimals missing from the XML are reset rather than kept; the flags,
// CodigoMoeda and OrigemPagamento are not touched.
void EnviarPagamento::SetAsXMLString(const std::string& XML) {
  LeitorPedido l(XML);
  Identificador = platform::parseIntStrict(l.texto("identificador"));
  ChaveAcessoValidador = l.texto("chaveAcessoValidador");
  ChaveRequisicao = l.texto("chaveRequisicao");
  Estabelecimento = l.texto("Estabelecimento");
  CNPJ = l.texto("CNPJ");
  SerialPOS = l.texto("SerialPOS");
  IcmsBase = l.decimal("IcmsBase");
  ValorTotalVenda = l.decimal("ValorTotalVenda");
}

// XML is left alone, so the raw text of the last reply can still be read after a Clear.
void RespostaPagamento::Clear() {
  IntegradorResposta.Clear();
  IDPagamento = 0;
  Mensagem.clear();
  StatusPagamento.clear();
  Retorno.clear();
}

void RespostaPagamento::SetAsXMLString(const std::string& Texto) {
  XML = Texto;
  LeitorResposta l(Texto);
  IDPagamento = l.inteiro("IDPagamento");
  Mensagem = l.texto("Mensagem");
  StatusPagamento = l.texto("StatusPagamento");
  Retorno = l.texto("retorno");
  // LerResposta only overwrites what it finds, while the fields above are replaced every time.
  // When an object is reused, call Clear first, or the Codigo of an earlier reply can survive one
  // without an envelope.
  IntegradorResposta.LerResposta(Texto);
}

void RespostaVerificarStatusValidador::Clear() {
  // Assigning a fresh object resets each field to its initialiser, including fields added later;
  // the raw text is moved aside first because the assignment would wipe it.
  std::string xml = std::move(XML);
  *this = RespostaVerificarStatusValidador{};
  XML = std::move(xml);
}

void RespostaVerificarStatusValidador::SetAsXMLString(const std::string& Texto) {
  XML = Texto;
  LeitorResposta l(Texto);
  CodigoAutorizacao = l.texto("CodigoAutorizacao");
  Bin = l.texto("Bin");
  DonoCartao = l.texto("DonoCartao");
  DataExpiracao = l.texto("DataExpiracao");
  InstituicaoFinanceira = l.texto("InstituicaoFinanceira");
  Parcelas = l.inteiro("Parcelas");
  UltimosQuatroDigitos = l.inteiro("UltimosQuatroDigitos");
  CodigoPagamento = l.texto("CodigoPagamento");
  ValorPagamento = l.decimal("ValorPagamento");
  IDFila = l.inteiro("idFila");
  Tipo = l.texto("Tipo");
  Retorno = l.texto("retorno");
  IntegradorResposta.LerResposta(Texto);
}

void RetornoRespostaFiscal::Clear() {
  IntegradorResposta.Clear();
  IdRespostaFiscal.clear();
}

void RetornoRespostaFiscal::SetAsXMLString(const std::string& Texto) {
  XML = Texto;
  // A bare answer is itself the identifier: "987" is stored whole, and IntegradorResposta keeps
  // what it had, since there is no envelope to read.
  if (semEnvelope(Texto)) {
    IdRespostaFiscal = Texto;
    return;
  }
  IdRespostaFiscal = LeitorResposta(Texto).texto("retorno");
  IntegradorResposta.LerResposta(Texto);
}

void RespostaStatusPagamento::Clear() {
  IntegradorResposta.Clear();
  Retorno.clear();
}

void RespostaStatusPagamento::SetAsXMLString(const std::string& Texto) {
  XML = Texto;
  // Same split as in RetornoRespostaFiscal: a bare text becomes Retorno unchanged, untrimmed and
  // unparsed.
  if (semEnvelope(Texto)) {
    Retorno = Texto;
    return;
  }
  Retorno = LeitorResposta(Texto).texto("retorno");
  IntegradorResposta.LerResposta(Texto);
}

}  // namespace fiscal::webservices
