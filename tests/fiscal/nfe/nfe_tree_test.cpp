// The NF-e object tree: defaults, owning lists and independent deep copies.

#include "fiscal/nfe/nfe.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;

namespace {

// Emit and Dest addresses start out as Brazil (code 1058 and name "BRASIL"), whereas Retirada and
// Entrega start with country code 0. A change to one of these defaults must not spread to the
// other pair.
TEST(NFeTree, NewTreeHasTheLayoutDefaults) {
  NFe n;
  EXPECT_EQ(n.infNFe.Versao, 0);
  EXPECT_EQ(n.Ide.NFref.Count(), 0);
  EXPECT_EQ(n.autXML.Count(), 0);
  EXPECT_EQ(n.Emit.CRT, crtRegimeNormal);
  EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(n.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(n.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(n.Retirada.cPais, 0);
  EXPECT_EQ(n.Entrega.cPais, 0);
  EXPECT_EQ(n.agropecuario.guiaTransito.tpGuia, tpgNenhum);
  EXPECT_EQ(n.pag.vTroco, Currency());
  EXPECT_EQ(n.pag.Count(), 0);
  EXPECT_TRUE(n.Ide.dEmi.isNull());
  EXPECT_EQ(n.signature.URI, "");
  EXPECT_EQ(n.procNFe.nProt, "");
}

TEST(NFeTree, NewItemAndPaymentDefaults) {
  NFe n;
  DetCollectionItem& item = n.Det.New();
  EXPECT_EQ(item.Prod.indEscala, ieNenhum);
  EXPECT_EQ(item.Imposto.ICMS.indDeduzDeson, tieNenhum);
  EXPECT_EQ(item.Imposto.ICMS.CST, cst00);
  EXPECT_EQ(item.Imposto.ICMS.CSOSN, csosnVazio);
  EXPECT_EQ(item.Imposto.ISSQN.cSitTrib, ISSQNcSitTribVazio);
  EXPECT_EQ(item.Prod.DI.Count(), 0);
  // The addresses differ, so the taxpayer and tax-office observations of an item are two separate
  // objects and writing one leaves the other alone.
  EXPECT_NE(&item.obsCont, &item.obsFisco);
  pagCollectionItem& pag = n.pag.New();
  EXPECT_EQ(pag.indPag, ipNenhum);
  // The brand default is compared as a plain number, which pins the stored value 255 itself.
  EXPECT_EQ(static_cast<int>(pag.tBand), 255);
  EXPECT_EQ(pag.tPag, fpDinheiro);
}

TEST(FyxoObjectList, NewAddGetSetAndOutOfRange) {
  DupCollection lista;
  DupCollectionItem& a = lista.New();
  EXPECT_EQ(lista.Count(), 1);
  // Comparing addresses shows that New hands back the stored entry, so filling the returned
  // reference fills the list. The same is checked for Add and operator[] just below.
  EXPECT_EQ(&lista.GetItem(0), &a);
  DupCollectionItem& b = lista.Add();
  EXPECT_EQ(&lista[1], &b);
  auto novo = std::make_unique<DupCollectionItem>();
  novo->nDup = "999";
  // The list takes ownership of the new entry. From here on slot 0 is read through the list and
  // not through the earlier reference, which may no longer name a live object.
  lista.SetItem(0, std::move(novo));
  EXPECT_EQ(lista[0].nDup, "999");
  // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end and -1 is
  // the first one before the start. Both throw, and the count stays at 2.
  EXPECT_THROW(lista.GetItem(2), std::out_of_range);
  EXPECT_THROW(lista.GetItem(-1), std::out_of_range);
  EXPECT_EQ(lista.Count(), 2);
  lista.Clear();
  EXPECT_EQ(lista.Count(), 0);
}

TEST(FyxoObjectList, AssigningAListPropertyCopiesIntoTheSameListObject) {
  NFe n;
  autXMLCollection outra;
  outra.New().CNPJCPF = "1";
  const autXMLCollection* antes = &n.autXML;
  n.autXML = outra;
  EXPECT_EQ(&n.autXML, antes);
  // The source entry changes after the assignment. The tree still reads "1", so the entries were
  // copied and not shared.
  outra[0].CNPJCPF = "2";
  EXPECT_EQ(n.autXML[0].CNPJCPF, "1");
}

// Builds a tree with a recognisable value in the nested lists and single groups, so that the copy
// test can tell a lost part from a default one. A new list in the tree needs an entry here and a
// matching check in that test.
NFe arvoreCheia() {
  NFe n;
  n.infNFe.Versao = 4.0;
  n.Ide.nNF = 123;
  n.Ide.NFref.New().RefNF.nNF = 7;
  n.autXML.New().CNPJCPF = "11222333000181";
  DetCollectionItem& item = n.Det.New();
  item.Prod.cProd = "001";
  item.Prod.qCom = Currency::fromRaw(20000);
  // Two lists deep: the declaration owns its own list of additions, so a copy has to recurse to
  // keep the 3.
  item.Prod.DI.New().adi.New().nAdicao = 3;
  item.Prod.NVE.New().NVE = "AA0001";
  item.Prod.detExport.New().nRE = "1";
  item.Prod.rastro.New().nLote = "L1";
  item.Prod.med.New().cProdANVISA = "M";
  item.Prod.arma.New().nSerie = "S";
  item.Prod.comb.origComb.New().cUFOrig = 35;
  item.Prod.CredPresumido.New().pCredPresumido = 1.5;
  item.Imposto.ICMS.vBC = Currency::fromInt(10);
  item.obsCont.xTexto = "obs";
  VolCollectionItem& vol = n.Transp.Vol.New();
  vol.Lacres.New().nLacre = "L-1";
  n.Transp.Reboque.New().placa = "AAA0000";
  n.Cobr.Dup.New().nDup = "001";
  n.pag.vTroco = Currency::fromInt(2);
  n.pag.New().tPag = fpPagamentoInstantaneo;
  n.InfAdic.obsCont.New().xCampo = "c";
  n.InfAdic.procRef.New().nProc = "p";
  n.cana.fordia.New().dia = 1;
  n.cana.deduc.New().xDed = "d";
  n.signature.DigestValue = "dg";
  n.procNFe.nProt = "135";
  // Recipe and transit guide are both filled here. The writer picks one of them, but a copy has to
  // carry both.
  n.agropecuario.defensivo.nReceituario = "R1";
  n.agropecuario.guiaTransito.tpGuia = tpgGTA;
  return n;
}

TEST(NFeTree, CopyIsDeepAndIndependentIncludingTheAgriculturalGroup) {
  // The source lives on the heap so that it can be destroyed before the copy is read.
  auto fonte = std::make_unique<NFe>(arvoreCheia());
  NFe copia;
  copia.Assign(*fonte);

  // Change every kind of part of the source, then free it.
  fonte->Ide.NFref[0].RefNF.nNF = 0;
  fonte->Det[0].Prod.DI[0].adi[0].nAdicao = 0;
  fonte->Det[0].Prod.comb.origComb[0].cUFOrig = 0;
  fonte->Transp.Vol[0].Lacres[0].nLacre = "x";
  // If the copy shared this list, its payment count would drop to 0 as well.
  fonte->pag.Clear();
  fonte->signature.Clear();
  fonte->agropecuario.defensivo.nReceituario.clear();
  fonte.reset();

  EXPECT_EQ(copia.infNFe.Versao, 4.0);
  EXPECT_EQ(copia.Ide.NFref[0].RefNF.nNF, 7);
  EXPECT_EQ(copia.Det[0].Prod.DI[0].adi[0].nAdicao, 3);
  EXPECT_EQ(copia.Det[0].Prod.NVE[0].NVE, "AA0001");
  EXPECT_EQ(copia.Det[0].Prod.rastro[0].nLote, "L1");
  EXPECT_EQ(copia.Det[0].Prod.CredPresumido[0].pCredPresumido, 1.5);
  EXPECT_EQ(copia.Det[0].Prod.comb.origComb[0].cUFOrig, 35);
  EXPECT_EQ(copia.Det[0].obsCont.xTexto, "obs");
  EXPECT_EQ(copia.Transp.Vol[0].Lacres[0].nLacre, "L-1");
  EXPECT_EQ(copia.pag.vTroco, Currency::fromInt(2));
  // An assertion and not an expectation, because the next lines index the first payment.
  ASSERT_EQ(copia.pag.Count(), 1);
  EXPECT_EQ(copia.pag[0].tPag, fpPagamentoInstantaneo);
  // The brand was not set in arvoreCheia, so 255 shows that untouched defaults survive the copy
  // too.
  EXPECT_EQ(static_cast<int>(copia.pag[0].tBand), 255);
  EXPECT_EQ(copia.cana.deduc[0].xDed, "d");
  EXPECT_EQ(copia.signature.DigestValue, "dg");
  EXPECT_EQ(copia.procNFe.nProt, "135");
  EXPECT_EQ(copia.agropecuario.defensivo.nReceituario, "R1");
  EXPECT_EQ(copia.agropecuario.guiaTransito.tpGuia, tpgGTA);
}

TEST(NFeTree, CopyKeepsEachSignatureItsOwnWriter) {
  Signature a;
  a.URI = "#x";
  // Text already produced by the writer of the source belongs to that source. Assign brings over
  // the URI but leaves the writer of the target with its own empty text.
  a.Gerador.ArquivoFormatoXML = "antigo";
  Signature b;
  b.Assign(a);
  EXPECT_EQ(b.URI, "#x");
  EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "");
}

TEST(VeicProd, FuelDescriptionByCode) {
  veicProd v;
  // Codes with and without the leading zero name the same fuel, and the description shows the
  // two-digit form for both.
  for (const char* codigo : {"02", "2"}) {
    v.tpComb = codigo;
    EXPECT_EQ(v.CombDescricao(), "02 - GASOLINA");
  }
  v.tpComb = "18";
  EXPECT_EQ(v.CombDescricao(), "18 - GASOLINA/ELETRICO");
  // A code without a description comes back as it was given, including the empty string and text
  // that is not a number.
  for (const char* outro : {"19", "0", "", "GAS"}) {
    v.tpComb = outro;
    EXPECT_EQ(v.CombDescricao(), outro);
  }
}

}  // namespace
