// The validator's frame: the order of the groups, the loops over items, batches, medicines,
// parcels, payments and authorised readers, the running sums and flags, the expected note total
// and the error text with its header.

#include "fiscal/component/rules/regras.h"
#include "platform/text.h"

namespace fiscal::regras {

using namespace fiscal::nfe;

namespace {

// One instance checks one note once: the sums, flags and error text build up in its members and
// nothing resets them. The context c_ is what the rule functions receive, so each loop points it
// at the current element before running a table and sets the pointer back to null afterwards.
class Validacao {
 public:
  Validacao(const NFe& nota, const ParametrosRegras& parametros) : c_(nota, parametros) {}

  // The order matters: item() fills the sums and flags that totais() turns into the expected
  // total, so the items must come first. A note whose model is neither 65 nor 55 still goes
  // through the common, item, total and payment rules.
  std::string executar() {
    const NFe& n = c_.n;
    rodar(regrasComuns());
    if (n.Ide.modelo == 65) {
      rodar(regrasNFCe());
    } else if (n.Ide.modelo == 55) {
      documentoNFe();
    }
    for (const autXMLCollectionItem& a : n.autXML) {
      c_.autorizado = &a;
      rodar(regrasAutXML());
    }
    c_.autorizado = nullptr;
    for (const DetCollectionItem& d : n.Det) item(d);
    c_.item = nullptr;
    totais();
    pagamentos();
    // Warnings alone leave this text empty, so the header never appears without an error under it.
    if (erros_.empty()) return erros_;
    return "Erro(s) nas Regras de negócios da nota: " + std::to_string(n.Ide.nNF) + "\r\n" + erros_;
  }
  const std::string& avisos() const { return avisos_; }

 private:
  // A text function takes precedence over the fixed message. It reads c_, so it has to run while
  // the context still points at the failing element.
  std::string mensagem(const Regra& r) const { return r.texto ? r.texto(c_) : std::string(r.mensagem); }
  bool soAviso(const Regra& r) const { return r.soAviso && r.soAviso(c_); }
  // A failing rule does not stop the table, so one run collects every failure. A failure that
  // soAviso accepts adds the rule's aviso text to the warnings and nothing to the errors.
  void rodar(Tabela t) {
    for (const Regra& r : t) {
      if (!r.falha(c_)) continue;
      if (soAviso(r)) avisos_.append(r.aviso).append("\r\n");
      else erros_.append(mensagem(r)).append("\r\n");
    }
  }
  // Item messages end with the item's number.
  void rodarItem(Tabela t) {
    // Only the number and the closing bracket are added here, so an item rule's text must itself
    // end with the opening part, as in "[nItem: ".
    for (const Regra& r : t) {
      if (!r.falha(c_)) continue;
      if (soAviso(r)) avisos_.append(r.aviso).append(nItem_).append("]\r\n");
      else erros_.append(mensagem(r)).append(nItem_).append("]\r\n");
    }
  }

  void documentoNFe() {
    const NFe& n = c_.n;
    rodar(regrasNFe());
    if (n.infNFe.Versao < 4.0) return;
    rodar(regrasNFe400());
    if (n.Ide.finNFe != fnNormal && n.Ide.finNFe != fnComplementar) return;
    rodar(regrasFatura());
    // The first parcel is given the emission date as its previous due date. The update after the
    // rules gives each later parcel the due date of the one before it.
    c_.vencimentoAnterior = msData(n.Ide.dEmi);
    for (const DupCollectionItem& d : n.Cobr.Dup) {
      c_.parcela = &d;
      // Added before the rules run, so they see a sum that includes the current parcel.
      somar(c_.somaParcelas, d.vDup);
      rodar(regrasParcela());
      c_.vencimentoAnterior = ms(d.dVenc);
    }
    c_.parcela = nullptr;
    rodar(regrasParcelasSoma());
  }

  void item(const DetCollectionItem& d) {
    const NFe& n = c_.n;
    const Prod& p = d.Prod;
    c_.item = &d;
    // Must be set before any item table runs; somarItem() also uses it to choose the sums this
    // item feeds.
    c_.servico = platform::trimmed(p.NCM) == "00" || !branco(d.Imposto.ISSQN.cListServ);
    nItem_ = std::to_string(p.nItem);

    rodarItem(regrasItemTodos());
    if (n.Ide.modelo == 65) rodarItem(regrasItemNFCe());
    rodarItem(regrasItem());
    if (n.Ide.modelo == 55) rodarItem(regrasItemNFe());
    if (n.infNFe.Versao >= 4.0) {
      rodarItem(regrasItem400());
      // Once set, the flag stays for the rest of the note. It changes after regrasItem400, so
      // those rules see only what earlier items set.
      if (!c_.combustivelOutraUF && !p.comb.UFcons.empty() && p.comb.UFcons != n.Emit.EnderEmit.UF)
        c_.combustivelOutraUF = true;
    }
    for (const RastroCollectionItem& r : p.rastro) {
      c_.lote = &r;
      rodarItem(regrasLote());
    }
    c_.lote = nullptr;
    for (const medCollectionItem& m : p.med) {
      c_.med = &m;
      rodarItem(regrasMedicamento());
    }
    c_.med = nullptr;
    rodarItem(regrasCombustivel());
    somarItem(d);
  }

  void somarItem(const DetCollectionItem& d) {
    const Prod& p = d.Prod;
    const Imposto& i = d.Imposto;
    Somas& s = c_.s;
    somar(s.vTotTrib, i.vTotTrib);
    somar(s.vFrete, p.vFrete);
    somar(s.vSeg, p.vSeg);
    somar(s.vOutro, p.vOutro);
    somar(s.vDesc, p.vDesc);
    somar(s.vII, i.II.vII);
    somar(s.vIPI, i.IPI.vIPI);
    somar(s.vIPIDevol, d.vIPIDevol);
    somar(s.vICMSDeson, i.ICMS.vICMSDeson);
    somar(c_.servico ? s.vPISServ : s.vPIS, i.PIS.vPIS);
    somar(c_.servico ? s.vCOFINSServ : s.vCOFINS, i.COFINS.vCOFINS);
    // Freight, insurance, discount and the other sums above count for every item; the ones below
    // count only for items marked as part of the note's total.
    if (p.IndTot == itSomaTotalNFe) {
      somar(s.vBC, i.ICMS.vBC);
      somar(s.vICMS, i.ICMS.vICMS);
      somar(s.vBCST, i.ICMS.vBCST);
      somar(s.vST, i.ICMS.vICMSST);
      somar(s.vFCP, i.ICMS.vFCP);
      somar(s.vFCPST, i.ICMS.vFCPST);
      somar(s.vFCPSTRet, i.ICMS.vFCPSTRet);
      somar(s.vICMSMonoReten, i.ICMS.vICMSMonoReten);
      if (i.PISST.indSomaPISST == ispPISSTCompoe) somar(s.vPISST, i.PISST.vPIS);
      if (i.COFINSST.indSomaCOFINSST == iscCOFINSSTCompoe) somar(s.vCOFINSST, i.COFINSST.vCOFINS);
      // A service item's value normally stays out, because totais() adds the note's own
      // ISSQNtot.vServ instead.
      if (!c_.servico || c_.n.Ide.finNFe == fnAjuste) somar(s.vProd, p.vProd);
    }
    if (p.veicProd.tpOP == toFaturamentoDireto) c_.faturamentoDireto = true;
    if (comecaCom(p.CFOP, "3")) c_.importacao = true;
  }

  void totais() {
    const Somas& s = c_.s;
    rodar(regrasUFConsumo());
    const Currency servicos = c_.n.Total.ISSQNtot.vServ;
    Currency total;
    for (Currency v : {s.vProd, s.vFrete, s.vSeg, s.vOutro, s.vII, s.vIPI, servicos, s.vPISST, s.vCOFINSST})
      somar(total, v);
    // With products 100, freight 10, ST 5 and discount 3, the expected total is 112; a single
    // direct-billing item in the note leaves the ST out and gives 107.
    if (!c_.faturamentoDireto)
      for (Currency v : {s.vST, s.vFCPST, s.vICMSMonoReten, s.vIPIDevol}) somar(total, v);
    c_.totalEsperado = menos(total, mais(s.vDesc, s.vICMSDeson));
    rodar(regrasTotais());
  }

  void pagamentos() {
    // Summed in a pass of its own, so that both payment tables see the complete total.
    for (const pagCollectionItem& p : c_.n.pag) somar(c_.totalPagamentos, p.vPag);
    rodar(regrasPagamento());
    for (const pagCollectionItem& p : c_.n.pag) {
      c_.pagamento = &p;
      rodar(regrasPagamentoCada());
    }
    c_.pagamento = nullptr;
  }

  Contexto c_;
  std::string erros_;
  std::string avisos_;
  std::string nItem_;
};

}  // namespace

std::string ValidarRegrasdeNegocios(const NFe& nota, const ParametrosRegras& parametros, std::string* avisos) {
  Validacao v(nota, parametros);
  std::string erros = v.executar();
  // Replaces the caller's text even when there are no warnings, so nothing from an earlier note
  // remains.
  if (avisos) *avisos = v.avisos();
  return erros;
}

}  // namespace fiscal::regras
