// The groups that close infNFe after billing: payments (pag, detPag, card), the marketplace
// intermediary, additional information (infAdic with obsCont, obsFisco, procRef), export, public
// purchase, sugar cane and the technical responsible with its security-code hash.

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/nfe_w_grupos.h"
#include "fiscal/vocabulary/hash_csrt.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::nfe::nfew {

namespace {

// Writes the groups that follow billing, from payments to the technical responsible, out of the
// tree in c.nfe. Outside payments, each public function first tests whether its data is blank and
// returns without writing, so callers need not check; Gerarpag instead follows the payment list
// and the layout version. This function writes the content of one payment, and Gerarpag puts the
// proper group around it. Limits on repeated groups raise alerts but do not shorten the lists.
// Within a group the order of the calls is the order of the elements.
void gerarDetPag(ContextoNFeW& c, const pagCollectionItem& p) {
  c.Campo(tcStr, "YA02", "tPag", 2, 2, kReq, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
  c.Str("YA02a", "xPag", 2, 60, kOpt, p.xPag, "Descrição da forma de Pagamento");
  c.Campo(tcDe2, "YA03", "vPag", 1, 15, kReq, p.vPag, "Valor do Pagamento");
  c.Campo(tcDat, "YA03a", "dPag", 10, 10, kOpt, p.dPag, "Data de pagamento do Documento de Arrecadação");
  // CNPJPag and UFPag form a pair: filling either makes both required, so a lone one raises an
  // alert for the other.
  if (!p.CNPJPag.empty() || !p.UFPag.empty()) {
    c.Campo(tcStr, "YA03c", "CNPJPag", 14, 14, kReq, p.CNPJPag, "CNPJ Transacional do Pagamento");
    c.Campo(tcStr, "YA03d", "UFPag", 2, 2, kReq, p.UFPag,
            "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
  }
  // The integration type decides whether card exists. With tiNaoInformado, a brand or
  // authorisation number held in the payment is not written.
  if (p.tpIntegra != tiNaoInformado) {
    c.G.wGrupo("card", "YA04");
    c.Campo(tcStr, "YA04a", "tpIntegra", 1, 1, kReq, tpIntegraToStr(p.tpIntegra), "Tipo de Integração para pagamento");
    c.Campo(tcStr, "YA05", "CNPJ", 14, 14, kOpt, p.CNPJ, "CNPJ(MF)");
    c.Campo(tcStr, "YA06", "tBand", 2, 2, kOpt, BandeiraCartaoToStr(p.tBand), "Bandeira da Operadora de Cartão");
    c.Str("YA07", "cAut", 1, 128, kOpt, p.cAut, "Número da Autorização");
    c.Campo(tcStr, "YA07a", "CNPJReceb", 14, 14, kOpt, p.CNPJReceb, "CNPJ do beneficiário do pagamento");
    c.Str("YA07b", "idTermPag", 0, 40, kOpt, p.idTermPag, "Identificador do terminal de pagamento");
    c.G.wGrupo("/card");
  }
}

// obsCont and obsFisco of infAdic: the count alert first, then one group per observation with its
// field name as the xCampo attribute.
template <typename Lista>
void gerarObservacoes(ContextoNFeW& c, std::string_view tag, std::string_view idGrupo, std::string_view idCampo,
                      std::string_view idTexto, std::string_view descricao, const Lista& lista, bool aparar) {
  // Lista needs Count(), iteration and items with xCampo and xTexto, which lets one body serve
  // both collections.
  c.Ocorrencias(idGrupo, tag, descricao, lista.Count(), 10);
  constexpr std::string_view descCampo = "Identificação do Campo";
  for (const auto& obs : lista) {
    // The checks below use the trimmed name in both cases, while aparar decides whether the
    // attribute is trimmed too. With aparar false, " Lote " is written with its spaces but
    // measured as four characters.
    const std::string campo = platform::trim(obs.xCampo);
    // The attribute value is escaped: an ampersand or a quote in xCampo must not break the document.
    c.G.wGrupo(std::string(tag) + AtributoXML("xCampo", aparar ? campo : obs.xCampo), idGrupo);
    // The limit counts characters, not bytes: "Observação" is 10 characters although UTF-8 stores
    // it in 12 bytes. The group has already been opened, so an alert does not leave it out.
    if (platform::utf8Length(campo) > 20)
      c.Alerta(idCampo, "xCampo", descCampo, ERR_MSG_MAIOR);
    else if (campo.empty())
      c.Alerta(idCampo, "xCampo", descCampo, ERR_MSG_VAZIO);
    c.Str(idTexto, "xTexto", 1, 60, kReq, obs.xTexto, "Conteúdo do Campo");
    // The closing tag is built from the bare name, since the opening one carries the attribute.
    c.G.wGrupo("/" + std::string(tag));
  }
}

void gerarProcRef(ContextoNFeW& c) {
  const procRefCollection& lista = c.nfe.InfAdic.procRef;
  for (const procRefCollectionItem& p : lista) {
    c.G.wGrupo("procRef", "Z10");
    c.Str("Z11", "nProc", 1, 60, kReq, p.nProc, "Identificador do processo ou ato concessório");
    c.Campo(tcStr, "Z12", "indProc", 1, 1, kReq, indProcToStr(p.indProc), "Indicador da origem do processo");
    // With taNenhum the element is omitted, so that the absence of an act is not sent as a value.
    if (p.tpAto != taNenhum) c.Campo(tcStr, "Z13", "tpAto", 2, 2, kOpt, tpAtoToStr(p.tpAto), "Tipo do Ato Concessório");
    c.G.wGrupo("/procRef");
  }
  c.Ocorrencias("Z10", "procRef", "", lista.Count(), 100);
}

// Both generations of exporta use ID ZA02 for the state of departure and differ in the tag, which
// is why the tag is a parameter.
void gerarExportaUF(ContextoNFeW& c, std::string_view tag, const std::string& UF) {
  constexpr std::string_view desc = "Sigla da UF onde ocorrerá o embarque dos produtos";
  c.Campo(tcStr, "ZA02", tag, 2, 2, kReq, UF, desc);
  if (!fiscal::ValidarUF(UF)) c.Alerta("ZA02", tag, desc, ERR_MSG_INVALIDO);
}

}  // namespace

void Gerarpag(ContextoNFeW& c) {
  const pagCollection& pag = c.nfe.pag;
  const bool v4 = c.v(4.0);
  // From layout 4.00 on a single pag encloses all payments, each in a detPag; before that each
  // payment is a pag of its own. Two payments give one pag with two detPag, or two pag groups.
  // With an empty list the newer layout still opens and closes pag, and the older ones write
  // nothing.
  if (v4) c.G.wGrupo("pag", "YA01");
  for (const pagCollectionItem& p : pag) {
    if (v4) {
      c.G.wGrupo("detPag", "YA01a");
      c.Campo(tcStr, "YA01b", "indPag", 1, 1, kOpt, IndpagToStr(p.indPag), "Indicador da forma de pagamento");
    } else {
      c.G.wGrupo("pag", "YA01");
    }
    gerarDetPag(c, p);
    c.G.wGrupo(v4 ? "/detPag" : "/pag");
  }
  if (v4) {
    c.Campo(tcDe2, "YA09", "vTroco", 1, 15, kOpt, pag.vTroco, "Valor do Pagamento");
    c.G.wGrupo("/pag");
  }
  c.Ocorrencias("YA01", "pag", "", pag.Count(), 100);
}

void GerarInfIntermed(ContextoNFeW& c) {
  const infIntermed& i = c.nfe.infIntermed;
  // Joining the two texts tests them together: one filled value opens the group, and the other is
  // then reported as missing because both are required.
  if (vazioAparado(i.CNPJ + i.idCadIntTran)) return;
  c.G.wGrupo("infIntermed", "YB01");
  c.Campo(tcStr, "YB02", "CNPJ", 14, 14, kReq, i.CNPJ, "CNPJ do Intermediador da Transação");
  c.Str("YB03", "idCadIntTran", 2, 60, kReq, i.idCadIntTran,
        "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
  c.G.wGrupo("/infIntermed");
}

void GerarInfAdic(ContextoNFeW& c) {
  const InfAdic& a = c.nfe.InfAdic;
  // The group appears as soon as one of its five parts has content, so a lone procRef is enough
  // even with both texts blank.
  if (vazioAparado(a.infAdFisco) && vazioAparado(a.infCpl) && a.obsCont.empty() && a.obsFisco.empty() &&
      a.procRef.empty())
    return;
  c.G.wGrupo("infAdic", "Z01");
  c.Str("Z02", "infAdFisco", 1, 2000, kOpt, a.infAdFisco, "Informações adicionais de interesse do Fisco");
  c.Str("Z03", "infCpl", 1, 5000, kOpt, a.infCpl, "Informações complementares de interesse do Contribuinte");
  gerarObservacoes(c, "obsCont", "Z04", "Z05", "Z06", "Observações de interesse do Contribuite", a.obsCont, false);
  gerarObservacoes(c, "obsFisco", "Z07", "Z08", "Z09", "Observações de interesse do Fisco", a.obsFisco, true);
  gerarProcRef(c);
  c.G.wGrupo("/infAdic");
}

void GerarExporta(ContextoNFeW& c) {
  const Exporta& e = c.nfe.exporta;
  constexpr std::string_view descLocal = "Local onde ocorrerá o embarque dos produtos";
  // The two generations read different members of the tree. From layout 3.10 on UFembarq and
  // xLocEmbarq are ignored, so a document with only those filled gets no exporta group.
  if (!c.v(3.1)) {
    if (vazioAparado(e.UFembarq + e.xLocEmbarq)) return;
    c.G.wGrupo("exporta", "ZA01");
    gerarExportaUF(c, "UFEmbarq", e.UFembarq);
    c.Str("ZA03", "xLocEmbarq", 1, 60, kReq, e.xLocEmbarq, descLocal);
  } else {
    if (vazioAparado(e.UFSaidaPais + e.xLocExporta)) return;
    c.G.wGrupo("exporta", "ZA01");
    gerarExportaUF(c, "UFSaidaPais", e.UFSaidaPais);
    c.Str("ZA03", "xLocExporta", 1, 60, kReq, e.xLocExporta, descLocal);
    c.Str("ZA04", "xLocDespacho", 1, 60, kOpt, e.xLocDespacho, "Local de Despacho");
  }
  c.G.wGrupo("/exporta");
}

void GerarCompra(ContextoNFeW& c) {
  const Compra& p = c.nfe.compra;
  // Any one of the three texts opens the group, and the blank ones raise no alert because all are
  // optional.
  if (vazioAparado(p.xNEmp + p.xPed + p.xCont)) return;
  c.G.wGrupo("compra", "ZB01");
  c.Str("ZB02", "xNEmp", 1, 22, kOpt, p.xNEmp, "Nota de Empenho");
  c.Str("ZB03", "xPed", 1, 60, kOpt, p.xPed, "Pedido");
  c.Str("ZB04", "xCont", 1, 60, kOpt, p.xCont, "Contrato");
  c.G.wGrupo("/compra");
}

void GerarCana(ContextoNFeW& c) {
  const Cana& k = c.nfe.cana;
  // The totals are not part of this test: quantities or values without harvest, reference, daily
  // supply or deduction do not create the group.
  if (vazioAparado(k.safra) && vazioAparado(k.ref) && k.fordia.empty() && k.deduc.empty()) return;
  c.G.wGrupo("cana", "ZC01");
  c.Str("ZC02", "safra", 4, 9, kOpt, k.safra, "Identificação da safra");
  c.Str("ZC03", "ref", 4, 9, kOpt, k.ref, "Mês e ano de referência");
  // One entry per day of the month: 31 entries pass and the 32nd raises the alert.
  if (k.fordia.Count() >= 32)
    c.Alerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", std::string(kMsgOcorrencias) + "31");
  std::string tag;
  for (const ForDiaCollectionItem& f : k.fordia) {
    // The string is reused between turns, so assign must drop the previous day's attribute before
    // the new one is appended. The closing tag stays plain.
    tag.assign("forDia");
    tag += AtributoXML("dia", std::to_string(f.dia));
    c.G.wGrupo(tag, "ZC04");
    c.Campo(tcDe10, "ZC06", "qtde", 11, 21, kReq, f.qtde, "Quantidade");
    c.G.wGrupo("/forDia");
  }
  c.Campo(tcDe10, "ZC07", "qTotMes", 1, 21, kReq, k.qTotMes, "Quantidade Total do Mês");
  c.Campo(tcDe10, "ZC08", "qTotAnt", 1, 21, kReq, k.qTotAnt, "Quantidade Total Anterior");
  c.Campo(tcDe10, "ZC09", "qTotGer", 1, 21, kReq, k.qTotGer, "Quantidade Total Geral");
  c.Ocorrencias("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", k.deduc.Count(), 10);
  for (const DeducCollectionItem& d : k.deduc) {
    c.G.wGrupo("deduc", "ZC10");
    c.Str("ZC11", "xDed", 1, 60, kReq, d.xDed, "Descrição da Dedução");
    c.Campo(tcDe2, "ZC12", "vDed", 1, 15, kReq, d.vDed, "Valor da Dedução");
    c.G.wGrupo("/deduc");
  }
  c.Campo(tcDe2, "ZC13", "vFor", 1, 15, kReq, k.vFor, "Valor dos Fornecimentos");
  c.Campo(tcDe2, "ZC14", "vTotDed", 1, 15, kReq, k.vTotDed, "Valor Total da Dedução");
  c.Campo(tcDe2, "ZC15", "vLiqFor", 1, 15, kReq, k.vLiqFor, "Valor Líquido dos Fornecimentos");
  c.G.wGrupo("/cana");
}

void GerarinfRespTec(ContextoNFeW& c) {
  const infRespTec& r = c.nfe.infRespTec;
  if (r.CNPJ.empty()) return;
  c.G.wGrupo("infRespTec", "#081");
  c.G.wCampoCNPJ("#082", r.CNPJ, 1058, true);
  c.Str("#083", "xContato", 2, 60, kReq, r.xContato, "Nome da pessoa a ser contatada");
  c.Str("#084", "email", 6, 60, kReq, r.email, "Endereço de E-mail");
  c.Campo(tcStr, "#085", "fone", 7, 12, kReq, r.fone, "Telefone");
  // Identifier and token are needed together; with either missing, the contact data is written
  // without this part. The token itself is not written here, just its hash, which also takes the
  // access key, so c.ChaveNFe must be set before this call.
  if (c.IdCSRT != 0 && !c.CSRT.empty()) {
    c.Campo(tcInt, "#086", "idCSRT", 2, 2, kReq, c.IdCSRT, "Identificador do código de segurança do responsável técnico");
    c.Campo(tcStr, "#087", "hashCSRT", 28, 28, kReq, CalcularHashCSRT(c.CSRT, c.ChaveNFe),
            "Hash do token do código de segurança do responsável técnico");
  }
  c.G.wGrupo("/infRespTec");
}

}  // namespace fiscal::nfe::nfew
