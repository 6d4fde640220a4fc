// Totals (total: ICMSTot, ISSQNtot, retTrib), transport (transp) and billing (cobr) groups of the
// NF-e writer. The totals are copied from the tree; the writer never sums the items.

#include "fiscal/nfe/nfe_w_grupos.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::nfe::nfew {

namespace {

// An amount of the totals: tcDe2, size 1-15.
void total(ContextoNFeW& c, std::string_view ID, std::string_view TAG, int occ, Currency valor,
           std::string_view descricao) {
  c.Campo(tcDe2, ID, TAG, 1, 15, occ, valor, descricao);
}

// The totals that every note carries: unlike the ISSQNtot and retTrib groups, this one has no
// presence test, so a note with all amounts at zero still gets it. The fields go out in the order
// of their IDs, which is why the 4.00 test appears three times instead of gathering the newer
// fields in one block.
void gerarICMSTot(ContextoNFeW& c) {
  const ICMSTot& t = c.nfe.Total.ICMSTot;
  const bool v310 = c.v(3.1), v4 = c.v(4.0);
  constexpr std::string_view descICMS = "Valor do ICMS";
  constexpr std::string_view descFCPST = "Valor do FCP retido por Substituição Tributária";
  c.G.wGrupo("ICMSTot", "W02");
  total(c, "W03", "vBC", kReq, t.vBC, "Valor da BC do ICMS");
  total(c, "W04", "vICMS", kReq, t.vICMS, descICMS);
  // vICMSDeson is required from 3.10 on, while the three interstate amounts after it are optional.
  if (v310) {
    total(c, "W04a", "vICMSDeson", kReq, t.vICMSDeson, "Valor do ICMS Desoneração");
    total(c, "W04c", "vFCPUFDest", kOpt, t.vFCPUFDest, descICMS);
    total(c, "W04e", "vICMSUFDest", kOpt, t.vICMSUFDest, descICMS);
    total(c, "W04g", "vICMSUFRemet", kOpt, t.vICMSUFRemet, descICMS);
  }
  // Stands between W04g and W05, so it cannot move into the 4.00 block further down without
  // leaving the ID order.
  if (v4) total(c, "W04h", "vFCP", kReq, t.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  total(c, "W05", "vBCST", kReq, t.vBCST, "Valor da BC do ICMS ST");
  total(c, "W06", "vST", kReq, t.vST, "Valor TOTAL Icms substituição Tributária");
  if (v4) {
    total(c, "W06a", "vFCPST", kReq, t.vFCPST, descFCPST);
    total(c, "W06b", "vFCPSTRet", kReq, t.vFCPSTRet, descFCPST);
    // From here to W06e the single-phase fields come in pairs, quantity first and then its tax.
    // The quantities also go through total() and so are written in the tcDe2 format like the
    // amounts. All six are optional, in contrast to the two FCP amounts before them.
    total(c, "W06b1", "qBCMono", kOpt, t.qBCMono, "Quantidade tributada");
    total(c, "W06c", "vICMSMono", kOpt, t.vICMSMono, "Valor do ICMS próprio");
    total(c, "W06c1", "qBCMonoReten", kOpt, t.qBCMonoReten, "Quantidade tributada sujeita a retenção");
    total(c, "W06d", "vICMSMonoReten", kOpt, t.vICMSMonoReten, "Valor do ICMS com retenção");
    total(c, "W06d1", "qBCMonoRet", kOpt, t.qBCMonoRet, "Quantidade tributada retida anteriormente");
    total(c, "W06e", "vICMSMonoRet", kOpt, t.vICMSMonoRet, "Valor do ICMS retido anteriormente");
  }
  total(c, "W07", "vProd", kReq, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  total(c, "W08", "vFrete", kReq, t.vFrete, "Valor Total do Frete");
  total(c, "W09", "vSeg", kReq, t.vSeg, "Valor Total do Seguro");
  total(c, "W10", "vDesc", kReq, t.vDesc, "Valor do desconto");
  total(c, "W11", "vII", kReq, t.vII, "Valor do Imposto de Importação");
  total(c, "W12", "vIPI", kReq, t.vIPI, "Valor do Imposto sobre Produtos Industrializados");
  if (v4) total(c, "W12a", "vIPIDevol", kReq, t.vIPIDevol, "Valor do IPI Devolvido");
  total(c, "W13", "vPIS", kReq, t.vPIS, "Valor do PIS");
  total(c, "W14", "vCOFINS", kReq, t.vCOFINS, "Valor do COFINS");
  total(c, "W15", "vOutro", kReq, t.vOutro, "Outras Despesas Acessórias");
  total(c, "W16", "vNF", kReq, t.vNF, "Valor Total do DF-e");
  total(c, "W16a", "vTotTrib", kOpt, t.vTotTrib, "Valor Aproximado Total de Tributos");
  c.G.wGrupo("/ICMSTot");
}

void gerarISSQNtot(ContextoNFeW& c) {
  const ISSQNtot& t = c.nfe.Total.ISSQNtot;
  // Five amounts decide whether the group exists. The fields added in 3.10 do not take part: a
  // vISSRet of 10.00 with these five at zero writes nothing.
  if (!positivo(t.vServ) && !positivo(t.vBC) && !positivo(t.vISS) && !positivo(t.vPIS) && !positivo(t.vCOFINS))
    return;
  c.G.wGrupo("ISSQNtot", "W17");
  total(c, "W18", "vServ", kOpt, t.vServ,
        "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  total(c, "W19", "vBC", kOpt, t.vBC, "Valor da BC do ICMS");
  total(c, "W20", "vISS", kOpt, t.vISS, "Valor do Imposto sobre Serviço");
  total(c, "W21", "vPIS", kOpt, t.vPIS, "Valor do PIS");
  total(c, "W22", "vCOFINS", kOpt, t.vCOFINS, "Valor do COFINS");
  if (c.v(3.1)) {
    // The only required field of the group. Whichever amount opened the group, a note in layout
    // 3.10 or later needs a date of service in the tree.
    c.Campo(tcDat, "W22a", "dCompet", 10, 10, kReq, t.dCompet, "Data da Prestação do Serviço");
    total(c, "W22b", "vDeducao", kOpt, t.vDeducao, "Valor da Dedução");
    total(c, "W22c", "vOutro", kOpt, t.vOutro, "Valor Outras Deduções");
    total(c, "W22d", "vDescIncond", kOpt, t.vDescIncond, "Valor Desconto Incondicionado");
    total(c, "W22e", "vDescCond", kOpt, t.vDescCond, "Valor Desconto Condicionado");
    total(c, "W22f", "vISSRet", kOpt, t.vISSRet, "Valor Retenção ISS");
    // RTISSNenhum stands for no special regime, so it is held back here and never converted to a
    // code.
    if (t.cRegTrib != RTISSNenhum)
      c.Campo(tcStr, "W22g", "cRegTrib", 1, 1, kOpt, RegTribISSQNToStr(t.cRegTrib), "Código do Regime Especial de Tributação");
  }
  c.G.wGrupo("/ISSQNtot");
}

void gerarRetTrib(ContextoNFeW& c) {
  const retTrib& t = c.nfe.Total.retTrib;
  // Calculation bases count as much as withheld amounts, so vBCIRRF alone opens the group. Since
  // every field below is optional, this test is what keeps a note without withholdings from
  // getting a retTrib element.
  if (!positivo(t.vRetPIS) && !positivo(t.vRetCOFINS) && !positivo(t.vRetCSLL) && !positivo(t.vBCIRRF) &&
      !positivo(t.vIRRF) && !positivo(t.vBCRetPrev) && !positivo(t.vRetPrev))
    return;
  c.G.wGrupo("retTrib", "W23");
  total(c, "W24", "vRetPIS", kOpt, t.vRetPIS, "Valor Retido do PIS");
  total(c, "W25", "vRetCOFINS", kOpt, t.vRetCOFINS, "Valor Retido do COFINS");
  total(c, "W26", "vRetCSLL", kOpt, t.vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  total(c, "W27", "vBCIRRF", kOpt, t.vBCIRRF, "Base de Cálculo do IRRF");
  total(c, "W28", "vIRRF", kOpt, t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
  total(c, "W29", "vBCRetPrev", kOpt, t.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
  total(c, "W30", "vRetPrev", kOpt, t.vRetPrev, "Valor da Retenção da Previdência Social");
  c.G.wGrupo("/retTrib");
}

void gerarTransporta(ContextoNFeW& c) {
  const Transporta& t = c.nfe.Transp.Transporta;
  // Any one of the six texts that is not blank opens the group, so a carrier known by name alone
  // is written. No field is required afterwards.
  if (vazioAparado(t.CNPJCPF) && vazioAparado(t.xNome) && vazioAparado(t.IE) && vazioAparado(t.xEnder) &&
      vazioAparado(t.xMun) && vazioAparado(t.UF))
    return;
  c.G.wGrupo("transporta", "X03");
  // One call serves both kinds of document and receives both IDs, X04 and X05. The test keeps it
  // from running for a carrier without a document number.
  if (!vazioAparado(t.CNPJCPF)) c.G.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
  c.Str("X06", "xNome", 1, 60, kOpt, t.xNome, "Razão social ou Nome");
  // The word ISENTO passes unchanged; any other registration is reduced to its digits, so
  // "12.345-6" becomes "123456". The comparison ignores spaces around the word but not letter
  // case: "Isento" has no digits and ends up as an empty optional field.
  c.Campo(tcStr, "X07", "IE", 2, 14, kOpt, platform::trim(t.IE) == "ISENTO" ? t.IE : platform::onlyDigits(t.IE),
          "Inscrição Estadual");
  c.Str("X08", "xEnder", 1, 60, kOpt, t.xEnder, "Endereço Completo");
  c.Str("X09", "xMun", 1, 60, kOpt, t.xMun, "Nome do município");
  // The state is optional, so both the field and its check are skipped when it is blank; a carrier
  // without a state raises no alert from here.
  if (!vazioAparado(t.UF)) {
    c.Campo(tcStr, "X10", "UF", 1, 2, kOpt, t.UF, "Sigla da UF");
    if (!fiscal::ValidarUF(t.UF)) c.Alerta("X10", "UF", "Sigla da UF", ERR_MSG_INVALIDO);
  }
  c.G.wGrupo("/transporta");
}

void gerarRetTransp(ContextoNFeW& c) {
  const retTransp& r = c.nfe.Transp.retTransp;
  // The CFOP or a municipality code can open the group without any amount. All six fields are then
  // required, so a group opened by the CFOP alone also writes the amounts at zero.
  if (!positivo(r.vServ) && !positivo(r.vBCRet) && !positivo(r.pICMSRet) && !positivo(r.vICMSRet) &&
      vazioAparado(r.CFOP) && r.cMunFG <= 0)
    return;
  c.G.wGrupo("retTransp", "X11");
  total(c, "X12", "vServ", kReq, r.vServ,
        "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  total(c, "X13", "vBCRet", kReq, r.vBCRet, "BC da Retenção do ICMS");
  c.Campo(tcDe2, "X14", "pICMSRet", 1, 5, kReq, r.pICMSRet, "Alíquota da Retenção");
  total(c, "X15", "vICMSRet", kReq, r.vICMSRet, "Valor do ICMS Retido");
  // Punctuation is removed to meet the fixed size of four: "5.353" goes out as "5353".
  c.Campo(tcEsp, "X16", "CFOP", 4, 4, kReq, platform::onlyDigits(r.CFOP), "CFOP");
  // The numeric code is turned into text because the field is written as tcStr, seven characters
  // long.
  c.Campo(tcStr, "X17", "cMunFG", 7, 7, kReq, std::to_string(r.cMunFG), "Código do Município FG");
  if (!fiscal::ValidarMunicipio(r.cMunFG)) c.Alerta("X17", "cMunFG", "Código do Município FG", ERR_MSG_INVALIDO);
  c.G.wGrupo("/retTransp");
}

// veicTransp and each reboque: the same three fields.
template <typename Veiculo>
void gerarVeiculo(ContextoNFeW& c, std::string_view tag, std::string_view idGrupo, std::string_view idPlaca,
                  std::string_view idUF, std::string_view idRNTC, const Veiculo& v) {
  // The caller supplies the tag and the four IDs, so one body serves both elements. The plate is
  // the only required field: a veicTransp opened by its state or its RNTC alone still writes
  // placa.
  c.G.wGrupo(tag, idGrupo);
  c.Str(idPlaca, "placa", 6, 7, kReq, v.placa, "Placa do Veículo");
  c.Campo(tcStr, idUF, "UF", 2, 2, kOpt, v.UF, "Sigla da UF");
  // The test is for an empty text without trimming, so a state made of spaces goes through the
  // check too.
  if (!v.UF.empty() && !fiscal::ValidarUF(v.UF)) c.Alerta(idUF, "UF", "Sigla da UF", ERR_MSG_INVALIDO);
  c.Str(idRNTC, "RNTC", 1, 20, kOpt, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
  // The tag is copied into a std::string because a string_view cannot be appended to a literal
  // here. For "reboque" the closing name becomes "/reboque".
  c.G.wGrupo("/" + std::string(tag));
}

// Writes one vol element for each entry, with its seals nested inside it; without volumes it
// writes nothing. The quantity is the one required field of a volume.
void gerarVol(ContextoNFeW& c) {
  for (const VolCollectionItem& v : c.nfe.Transp.Vol) {
    c.G.wGrupo("vol", "X26");
    c.Campo(tcInt, "X27", "qVol", 1, 15, kReq, v.qVol, "Quantidade de volumes transportados");
    c.Str("X28", "esp", 1, 60, kOpt, v.esp, "Espécie dos volumes transportados");
    c.Str("X29", "marca", 1, 60, kOpt, v.marca, "Marca dos volumes transportados");
    c.Str("X30", "nVol", 1, 60, kOpt, v.nVol, "Numeração dos volumes transportados");
    c.Campo(tcDe3, "X31", "pesoL", 1, 15, kOpt, v.pesoL, "Peso Líquido (em kg)");
    c.Campo(tcDe3, "X32", "pesoB", 1, 15, kOpt, v.pesoB, "Peso Bruto (em kg)");
    // Each seal number has a lacres element of its own. The loop must stay before the closing of
    // vol, otherwise the seals would no longer belong to their volume.
    for (const LacresCollectionItem& l : v.Lacres) {
      c.G.wGrupo("lacres", "X33");
      c.Str("X34", "nLacre", 1, 60, kReq, l.nLacre, "Número dos Lacres");
      c.G.wGrupo("/lacres");
    }
    c.G.wGrupo("/vol");
  }
}

}  // namespace

// The three parts are called in ID order, and the last two leave themselves out when they hold
// nothing. ICMSTot is written in every case, so total is never an empty element.
void GerarTotal(ContextoNFeW& c) {
  c.G.wGrupo("total", "W01");
  gerarICMSTot(c);
  gerarISSQNtot(c);
  gerarRetTrib(c);
  c.G.wGrupo("/total");
}

// The transp element is written for every note, because the freight modality is required even when
// there is no carrier, vehicle or volume. The optional parts decide for themselves whether they
// appear.
void GerarTransp(ContextoNFeW& c) {
  const Transp& t = c.nfe.Transp;
  c.G.wGrupo("transp", "X01");
  c.Campo(tcStr, "X02", "modFrete", 1, 1, kReq, modFreteToStr(t.modFrete), "Modalidade do Frete");
  gerarTransporta(c);
  gerarRetTransp(c);
  const veicTransp& veic = t.veicTransp;
  // One field that is not blank is enough. The test is made here because gerarVeiculo writes its
  // group on each call.
  if (!vazioAparado(veic.placa) || !vazioAparado(veic.UF) || !vazioAparado(veic.RNTC))
    gerarVeiculo(c, "veicTransp", "X18", "X19", "X20", "X21", veic);
  // Checked before the loop, which still writes every trailer: a sixth one goes out like the
  // others.
  c.Ocorrencias("X22", "reboque", "Reboque", t.Reboque.Count(), 5);
  for (const reboqueCollectionItem& r : t.Reboque) gerarVeiculo(c, "reboque", "X22", "X23", "X24", "X25", r);
  c.Str("X25a", "vagao", 1, 20, kOpt, t.vagao, "Identificação do vagão");
  c.Str("X25b", "balsa", 1, 20, kOpt, t.balsa, "Identificação da balsa");
  gerarVol(c);
  c.G.wGrupo("/transp");
}

void GerarCobr(ContextoNFeW& c) {
  const Cobr& cobr = c.nfe.Cobr;
  const Fat& f = cobr.Fat;
  // The invoice exists when it has a number or at least one positive amount. It is kept apart from
  // the instalments because either may be present without the other.
  const bool temFat = !vazioAparado(f.nFat) || positivo(f.vOrig) || positivo(f.vDesc) || positivo(f.vLiq);
  // Leaves before cobr is opened when there is neither an invoice nor an instalment, so no empty
  // element results.
  if (!temFat && cobr.Dup.empty()) return;
  const bool v4 = c.v(4.0);
  c.G.wGrupo("cobr", "Y01");
  if (temFat) {
    // The setting makes the invoice fields required from layout 4.00 on only; in an older layout
    // they stay optional even with it switched on.
    const int occ = c.Opcoes.CamposFatObrigatorios && v4 ? kReq : kOpt;
    c.G.wGrupo("fat", "Y02");
    // An empty nFat is refused by the official schema (minimum length 1): an invoice without
    // number leaves the element out whatever the settings ask for.
    c.Str("Y03", "nFat", 1, 60, vazioAparado(f.nFat) ? kOpt : occ, f.nFat, "Número da fatura");
    total(c, "Y04", "vOrig", occ, f.vOrig, "Valor Original da Fatura");
    total(c, "Y05", "vDesc", occ, f.vDesc, "Valor do desconto");
    total(c, "Y06", "vLiq", occ, f.vLiq, "Valor Líquido da Fatura");
    c.G.wGrupo("/fat");
  }
  // Number and due date are optional before 4.00 and required from then on, while the amount is
  // required in each layout.
  for (const DupCollectionItem& d : cobr.Dup) {
    c.G.wGrupo("dup", "Y07");
    c.Str("Y08", "nDup", 1, 60, v4 ? kReq : kOpt, d.nDup, "Número da duplicata");
    c.Campo(tcDat, "Y09", "dVenc", 10, 10, v4 ? kReq : kOpt, d.dVenc, "Data de vencimento");
    total(c, "Y10", "vDup", kReq, d.vDup, "Valor da duplicata");
    c.G.wGrupo("/dup");
  }
  // The limit of 120 is checked once all instalments are written; a longer list is not shortened.
  c.Ocorrencias("Y07", "dup", "Numero do item", cobr.Dup.Count(), 120);
  c.G.wGrupo("/cobr");
}

}  // namespace fiscal::nfe::nfew
