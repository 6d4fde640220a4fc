/*
 * Validates one document by cleaning its text, looking up its kind in a table and running that
 * kind's rule. A rule reports failure only by filling msgErro_; Validar turns that into its
 * answer, the callback and, if asked for, an exception. The check-digit rules here share modulo_,
 * which each sets up before doisDigitos uses it, and leave the computed digits in
 * digitoCalculado_. Formatar works from the entered text and needs no earlier validation. The
 * static functions run the same path on a temporary validator.
 */
#include "fiscal/vocabulary/fyxo_validador.h"

#include <stdexcept>

#include "fiscal/vocabulary/formatadores.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// A document made of one digit repeated passes the check digits of CPF and CNH, but no such
// number is ever issued.
bool digitoRepetido(std::string_view doc) {
  // The length test comes first, so doc[0] is read only when there is a character.
  return doc.size() == 11 && doc.find_first_not_of(doc[0]) == std::string_view::npos &&
         texto::ehDigito(doc[0]);
}

}  // namespace

// Each kind of the enum needs a row here; for a kind without one the result is nullptr and Validar
// throws.
const FyxoValidador::TipoInfo* FyxoValidador::infoDoTipo(TFyxoValTipoDocto tipo) {
  static const TipoInfo tipos[] = {
      {docCPF, "CPF", &FyxoValidador::RegraCPF},
      {docCNPJ, "CNPJ", &FyxoValidador::RegraCNPJ},
      {docUF, "UF", &FyxoValidador::RegraUF},
      {docInscEst, "Inscrição Estadual", &FyxoValidador::RegraInscEst},
      {docNumCheque, "Número de Cheque", &FyxoValidador::RegraNumCheque},
      {docPIS, "PIS", &FyxoValidador::RegraPIS},
      {docCEP, "CEP", &FyxoValidador::RegraCEP},
      {docCartaoCredito, "Número de Cartão", &FyxoValidador::RegraCartaoCredito},
      {docSuframa, "SUFRAMA", &FyxoValidador::RegraSuframa},
      {docGTIN, "GTIN", &FyxoValidador::RegraGTIN},
      {docRenavam, "Renavam", &FyxoValidador::RegraRenavam},
      {docEmail, "E-Mail", &FyxoValidador::RegraEmail},
      {docCNH, "Carteira Nacional de Habilitação", &FyxoValidador::RegraCNH},
      {docPrefixoGTIN, "Prefixo do Código GTIN", &FyxoValidador::RegraPrefixoGTIN},
      {docCAEPF, "CAEPF", &FyxoValidador::RegraCAEPF},
      {docPlacaMercosul, "Placa", &FyxoValidador::RegraPlacaMercosul},
      {docCNS, "Número Cartão Nacional do SUS", &FyxoValidador::RegraCNS},
  };
  for (const auto& info : tipos)
    if (info.tipo == tipo) return &info;
  return nullptr;
}

void FyxoValidador::setDocumento(std::string_view documento) {
  // Setting the same text again keeps the last result and message.
  if (documento == documento_) return;
  documento_ = documento;
  msgErro_ = "Função Validar não foi chamada";
  digitoCalculado_.clear();
  // Cleaned with the kind and ignored characters in force now. Validar cleans again, because
  // either may be changed afterwards.
  doctoValidado_ = LimpaDocto(documento_);
}

std::string FyxoValidador::LimpaDocto(std::string_view documento) const {
  // In an e-mail the dots and hyphens belong to the address, so nothing is dropped and the letter
  // case stays.
  if (tipoDocto_ == docEmail) return platform::trim(documento);
  std::string limpo;
  for (size_t i = 0; i < documento.size();) {
    // Steps by whole characters rather than bytes, so a multi-byte character is kept or dropped as
    // one. With the default ignored characters "123.456.789-09" becomes "12345678909".
    const auto c = documento.substr(i, texto::tamanhoCaractere(documento[i]));
    if (!texto::contemCaractere(ignorarChar_, c)) limpo += c;
    i += c.size();
  }
  return platform::trim(platform::upper(limpo));
}

bool FyxoValidador::Validar() {
  msgErro_.clear();
  digitoCalculado_.clear();
  doctoValidado_ = LimpaDocto(documento_);

  const TipoInfo* info = infoDoTipo(tipoDocto_);
  // Thrown whatever raiseExcept_ says, and without calling the handler.
  if (!info) throw std::runtime_error("Tipo de documento informado inválido!");

  if (doctoValidado_.empty()) {
    // An allowed empty document skips its rule, leaving digitoCalculado_ empty.
    if (permiteVazio_) return true;
    msgErro_ = std::string(info->nome) + " não pode ser vazio.";
  }
  // Rules run only on non-empty text, since the empty case has already set a message.
  if (msgErro_.empty()) (this->*(info->regra))();
  if (msgErro_.empty()) return true;

  // The handler runs before the throw, so it gets the message in both modes.
  if (onMsgErro_) onMsgErro_(msgErro_);
  if (raiseExcept_) throw std::runtime_error(msgErro_);
  return false;
}

std::string FyxoValidador::Formatar() const {
  // Starts from documento_, not doctoValidado_, so zeros added by ajustarTamanho during validation
  // do not show up here.
  const std::string doc = LimpaDocto(documento_);
  switch (tipoDocto_) {
    case docCPF:
      return FormatarCPF(doc);
    case docCNPJ:
      return FormatarCNPJ(doc);
    case docInscEst:
      return FormatarIE(doc, complemento_);
    case docNumCheque:
      return FormatarCheque(doc);
    case docPIS:
      return FormatarPIS(doc);
    case docCEP:
      return FormatarCEP(doc);
    case docSuframa:
      return FormatarSUFRAMA(doc);
    case docCAEPF:
      return FormatarCAEPF(doc);
    case docPlacaMercosul:
      return FormatarPlaca(doc);
    // Kinds without a display form of their own come back cleaned but otherwise unchanged.
    default:
      return doc;
  }
}

// Does nothing unless the option is on; a CPF entered as "12345" then becomes "00000012345". Rules
// call it before their length test, as it rewrites doctoValidado_.
void FyxoValidador::ajustarTamanho(size_t tamanho) {
  if (ajustarTamanho_) doctoValidado_ = texto::preencherEsquerda(doctoValidado_, tamanho);
}

// digitoCalculado_ must be set before the call, or the message would end in an empty digit.
std::string FyxoValidador::comDigito(std::string_view mensagem, std::string_view separador) const {
  std::string msg(mensagem);
  if (exibeDigitoCorreto_) msg += std::string(separador) + digitoCalculado_;
  return msg;
}

// The caller sets up modulo_ first. For the CPF base "123456789" the first pass gives 0, the
// second runs over "1234567890" and gives 9, so the pair is 0 and 9.
std::array<int, 2> FyxoValidador::doisDigitos(std::string_view base) {
  modulo_.Documento = std::string(base);
  modulo_.Calcular();
  const int dv1 = modulo_.DigitoFinal();
  modulo_.Documento += static_cast<char>('0' + dv1);
  modulo_.Calcular();
  return {dv1, modulo_.DigitoFinal()};
}

// ---------------------------------------------------------------------------------------------
// CPF, CNPJ, CAEPF and the state abbreviation

void FyxoValidador::RegraCPF() {
  ajustarTamanho(11);
  const std::string& doc = doctoValidado_;
  if (doc.size() != 11 || !texto::somenteDigitos(doc)) {
    msgErro_ = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // These numbers would pass the comparison below, so they are refused before any digit is
  // computed.
  if (digitoRepetido(doc)) {
    msgErro_ = "CPF inválido !";
    return;
  }
  modulo_.CalculoPadrao();
  // The second CPF pass covers ten digits with weights 2 to 11, so the limit must reach 11. The
  // CNPJ rule keeps the limit CalculoPadrao leaves.
  modulo_.MultiplicadorFinal = 11;
  const auto [dv1, dv2] = doisDigitos(std::string_view(doc).substr(0, 9));
  digitoCalculado_ = {static_cast<char>('0' + dv1), static_cast<char>('0' + dv2)};
  if (doc.compare(9, 2, digitoCalculado_) != 0)
    msgErro_ = comDigito("CPF inválido.", ".. Dígito calculado: ");
}

void FyxoValidador::RegraCNPJ() {
  // The alphanumeric CNPJ: letters weigh by their character code (A = 17), digits as usual.
  ajustarTamanho(14);
  const std::string& doc = doctoValidado_;
  bool alfanumerico = doc.size() == 14;
  // Letters are accepted in all 14 positions here, but one in the last two fails later, because
  // the computed check digits are always numerals.
  for (char c : doc) alfanumerico = alfanumerico && (texto::ehDigito(c) || texto::ehLetra(c));
  if (!alfanumerico) {
    msgErro_ = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // A sum of zero gives check digits 00, so this number would otherwise pass.
  if (doc == "00000000000000") {
    msgErro_ = "CNPJ inválido.";
    return;
  }
  modulo_.CalculoPadrao();
  // For "12ABC34501DE" the weighted sums are 459 and 424, with remainders 8 and 6 modulo 11,
  // giving the digits 3 and 5.
  const auto [dv1, dv2] = doisDigitos(std::string_view(doc).substr(0, 12));
  digitoCalculado_ = {static_cast<char>('0' + dv1), static_cast<char>('0' + dv2)};
  if (doc.compare(12, 2, digitoCalculado_) != 0)
    msgErro_ = comDigito("CNPJ inválido.", ".. Digito calculado: ");
}

void FyxoValidador::RegraCAEPF() {
  ajustarTamanho(14);
  const std::string& doc = doctoValidado_;
  if (doc.size() != 14 || !texto::somenteDigitos(doc)) {
    msgErro_ = "CAEPF deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // Zeros would compute to 12 and fail below as well; stopping here keeps a computed digit out of
  // the message.
  if (doc == "00000000000000") {
    msgErro_ = "CAEPF inválido.";
    return;
  }
  // The CNPJ digits of the first twelve characters, plus 12 (modulo 100).
  modulo_.CalculoPadrao();
  const auto [dv1, dv2] = doisDigitos(std::string_view(doc).substr(0, 12));
  // Digits 9 and 5 give 95 + 12 = 107, which wraps to 07. The highest sum is 111, so one
  // subtraction is enough.
  int v = dv1 * 10 + dv2 + 12;
  if (v >= 100) v -= 100;
  digitoCalculado_ = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  if (doc.compare(12, 2, digitoCalculado_) != 0)
    msgErro_ = comDigito("CAEPF inválido.", ".. Digito calculado: ");
}

// Also used by RegraInscEst on the Complemento, so a failure writes msgErro_ besides returning
// false.
bool FyxoValidador::ufValida(std::string_view uf) {
  // The 27 states and "EX" for abroad; letter case matters.
  if (uf == UFExterior || UFtoCUF(uf) != -1) return true;
  msgErro_ = "UF inválido: " + std::string(uf);
  return false;
}

// The result can be dropped because Validar looks at msgErro_.
void FyxoValidador::RegraUF() { ufValida(doctoValidado_); }

// ---------------------------------------------------------------------------------------------
// Unit functions

std::string FyxoValidador::ValidarDocumento(TFyxoValTipoDocto TipoDocto, std::string_view Documento,
                                            std::string_view Complemento) {
  // A fresh validator has the default options: no zero padding, empty documents refused, and a
  // failed rule reported as text rather than thrown.
  FyxoValidador validador;
  validador.setTipoDocto(TipoDocto);
  validador.setDocumento(Documento);
  validador.setComplemento(Complemento);
  validador.Validar();
  return validador.MsgErro();
}

std::string FyxoValidador::ValidarCPF(std::string_view Documento) {
  return ValidarDocumento(docCPF, Documento);
}

std::string FyxoValidador::ValidarCNPJ(std::string_view Documento) {
  return ValidarDocumento(docCNPJ, Documento);
}

std::string FyxoValidador::ValidarIE(std::string_view AIE, std::string_view UF) {
  return ValidarDocumento(docInscEst, AIE, UF);
}

std::string FyxoValidador::ValidarGTIN(std::string_view Documento) {
  return ValidarDocumento(docGTIN, Documento);
}

std::string FyxoValidador::ValidarPrefixoGTIN(std::string_view Documento) {
  return ValidarDocumento(docPrefixoGTIN, Documento);
}

std::string FyxoValidador::ValidarCNPJouCPF(std::string_view Documento) {
  // Only the choice of rule counts digits; the text is passed on as entered. One with 12 or 13
  // digits therefore goes to the CNPJ rule and gets its length message.
  const bool cnpj = platform::onlyDigits(Documento).size() > 11;
  return ValidarDocumento(cnpj ? docCNPJ : docCPF, Documento);
}

}  // namespace fiscal
