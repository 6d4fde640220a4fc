/*
 * Holds the SQL of the NF-e lists and opens them as query models over the data module's
 * connection, through consulta_grade::abrir. Two lists, qryPesNfeInfo and qryPesNfe, run SQL kept
 * in a member that starts as the constant and can be replaced before opening; the emitter and
 * payment lookups run their constants directly. The general abrir takes its statement and values
 * from the caller.
 */
#include "frontend/dados/listas_nfe.h"

#include "app/consulta_grade.h"
#include "app/dm_db.h"

// The inner join leaves out NFE_INFO rows whose emitter does not exist.
const char* const ListasNfe::kQryPesNfeInfo =
    "select NI.*, NE.RAZAO_SOCIAL from NFE_INFO NI join EMITENTE NE ON (NI.NFE_EMITENTE_ID = NE.NFE_EMITENTE_ID)";
// Left joins keep a note in the list even when its person, emitter or payment type is missing;
// those columns then read NULL.
const char* const ListasNfe::kQryPesNfe =
    "select nd.*, fo.NOME, fo.CPF_CNPJ, ne.CPF_CNPJ as EMI_CNPJ, tp.DESCRICAO as TIPOPAG_DESCRICAO "
    "from nfe_dados nd "
    "left join cadastro fo on (fo.CADASTRO_ID = nd.CADASTRO_ID) "
    "left join emitente ne on (ne.NFE_EMITENTE_ID = nd.NFE_EMITENTE_ID) "
    "left join tipopag tp on (tp.TIPOPAG_ID = nd.IND_PAG)";
const char* const ListasNfe::kQryLookEmitente =
    "select NFE_EMITENTE_ID, RAZAO_SOCIAL, COD_CIDADE, CRT, INFO_COMP, TRIB_EST, TRIB_FED, UF from EMITENTE";
const char* const ListasNfe::kQryLookFormaPag = "select descricao, tipopag_id from `tipopag`";
// Unlike kQryPesNfe, the inner joins drop a note without its emitter or person. A NULL TIPONF
// falls to the else branch and reads 'Saida'.
const char* const ListasNfe::kQryPesNfeDados =
    "select nd.*, ne.RAZAO_SOCIAL, fo.NOME, fo.CPF_CNPJ, "
    "case when nd.TIPONF = 0 then 'Entrada' else 'Saida' end as ENTRADA_SAIDA "
    "from nfe_dados nd "
    "join emitente ne on (ne.NFE_EMITENTE_ID = nd.NFE_EMITENTE_ID) "
    "join cadastro fo on (fo.CADASTRO_ID = nd.CADASTRO_ID) "
    "order by nd.NUMERO desc";
// Expects one bound value, the note's id. The left join keeps items whose product row is gone, and
// ordering by the item's id gives the order in which the rows were written.
const char* const ListasNfe::kQryLookProdutoNota =
    "select pn.*, pn.prod_cfop as cfop, p.DESCRICAO, p.NCM, p.uCom, p.uTrib, p.cProd, p.cEAN, p.cEANTrib, "
    "p.infAdProd "
    "from nfe_produto_nota pn left join produto p on (p.produto_id = pn.NFE_PRODUTO_ID) "
    "where pn.NFE_DADOS_ID = ? order by pn.NFE_PRODUTO_NOTA_ID";
const char* const ListasNfe::kQryLookdestinatarioCliente =
    "select c.CPF_CNPJ, c.NOME, c.CADASTRO_ID, ci.UF_SIGLA, ci.NOME_CIDADE, ci.COD_IBGE_CIDADE, c.CEP, "
    "c.LOGRADOURO, c.BAIRRO, c.INFO_COMP, c.TIPO_PESSOA "
    "from cadastro c join cidades ci on (ci.CIDADE_ID = c.CIDADE_ID) order by c.NOME";
// Differs from kQryLookdestinatarioCliente in listing active people alone and in adding CIDADE_ID.
// In both, a person without a matching city is left out.
const char* const ListasNfe::kQryLookDestinatario =
    "select c.CPF_CNPJ, c.NOME, c.CADASTRO_ID, ci.UF_SIGLA, ci.NOME_CIDADE, ci.COD_IBGE_CIDADE, ci.CIDADE_ID, "
    "c.CEP, c.LOGRADOURO, c.BAIRRO, c.INFO_COMP, c.TIPO_PESSOA "
    "from cadastro c join cidades ci on (ci.CIDADE_ID = c.CIDADE_ID) where c.ATIVO = 'S' order by c.NOME";
// The test on descricao also drops NULL descriptions, since a comparison with NULL is not true in
// SQL.
const char* const ListasNfe::kQryLookProduto =
    "select produto_id, DESCRICAO, NCM, uCom, uTrib, cProd, ICMS_orig, cEAN, cEANTrib, infAdProd, ICMS_CSON, "
    "ICMS_pICMS, ICMS_pRedBC, ICMS_CST, ICMS_modBC, PIS_pPIS, PIS_CST, COFINS_pCOFINS, COFINSNT_CST "
    "from produto where ativo = 'S' and descricao <>'' order by DESCRICAO";
// Lists active products even with a blank description, and adds PRECO.
const char* const ListasNfe::kQryLookProdutoCon =
    "select produto_id, DESCRICAO, NCM, uCom, uTrib, cProd, ICMS_orig, cEAN, cEANTrib, infAdProd, ICMS_CSON, "
    "ICMS_pICMS, ICMS_pRedBC, ICMS_CST, ICMS_modBC, PIS_pPIS, PIS_CST, COFINS_pCOFINS, COFINSNT_CST, PRECO "
    "from produto where ativo = 'S' order by DESCRICAO";
const char* const ListasNfe::kQryLookTipoPag =
    "select TIPOPAG_ID, DESCRICAO, TIPO, IDENTIFICA_CREDIARIO, PARCELAS from tipopag";
const char* const ListasNfe::kQryLookCidadeTransICms =
    "select CIDADE_ID, COD_IBGE_CIDADE, NOME_CIDADE, UF_SIGLA, UF_IBGE, NOME_UF, "
    "concat(NOME_CIDADE, ' - ', UF_SIGLA) as CIDADE_UF from cidades order by NOME_CIDADE";
const char* const ListasNfe::kQryPesTransportadora = "select * from TRANSPORTADORA";
const char* const ListasNfe::kQryLookFrete = "select * from NFE_FRETE";
// Takes the note's id as its one value. A payment whose type is not in tipopag does not appear.
const char* const ListasNfe::kQryPagamentosDaNota =
    "select pg.*, tp.DESCRICAO from nfe_pagamento pg join tipopag tp on (tp.TIPOPAG_ID = pg.NFE_TIPOPAG_ID) "
    "where pg.NFE_DADOS_ID = ?";

ListasNfe::ListasNfe(DmDb& dmDb) : qryPesNfeInfoSql(kQryPesNfeInfo), qryPesNfeSql(kQryPesNfe), dmDb_(dmDb) {}

void ListasNfe::abrirPesNfeInfo() { consulta_grade::abrir(qryPesNfeInfo, dmDb_.SqlConnection(), qryPesNfeInfoSql); }

// The values in qryPesNfeParametros are bound to qryPesNfeSql, so whoever changes the placeholders
// of one must change the other with it. The starting SQL has none.
void ListasNfe::abrirPesNfe() {
  consulta_grade::abrir(qryPesNfe, dmDb_.SqlConnection(), qryPesNfeSql, qryPesNfeParametros);
}

void ListasNfe::abrirLookEmitente() { consulta_grade::abrir(qryLookEmitente, dmDb_.SqlConnection(), kQryLookEmitente); }

void ListasNfe::abrirLookFormaPag() { consulta_grade::abrir(qryLookFormaPag, dmDb_.SqlConnection(), kQryLookFormaPag); }

void ListasNfe::abrir(QSqlQueryModel& consulta, const std::string& sql, const std::vector<QVariant>& valores) {
  consulta_grade::abrir(consulta, dmDb_.SqlConnection(), sql, valores);
}

// Replaces qryPesNfeInfoSql itself, so later calls to abrirPesNfeInfo stay limited to this emitter
// until the member is set again.
void ListasNfe::abrirNfeInfoPdv(int emitente) {
  qryPesNfeInfoSql = std::string(
                         "select NI.*, NE.RAZAO_SOCIAL from NFE_INFO NI \n"
                         "join EMITENTE NE ON (NI.NFE_EMITENTE_ID = NE.NFE_EMITENTE_ID) \n"
                         "where ni.TIPOIMPRESSAO = 4 and ni.NFE_EMITENTE_ID = ") +
                     std::to_string(emitente);
  abrirPesNfeInfo();
}
