/*
 * Maps event types to codes and descriptions through constant tables, and keeps the registry that
 * picks a code reader by document family. Family names are upper-cased both when registered and
 * when looked up, so "nfe" finds "NFE".
 */
#include "fiscal/vocabulary/tp_evento.h"

#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/tp_evento_tables.h"
#include "platform/text.h"

namespace fiscal {

std::string TpEventoToStr(TpcnTpEvento t) {
  return EnumeradoToStr2(t, tabelas::TpcnTpEventoString);
}

std::string TpEventoToDescStr(TpcnTpEvento t) {
  return EnumeradoToStr(t, tabelas::TpEventoDescricao);
}

namespace {

void registrar(std::vector<TStrToTpEventoDFe>& lista, TStrToTpEvento conversor,
               std::string_view dfe) {
  // Upper-cased before the comparison, so names that differ only in case count as duplicates and
  // the later one is dropped.
  std::string nome = platform::upper(dfe);
  for (const auto& item : lista)
    if (item.NomeDFe == nome) return;
  lista.push_back({conversor, std::move(nome)});
}

}  // namespace

std::vector<TStrToTpEventoDFe>& StrToTpEventoDFeList() {
  // The NF-e family registers itself before anything can read the registry.
  static std::vector<TStrToTpEventoDFe> lista = [] {
    std::vector<TStrToTpEventoDFe> inicial;
    // Fills the local vector directly: calling RegisterStrToTpEventoDFe here would re-enter the
    // initialisation of the static list, which is undefined behaviour.
    registrar(inicial, StrToTpEventoNFe, "NFe");
    return inicial;
  }();
  return lista;
}

void RegisterStrToTpEventoDFe(TStrToTpEvento AConvertProcedure, std::string_view ADFe) {
  registrar(StrToTpEventoDFeList(), AConvertProcedure, ADFe);
}

TpcnTpEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view aDFe) {
  const std::string nome = platform::upper(aDFe);
  for (const auto& item : StrToTpEventoDFeList())
    if (item.NomeDFe == nome) return item.StrToTpEventoMethod(ok, s);
  // Callers should set ok beforehand, as nothing writes it on this path.
  return teNaoMapeado;
}

}  // namespace fiscal
