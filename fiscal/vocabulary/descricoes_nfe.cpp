/*
 * Turns coded fields into printable text by looking them up in the tables of
 * descricoes_nfe_tables.h. Enumerations go through EnumeradoToStr, numbered vehicle codes through
 * textoDoCodigo, which also builds the text for an unknown code. Codes that arrive as text pass
 * through lerCodigo first, while the original text is kept for that fallback.
 */
#include "fiscal/vocabulary/descricoes_nfe.h"

#include "fiscal/vocabulary/descricoes_nfe_tables.h"
#include "platform/text.h"

namespace fiscal {

namespace {

constexpr std::string_view kNaoDefinido = "NÃO DEFINIDO";
constexpr std::string_view kNaoDefinida = "NÃO DEFINIDA";

// The text of a numbered code, or `outro` followed by the fallback.
template <size_t N>
std::string textoDoCodigo(int codigo, const MapRow<int, std::string_view> (&tabela)[N],
                          std::string_view outro, std::string_view fallback) {
  // Empty text marks a missing row, so a row added with an empty text would print as undefined.
  const std::string_view texto = LookupValue(codigo, tabela, std::string_view());
  if (!texto.empty()) return std::string(texto);
  // No separator is added: restriction 7 has no row and prints "7NÃO DEFINIDO".
  return std::string(outro) + std::string(fallback);
}

// A code written as text is read as a decimal integer, 0 when it is not one.
int lerCodigo(std::string_view texto) {
  const auto valor = platform::parseInt(texto);
  // The range check comes before the cast, so an oversized number becomes 0 instead of being
  // narrowed to some other, possibly valid, code.
  if (!valor || *valor < INT32_MIN || *valor > INT32_MAX) return 0;
  return static_cast<int>(*valor);
}

}  // namespace

std::string FormaPagamentoToDescricao(TpcnFormaPagamento A, std::string_view xPag) {
  // With an empty xPag, fpOutro falls through to its table row, "Outro".
  if (A == fpOutro && !xPag.empty()) return std::string(xPag);
  return EnumeradoToStr(A, tabelas::FormaPagamentoDescricao);
}

std::string BandeiraCartaoToDescStr(TpcnBandeiraCartao t) {
  return EnumeradoToStr(t, tabelas::BandeiraCartaoDescricao);
}

std::string indProcToDescrStr(TpcnIndicadorProcesso t) {
  return EnumeradoToStr(t, tabelas::IndProcDescricao);
}

std::string modFreteToDesStr(TpcnModalidadeFrete AModFrete, TpcnVersaoDF AVersao) {
  // The first row of the member decides. Only ve400 selects the new names; every other version
  // value gets the older ones.
  for (const auto& row : tabelas::ModFreteDescricao)
    if (row.modalidade == AModFrete)
      return std::string(AVersao == ve400 ? row.ve400 : row.ateVe310);
  return {};
}

std::string VeiculosRestricaoStr(int iRestricao) {
  return textoDoCodigo(iRestricao, tabelas::VeiculosRestricao, std::to_string(iRestricao),
                       kNaoDefinido);
}

std::string VeiculosCorDENATRANStr(std::string_view sCorDENATRAN) {
  // Unreadable text becomes 0, which has no colour row, so "abc" prints "abcNÃO DEFINIDA".
  return textoDoCodigo(lerCodigo(sCorDENATRAN), tabelas::VeiculosCorDENATRAN, sCorDENATRAN,
                       kNaoDefinida);
}

std::string VeiculosEspecieStr(int iEspecie) {
  return textoDoCodigo(iEspecie, tabelas::VeiculosEspecie, std::to_string(iEspecie), kNaoDefinida);
}

std::string VeiculosTipoStr(int iTipoVeic) {
  return textoDoCodigo(iTipoVeic, tabelas::VeiculosTipo, std::to_string(iTipoVeic), kNaoDefinido);
}

std::string VeiculosCombustivelStr(std::string_view sTpComb) {
  return textoDoCodigo(lerCodigo(sTpComb), tabelas::VeiculosCombustivel, sTpComb, kNaoDefinido);
}

std::string VeiculosVinStr(std::string_view sVin) {
  // The fallback stands alone here, without the argument in front, also for an empty sVin.
  return std::string(LookupValue(sVin, tabelas::VeiculosVin, kNaoDefinida));
}

std::string VeiculosCondicaoStr(TpcnCondicaoVeiculo condVeic) {
  return EnumeradoToStr(condVeic, tabelas::VeiculosCondicao);
}

std::string VeiculosTipoOperStr(TpcnTipoOperacao TtpOP) {
  return EnumeradoToStr(TtpOP, tabelas::VeiculosTipoOper);
}

std::string ArmaTipoStr(TpcnTipoArma TtpArma) { return EnumeradoToStr(TtpArma, tabelas::ArmaTipo); }

}  // namespace fiscal
