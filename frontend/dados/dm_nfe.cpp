#include "frontend/dados/dm_nfe.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <QDate>
#include <QSqlQuery>

#include "app/origem_lancamento.h"
#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "frontend/dados/itens_do_documento.h"
#include "frontend/dados/situacao_nota.h"


const char* const DmNFE::kQryNfeEnvia =
    "select nd.numero, nd.natop, nd.ind_pag, nd.modelo, nd.serie, nd.data_emi, nd.data_saida, nd.data_ent, "
    "nd.tipoemissao, nd.tipoamb, nd.uf, nd.codibge, nd.finnfe, nd.mod_frete, nd.data_contig, nd.just_contig, "
    "nd.emitida, nd.chavenfe, nd.tiponf, nd.tipoimpressao, nd.ch_nfe_ref, nd.exporta_locdespacho, nd.exporta_locexporta, "
    "nd.exporta_uf_saida, "
    "nd.ia_infadfisco, nd.ia_infcpl, nd.ia_obscont_campo, nd.ia_obscont_texto, nd.ia_obsfisco_campo, "
    "nd.ia_obsfisco_texto, nd.ind_final, nd.tipo_exterior, "
    "ne.cpf_cnpj emi_cnpj, ne.insc_est emi_ie, ne.razao_social emi_razao, ne.fantasia emi_fantasia, "
    "ne.telefone emi_tel, ne.crt emi_crt, ne.cep emi_cep, ne.logradouro emi_log, ne.numero emi_num, "
    "ne.complemento emi_compl, ne.bairro emi_bairro, ne.cod_cidade emi_codcid, ne.cidade emi_cidade, "
    "ne.uf emi_uf, ne.pais emi_pais, ne.cod_pais emi_codpais, ne.im emi_im, ne.cnae emi_cnae, "
    "ne.nfe_emitente_id, ne.contador_cpfcnpj, ne.info_comp, ne.trib_est, ne.trib_fed, "
    "fo.cpf_cnpj dest_cnpj, fo.inscest dest_inscest, fo.rg dest_ie, fo.isuf dest_isuf, fo.nome dest_razao, fo.telefone dest_telefone, "
    "fo.cep dest_cep, fo.logradouro dest_lograd, fo.numero dest_num, fo.complemento dest_complem, "
    "fo.bairro dest_bairro, fo.info_comp info_comp_forn, fo.tipo_pessoa dest_tipopessoa, "
    "cc.COD_IBGE_CIDADE dest_codcidade, cc.NOME_CIDADE dest_cidade, cc.UF_SIGLA dest_uf, cc.PAIS dest_pais, "
    "cc.COD_PAIS dest_codpais, au.ALIQ_INTERNA dest_aliq_interna, au.ALIQ_FCP dest_aliq_fcp, "
    "np.cprod prod_cod, np.cean prod_ean, np.descricao prod_desc, np.ncm prod_ncm, np.CEST prod_cest, '' prod_extipi, "
    "np.ICMS_pDif prod_pdif, "
    "npn.prod_cfop, np.uCom prod_ucom, npn.quant_com prod_qcom, npn.valor_unit_com prod_vuncom, "
    "npn.valor_total_com prod_vprod, np.ceantrib prod_eantrib, np.uTrib prod_utrib, "
    "npn.quant_tribut prod_qtrib, npn.valor_und_tribut prod_vuntrib, npn.valor_frete prod_vfrete, "
    "npn.valor_seguro prod_vseg, npn.valor_desconto prod_vdesc, np.infAdProd prod_info, "
    "npn.nfe_produto_nota_id, npn.icms_cst, npn.icms_origem, npn.icms_modbc, npn.icms_valor_bc, "
    "npn.icms_aliquota, npn.icms_valor, npn.icms_predbc, "
    "npn.icms_sn, npn.icms_csosn, npn.pis, npn.pis_cst, npn.pis_valor_bc, npn.pis_aliquota, npn.pis_valor, "
    "npn.cofins, npn.cofins_cst, npn.cofins_valor_bc, npn.cofins_aliquota, npn.cofins_valor, '' icms, "
    "nd.icms_bc tot_vbc, nd.valor_icms tot_vicms, nd.icms_bcst tot_bcst, nd.valor_icmsst tot_vst, "
    "nd.valor_produtos tot_vprod, nd.valor_frete tot_vfrete, nd.valor_seguro tot_vseg, "
    "nd.valor_desconto tot_vdesc, nd.valor_ii tot_vii, nd.valor_ipi tot_vipi, nd.valor_pis tot_vpis, "
    "nd.valor_cofins tot_vcofins, nd.valor_outro tot_voutro, nd.valor_ii tot_trib, "
    "nd.valor_produtos - coalesce( nd.valor_desconto,0) + coalesce(nd.valor_icms,0) + "
    "coalesce(nd.valor_frete,0) + coalesce(nd.valor_seguro,0) + coalesce(nd.valor_outro,0) + "
    "coalesce(nd.valor_ii,0) + coalesce(nd.valor_ipi,0) tot_vnf "
    "from nfe_dados nd "
    "join emitente ne on (ne.nfe_emitente_id = nd.nfe_emitente_id) "
    "join cadastro fo on (fo.CADASTRO_ID = nd.CADASTRO_ID) "
    "left join cidades cc on (cc.CIDADE_ID = fo.CIDADE_ID) "
    // The recipient's state's rates, for the destination's share of an interstate sale.
    "left join aliquota_uf au on (au.UF = cc.UF_SIGLA) "
    "join nfe_produto_nota npn on (npn.nfe_dados_id = nd.nfe_dados_id) "
    // An item whose product is gone (or a rescued note's product 0) still is an item of the note.
    "left join produto np on (npn.nfe_produto_id = np.produto_id) "
    "where nd.nfe_dados_id = ? "
    // Items in the order they were written, so item numbers follow the operator's entry.
    "order by npn.NFE_PRODUTO_NOTA_ID";

// The authorised notes of the period and those cancelled since (a note cancelled from a picked file
// keeps its 'S' with cancelada 'S'), NF-e and NFC-e alike.
const std::string DmNFE::kQryNfeZip =
    "select DATA_EMI, CHAVENFE, EMITIDA, CANCELADA from nfe_dados where EMITIDA in " + sqlDasSituacoes({SituacaoNota::Autorizada, SituacaoNota::Cancelada}) +
    " and DATA_EMI between ? and ? order by DATA_EMI, NUMERO";
// Only the sales the authority authorised and nobody cancelled: a refused, voided, pending or
// cancelled sale is no sale of the period (its receivables stay on record, and a cancellation's
// reversing rows are the cash box's). A sale is counted once per payment type it was paid with.
const std::string DmNFE::kQryRelNfce_total_tipopag =
    "select count(distinct nf.`NFE_DADOS_ID`) contnota, SUM(`fi`.`VALORDADO`) valor, \n"
    "tp.`DESCRICAO` tippag, nf.`DATA_EMI` \n"
    "from nfe_dados nf \n"
    "join financeiro fi on (`fi`.`ORIGEM_ID` = nf.`NFE_DADOS_ID` and fi.`ORIGEM` = ?) \n"
    "join `tipopag` tp on (fi.`TIPOPAG_ID` = tp.`TIPOPAG_ID`)\n"
    "where nf.`DATA_EMI` between ? and ? and nf.`EMITIDA` = " + sqlDaSituacao(SituacaoNota::Autorizada) +
    " and coalesce(nf.`CANCELADA`, 'N') <> 'S'\n"
    "group by tp.`DESCRICAO`, nf.`DATA_EMI`\n"
    "order by nf.data_emi desc, tp.`DESCRICAO`";


namespace {

QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

}  // namespace

DmNFE::DmNFE(DmDb& dmDb)
    : dmDb_(dmDb),
      numeracao_(dmDb),
      listas_(dmDb),
      vendasIncertas_(dmDb),
      notas_(dmDb, numeracao_),
      vendas_(dmDb, numeracao_),
      qryEditNfeInfo(dmDb, "nfe_info", "NFE_INFO_ID", "select * from NFE_INFO") {}

std::vector<QSqlRecord> DmNFE::linhas(const std::string& sql, const std::vector<QVariant>& valores) {
  std::vector<QSqlRecord> r;
  dmDb_.session().lerPreparado(sql, valores, [&](QSqlQuery& q) {
    while (q.next()) r.push_back(q.record());
  });
  return r;
}

std::vector<QSqlRecord> DmNFE::qryNfeEnvia(int nfid) { return linhas(kQryNfeEnvia, {nfid}); }

DmNFE::LinhasDaNota DmNFE::linhasDaNota(int nfid, bool consumidor, bool comPagamentos) {
  LinhasDaNota l;
  l.linhas = qryNfeEnvia(nfid);
  if (l.linhas.empty()) return l;
  // An authorised note's goods are named as its document named them.
  frontend::identificarPeloDocumento(dmDb_, l.linhas);
  if (consumidor) {
    if (comPagamentos) l.pagamentos = vendas_.pagamentosDaNota(nfid);
  } else {
    auto fretes = linhas("select * from nfe_frete where nfe_dados_id = ?", {nfid});
    if (!fretes.empty()) l.frete = std::move(fretes.front());
    // The note's invoice, its first row as the window edits it.
    auto faturas = linhas("select * from nfe_fatura where nfe_dados_id = ? order by NFE_FATURA_ID limit 1", {nfid});
    if (!faturas.empty()) {
      l.fatura = std::move(faturas.front());
      l.duplicatas = linhas(QString::fromLatin1(kQryDuplicatas).arg("?").toStdString(),
                            {l.fatura->value("NFE_FATURA_ID")});
    }
  }
  return l;
}

std::vector<QSqlRecord> DmNFE::qryNfeZip(const platform::Date& dataini, const platform::Date& datafim) {
  return linhas(kQryNfeZip, {data(dataini), data(datafim)});
}
std::vector<QSqlRecord> DmNFE::qryRelNfce_total_tipopag(const platform::Date& data1, const platform::Date& data2) {
  return linhas(kQryRelNfce_total_tipopag,
                {QString(textoDaOrigem(OrigemLancamento::VendaNfce)), data(data1), data(data2)});
}



void DmNFE::ApplyUpdates(EditDataset& q) {
  if (q.state() == EditDataset::Estado::Inserindo || q.state() == EditDataset::Estado::Editando) q.post();
}

void DmNFE::CancelUpdates(EditDataset& q) {
  if (q.state() == EditDataset::Estado::Inserindo || q.state() == EditDataset::Estado::Editando) q.cancel();
}
