#include "app/records/dm_cadastro.h"

#include "app/dm_db.h"
#include "app/origem_lancamento.h"
#include "platform/db/db_session.h"

using platform::db::fromQ;
using platform::db::toQ;

bool DmCadastro::ConsultaCPFCNPJcadastrado(const std::string& documento) {
  return qryConsultaCPFCNPJ(documento).has_value();
}

std::optional<DmCadastro::PessoaDocumento> DmCadastro::qryConsultaCPFCNPJ(const std::string& documento) {
  // A binary comparison: the column's collation would take "a" for "A" and ignore trailing blanks.
  QSqlQuery q = dmDb.session().execBound(
      "select CADASTRO_ID, NOME, CPF_CNPJ from CADASTRO where CPF_CNPJ = ? and CPF_CNPJ = binary ? "
      "order by CADASTRO_ID limit 1",
      {toQ(documento), toQ(documento)});
  if (!q.next()) return std::nullopt;
  return PessoaDocumento{q.value(0).toLongLong(), fromQ(q.value(1).toString()), fromQ(q.value(2).toString())};
}

std::vector<DmCadastro::Cidade> DmCadastro::qryLookCidade() {
  QSqlQuery q = dmDb.session().query(
      "select CIDADE_ID, NOME_CIDADE, COD_IBGE_CIDADE, UF_SIGLA, COD_PAIS, PAIS, "
      // The place abroad is one row per country: its description names the country.
      "concat(NOME_CIDADE,'-',UF_SIGLA,' - ',COD_IBGE_CIDADE, "
      "case when UF_SIGLA = 'EX' then concat(' (', PAIS, ')') else '' end) DESCRICAO_MUNICIPIO "
      "from cidades order by NOME_CIDADE, PAIS");
  std::vector<Cidade> out;
  while (q.next())
    out.push_back({q.value(0).toLongLong(), fromQ(q.value(1).toString()), fromQ(q.value(2).toString()),
                   fromQ(q.value(3).toString()), fromQ(q.value(4).toString()), fromQ(q.value(5).toString()),
                   fromQ(q.value(6).toString())});
  return out;
}

// A fiscal item's stock row names the document's item row (nfe_produto_nota), not the document:
// the item row leads to its document. UNION ALL: two equal lines of one note are two items.
// Each read takes the person's rows of the period as a range of its key (person, date, number) in
// the key's order (then the row's id, which the key holds), so it stops at the page without a sort.
// Written as an equality on the person, the server may take the person's whole history by that
// part alone and walk it from the oldest row, testing each date: bounds of one value leave it no
// read but the range, which the server takes over the date key and a sort of the period (the plans
// tests hold it to that).
// The notes' number is text and the documents' a number, so each is sorted as its own kind
// (ORDEM_DOC, NUMERO_NF) and a page cut from each read holds every line the union's page takes
// from it.
std::string DmCadastro::mercadoriasDoPeriodo(const std::string& corte) {
  return "(select n.CADASTRO_ID, n.DATA, n.NUM_NOTA NUMERO, 'NOTA SAIDA' TIPO, n.VALOR, p.DESCRICAO, "
         "me.QUANTIDADE * -1 QTD, me.VALORVENDA, 0 ORDEM_DOC, 0 NUMERO_NF, n.NOTA_ID DOC_ID, "
         "me.MOVIMENTO_ESTOQUE_ID LINHA_ID "
         "from nota n "
         "join movimento_estoque me on (me.ORIGEM = ? and me.ORIGEM_ID = cast(n.NOTA_ID as char)) "
         "join produto p on (p.produto_id = me.PRODUTO_ID) "
         "where n.CADASTRO_ID >= ? and n.CADASTRO_ID <= ? and n.DATA between ? and ? "
         "order by n.CADASTRO_ID, n.DATA, n.NUM_NOTA, n.NOTA_ID" +
         corte +
         ") union all "
         "(select d.CADASTRO_ID, d.DATA_EMI, d.NUMERO, 'NOTA FISCAL', d.VALOR_NF, p.DESCRICAO, "
         "me.QUANTIDADE * -1, me.VALORVENDA, 1, d.NUMERO, d.NFE_DADOS_ID, me.MOVIMENTO_ESTOQUE_ID "
         "from nfe_dados d "
         "join nfe_produto_nota i on (i.NFE_DADOS_ID = d.NFE_DADOS_ID) "
         "join movimento_estoque me on (me.ORIGEM = ? and me.ORIGEM_ID = cast(i.NFE_PRODUTO_NOTA_ID as char)) "
         // A note's line stays listed after its product was deleted (an empty description).
         "left join produto p on (p.produto_id = me.PRODUTO_ID) "
         "where d.CADASTRO_ID >= ? and d.CADASTRO_ID <= ? and d.DATA_EMI between ? and ? "
         "order by d.CADASTRO_ID, d.DATA_EMI, d.NUMERO, d.NFE_DADOS_ID" +
         corte + ")";
}

const char* const DmCadastro::kOrdemMercadorias = "order by DATA, ORDEM_DOC, NUMERO_NF, NUMERO, DOC_ID, LINHA_ID";
