// The item's imposto group and its ICMS: the group chosen by the tax situation code (CST) or the
// Simples Nacional operation code (CSOSN), each variant written from one catalogue of ICMS amount
// fields and the recurring blocks the variants share (FCP, ST, FCP-ST, exemptions, partition,
// effective ICMS, Simples Nacional credit).

#include "fiscal/nfe/nfe_w_grupos.h"

#include <initializer_list>

#include "fiscal/vocabulary/validadores_campo.h"

namespace fiscal::nfe::nfew {

namespace {

// How an amount field of the ICMS groups is written: the writer's percentage kind, or a fixed one.
enum class Forma { Pct, De2, De4 };

// One catalogue entry describes an amount field once for the groups that use it. The value is a
// pointer to a member, so the same constant reads from any item's ICMS. The layout ID is left out
// because it varies with the group: vICMSDeson is N27a in CST 20 but N13a in CST 40.
struct CampoIcms {
  std::string_view tag;
  Forma forma;
  int min, max;  // sizes of the fixed kinds (a percentage takes the writer's own)
  std::string_view descricao;
  Currency ICMS::*valor;
};

// The one name gives the constant, the XML tag and the ICMS member. Renaming a member therefore
// means renaming its entry, and that changes the tag that is written.
#define CAMPO_ICMS(nome, forma, min, max, desc) constexpr CampoIcms k_##nome{#nome, Forma::forma, min, max, desc, &ICMS::nome}
// The zero sizes are placeholders: m() does not pass min and max on for a percentage.
CAMPO_ICMS(pRedBC, Pct, 0, 0, "Percentual da Redução de BC");
CAMPO_ICMS(vBC, De2, 1, 15, "Valor da BC do ICMS");
CAMPO_ICMS(pICMS, Pct, 0, 0, "Alíquota do imposto");
CAMPO_ICMS(vICMSOp, De2, 1, 15, "Valor do ICMS");
CAMPO_ICMS(pDif, Pct, 0, 0, "Percentual do diferimento");
CAMPO_ICMS(vICMSDif, De2, 1, 15, "Valor do ICMS");
CAMPO_ICMS(vICMS, De2, 1, 15, "Valor do ICMS");
CAMPO_ICMS(vBCFCP, De2, 1, 15, "Valor da Base de Cálculo do FCP");
CAMPO_ICMS(pFCP, Pct, 0, 0, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
CAMPO_ICMS(vFCP, De2, 1, 15, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
CAMPO_ICMS(pFCPDif, Pct, 0, 0, "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
CAMPO_ICMS(vFCPDif, De2, 1, 15, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
CAMPO_ICMS(vFCPEfet, De2, 1, 15, "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
CAMPO_ICMS(pMVAST, Pct, 0, 0, "Percentual da margem de valor Adicionado do ICMS ST");
CAMPO_ICMS(pRedBCST, Pct, 0, 0, "Percentual da Redução de BC do ICMS ST");
CAMPO_ICMS(vBCST, De2, 1, 15, "Valor da BC do ICMS ST");
CAMPO_ICMS(pICMSST, Pct, 0, 0, "Alíquota do imposto do ICMS ST");
CAMPO_ICMS(vICMSST, De2, 1, 15, "Valor do ICMS Substituição Tributaria");
CAMPO_ICMS(vBCFCPST, De2, 1, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária");
CAMPO_ICMS(pFCPST, Pct, 0, 0, "Percentual do FCP retido por Substituição Tributária");
CAMPO_ICMS(vFCPST, De2, 1, 15, "Valor do FCP retido por Substituição Tributária");
CAMPO_ICMS(pBCOp, Pct, 0, 0, "Percentual da BC operação própria");
CAMPO_ICMS(vBCSTRet, De2, 1, 15, "Valor da BC do ICMS ST Retido");
CAMPO_ICMS(pST, Pct, 0, 0, "Alíquota suportada pelo Consumidor Final");
CAMPO_ICMS(vICMSSubstituto, De2, 1, 15, "Valor do ICMS Substituto");
CAMPO_ICMS(vICMSSTRet, De2, 1, 15, "Valor do ICMS Substituição Tributaria Retido");
CAMPO_ICMS(vBCFCPSTRet, De2, 1, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária");
CAMPO_ICMS(pFCPSTRet, Pct, 0, 0, "Percentual do FCP retido anteriormente por Substituição Tributária");
CAMPO_ICMS(vFCPSTRet, De2, 1, 15, "Valor do FCP retido por Substituição Tributária");
CAMPO_ICMS(vICMSDeson, De2, 1, 15, "Valor do ICMS Desoneração");
CAMPO_ICMS(vICMSSTDeson, De2, 1, 15, "Valor do ICMS- ST desonerado");
CAMPO_ICMS(vBCSTDest, De2, 1, 15, "BC do ICMS ST da UF de destino");
CAMPO_ICMS(vICMSSTDest, De2, 1, 15, "BC do ICMS ST da UF de destino");
CAMPO_ICMS(pRedBCEfet, Pct, 0, 0, "Percentual de redução da base de cálculo efetiva");
CAMPO_ICMS(vBCEfet, De2, 1, 15, "Valor da base de cálculo efetiva");
CAMPO_ICMS(pICMSEfet, Pct, 0, 0, "Alíquota do ICMS efetiva");
CAMPO_ICMS(vICMSEfet, De2, 1, 15, "Valor do ICMS efetivo");
CAMPO_ICMS(pCredSN, Pct, 0, 0, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
CAMPO_ICMS(vCredICMSSN, De2, 1, 15,
           "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
CAMPO_ICMS(qBCMono, De4, 1, 15, "Quantidade tributada");
CAMPO_ICMS(adRemICMS, De4, 1, 5, "Alíquota ad rem do imposto");
CAMPO_ICMS(vICMSMono, De2, 1, 15, "Valor do ICMS próprio");
CAMPO_ICMS(qBCMonoReten, De4, 1, 15, "Quantidade tributada sujeita a retenção");
CAMPO_ICMS(adRemICMSReten, De4, 1, 5, "Alíquota ad rem do imposto com retenção ");
CAMPO_ICMS(vICMSMonoReten, De2, 1, 15, "Valor do ICMS com retenção");
// Unlike the other percentages of the catalogue, this one has a fixed two-place format with its
// own sizes, so the writer's percentage setting does not affect it.
CAMPO_ICMS(pRedAdRem, De2, 1, 5, "Percentual de redução do valor da alíquota adrem do ICMS");
CAMPO_ICMS(vICMSMonoOp, De2, 1, 15, "Valor do ICMS da operação");
CAMPO_ICMS(vICMSMonoDif, De2, 1, 15, "Valor do ICMS diferido");
CAMPO_ICMS(qBCMonoRet, De4, 1, 15, "Quantidade tributada retida anteriormente");
CAMPO_ICMS(adRemICMSRet, De4, 1, 5, "Alíquota ad rem do imposto retido anteriormente");
CAMPO_ICMS(vICMSMonoRet, De2, 1, 15, "Valor do ICMS retido anteriormente");
#undef CAMPO_ICMS

constexpr std::string_view kDescModBC = "Modalidade de determinação da BC do ICMS";
constexpr std::string_view kDescMotDes = "Motivo da desoneração do ICMS";

// Writes the ICMS group of one item.
class EscritorIcms {
 public:
  // Keeps references to the context and the ICMS data, so the object must not outlive either. The
  // layout gates are evaluated once here and hold for the whole group.
  EscritorIcms(ContextoNFeW& c, const ICMS& icms)
      : c_(c), icms_(icms), v2_(c.v(2.0)), v3_(c.v(3.0)), v310_(c.v(3.1)), v4_(c.v(4.0)) {}

  // The regime flag decides which code counts: with simples set, CSOSN picks the variant and CST
  // is ignored, and the other way round without it.
  void Escrever(TpcnCSTIcms CST, TpcnCSOSNIcms CSOSN, bool simples) {
    c_.G.wGrupo("ICMS", "N01");
    if (simples)
      grupoCSOSN(CSOSN);
    else
      grupoCST(CST);
    c_.G.wGrupo("/ICMS");
  }

 private:
  // --- fields -----------------------------------------------------------------------------------

  void m(const CampoIcms& f, std::string_view ID, int occ = kReq, std::string_view descricao = {}) {
    // Fields are required unless the caller says otherwise. A description passed in replaces the
    // catalogue's, for groups that word the same field differently.
    const std::string_view desc = descricao.empty() ? f.descricao : descricao;
    const Currency valor = icms_.*f.valor;
    switch (f.forma) {
      case Forma::Pct: c_.Pct(ID, f.tag, occ, valor, desc); break;
      case Forma::De2: c_.Campo(tcDe2, ID, f.tag, f.min, f.max, occ, valor, desc); break;
      case Forma::De4: c_.Campo(tcDe4, ID, f.tag, f.min, f.max, occ, valor, desc); break;
    }
  }
  void codigo(std::string_view ID, std::string_view TAG, int min, int max, int occ, const std::string& valor,
              std::string_view descricao) {
    c_.Campo(tcStr, ID, TAG, min, max, occ, valor, descricao);
  }
  // True when at least one amount is above zero; zero and negative amounts do not count. The
  // optional blocks use it to decide whether they are written at all: {0, 0, 0.01} opens a block,
  // {0, 0, 0} leaves it out.
  static bool algum(std::initializer_list<Currency> valores) {
    for (Currency v : valores)
      if (v > Currency()) return true;
    return false;
  }
  void modBC() { codigo("N13", "modBC", 1, 1, kReq, modBCToStr(icms_.modBC), kDescModBC); }

  // --- recurring blocks -------------------------------------------------------------------------

  bool temFCP() const { return algum({icms_.vBCFCP, icms_.pFCP, icms_.vFCP}); }
  bool temFCPST() const { return algum({icms_.vBCFCPST, icms_.pFCPST, icms_.vFCPST}); }
  // Writes the three FCP fields or none. A rate of 2 with base and amount at zero still gives all
  // three, as the set has to be complete. The IDs are parameters because they depend on the group.
  void FCP(std::string_view a, std::string_view b, std::string_view cc) {
    if (!temFCP()) return;
    m(k_vBCFCP, a);
    m(k_pFCP, b);
    m(k_vFCP, cc);
  }
  // Writes the ST block without any test, so the caller decides whether it belongs in the group.
  // Margin and base reduction are optional, the rest is required.
  void ST() {
    codigo("N18", "modBCST", 1, 1, kReq, modBCSTToStr(icms_.modBCST), "Modalidade de determinação da BC do ICMS ST");
    m(k_pMVAST, "N19", kOpt);
    m(k_pRedBCST, "N20", kOpt);
    m(k_vBCST, "N21");
    m(k_pICMSST, "N22");
    m(k_vICMSST, "N23");
  }
  void FCPST() {
    if (!temFCPST()) return;
    m(k_vBCFCPST, "N23a");
    m(k_pFCPST, "N23b");
    m(k_vFCPST, "N23d");
  }
  // The exempted amount alone opens the block, so a reason code with a zero amount is not written.
  // The deduction indicator is added from 4.00 on.
  void DESON(std::string_view a, std::string_view b, std::string_view cc) {
    if (!algum({icms_.vICMSDeson})) return;
    m(k_vICMSDeson, a);
    codigo(b, "motDesICMS", 1, 2, kReq, motDesICMSToStr(icms_.motDesICMS), kDescMotDes);
    if (v4_) codigo(cc, "indDeduzDeson", 1, 1, kOpt, TIndicadorExToStr(icms_.indDeduzDeson), "");
  }
  // The ST counterpart of DESON, with fixed IDs and no deduction indicator. Its callers apply the
  // 4.00 gate.
  void STDESON() {
    if (!algum({icms_.vICMSSTDeson})) return;
    m(k_vICMSSTDeson, "N33a");
    codigo("N33b", "motDesICMSST", 1, 2, kReq, motDesICMSToStr(icms_.motDesICMSST), "Motivo da desoneração do ICMS- ST");
  }
  // Both fields close every partition group (ICMSPart), zero or empty: an empty or unknown UF
  // cannot make the group and raises its alert.
  void PARTILHA() {
    constexpr std::string_view descUFST = "UF para qual é devido o ICMS ST";
    m(k_pBCOp, "N25");
    codigo("N24", "UFST", 2, 2, kReq, icms_.UFST, descUFST);
    // Only a filled-in UF is looked up here. An empty one is left to the required field just
    // written.
    if (!icms_.UFST.empty() && !fiscal::ValidarUF(icms_.UFST))
      c_.Alerta("N24", "UFST", descUFST, ERR_MSG_INVALIDO);
  }
  void EFET() {
    // The effective ICMS goes out when one of its four amounts is set, or when the sale is to a
    // final consumer and the option for rejection 906 forces it. In the forced case the four
    // fields are written even if they are zero.
    if (!algum({icms_.pRedBCEfet, icms_.vBCEfet, icms_.pICMSEfet, icms_.vICMSEfet}) &&
        !(c_.nfe.Ide.indFinal == cfConsumidorFinal && c_.Forcar(c_.Opcoes.ForcarGerarTagRejeicao906)))
      return;
    m(k_pRedBCEfet, "N34");
    m(k_vBCEfet, "N35");
    m(k_pICMSEfet, "N36");
    m(k_vICMSEfet, "N37");
  }
  // Has no test of its own: CSOSN 101 and 201 always write the credit, while CSOSN 900 checks the
  // rate before calling.
  void CRED() {
    m(k_pCredSN, "N29");
    m(k_vCredICMSSN, "N30");
  }
  bool forcar938() const { return c_.Forcar(c_.Opcoes.ForcarGerarTagRejeicao938); }
  // The option for rejection 938 turns the optional fields that use this into required ones. In
  // retido it also opens the block when every amount is zero.
  int occ938() const { return forcar938() ? kReq : kOpt; }
  // The ST retained earlier (CST 60 and CSOSN 500).
  void retido(std::string_view idPST) {
    // One amount above zero is enough for the whole block. With only vBCSTRet at 100.00, the ST
    // amount vICMSSTRet still follows as a required field.
    if (!algum({icms_.vBCSTRet, icms_.pST, icms_.vICMSSubstituto, icms_.vICMSSTRet}) && !forcar938()) return;
    m(k_vBCSTRet, "N26");
    if (v4_) {
      m(k_pST, idPST);
      m(k_vICMSSubstituto, "N26b", occ938());
    }
    m(k_vICMSSTRet, "N27");
  }
  // The base has a different ID in each caller, N23a for CST 60 and N27a for CSOSN 500; the other
  // two IDs are the same. Callers apply the 4.00 gate.
  void FCPSTRet(std::string_view idBase) {
    if (!algum({icms_.vBCFCPSTRet, icms_.pFCPSTRet, icms_.vFCPSTRet})) return;
    m(k_vBCFCPSTRet, idBase);
    m(k_pFCPSTRet, "N27b");
    m(k_vFCPSTRet, "N27d");
  }

  // --- CST variants -----------------------------------------------------------------------------

  void grupoCST(TpcnCSTIcms CST) {
    // The group name does not always repeat the code: cst41 is written in ICMS40 and cstPart10 in
    // ICMSPart, while the CST field inside keeps the real code. The name is stored so that the
    // closing tag matches the opening one.
    const std::string nome = "ICMS" + BuscaTag(CST, c_.Versao);
    c_.G.wGrupo(nome, "N" + CSTICMSToStrTagPos(CST));
    codigo("N11", "orig", 1, 1, kReq, OrigToStr(icms_.orig), "Origem da mercadoria");
    codigo("N12", "CST", 2, 2, kReq, CSTICMSToStr(CST), "Código da situação tributária ");
    // Codes that share a group share a writer. A new code needs a case here and a suffix in
    // BuscaTag.
    switch (CST) {
      case cst00: cst00_(); break;
      case cst10:
      case cstPart10: cst10_(CST == cstPart10); break;
      case cst20: cst20_(); break;
      case cst30: cst30_(); break;
      case cst40:
      case cst41:
      case cst50: cst40_(); break;
      case cst51: cst51_(); break;
      case cst60: cst60_(); break;
      case cst70: cst70_(); break;
      case cst90: cst90_(); break;
      case cstPart90: cstPart90_(); break;
      case cstRep41:
      case cstRep60: cstRep_(); break;
      case cst02: cst02_(); break;
      case cst15: cst15_(); break;
      case cst53: cst53_(); break;
      case cst61: cst61_(); break;
      default: break;  // nothing after orig and CST
    }
    c_.G.wGrupo("/" + nome);
  }

  void cst00_() {
    modBC();
    m(k_vBC, "N15");
    m(k_pICMS, "N16");
    m(k_vICMS, "N17");
    // This group has no FCP base, so it does not use FCP(). A base set without rate or amount does
    // not open the pair.
    if (v4_ && algum({icms_.pFCP, icms_.vFCP})) {
      m(k_pFCP, "N17b");
      m(k_vFCP, "N17c");
    }
  }

  // The partition group (ICMSPart) takes its base reduction with four places, as the layout does.
  void cst10_(bool partilha) {
    // Serves both CST 10 and its partition form. The partition adds the optional base reduction
    // and the closing PARTILHA block, and leaves out the operation's own FCP and the ST exemption.
    modBC();
    m(k_vBC, "N15");
    if (partilha) m(k_pRedBC, "N14", kOpt);
    m(k_pICMS, "N16");
    m(k_vICMS, "N17");
    if (!partilha && v4_) FCP("N17a", "N17b", "N17c");
    ST();
    if (v4_) FCPST();
    if (partilha) PARTILHA();
    if (!partilha && v4_) STDESON();
  }

  void cst20_() {
    modBC();
    m(k_pRedBC, "N14");
    m(k_vBC, "N15");
    m(k_pICMS, "N16");
    m(k_vICMS, "N17");
    if (v4_) FCP("N17a", "N17b", "N17c");
    if (v310_) DESON("N27a", "N28", "N28b");
  }

  // There is no ICMS of the operation itself here, so the group starts directly with the ST block.
  void cst30_() {
    ST();
    if (v4_) FCPST();
    if (v310_) DESON("N27a", "N28", "N28b");
  }

  void cst40_() {
    // From 3.10 on the group holds just the exemption block, and nothing at all if no amount is
    // exempted. Before that, the amount was carried in vICMS and the reason had a single digit.
    if (v310_) {
      DESON("N13a", "N13b", "N13c");
      return;
    }
    m(k_vICMS, "N17", kOpt);
    if (algum({icms_.vICMS})) codigo("N28", "motDesICMS", 1, 1, kOpt, motDesICMSToStr(icms_.motDesICMS), kDescMotDes);
  }

  void cst51_() {
    // Deferral may come without a calculation basis, so dbiNenhum leaves modBC out. The amounts
    // below are written as the tree holds them; the deferred part is not computed or compared with
    // vICMSOp here.
    if (icms_.modBC != dbiNenhum) modBC();
    m(k_pRedBC, "N14");
    codigo("N14a", "cBenefRBC", 8, 10, kOpt, icms_.cBenefRBC,
           "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.");
    m(k_vBC, "N15");
    m(k_pICMS, "N16");
    m(k_vICMSOp, "N16a");
    m(k_pDif, "N16b");
    m(k_vICMSDif, "N16c");
    m(k_vICMS, "N17");
    if (!v4_) return;
    FCP("N17a", "N17b", "N17c");
    // Tested separately from the FCP set above, so the deferred FCP can appear without it and the
    // reverse.
    if (algum({icms_.pFCPDif, icms_.vFCPDif, icms_.vFCPEfet})) {
      m(k_pFCPDif, "N17d");
      m(k_vFCPDif, "N17e");
      m(k_vFCPEfet, "N17f", kOpt);
    }
  }

  void cst60_() {
    // Before layout 2.00 the retained ST travels in the ordinary vBCST and vICMSST fields. From
    // 2.00 on it has fields of its own, written by retido.
    if (!v2_) {
      m(k_vBCST, "N21");
      m(k_vICMSST, "N23");
      return;
    }
    retido("N26a");
    if (v4_) {
      FCPSTRet("N23a");
      EFET();
    }
  }

  // Combines the reduced own ICMS of CST 20 with the ST block of CST 10. The own FCP has to
  // precede ST() and the FCP-ST has to follow it.
  void cst70_() {
    modBC();
    m(k_pRedBC, "N14");
    m(k_vBC, "N15");
    m(k_pICMS, "N16");
    m(k_vICMS, "N17");
    if (v4_) FCP("N23a", "N23b", "N23d");
    ST();
    if (v4_) FCPST();
    if (v3_) DESON("N27a", "N28", "N28b");
    if (v4_) STDESON();
  }

  // The operation's own ICMS of CST 90 and CSOSN 900, when any of its amounts is set. The layout
  // nests the FCP set inside it, so an FCP alone brings the own ICMS fields along, zero where zero.
  void proprio(bool comFCP) {
    // Settled before the early return because an FCP alone must open the block. With vBC and vICMS
    // at zero and vFCP at 2.00, CST 90 writes the whole block, while CSOSN 900 passes false and
    // writes nothing.
    const bool fcp = comFCP && v4_ && temFCP();
    if (!algum({icms_.vBC, icms_.vICMS}) && !fcp) return;
    modBC();
    m(k_vBC, "N15");
    m(k_pRedBC, "N14", kOpt);
    m(k_pICMS, "N16");
    m(k_vICMS, "N17");
    if (fcp) FCP("N17a", "N17b", "N17c");
  }
  // The optional ST of CST 90 and CSOSN 900, likewise holding the FCP-ST set.
  void STopcional() {
    // Base, amount or an FCP-ST value opens the ST. A margin or a rate alone does not.
    const bool fcpst = v4_ && temFCPST();
    if (!algum({icms_.vBCST, icms_.vICMSST}) && !fcpst) return;
    ST();
    if (fcpst) FCPST();
  }

  // Once a block is written all its fields are written: the layout takes the FCP and FCP-ST
  // fields only as complete sets.
  void cst90_() {
    // The four blocks are independent of each other. If none has an amount, the group holds just
    // orig and CST.
    proprio(true);
    STopcional();
    if (v310_) DESON("N27a", "N28", "N28b");
    if (v4_) STDESON();
  }

  // The partition group (ICMSPart) always holds the operation's ICMS and its ST, zero or not.
  void cstPart90_() {
    // Writes the same sequence as cst10_(true), so a change to the partition group has to be made
    // in both places.
    modBC();
    m(k_vBC, "N15");
    m(k_pRedBC, "N14", kOpt);
    m(k_pICMS, "N16");
    m(k_vICMS, "N17");
    ST();
    if (v4_) FCPST();
    PARTILHA();
  }

  // cstRep41 and cstRep60: the ST retained in the origin state and passed on (ICMSST).
  void cstRep_() {
    // The ST amounts are required here even at zero, with no opening test as in retido.
    // Descriptions are passed in because this group words the fields in its own way.
    m(k_vBCSTRet, "N26", kReq, "BC do ICMS ST retido");
    if (v4_) {
      m(k_pST, "N26a", occ938());
      m(k_vICMSSubstituto, "N26b", occ938());
    }
    m(k_vICMSSTRet, "N27");
    // Does not go through FCPSTRet because the amount has another ID here, N27c instead of N27d,
    // and the descriptions differ.
    if (algum({icms_.vBCFCPSTRet, icms_.pFCPSTRet, icms_.vFCPSTRet})) {
      m(k_vBCFCPSTRet, "N27a", kReq, "Valor da Base de Cálculo do FCP");
      m(k_pFCPSTRet, "N27b", kReq, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
      m(k_vFCPSTRet, "N27c", kReq, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    }
    m(k_vBCSTDest, "N31");
    m(k_vICMSSTDest, "N32");
    EFET();
  }

  // Single-phase fuel taxation (NT 2023.001).
  void cst02_() {
    // The three fields are always written. cst15_ begins with this same set, so a change here
    // reaches CST 15 too.
    m(k_qBCMono, "N15");
    m(k_adRemICMS, "N15");
    m(k_vICMSMono, "N17");
  }
  void cst15_() {
    cst02_();
    m(k_qBCMonoReten, "N15");
    m(k_adRemICMSReten, "N15");
    m(k_vICMSMonoReten, "N17");
    // The reduction and its reason go together: a zero reduction leaves both out, so a reason on
    // its own is not written.
    if (icms_.pRedAdRem != Currency()) {
      m(k_pRedAdRem, "N17");
      codigo("N33b", "motRedAdRem", 1, 1, kReq, motRedAdRemToStr(icms_.motRedAdRem), "Motivo da redução do adrem");
    }
  }
  void cst53_() {
    m(k_qBCMono, "N15");
    m(k_adRemICMS, "N15", kOpt);
    m(k_vICMSMonoOp, "N17", kOpt);
    // Written directly because the catalogue holds pDif as a percentage, while this group takes it
    // with four fixed places. Only the description is borrowed from the catalogue.
    c_.Campo(tcDe4, "N17", "pDif", 1, 15, kOpt, icms_.pDif, k_pDif.descricao);
    m(k_vICMSMonoDif, "N17", kOpt);
    m(k_vICMSMono, "N17", kOpt);
  }
  void cst61_() {
    m(k_qBCMonoRet, "N15");
    m(k_adRemICMSRet, "N15");
    m(k_vICMSMonoRet, "N17");
  }

  // --- CSOSN variants ---------------------------------------------------------------------------

  void grupoCSOSN(TpcnCSOSNIcms CSOSN) {
    const std::string nome = "ICMSSN" + CSOSNToStrTagPos(CSOSN);
    c_.G.wGrupo(nome, "N" + CSOSNToStrID(CSOSN));
    // For these codes the origin is optional; for 101, 201, 202, 203 and 500 it is required.
    const bool origOpcional = CSOSN == csosn102 || CSOSN == csosn103 || CSOSN == csosn300 ||
                              CSOSN == csosn400 || CSOSN == csosn900;
    codigo("N11", "orig", 1, 1, origOpcional ? kOpt : kReq, OrigToStr(icms_.orig), "Origem da mercadoria");
    codigo("N12a", "CSOSN", 3, 3, kReq, CSOSNIcmsToStr(CSOSN), "Código de Situação da Operação – Simples Nacional");
    // CSOSN 201 is the same as 202 and 203 plus the credit at the end. Codes 102, 103, 300 and 400
    // have no case and end after the CSOSN field.
    switch (CSOSN) {
      case csosn101: CRED(); break;
      case csosn201:
        ST();
        if (v4_) FCPST();
        CRED();
        break;
      case csosn202:
      case csosn203:
        ST();
        if (v4_) FCPST();
        break;
      case csosn500:
        retido("N26.1");
        if (v4_) {
          FCPSTRet("N27a");
          EFET();
        }
        break;
      case csosn900: csosn900_(); break;
      default: break;  // nothing after orig and CSOSN
    }
    c_.G.wGrupo("/" + nome);
  }

  void csosn900_() {
    proprio(false);
    STopcional();
    // The rate decides: a credit amount with a zero rate is not written.
    if (algum({icms_.pCredSN})) CRED();
  }

  ContextoNFeW& c_;
  const ICMS& icms_;
  const bool v2_, v3_, v310_, v4_;
};

}  // namespace

// The version matters for cstRep60 alone: at 3.10 it gives "60" and the group ICMS60, at 4.00 it
// gives "ST" and ICMSST.
std::string BuscaTag(TpcnCSTIcms CST, double versao) {
  switch (CST) {
    case cst00: return "00";
    case cst10: return "10";
    case cst20: return "20";
    case cst30: return "30";
    case cst40:
    case cst41:
    case cst50: return "40";
    case cst51: return "51";
    case cst60: return "60";
    case cst70: return "70";
    // cst80 and cst81 have a suffix here but no case in grupoCST, so their groups close after orig
    // and CST.
    case cst80: return "80";
    case cst81: return "81";
    case cst90: return "90";
    case cstPart10:
    case cstPart90: return "Part";
    case cstRep41: return "ST";
    case cstRep60: return versao < 4.0 ? "60" : "ST";
    case cst02: return "02";
    case cst15: return "15";
    case cst53: return "53";
    case cst61: return "61";
    default: return "";
  }
}

// Picks the code table from the issuer's regime. A MEI issuer with cst00 gets the group of its
// CSOSN, while the same issuer with cst61 gets ICMS61.
void GerarDetImpostoICMS(ContextoNFeW& c, int i) {
  const ICMS& icms = c.nfe.Det[i].Imposto.ICMS;
  // Single-phase fuel codes take their CST group whatever the issuer's regime.
  const bool monofasico = icms.CST == cst02 || icms.CST == cst15 || icms.CST == cst53 || icms.CST == cst61;
  const TpcnCRT crt = c.nfe.Emit.CRT;
  const bool simples = !monofasico && (crt == crtSimplesNacional || crt == crtMEI);
  EscritorIcms(c, icms).Escrever(icms.CST, icms.CSOSN, simples);
}

// Writes the taxes of one item in layout order. A service item has ISSQN in place of ICMS and
// import tax, and both kinds go on to PIS and COFINS.
void GerarDetImposto(ContextoNFeW& c, int i) {
  const Imposto& imp = c.nfe.Det[i].Imposto;
  c.G.wGrupo("imposto", "M01");
  c.Campo(tcDe2, "M02", "vTotTrib", 1, 15, kOpt, imp.vTotTrib, "Valor Aproximado Total de Tributos");
  // An item is a service when its ISSQN situation is set or, in versions above 3.0, when it has a
  // service list code. The comparison is strict, so at exactly 3.0 the list code alone does not
  // count.
  const bool servico = imp.ISSQN.cSitTrib != ISSQNcSitTribVazio || (c.Versao > 3.0 && !imp.ISSQN.cListServ.empty());
  if (servico) {
    // For services IPI is written from 3.00 on, and it must come before ISSQN.
    if (c.v(3.0)) GerarDetImpostoIPI(c, i);
    GerarDetImpostoISSQN(c, i);
  } else {
    GerarDetImpostoICMS(c, i);
    GerarDetImpostoIPI(c, i);
    GerarDetImpostoII(c, i);
  }
  GerarDetImpostoPIS(c, i);
  GerarDetImpostoPISST(c, i);
  GerarDetImpostoCOFINS(c, i);
  GerarDetImpostoCOFINSST(c, i);
  // The interstate share percentage alone decides on this group. Other ICMSUFDest values are not
  // written while it is zero.
  if (imp.ICMSUFDest.pICMSInterPart > Currency()) GerarDetImpostoICMSUFDest(c, i);
  c.G.wGrupo("/imposto");
}

}  // namespace fiscal::nfe::nfew
