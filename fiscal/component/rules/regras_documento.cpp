// The rules of the NFC-e document, of the NF-e document (with its layout-4.00, invoice and parcel
// rows) and of the persons authorised to download the note.

#include "fiscal/component/rules/regras.h"
#include "fiscal/vocabulary/validadores_campo.h"

namespace fiscal::regras {

using namespace fiscal::nfe;

namespace {

// The states that refuse NFC-e home delivery: none yet, the list holds only a placeholder.
constexpr std::string_view kUFsSemEntregaDomicilio[] = {"XX"};

// The placeholder is the abbreviation of no state, so rule 785 refuses no real one. A state that
// starts to refuse delivery is added to the list by its capital abbreviation, since the comparison
// is exact.
bool recusaEntregaDomicilio(std::string_view UF) {
  for (std::string_view u : kUFsSemEntregaDomicilio)
    if (u == UF) return true;
  return false;
}

// One filled field of the vehicle, or a single trailer, is enough. Rule 868 uses this for the
// interstate NF-e, while the NFC-e table tells vehicle and trailer apart with 756 and 757.
bool comVeiculoOuReboque(const Transp& t) {
  return !branco(t.veicTransp.placa) || !branco(t.veicTransp.UF) || !branco(t.veicTransp.RNTC) ||
         t.Reboque.Count() > 0;
}

// Guards rules 269 and 678, which read NFref[0]: with exactly one reference that element exists.
// No reference and several are reported by 254 and 255 instead, so such a note does not draw these
// two as well.
bool complementarComUmaReferencia(const NFe& n) {
  return n.Ide.finNFe == fnComplementar && n.Ide.NFref.Count() == 1;
}

// The rows read the note and the reference time and do not test the document model, so the table
// is meant to be run for an NFC-e alone; on an NF-e, rows such as 705 or 709 would refuse normal
// content. Home delivery relaxes some rows (753, 754) and switches on others (786, 787), so a
// change to one of them should be weighed against the rest.
constexpr Regra kNFCe[] = {
    {704, "704-Rejeição: NFC-e com Data-Hora de emissão atrasada",
     [](const Contexto& c) {
       const TpcnTipoEmissao t = c.n.Ide.tpEmis;
       // The reference time is set five minutes ahead of the clock, so ten minutes back from it is
       // five minutes before now. At 12:00 the limit is 11:55: a note issued at 11:54 is refused
       // and one at 11:55 passes. The types listed are sent as they are issued; an off-line note
       // is sent later and is not held to this limit.
       return c.R - 10 * 60 * 1000 > ms(c.n.Ide.dEmi) &&
              (t == teNormal || t == teSCAN || t == teSVCAN || t == teSVCRS);
     }},
    {705, "705-Rejeição: NFC-e com data de entrada/saída", [](const Contexto& c) { return ms(c.n.Ide.dSaiEnt) != 0; }},
    {706, "706-Rejeição: NFC-e para operação de entrada", [](const Contexto& c) { return c.n.Ide.tpNF == tnEntrada; }},
    {707, "707-NFC-e para operação interestadual ou com o exterior",
     [](const Contexto& c) { return c.n.Ide.idDest != doInterna; }},
    {709, "709-Rejeição: NFC-e com formato de DANFE inválido",
     [](const Contexto& c) { return c.n.Ide.tpImp != tiNFCe && c.n.Ide.tpImp != tiMsgEletronica; }},
    {782, "782-Rejeição: NFC-e não é autorizada pelo SCAN", [](const Contexto& c) { return c.n.Ide.tpEmis == teSCAN; }},
    {783, "783-Rejeição: NFC-e não é autorizada pela SVC",
     [](const Contexto& c) { return c.n.Ide.tpEmis == teSVCAN || c.n.Ide.tpEmis == teSVCRS; }},
    {715, "715-Rejeição: Rejeição: NFC-e com finalidade inválida",
     [](const Contexto& c) { return c.n.Ide.finNFe != fnNormal; }},
    {716, "716-Rejeição: NFC-e em operação não destinada a consumidor final",
     [](const Contexto& c) { return c.n.Ide.indFinal == cfNao; }},
    {717, "717-Rejeição: NFC-e em operação não presencial",
     [](const Contexto& c) { return c.n.Ide.indPres != pcPresencial && c.n.Ide.indPres != pcEntregaDomicilio; }},
    {785, "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
     [](const Contexto& c) {
       // Delivery has to be indicated on the note for the issuer's state to matter; a sale at the
       // counter is not affected by the list.
       return c.n.Ide.indPres == pcEntregaDomicilio && recusaEntregaDomicilio(c.n.Emit.EnderEmit.UF);
     }},
    {708, "708-Rejeição: NFC-e não pode referenciar documento fiscal",
     [](const Contexto& c) { return c.n.Ide.NFref.Count() > 0; }},
    {718, "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário",
     [](const Contexto& c) { return !branco(c.n.Emit.IEST); }},
    {787, "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
     [](const Contexto& c) {
       // One address is enough: the delivery place or the recipient's own. The street stands for
       // the whole address, so the note fails only when both streets are blank.
       return c.n.Ide.indPres == pcEntregaDomicilio && branco(c.n.Entrega.xLgr) && branco(c.n.Dest.EnderDest.xLgr);
     }},
    {789, "789-Rejeição: NFC-e para destinatário contribuinte de ICMS",
     [](const Contexto& c) { return c.n.Dest.indIEDest != inNaoContribuinte; }},
    {729, "729-Rejeição: NFC-e com informação da IE do destinatário", [](const Contexto& c) { return !branco(c.n.Dest.IE); }},
    {730, "730-Rejeição: NFC-e com Inscrição Suframa", [](const Contexto& c) { return !branco(c.n.Dest.ISUF); }},
    {753, "753-Rejeição: NFC-e com Frete",
     [](const Contexto& c) { return c.n.Transp.modFrete != mfSemFrete && c.n.Ide.indPres != pcEntregaDomicilio; }},
    {754, "754-Rejeição: NFC-e com dados do Transportador",
     [](const Contexto& c) {
       const Transporta& t = c.n.Transp.Transporta;
       // Home delivery is left out because there the transporter is wanted, as rule 786 asks. For
       // other sales a single filled field is enough to refuse.
       return c.n.Ide.indPres != pcEntregaDomicilio &&
              (!branco(t.CNPJCPF) || !branco(t.xNome) || !branco(t.IE) || !branco(t.xEnder) || !branco(t.xMun) ||
               !branco(t.UF));
     }},
    {786, "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
     [](const Contexto& c) {
       const Transporta& t = c.n.Transp.Transporta;
       // The document and the name are both needed, so one missing is a failure. The address,
       // state and registration of the transporter are not asked for.
       return c.n.Ide.indPres == pcEntregaDomicilio && (branco(t.CNPJCPF) || branco(t.xNome));
     }},
    {755, "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
     [](const Contexto& c) {
       const retTransp& r = c.n.Transp.retTransp;
       // Amounts count as given only above zero, so a group present with zero values passes.
       // Unlike 753 and 754, this row makes no exception for home delivery.
       return maiorQueZero(r.vServ) || maiorQueZero(r.vBCRet) || maiorQueZero(r.pICMSRet) ||
              maiorQueZero(r.vICMSRet) || !branco(r.CFOP) || r.cMunFG > 0;
     }},
    {756, "756-Rejeição: NFC-e com dados do veículo de Transporte",
     [](const Contexto& c) {
       const veicTransp& v = c.n.Transp.veicTransp;
       // Trailers are not looked at here; rule 757 reports them, so a note with both draws two
       // messages.
       return !branco(v.placa) || !branco(v.UF) || !branco(v.RNTC);
     }},
    {757, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
     [](const Contexto& c) { return c.n.Transp.Reboque.Count() > 0; }},
    {758, "758-Rejeição: NFC-e com dados do Vagão de Transporte", [](const Contexto& c) { return !branco(c.n.Transp.vagao); }},
    {759, "759-Rejeição: NFC-e com dados da Balsa de Transporte", [](const Contexto& c) { return !branco(c.n.Transp.balsa); }},
    {760, "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)",
     [](const Contexto& c) {
       const Fat& f = c.n.Cobr.Fat;
       // Invoice amounts of zero count as not given, but a parcel refuses the note by its mere
       // presence, whatever its value.
       return !branco(f.nFat) || maiorQueZero(f.vOrig) || maiorQueZero(f.vDesc) || maiorQueZero(f.vLiq) ||
              c.n.Cobr.Dup.Count() > 0;
     }},
    {769, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
     [](const Contexto& c) { return c.n.pag.Count() == 0; }},
    {762, "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
     [](const Contexto& c) { return !branco(c.n.compra.xNEmp) || !branco(c.n.compra.xPed) || !branco(c.n.compra.xCont); }},
    {763, "763-Rejeição: NFC-e com dados de aquisição de Cana",
     [](const Contexto& c) {
       const Cana& k = c.n.cana;
       // The day and deduction lists are refused as soon as they hold one entry, even when the
       // harvest and the reference are blank.
       return !branco(k.safra) || !branco(k.ref) || k.fordia.Count() > 0 || k.deduc.Count() > 0;
     }},
};

// Several rows are the reverse of the NFC-e table: 710, 711 and 794 refuse the print formats, the
// off-line type and the home delivery that belong to that model. Rules 769 and 768 split on the
// layout version, so they cannot both fail: from 4.00 the payment group is required, below it the
// group is refused. The rows on later layouts are kept in a table of their own.
constexpr Regra kNFe[] = {
    {504, "504-Rejeição: Data de Entrada/Saída posterior ao permitido",
     [](const Contexto& c) { return maisDeDiasDepois(ms(c.n.Ide.dSaiEnt), c.R, 30); }},
    {505, "505-Rejeição: Data de Entrada/Saída anterior ao permitido",
     [](const Contexto& c) {
       const int64_t d = ms(c.n.Ide.dSaiEnt);
       // The date is optional and reads as 0 when missing, so it is tested first; otherwise a note
       // without it would count as decades late. Rule 504 can do without the test because 0 is
       // never 30 days after the reference time.
       return d != 0 && maisDeDiasDepois(c.R, d, 30);
     }},
    {506, "506-Rejeição: Data de Saída menor que a Data de Emissão",
     [](const Contexto& c) {
       const int64_t d = ms(c.n.Ide.dSaiEnt);
       // The time of day counts too: an exit at 10:00 for a note issued at 10:05 on the same day
       // is refused.
       return d != 0 && d < ms(c.n.Ide.dEmi);
     }},
    {710, "710-Rejeição: NF-e com formato de DANFE inválido",
     [](const Contexto& c) { return c.n.Ide.tpImp == tiNFCe || c.n.Ide.tpImp == tiMsgEletronica; }},
    {711, "711-Rejeição: NF-e com contingência off-line", [](const Contexto& c) { return c.n.Ide.tpEmis == teOffLine; }},
    {254, "254-Rejeição: NF-e complementar não possui NF referenciada",
     [](const Contexto& c) { return c.n.Ide.finNFe == fnComplementar && c.n.Ide.NFref.Count() == 0; }},
    {255, "255-Rejeição: NF-e complementar possui mais de uma NF referenciada",
     [](const Contexto& c) { return c.n.Ide.finNFe == fnComplementar && c.n.Ide.NFref.Count() > 1; }},
    {269, "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada",
     [](const Contexto& c) {
       if (!complementarComUmaReferencia(c.n)) return false;
       const NFrefCollectionItem& r = c.n.Ide.NFref[0];
       const std::string& emit = c.n.Emit.CNPJCPF;
       // The reference may be to a note (RefNF) or to a producer's note (RefNFP), and the empty
       // one is skipped. Documents are compared as written, without reducing them to digits, so
       // both sides must be in the same form. A reference that fills neither field passes.
       return (!r.RefNF.CNPJ.empty() && r.RefNF.CNPJ != emit) || (!r.RefNFP.CNPJCPF.empty() && r.RefNFP.CNPJCPF != emit);
     }},
    {678, "678-Rejeição: NF referenciada com UF diferente da NF-e complementar",
     [](const Contexto& c) {
       if (!complementarComUmaReferencia(c.n)) return false;
       const NFrefCollectionItem& r = c.n.Ide.NFref[0];
       const int uf = codigoUF(c.n.Emit.EnderEmit.UF);
       // A number above zero marks the kind of reference that was filled in. The issuer's
       // abbreviation is turned into its IBGE code because the reference holds the state as a
       // number: an issuer in SP expects 35.
       return (r.RefNF.nNF > 0 && r.RefNF.cUF != uf) || (r.RefNFP.nNF > 0 && r.RefNFP.cUF != uf);
     }},
    {321, "321-Rejeição: NF-e devolução não possui NF referenciada",
     [](const Contexto& c) { return c.n.Ide.finNFe == fnDevolucao && c.n.Ide.NFref.Count() == 0; }},
    {794, "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio",
     [](const Contexto& c) { return c.n.Ide.indPres == pcEntregaDomicilio; }},
    {237, "237-Rejeição: CPF do destinatário inválido",
     [](const Contexto& c) {
       const size_t d = qtdDigitos(c.n.Dest.CNPJCPF);
       // No digits at all is allowed here, as for a buyer abroad; rule 721 asks for the document
       // when the operation is interstate. Longer documents are left to rule 208 in the common
       // table.
       return d > 0 && d <= 11 && !ValidarCPF(c.n.Dest.CNPJCPF);
     }},
    {721, "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF",
     [](const Contexto& c) { return c.n.Ide.idDest == doInterestadual && branco(c.n.Dest.CNPJCPF); }},
    {723, "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final",
     [](const Contexto& c) {
       // A foreign identification is accepted inside the state only for a final consumer. Without
       // that identification the row does not apply.
       return c.n.Ide.idDest == doInterna && !branco(c.n.Dest.idEstrangeiro) && c.n.Ide.indFinal != cfConsumidorFinal;
     }},
    {724, "724-Rejeição: NF-e sem o nome do destinatário", [](const Contexto& c) { return branco(c.n.Dest.xNome); }},
    {726, "726-Rejeição: NF-e sem a informação de endereço do destinatário",
     [](const Contexto& c) { return branco(c.n.Dest.EnderDest.xLgr); }},
    // Abroad the municipality is the code 9999999, as for the pick-up and delivery places.
    {509, "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior",
     [](const Contexto& c) { return c.n.Dest.EnderDest.UF == "EX" && c.n.Dest.EnderDest.cMun != 9999999; }},
    {727, "727-Rejeição: Operação com Exterior e UF diferente de EX",
     [](const Contexto& c) { return c.n.Ide.idDest == doExterior && c.n.Dest.EnderDest.UF != "EX"; }},
    {771, "771-Rejeição: Operação Interestadual e UF de destino com EX",
     [](const Contexto& c) { return c.n.Ide.idDest == doInterestadual && c.n.Dest.EnderDest.UF == "EX"; }},
    {773, "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial",
     [](const Contexto& c) {
       // A sale in person is let through: a buyer who lives in another state may take the goods at
       // the issuer's counter, and the operation is still internal.
       return c.n.Ide.idDest == doInterna && c.n.Dest.EnderDest.UF != c.n.Emit.EnderEmit.UF &&
              c.n.Ide.indPres != pcPresencial;
     }},
    {790, "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS",
     [](const Contexto& c) { return c.n.Ide.idDest == doExterior && c.n.Dest.indIEDest != inNaoContribuinte; }},
    // An export goes to a buyer abroad, who is never a contributor (790) and mostly buys for resale:
    // the authority does not ask it to be a final consumer.
    {696, "696-Rejeição: Operação com não contribuinte deve indicar operação com consumidor final",
     [](const Contexto& c) {
       return c.n.Dest.indIEDest == inNaoContribuinte && c.n.Ide.indFinal == cfNao && c.n.Ide.idDest != doExterior;
     }},
    {769, "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento",
     [](const Contexto& c) { return c.n.infNFe.Versao >= 4.0 && c.n.pag.Count() == 0; }},
    {768, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento",
     [](const Contexto& c) { return c.n.infNFe.Versao < 4.0 && c.n.pag.Count() > 0; }},
};

// Layout 4.00 or more.
constexpr Regra kNFe400[] = {
    {864,
     "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
     "referenciada",
     [](const Contexto& c) { return c.n.Ide.indPres == pcPresencialForaEstabelecimento && c.n.Ide.NFref.Count() == 0; }},
    {868, "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados",
     [](const Contexto& c) { return c.n.Ide.idDest == doInterestadual && comVeiculoOuReboque(c.n.Transp); }},
};

// Layout 4.00 or more, normal or complementary notes.
constexpr Regra kFatura[] = {
    {895, "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
     [](const Contexto& c) { return c.n.Cobr.Fat.vOrig < c.n.Cobr.Fat.vDesc; }},
    {896, "896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
     [](const Contexto& c) { return c.n.Cobr.Fat.vLiq != menos(c.n.Cobr.Fat.vOrig, c.n.Cobr.Fat.vDesc); }},
};

// Each parcel, after its value joined the running sum and before its due date becomes the previous.
constexpr Regra kParcela[] = {
    {857, "857-Rejeição: Número da parcela inválido ou não informado",
     [](const Contexto& c) { return c.parcela->nDup.empty(); }},
    {894, "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
     [](const Contexto& c) { return ms(c.parcela->dVenc) < msData(c.n.Ide.dEmi); }},
    {867,
     "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
     "anterior",
     // Instalments written out of date order are authorised: only a missing due date is refused.
     [](const Contexto& c) { return c.parcela->dVenc.date.isNull(); }},
};

// Must run after the last parcel has joined the running sum; evaluated earlier it would compare a
// partial sum and refuse a good invoice.
constexpr Regra kParcelasSoma[] = {
    {872, "872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura",
     [](const Contexto& c) {
       const Fat& f = c.n.Cobr.Fat;
       // Only a sum that falls short is refused. With an original value of 100, a discount of 10
       // and a net value of 90, parcels adding up to 90 or 95 pass and 89.99 fails. When the net
       // value is left at zero, the second comparison still holds the sum to 100 - 10. The count
       // test spares an invoice without parcels, whose sum of zero would otherwise fall short.
       return c.n.Cobr.Dup.Count() > 0 &&
              ((maiorQueZero(f.vLiq) && f.vLiq > c.somaParcelas) || c.somaParcelas < menos(f.vOrig, f.vDesc));
     }},
};

// Each authorised reader.
constexpr Regra kAutXML[] = {
    {325, "325-Rejeição: CPF autorizado para download inválido",
     [](const Contexto& c) {
       // Unlike the transporter's document in rule 543, a blank one is not excused: it has 0
       // digits and goes to the CPF check.
       return qtdDigitos(c.autorizado->CNPJCPF) <= 11 && !ValidarCPF(c.autorizado->CNPJCPF);
     }},
    {323, "323-Rejeição: CNPJ autorizado para download inválido",
     [](const Contexto& c) {
       // The complement of the row above: 11 digits or fewer is checked as a CPF and more as a
       // CNPJ, so each reader gets exactly one of the two checks.
       return qtdDigitos(c.autorizado->CNPJCPF) > 11 && !ValidarCNPJ(c.autorizado->CNPJCPF);
     }},
};

}  // namespace

// This and the functions below only hand out views of the constant tables. Which of them apply to
// a note, by model, layout and purpose, is for the caller to decide.
Tabela regrasNFCe() { return kNFCe; }
Tabela regrasNFe() { return kNFe; }
// The rows do not look at the version themselves, so the caller must have found layout 4.00 or
// more before running them.
Tabela regrasNFe400() { return kNFe400; }
Tabela regrasFatura() { return kFatura; }
// The rows dereference the visited parcel, so the context's pointer must be set before they run;
// outside the loop it is null.
Tabela regrasParcela() { return kParcela; }
Tabela regrasParcelasSoma() { return kParcelasSoma; }
// Needs the context to point at the authorised reader being visited, as both rows read its
// document without a null test.
Tabela regrasAutXML() { return kAutXML; }

}  // namespace fiscal::regras
