// Item groups of the NF-e writer: det and its product (prod) with the NVE codes, presumed credits,
// import declarations, export details and batches. The goods-specific groups are in
// nfe_w_prod_especifico.cpp, the taxes in nfe_w_icms.cpp and nfe_w_tributos.cpp.

#include <vector>

#include "fiscal/nfe/auxiliar.h"
#include "fiscal/nfe/nfe_w_grupos.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "platform/text.h"

namespace fiscal::nfe::nfew {

namespace {

constexpr std::string_view kDescDrawback = "Número do Drawback";
// A real code never equals this text, so gerarGTIN can tell "no barcode" apart from a code that
// must be checked.
constexpr std::string_view kSemGTIN = "SEM GTIN";
constexpr std::string_view kHomologacaoProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// From layout 4.00 on a blank barcode is written, and kept in the tree, as "SEM GTIN".
void semGTIN(const ContextoNFeW& c, std::string& codigo) {
  // Runs just before each of the two barcodes is written, so from 4.00 on gerarGTIN sees either a
  // code or the literal. The argument is a reference into the tree, so the replacement outlives
  // the call. In earlier layouts a blank code stays as it is.
  if (c.v(4.0) && vazioAparado(codigo)) codigo = kSemGTIN;
}

// Writes the barcode first and checks it afterwards, so a bad code is still in the XML next to its
// alert. The text returned by ValidarGTIN is used as the alert message.
void gerarGTIN(ContextoNFeW& c, std::string_view ID, std::string_view TAG, const std::string& codigo,
               std::string_view descricao) {
  c.Campo(tcStr, ID, TAG, 0, 14, kReq, codigo, descricao);
  // An empty code can still get here in layouts before 4.00. Neither it nor "SEM GTIN" is a number
  // that could be validated, so both skip the check.
  if (!codigo.empty() && codigo != kSemGTIN) c.Alerta(ID, TAG, descricao, FyxoValidador::ValidarGTIN(codigo));
}

// Shared by the import additions (I29a) and the export details (I51), which is why the ID is a
// parameter. A blank number is simply absent and raises nothing. The check runs on the trimmed
// text, so surrounding spaces alone do not cause an alert.
void gerarNDraw(ContextoNFeW& c, std::string_view ID, const std::string& nDraw) {
  c.Str(ID, "nDraw", 1, 20, kOpt, nDraw, kDescDrawback);
  if (!vazioAparado(nDraw) && !fiscal::ValidaDrawback(platform::trim(nDraw)))
    c.Alerta(ID, "nDraw", kDescDrawback, ERR_MSG_INVALIDO);
}

// The layout takes at most one of the goods-specific groups of a product: a vehicle, medicines,
// firearms, a fuel or the RECOPI number. Given several, every one is still written (the XML stays
// complete) and the alert names those that clash.
void conferirProdutoEspecifico(ContextoNFeW& c, const Prod& p) {
  // One candidate group, with its ID and tag for the alert and whether the product carries it.
  struct Grupo {
    std::string_view ID, TAG;
    bool presente;
  };
  // Presence is read from one telling value per group: a non-blank chassis or RECOPI number, a
  // non-empty list, or an ANP code above zero. The rows stand in layout order, and the alert lists
  // the groups in that order.
  const Grupo grupos[] = {
      {"J01", "veicProd", !vazioAparado(p.veicProd.chassi)},
      {"K01", "med", !p.med.empty()},
      {"L01", "arma", !p.arma.empty()},
      {"LA01", "comb", p.comb.cProdANP > 0},
      {"LB01", "nRECOPI", !vazioAparado(p.nRECOPI)},
  };
  // Holds pointers into the local array above, which lives until the function returns.
  std::vector<const Grupo*> presentes;
  for (const Grupo& g : grupos)
    if (g.presente) presentes.push_back(&g);
  if (presentes.size() < 2) return;
  // IDs and tags joined by "-" as the alerts of a pair of fields are; "<a>, <b> e <c>" in the text.
  std::string ids, tags, nomes;
  // With a vehicle and a fuel the strings become "J01-LA01", "veicProd-comb" and "<veicProd> e
  // <comb>". With medicines as well, the names read "<veicProd>, <med> e <comb>", because " e "
  // goes only before the last one.
  for (size_t k = 0; k < presentes.size(); ++k) {
    const bool primeiro = k == 0;
    ids += (primeiro ? "" : "-") + std::string(presentes[k]->ID);
    tags += (primeiro ? "" : "-") + std::string(presentes[k]->TAG);
    nomes += primeiro ? "" : k + 1 == presentes.size() ? " e " : ", ";
    nomes += "<" + std::string(presentes[k]->TAG) + ">";
  }
  c.Alerta(ids, tags, "Informações específicas de produtos e serviços",
           "As TAG " + nomes + " não podem ser informadas em conjunto");
}

// Writes one addition of an import declaration. It must run while the DI group is open, as
// GerarDetProdDI does, because adi is nested there.
void gerarAdi(ContextoNFeW& c, const AdiCollectionItem& a) {
  c.G.wGrupo("adi", "I25");
  c.Campo(tcInt, "I26", "nAdicao", 1, 3, kOpt, a.nAdicao, "Numero da Adição");
  c.Campo(tcInt, "I27", "nSeqAdic", 1, 5, kReq, a.nSeqAdi, "Numero seqüencial do item dentro da adição");
  c.Str("I28", "cFabricante", 1, 60, kReq, a.cFabricante, "Fabricante");
  c.Campo(tcDe2, "I29", "vDescDI", 0, 15, kOpt, a.vDescDI, "Valor do desconto do item da DI – adição");
  gerarNDraw(c, "I29a", a.nDraw);
  c.G.wGrupo("/adi");
}

}  // namespace

// Writes the det groups in list order. The index i is handed to the item writers, which fetch the
// item from the tree again.
void GerarDet(ContextoNFeW& c) {
  std::string tag;
  for (int i = 0; i < c.nfe.Det.Count(); ++i) {
    const DetCollectionItem& d = c.nfe.Det[i];
    tag.assign("det");
    // The attribute comes from the number stored in the product, not from the loop index, so
    // numbering the items is the job of whoever fills the tree.
    tag += AtributoXML("nItem", std::to_string(d.Prod.nItem));
    c.G.wGrupo(tag, "H01");
    GerarDetProd(c, i);
    // GerarDetProd opens groups under IDs of its own. The level ID is put back to H01 here, and
    // again after the later nested writers, so that what follows belongs to det again.
    c.G.IDNivel = "H01";
    GerarDetImposto(c, i);
    c.G.IDNivel = "H01";
    // The returned-goods group is left out when the returned percentage is zero or negative.
    if (d.pDevol > Currency()) {
      GerarDetDevol(c, i);
      c.G.IDNivel = "H01";
    }
    c.Str("V01", "infAdProd", 1, 500, kOpt, d.infAdProd, "Informações adicionais do Produto");
    GerarDetObsItem(c, i);
    c.G.IDNivel = "H01";
    c.G.wGrupo("/det");
  }
  // The count is checked after the loop, so items beyond 990 are still written and the limit does
  // not cut the XML short.
  c.Ocorrencias("H02", "nItem", kDescItem, c.nfe.Det.Count(), 990);
}

// Writes the prod group in layout order, so the order of the calls is the order of the elements
// and a new field must go in at its layout position. The product is taken by non-const reference
// because semGTIN may change its two barcodes.
void GerarDetProd(ContextoNFeW& c, int i) {
  DetCollectionItem& d = c.nfe.Det[i];
  Prod& p = d.Prod;
  const Ide& ide = c.nfe.Ide;
  semGTIN(c, p.cEAN);

  c.G.wGrupo("prod", "I01");
  c.Str("I02", "cProd", 1, 60, kReq, p.cProd, "Código do produto ou serviço");
  gerarGTIN(c, "I03", "cEAN", p.cEAN, "Código de Barra do Item");
  c.Str("I03a", "cBarra", 3, 30, kOpt, p.cBarra, "Código de Barras próprio ou de terceiros");
  // In the test environment, the item numbered 1 of a model 65 document goes out with the fixed
  // notice as its description. Other items keep their own text, and the tree is not changed, as
  // only the written value differs.
  const bool homologacaoNFCe = p.nItem == 1 && ide.modelo == 65 && ide.tpAmb == taHomologacao;
  c.Str("I04", "xProd", 1, 120, kReq, homologacaoNFCe ? kHomologacaoProd : std::string_view(p.xProd),
        "Descrição do Produto ou Serviço");
  c.Str("I05", "NCM", 2, 8, c.v(2.0) ? kReq : kOpt, p.NCM, "Código NCM");
  // Only digits are counted, and 2 or 8 of them pass. "8471.30.12" counts as 8, while "8471"
  // counts as 4 and raises the alert. An empty NCM counts as 0 and raises it too, even where the
  // field is optional.
  const size_t digitosNCM = platform::onlyDigits(p.NCM).size();
  if (digitosNCM != 2 && digitosNCM != 8) c.Alerta("I05", "NCM", "Código NCM", ERR_MSG_INVALIDO);
  GerarDetProdNVE(c, i);

  constexpr std::string_view descCEST = "Código Identificador da Substitução Tributária";
  const std::string CEST = platform::onlyDigits(p.CEST);
  // From 4.00 on the CEST has the ID I05c and brings companion fields with it. Earlier layouts
  // have just the optional code, under I05w.
  if (c.v(4.0)) {
    // The scale indicator and the manufacturer's CNPJ qualify the CEST, so without any CEST digits
    // they are dropped even when filled in. cBenef and the presumed credits below do not depend on
    // it.
    if (!CEST.empty()) {
      c.Campo(tcStr, "I05c", "CEST", 7, 7, kReq, CEST, descCEST);
      c.Campo(tcStr, "I05d", "indEscala", 1, 1, kOpt, IndEscalaToStr(p.indEscala), "Indicador de Escala de Produção");
      c.Campo(tcStr, "I05e", "CNPJFab", 14, 14, kOpt, p.CNPJFab, "CNPJ do Fabricante da Mercadoria");
    }
    c.Campo(tcStr, "I05f", "cBenef", 8, 10, kOpt, p.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
    GerarDetProdgCred(c, i);
  } else {
    c.Campo(tcStr, "I05w", "CEST", 7, 7, kOpt, CEST, descCEST);
  }

  c.Campo(tcStr, "I06", "EXTIPI", 2, 3, kOpt, p.EXTIPI, "EX_TIPI");
  // Punctuation is removed first, so "5.102" is written as "5102" and fits the fixed size of 4.
  c.Campo(tcEsp, "I08", "CFOP", 4, 4, kReq, platform::onlyDigits(p.CFOP), "CFOP");
  c.Str("I09", "uCom", 1, 6, kReq, p.uCom, "Unidade Comercial");
  c.Campo(tcDe4, "I10", "qCom", 0, 15, kReq, p.qCom, "Quantidade Comercial");
  // The context chooses the decimal format of the unit price, here and for vUnTrib below, so both
  // follow the same setting. The quantities keep their fixed four-place kind.
  c.Campo(c.FormatoValor10ou4, "I10a", "vUnCom", 0, 21, kReq, p.vUnCom, "Valor Unitário de Comercialização");
  c.Campo(tcDe2, "I11", "vProd", 0, 15, kReq, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
  semGTIN(c, p.cEANTrib);
  gerarGTIN(c, "I12", "cEANTrib", p.cEANTrib, "Código de Barra do Item Tributação");
  c.Str("I12a", "cBarraTrib", 3, 30, kOpt, p.cBarraTrib, "Código de Barras próprio ou de terceiros (Tributação)");
  c.Str("I13", "uTrib", 1, 6, kReq, p.uTrib, "Unidade Tributável");
  c.Campo(tcDe4, "I14", "qTrib", 0, 15, kReq, p.qTrib, "Quantidade Tributável");
  c.Campo(c.FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, kReq, p.vUnTrib, "Valor unitário de Tributação");
  c.Campo(tcDe2, "I15", "vFrete", 0, 15, kOpt, p.vFrete, "Valor Total do Frete");
  c.Campo(tcDe2, "I16", "vSeg", 0, 15, kOpt, p.vSeg, "Valor Total do Seguro");
  c.Campo(tcDe2, "I17", "vDesc", 0, 15, kOpt, p.vDesc, "Valor do desconto");
  c.Campo(tcDe2, "I17a", "vOutro", 0, 15, kOpt, p.vOutro, "Outras Despesas Acessórias");
  if (c.v(2.0))
    c.Campo(tcStr, "I17b", "indTot", 1, 1, kReq, indTotToStr(p.IndTot), "Indicador de soma no total da NFe");
  GerarDetProdDI(c, i);
  GerarDetProddetExport(c, i);
  c.Str("I30", "xPed", 1, 15, kOpt, p.xPed, "Pedido");
  c.Campo(tcStr, "I31", "nItemPed", 1, 6, kOpt, platform::onlyDigits(p.nItemPed),
          "Item do Pedido de Compra da DI – adição");
  c.Campo(tcStr, "I70", "nFCI", 36, 36, kOpt, p.nFCI, "Número de Controle da FCI");
  // The version gate for batches is here and not inside GerarDetProdRastro, so a direct call to
  // that function writes the group in any layout.
  if (c.v(4.0)) GerarDetProdRastro(c, i);
  // This only raises an alert. The four group writers and the RECOPI number below run whatever it
  // finds.
  conferirProdutoEspecifico(c, p);
  GerarDetProdVeicProd(c, i);
  GerarDetProdMed(c, i);
  GerarDetProdArma(c, i);
  GerarDetProdComb(c, i);
  c.Campo(tcStr, "L109", "nRECOPI", 20, 20, kOpt, p.nRECOPI, "Número do RECOPI");
  // The number is optional, so a blank one is not checked. A filled one is trimmed first, as in
  // gerarNDraw.
  if (!vazioAparado(p.nRECOPI) && !fiscal::ValidaRECOPI(platform::trim(p.nRECOPI)))
    c.Alerta("L109", "nRECOPI", "Número do RECOPI", ERR_MSG_INVALIDO);
  c.G.wGrupo("/prod");
}

// NVE is a plain repeated field with no enclosing group, so each code is written and validated in
// turn. More than 8 are still written before the count is checked.
void GerarDetProdNVE(ContextoNFeW& c, int i) {
  constexpr std::string_view desc = "Nomenclatura de Valor Aduaneiro e Estatística";
  const NVECollection& lista = c.nfe.Det[i].Prod.NVE;
  for (const NVECollectionItem& n : lista) {
    c.Campo(tcStr, "I05a", "NVE", 6, 6, kOpt, n.NVE, desc);
    if (!fiscal::ValidaNVE(n.NVE)) c.Alerta("I05a", "NVE", desc, ERR_MSG_INVALIDO);
  }
  c.Ocorrencias("I05a", "NVE", kDescItem, lista.Count(), 8);
}

void GerarDetProdgCred(ContextoNFeW& c, int i) {
  // GerarDetProd already calls this from its 4.00 branch. The gate is repeated so that a call to
  // this group alone writes nothing in earlier layouts.
  if (!c.v(4.0)) return;
  const CredPresumidoCollection& lista = c.nfe.Det[i].Prod.CredPresumido;
  for (const CredPresumidoCollectionItem& g : lista) {
    c.G.wGrupo("gCred", "I05g");
    c.Campo(tcStr, "I05h", "cCredPresumido", 8, 10, kReq, g.cCredPresumido,
            "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item");
    c.Pct("I05i", "pCredPresumido", kReq, g.pCredPresumido, "Percentual do Crédito Presumido");
    c.Campo(tcDe2, "I05j", "vCredPresumido", 1, 15, kReq, g.vCredPresumido, "Valor do Crédito Presumido");
    c.G.wGrupo("/gCred");
  }
  c.Ocorrencias("I05g", "gCred", kDescItem, lista.Count(), 4);
}

// Writes the import declarations of the item, each with its own additions nested inside. There are
// two separate limits: 999 additions within one DI and 100 DI within one item.
void GerarDetProdDI(ContextoNFeW& c, int i) {
  constexpr std::string_view descUF = "Sigla da UF";
  const DICollection& lista = c.nfe.Det[i].Prod.DI;
  for (const DICollectionItem& di : lista) {
    c.G.wGrupo("DI", "I18");
    c.Str("I19", "nDI", 1, 15, kReq, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
    c.Campo(tcDat, "I20", "dDI", 10, 10, kReq, di.dDi, "Data de registro da DI/DSI/DA");
    c.Str("I21", "xLocDesemb", 1, 60, kReq, di.xLocDesemb, "Local de Desembaraço");
    constexpr std::string_view descUFDesemb = "Sigla da UF onde ocorreu o Desembaraço Aduaneiro";
    c.Campo(tcStr, "I22", "UFDesemb", 2, 2, kReq, di.UFDesemb, descUFDesemb);
    if (!fiscal::ValidarUF(di.UFDesemb)) c.Alerta("I22", "UFDesemb", descUFDesemb, ERR_MSG_INVALIDO);
    c.Campo(tcDat, "I23", "dDesemb", 10, 10, kReq, di.dDesemb, "Data do Desembaraço Aduaneiro");
    // Transport, intermediation and third-party fields exist from layout 3.00 on and must stand
    // between dDesemb and cExportador.
    if (c.v(3.0)) {
      c.Campo(tcStr, "I23a", "tpViaTransp", 1, 2, kReq, TipoViaTranspToStr(di.tpViaTransp),
              "Via de Transporte Internacional");
      // The AFRMM amount is required for sea transport and optional for any other route.
      c.Campo(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? kReq : kOpt, di.vAFRMM,
              "Valor da AFRMM");
      c.Campo(tcStr, "I23c", "tpIntermedio", 1, 1, kReq, TipoIntermedioToStr(di.tpIntermedio), "Forma de Importação");
      c.G.wCampoCNPJCPF("I23d", "I23d1", di.CNPJ, false, true);
      c.Campo(tcStr, "I23e", "UFTerceiro", 2, 2, kOpt, di.UFTerceiro, descUF);
      // The third party's UF is optional, so an empty one passes. UFDesemb above is required and
      // is validated even when empty.
      if (!di.UFTerceiro.empty() && !fiscal::ValidarUF(di.UFTerceiro))
        c.Alerta("I23e", "UFTerceiro", descUF, ERR_MSG_INVALIDO);
    }
    c.Str("I24", "cExportador", 1, 60, kReq, di.cExportador, "Código do exportador");
    for (const AdiCollectionItem& a : di.adi) gerarAdi(c, a);
    c.Ocorrencias("I25", "adi", kDescItem, di.adi.Count(), 999);
    c.G.wGrupo("/DI");
  }
  c.Ocorrencias("I18", "DI", kDescItem, lista.Count(), 100);
}

void GerarDetProddetExport(ContextoNFeW& c, int i) {
  const detExportCollection& lista = c.nfe.Det[i].Prod.detExport;
  for (const detExportCollectionItem& e : lista) {
    c.G.wGrupo("detExport", "I50");
    gerarNDraw(c, "I51", e.nDraw);
    // Either the export registration or the access key is enough to open exportInd. Inside it all
    // three fields are required, so a lone nRE still brings chNFe and qExport along. With both
    // empty, detExport holds at most the drawback number.
    if (!e.nRE.empty() || !e.chNFe.empty()) {
      constexpr std::string_view descRE = "Número do Registro de Exportação";
      constexpr std::string_view descChave = "Chave de acesso das NF-e referenciadas";
      c.G.wGrupo("exportInd", "I52");
      c.Campo(tcStr, "I53", "nRE", 0, 12, kReq, e.nRE, descRE);
      if (!fiscal::ValidaRE(e.nRE)) c.Alerta("I53", "nRE", descRE, ERR_MSG_INVALIDO);
      c.Campo(tcEsp, "I54", "chNFe", 44, 44, kReq, platform::onlyDigits(e.chNFe), descChave);
      if (!fiscal::ValidarChave(e.chNFe)) c.Alerta("I54", "chNFe", descChave, ERR_MSG_INVALIDO);
      c.Campo(tcDe4, "I55", "qExport", 0, 15, kReq, e.qExport, "Qtde Exportada");
      c.G.wGrupo("/exportInd");
    }
    c.G.wGrupo("/detExport");
  }
  c.Ocorrencias("I50", "detExport", kDescItem, lista.Count(), 500);
}

// Writes one rastro group per batch without testing the version, since the caller does that. The
// batch quantity takes three decimal places, unlike the four of qCom and qTrib.
void GerarDetProdRastro(ContextoNFeW& c, int i) {
  const RastroCollection& lista = c.nfe.Det[i].Prod.rastro;
  for (const RastroCollectionItem& r : lista) {
    c.G.wGrupo("rastro", "I80");
    c.Str("I81", "nLote", 1, 20, kReq, r.nLote, "Número do Lote do medicamento");
    c.Campo(tcDe3, "I82", "qLote", 0, 11, kReq, r.qLote, "Quantidade de produto no Lote do medicamento");
    c.Campo(tcDat, "I83", "dFab", 10, 10, kReq, r.dFab, "Data de fabricação");
    c.Campo(tcDat, "I84", "dVal", 10, 10, kReq, r.dVal, "Data de validade");
    c.Str("I85", "cAgreg", 1, 20, kOpt, r.cAgreg, "Código de Agregação");
    c.G.wGrupo("/rastro");
  }
  c.Ocorrencias("I80", "rastro", kDescItem, lista.Count(), 500);
}

}  // namespace fiscal::nfe::nfew
