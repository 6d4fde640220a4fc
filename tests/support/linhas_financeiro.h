#pragma once
// Every column of `financeiro` rows but their own key, as text ('-' for NULL), one row per line in
// the key's order: a road's rows compared whole, so a column a road stops writing, or writes
// otherwise, is seen.

#include <string>

namespace testsupport {

inline std::string sqlLinhasFinanceiro(const std::string& where) {
  std::string campos;
  for (const char* c :
       {"NOTA_ID", "CIAEMPRESA_ID", "USUARIO_ID", "TIPO", "DESCRICAO", "DE_ID", "DE", "ORIGEM", "ORIGEM_ID",
        "DATA_LANCAMENTO", "DATA_VENCIMENTO", "DATA_VENCIMENTO_ORI", "DATA_PAGAMENTO", "VALOR", "VALORDADO",
        "VALORJUROS", "VALORMULTA", "VALORACRESCIMO", "VALORDESCONTO", "VALORTOTAL", "VALORPAGO",
        "cast(DETALHES as char)", "JUROS_ID", "TIPOPAG_ID", "CONTA_ID", "CADASTRO_ID", "PARCELA"})
    campos += std::string(campos.empty() ? "" : ", ") + "ifnull(" + c + ", '-')";
  return "select group_concat(concat_ws('|', " + campos +
         ") order by FINANCEIRO_ID separator '\\n') from financeiro where " + where;
}

}  // namespace testsupport
