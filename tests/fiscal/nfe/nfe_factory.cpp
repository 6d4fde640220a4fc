/*
 * Builds ready-made NFe objects for tests, runs them through the writer and offers helpers for
 * checking the resulting XML. NotaValida is the base: NFCeValida and NotaMaxima each take its
 * result and override or add fields, so a change to the base reaches all three. NovoItem extends
 * the item list of any of them. A test then hands its note to Escrever, checks the text against
 * one of the shared schema validators, or cuts a single element out with Elemento. Building a note
 * also changes the global time zone mode through UsarFusoDoEstado.
 */
#include "nfe_factory.h"

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_calc_digito.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "platform/clock.h"

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;
using platform::DateTime;

namespace nfetest {

namespace {

// Shortens the conversion of literals, since the monetary, rate and quantity fields below mostly
// take Currency; fields such as vUnCom take a plain number and skip it.
Currency C(double v) { return Currency::fromDouble(v); }

std::string caminhoSchema(const std::string& nome) { return std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/" + nome; }

// Fills an item whose numbers agree with each other: 2 units at 1.5 give vProd 3, and the taxes
// apply to that base. ICMS is 18% of 3 = 0.54, PIS is 1.65% of 3 = 0.0495, rounded to 0.05, and
// COFINS is 7.6% of 3 = 0.228, rounded to 0.23. NotaValida repeats these results in its totals, so
// change both together.
void itemPadrao(DetCollectionItem& d, int nItem) {
  Prod& p = d.Prod;
  p.nItem = nItem;
  p.cProd = "000" + std::to_string(nItem);
  p.xProd = "CANETA ESFEROGRAFICA AZUL";
  p.NCM = "96081000";
  p.CFOP = "5102";
  p.uCom = "UN";
  p.qCom = C(2);
  p.vUnCom = 1.5;
  p.vProd = C(3);
  p.uTrib = "UN";
  p.qTrib = C(2);
  p.vUnTrib = 1.5;
  p.IndTot = itSomaTotalNFe;
  ICMS& icms = d.Imposto.ICMS;
  icms.CST = cst00;
  icms.orig = oeNacional;
  icms.modBC = dbiValorOperacao;
  icms.vBC = C(3);
  icms.pICMS = C(18);
  icms.vICMS = C(0.54);
  d.Imposto.PIS.CST = pis01;
  d.Imposto.PIS.vBC = C(3);
  d.Imposto.PIS.pPIS = C(1.65);
  d.Imposto.PIS.vPIS = C(0.05);
  d.Imposto.COFINS.CST = cof01;
  d.Imposto.COFINS.vBC = C(3);
  d.Imposto.COFINS.pCOFINS = C(7.6);
  d.Imposto.COFINS.vCOFINS = C(0.23);
}

void enderecoEmitente(Endereco& e) {
  e.xLgr = "RUA DAS FLORES";
  e.nro = "100";
  e.xBairro = "CENTRO";
  e.cMun = kSaoPaulo;
  e.xMun = "SAO PAULO";
  e.UF = "SP";
  // CEP is numeric, so a leading zero is lost: 1310100 stands for the eight-digit 01310100.
  e.CEP = 1310100;
  e.fone = "(11) 3333-4444";
}

// A valid drawback act of the current year (the check uses the clock).
std::string drawbackDoAno() {
  const int ano = platform::SystemClock::instance().now().date.year % 100;
  // The year takes two digits, padded with a zero below 10, so 2024 gives "24000123" before the
  // check digit is added.
  std::string d = (ano < 10 ? "0" : "") + std::to_string(ano) + "000123";
  return d + Modulo11(d, 2, 9);
}

// Appends two check digits to an 18-digit base. The second is computed over 19 digits, which
// include the first, so the two calls cannot be swapped.
std::string recopiValido() {
  std::string d = "201501010000000001";
  d += Modulo11(d, 1, 18);
  d += Modulo11(d, 1, 19);
  return d;
}

}  // namespace

// Changes global state that outlives the note being built, and nothing here restores the earlier
// mode. A test that needs another mode must set it after building its note.
void UsarFusoDoEstado() { TimeZoneConfGlobal().setModoDeteccao(tzPCN); }

// Numbers the new item from the highest nItem rather than from the item count, so gaps cause no
// duplicates: items 1, 2 and 7 are followed by 8. On an empty note it returns the standard item as
// number 1. Totals and payments are left alone, so a caller that needs them to match must adjust
// them.
DetCollectionItem& NovoItem(NFe& nota) {
  int ultimo = 0;
  for (const DetCollectionItem& d : nota.Det) ultimo = std::max(ultimo, d.Prod.nItem);
  const bool primeiro = nota.Det.empty();
  // Taken by value before New() adds to the collection, so the model does not depend on a
  // reference into it. The empty case is tested first because Det[0] does not exist then.
  const Imposto modelo = primeiro ? Imposto() : nota.Det[0].Imposto;
  DetCollectionItem& d = nota.Det.New();
  if (primeiro) {
    itemPadrao(d, 1);
    return d;
  }
  itemPadrao(d, ultimo + 1);
  // Runs after itemPadrao so that the first item's taxes replace the standard ones; on a note from
  // NFCeValida the new item thus gets csosn102, pis07 and cof07. Other tax groups, such as IPI or
  // II, are not carried over.
  d.Imposto.ICMS = modelo.ICMS;
  d.Imposto.PIS = modelo.PIS;
  d.Imposto.COFINS = modelo.COFINS;
  return d;
}

// Returns a one-item sale between two parties in the same state, which is why idDest is doInterna.
// The dates are fixed, so this note does not vary with the clock.
NFe NotaValida() {
  UsarFusoDoEstado();
  NFe n;
  n.infNFe.Versao = 4.0;
  Ide& ide = n.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = 1234;
  ide.dEmi = DateTime(2024, 5, 10, 10, 20, 30);
  ide.dSaiEnt = DateTime(2024, 5, 10, 11, 0, 0);
  ide.tpNF = tnSaida;
  ide.idDest = doInterna;
  ide.cMunFG = kSaoPaulo;
  ide.tpImp = tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taProducao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfNao;
  ide.indPres = pcPresencial;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "Vondrel 1.0";

  Emit& e = n.Emit;
  e.CNPJCPF = kCNPJEmitente;
  e.xNome = "LOJA EXEMPLO LTDA";
  e.xFant = "LOJA EXEMPLO";
  enderecoEmitente(e.EnderEmit);
  // The IE and the phone carry punctuation here, while NotaMaxima gives the same IE as bare digits
  // in Retirada, so a writer meets both forms.
  e.IE = "110.042.490.114";
  e.CRT = crtRegimeNormal;

  Dest& d = n.Dest;
  d.CNPJCPF = kCNPJDestinatario;
  d.xNome = "CLIENTE EXEMPLO S/A";
  d.EnderDest.xLgr = "AVENIDA BRASIL";
  d.EnderDest.nro = "2000";
  d.EnderDest.xBairro = "JARDIM";
  d.EnderDest.cMun = kCampinas;
  d.EnderDest.xMun = "CAMPINAS";
  d.EnderDest.UF = "SP";
  d.EnderDest.CEP = 13010000;
  d.indIEDest = inNaoContribuinte;
  d.Email = "compras@cliente.com.br";

  itemPadrao(n.Det.New(), 1);

  ICMSTot& t = n.Total.ICMSTot;
  // These repeat the single item's values, and the cash payment of 3 below equals vNF. Changing an
  // amount in the item means changing it here too.
  t.vBC = C(3);
  t.vICMS = C(0.54);
  t.vProd = C(3);
  t.vPIS = C(0.05);
  t.vCOFINS = C(0.23);
  t.vNF = C(3);
  n.Transp.modFrete = mfSemFrete;
  pagCollectionItem& pag = n.pag.New();
  pag.tPag = fpDinheiro;
  pag.vPag = C(3);
  AssinaturaFicticia(n);
  return n;
}

// Turns the base note into a model 65 sale with no recipient and no departure date. The
// placeholder signature set by NotaValida stays in place.
NFe NFCeValida() {
  NFe n = NotaValida();
  n.Ide.modelo = 65;
  n.Ide.nNF = 77;
  n.Ide.tpImp = tiNFCe;
  n.Ide.indFinal = cfConsumidorFinal;
  n.Ide.dSaiEnt = DateTime();
  n.Emit.CRT = crtSimplesNacional;
  n.Dest = nfe::Dest();
  DetCollectionItem& item = n.Det[0];
  item.Imposto.ICMS.CSOSN = csosn102;
  // PIS and COFINS are replaced by fresh objects before the new CST is set, so the base, rate and
  // amount from itemPadrao do not linger.
  item.Imposto.PIS = nfe::PIS();
  item.Imposto.PIS.CST = pis07;
  item.Imposto.COFINS = nfe::COFINS();
  item.Imposto.COFINS.CST = cof07;
  // The tax totals are cleared to go with the new tax codes, while vProd and vNF keep the value 3.
  n.Total.ICMSTot.vBC = Currency();
  n.Total.ICMSTot.vICMS = Currency();
  n.Total.ICMSTot.vPIS = Currency();
  n.Total.ICMSTot.vCOFINS = Currency();
  // Paid 5 less change 2 leaves 3, which equals vNF.
  n.pag[0].vPag = C(5);
  n.pag.vTroco = C(2);
  // The access key in this text is written out by hand and embeds this note's data: 2405 for the
  // date, 65 for the model, 001 for the series, 000000077 for the number and 12345678 for cNF.
  // Changing one of those fields means updating the key and its final check digit.
  n.infNFeSupl.qrCode =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240511222333000181650010000000771123456780|2|1|1|"
      "0123456789ABCDEF0123456789ABCDEF01234567";
  n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
  return n;
}

// Fills the signature fields with constant Base64 text. Nothing is computed from the note, so it
// can be edited afterwards without calling this again, but the values cannot pass a cryptographic
// check.
void AssinaturaFicticia(NFe& nota) {
  nota.signature.DigestValue = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=";
  nota.signature.SignatureValue = "c2lnbmF0dXJlc2lnbmF0dXJlc2lnbmF0dXJl";
  nota.signature.X509Certificate = "Y2VydGlmaWNhdGVjZXJ0aWZpY2F0ZQ==";
}

// Fills a wide range of optional groups in one note, for tests that need broad coverage of the
// layout. The mix does not describe a realistic sale. It ends with seven items, yet vProd, vBC and
// vNF keep the value 3 from NotaValida, because the totals are literals and not sums.
NFe NotaMaxima() {
  NFe n = NotaValida();
  Ide& ide = n.Ide;
  ide.indIntermed = iiOperacaoComIntermediador;
  ide.indPres = pcInternet;
  ide.dhCont = DateTime(2024, 5, 10, 9, 0, 0);
  ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ";
  {
    // Each of the five NFref entries fills a different kind of reference. The block scopes let the
    // name r be reused and keep a reference from being held past the next New().
    NFrefCollectionItem& r = ide.NFref.New();
    r.refNFe = GerarChaveAcesso(35, DateTime(2024, 4, 1), kCNPJDestinatario, 1, 99, 1, 10203040, 55);
  }
  {
    NFrefCollectionItem& r = ide.NFref.New();
    r.RefNF.cUF = 35;
    r.RefNF.AAMM = "2404";
    r.RefNF.CNPJ = kCNPJDestinatario;
    r.RefNF.modelo = 1;
    r.RefNF.serie = 1;
    r.RefNF.nNF = 123;
  }
  {
    NFrefCollectionItem& r = ide.NFref.New();
    r.RefNFP.cUF = 35;
    r.RefNFP.AAMM = "2404";
    r.RefNFP.CNPJCPF = kCPFValido;
    r.RefNFP.IE = "ISENTO";
    r.RefNFP.modelo = "04";
    r.RefNFP.serie = 0;
    r.RefNFP.nNF = 55;
  }
  {
    NFrefCollectionItem& r = ide.NFref.New();
    // Same key builder as for refNFe, but the last argument, the model, is 57 instead of 55.
    r.refCTe = GerarChaveAcesso(35, DateTime(2024, 4, 1), kCNPJDestinatario, 1, 5, 1, 10203040, 57);
  }
  {
    NFrefCollectionItem& r = ide.NFref.New();
    r.RefECF.modelo = ECFModRef2D;
    r.RefECF.nECF = "1";
    r.RefECF.nCOO = "123";
  }

  Emit& e = n.Emit;
  e.EnderEmit.xCpl = "LOJA 2";
  e.IEST = "123456789012";
  e.IM = "12345";
  e.CNAE = "4751201";

  Avulsa& a = n.Avulsa;
  a.CNPJ = "46377222000129";
  a.xOrgao = "SECRETARIA DA FAZENDA";
  a.matr = "12345";
  a.xAgente = "AGENTE FISCAL";
  a.fone = "1132223333";
  a.UF = "SP";
  a.nDAR = "987654";
  a.dEmi = DateTime(2024, 5, 9);
  a.vDAR = C(12.5);
  a.repEmi = "POSTO FISCAL CENTRO";
  a.dPag = DateTime(2024, 5, 9);

  Dest& d = n.Dest;
  d.EnderDest.xCpl = "SALA 5";
  d.EnderDest.fone = "1932221111";
  d.indIEDest = inContribuinte;
  d.IE = "244.054.090.118";
  d.ISUF = "123456789";
  d.IM = "998877";

  Local& r = n.Retirada;
  r.CNPJCPF = kCNPJEmitente;
  r.xNome = "DEPOSITO CENTRAL";
  r.xLgr = "RUA DO DEPOSITO";
  r.nro = "10";
  r.xCpl = "GALPAO 3";
  r.xBairro = "BRAS";
  r.cMun = kSaoPaulo;
  r.xMun = "SAO PAULO";
  r.UF = "SP";
  r.CEP = 3001000;
  r.cPais = 1058;
  r.xPais = "BRASIL";
  r.fone = "1133330000";
  r.Email = "deposito@loja.com.br";
  r.IE = "110042490114";
  Local& g = n.Entrega;
  // Since g is a reference, this copies every field of Retirada into Entrega. It has to follow the
  // last assignment to r and precede the four overrides below; the rest of the address stays
  // shared.
  g = r;
  g.CNPJCPF = kCPFValido;
  g.xNome = "FULANO DE TAL";
  g.xLgr = "RUA DA ENTREGA";
  g.IE = "ISENTO";
  n.autXML.New().CNPJCPF = "46377222000129";
  n.autXML.New().CNPJCPF = kCPFValido;

  // Item 1: a general product with every sub-group and tax group it may hold.
  DetCollectionItem& i1 = n.Det[0];
  Prod& p = i1.Prod;
  p.cEAN = "7891000000014";
  p.cEANTrib = "7891000000014";
  p.cBarra = "ABC123";
  p.cBarraTrib = "ABC123";
  p.NVE.New().NVE = "AA0001";
  p.CEST = "28.038.00";
  p.indEscala = ieRelevante;
  p.CNPJFab = kCNPJEmitente;
  p.cBenef = "SP123456";
  {
    CredPresumidoCollectionItem& c = p.CredPresumido.New();
    c.cCredPresumido = "SP654321";
    c.pCredPresumido = 5;
    c.vCredPresumido = 0.15;
  }
  p.EXTIPI = "01";
  p.vFrete = C(1);
  p.vSeg = C(0.5);
  p.vDesc = C(0.25);
  p.vOutro = C(0.1);
  {
    DICollectionItem& di = p.DI.New();
    di.nDi = "2401234567";
    di.dDi = DateTime(2024, 4, 20);
    di.xLocDesemb = "PORTO DE SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = DateTime(2024, 4, 22);
    di.tpViaTransp = tvMaritima;
    di.vAFRMM = C(10);
    di.tpIntermedio = tiContaOrdem;
    di.CNPJ = kCNPJDestinatario;
    di.UFTerceiro = "RJ";
    di.cExportador = "EXP001";
    AdiCollectionItem& adi = di.adi.New();
    adi.nAdicao = 1;
    adi.nSeqAdi = 1;
    adi.cFabricante = "FAB001";
    adi.vDescDI = C(0.5);
    // The year in this number follows the clock, unlike the fixed dates around it, so the XML of
    // this note differs from one year to the next.
    adi.nDraw = drawbackDoAno();
  }
  {
    detExportCollectionItem& x = p.detExport.New();
    x.nDraw = drawbackDoAno();
    x.nRE = "000000000000";
    x.chNFe = GerarChaveAcesso(35, DateTime(2024, 4, 1), kCNPJEmitente, 1, 321, 1, 10203040, 55);
    x.qExport = C(2);
  }
  p.xPed = "PED123";
  p.nItemPed = "1";
  p.nFCI = "12345678-1234-1234-1234-123456789012";
  {
    RastroCollectionItem& l = p.rastro.New();
    l.nLote = "L2024";
    l.qLote = C(2);
    l.dFab = DateTime(2024, 1, 10);
    l.dVal = DateTime(2026, 1, 10);
    l.cAgreg = "AGR1";
  }
  Imposto& imp = i1.Imposto;
  imp.vTotTrib = C(0.9);
  imp.IPI.CNPJProd = kCNPJDestinatario;
  imp.IPI.cSelo = "SELO1";
  imp.IPI.qSelo = 2;
  imp.IPI.cEnq = "999";
  imp.IPI.CST = ipi50;
  imp.IPI.vBC = C(3);
  imp.IPI.pIPI = C(5);
  imp.IPI.vIPI = C(0.15);
  imp.II.vBc = C(3);
  imp.II.vDespAdu = C(1);
  imp.II.vII = C(0.3);
  imp.II.vIOF = C(0.05);
  // PISST is given by percentage (1.65% of 3, rounded to 0.05) and COFINSST by quantity (2 × 0.1 =
  // 0.2), so both ways of stating the tax are present.
  imp.PISST.vBc = C(3);
  imp.PISST.pPis = C(1.65);
  imp.PISST.vPIS = C(0.05);
  imp.PISST.indSomaPISST = ispPISSTCompoe;
  imp.COFINSST.qBCProd = C(2);
  imp.COFINSST.vAliqProd = C(0.1);
  imp.COFINSST.vCOFINS = C(0.2);
  imp.COFINSST.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
  // The fund share is 2% of 3 = 0.06. The tax due is the gap between the two rates, 18 - 12 = 6%
  // of 3 = 0.18, with the full 100% going to the destination state.
  imp.ICMSUFDest.vBCUFDest = C(3);
  imp.ICMSUFDest.vBCFCPUFDest = C(3);
  imp.ICMSUFDest.pFCPUFDest = C(2);
  imp.ICMSUFDest.pICMSUFDest = C(18);
  imp.ICMSUFDest.pICMSInter = C(12);
  imp.ICMSUFDest.pICMSInterPart = C(100);
  imp.ICMSUFDest.vFCPUFDest = C(0.06);
  imp.ICMSUFDest.vICMSUFDest = C(0.18);
  i1.pDevol = C(100);
  i1.vIPIDevol = C(0.15);
  i1.infAdProd = "PRODUTO IMPORTADO";
  i1.obsCont.xCampo = "Lote";
  i1.obsCont.xTexto = "L2024";
  i1.obsFisco.xCampo = "Processo";
  i1.obsFisco.xTexto = "123/2024";

  // Items 2 to 6: the goods-specific groups, one per item (the layout takes one of them).
  {
    // The references to item 1 (i1, p and imp) are last used before this first NovoItem call, so
    // nothing relies on them staying valid while the collection grows. Keep that order when adding
    // fields to item 1.
    veicProd& v = NovoItem(n).Prod.veicProd;
    v.tpOP = toVendaConcessionaria;
    v.chassi = "9BWZZZ377VT004251";
    v.cCor = "01";
    v.xCor = "BRANCO";
    v.pot = "110";
    v.Cilin = "1600";
    v.pesoL = "1100";
    v.pesoB = "1200";
    v.nSerie = "123456";
    v.tpComb = "16";
    v.nMotor = "MOTOR123";
    v.CMT = "1.6";
    v.dist = "2.5";
    v.anoMod = 2024;
    v.anoFab = 2024;
    v.tpPint = "S";
    v.tpVeic = 6;
    v.espVeic = 1;
    v.VIN = "N";
    v.condVeic = cvAcabado;
    v.cMod = "123456";
    v.cCorDENATRAN = "1";
    v.lota = 5;
    v.tpRest = 0;
  }
  {
    medCollectionItem& m = NovoItem(n).Prod.med.New();
    m.cProdANVISA = "1234567890123";
    m.xMotivoIsencao = "";
    m.vPMC = C(25.9);
  }
  {
    armaCollectionItem& w = NovoItem(n).Prod.arma.New();
    w.tpArma = taUsoPermitido;
    w.nSerie = "SER123";
    w.nCano = "CANO123";
    w.descr = "PISTOLA CALIBRE .380";
  }
  {
    DetCollectionItem& item = NovoItem(n);
    item.Prod.NCM = "27111910";
    item.Prod.uCom = "KG";
    item.Prod.uTrib = "KG";
    Comb& c = item.Prod.comb;
    c.cProdANP = 210203001;
    c.descANP = "GLP";
    c.pGLP = C(100);
    c.vPart = C(5.5);
    c.CODIF = "123456";
    c.qTemp = C(10.5);
    c.UFcons = "SP";
    // The amount is quantity times unit rate: 10 × 0.05 = 0.5.
    c.CIDE.qBCProd = C(10);
    c.CIDE.vAliqProd = C(0.05);
    c.CIDE.vCIDE = C(0.5);
    c.encerrante.nBico = 1;
    c.encerrante.nBomba = 2;
    c.encerrante.nTanque = 3;
    // The meter readings differ by 10.5, the same figure as qTemp.
    c.encerrante.vEncIni = C(1000);
    c.encerrante.vEncFin = C(1010.5);
    c.pBio = C(12);
    origCombCollectionItem& o = c.origComb.New();
    o.indImport = iiNacional;
    o.cUFOrig = 35;
    o.pOrig = C(100);
  }
  NovoItem(n).Prod.nRECOPI = recopiValido();
  {
    // A service item: ISSQN instead of ICMS.
    DetCollectionItem& item = NovoItem(n);
    item.Prod.xProd = "INSTALACAO";
    item.Prod.NCM = "00";
    item.Prod.CFOP = "5933";
    ISSQN& s = item.Imposto.ISSQN;
    // The tax is 5% of 3 = 0.15, and ISSQNtot repeats it as vISS.
    s.vBC = C(3);
    s.vAliq = C(5);
    s.vISSQN = C(0.15);
    s.cMunFG = kSaoPaulo;
    s.cListServ = "14.01";
    s.vDeducao = C(0.1);
    s.vOutro = C(0.1);
    s.vDescIncond = C(0.1);
    s.vDescCond = C(0.1);
    s.vISSRet = C(0.1);
    s.indISS = iiExigivel;
    s.cServico = "1401";
    s.cMun = kSaoPaulo;
    s.cPais = 1058;
    s.nProcesso = "PROC1";
    s.indIncentivo = iiNao;
  }

  ICMSTot& t = n.Total.ICMSTot;
  // Several of these repeat item 1, such as vFrete, vSeg, vDesc, vOutro, vII and vIPI. Others,
  // such as vST and the Mono fields, have no matching amount in an item and are there to fill the
  // element.
  t.vICMSDeson = C(0.1);
  t.vFCPUFDest = C(0.06);
  t.vICMSUFDest = C(0.18);
  t.vICMSUFRemet = C(0.01);
  t.vFCP = C(0.03);
  t.vBCST = C(1);
  t.vST = C(0.18);
  t.vFCPST = C(0.02);
  t.vFCPSTRet = C(0.01);
  t.qBCMono = C(10);
  t.vICMSMono = C(1.5);
  t.qBCMonoReten = C(10);
  t.vICMSMonoReten = C(1.4);
  t.qBCMonoRet = C(10);
  t.vICMSMonoRet = C(1.3);
  t.vFrete = C(1);
  t.vSeg = C(0.5);
  t.vDesc = C(0.25);
  t.vII = C(0.3);
  t.vIPI = C(0.15);
  t.vIPIDevol = C(0.15);
  t.vOutro = C(0.1);
  t.vTotTrib = C(0.9);
  ISSQNtot& s = n.Total.ISSQNtot;
  s.vServ = C(3);
  s.vBC = C(3);
  s.vISS = C(0.15);
  s.vPIS = C(0.05);
  s.vCOFINS = C(0.23);
  s.dCompet = DateTime(2024, 5, 10);
  s.vDeducao = C(0.1);
  s.vOutro = C(0.1);
  s.vDescIncond = C(0.1);
  s.vDescCond = C(0.1);
  s.vISSRet = C(0.1);
  s.cRegTrib = RTISSMEEPP;
  retTrib& rt = n.Total.retTrib;
  rt.vRetPIS = C(0.01);
  rt.vRetCOFINS = C(0.02);
  rt.vRetCSLL = C(0.03);
  rt.vBCIRRF = C(3);
  rt.vIRRF = C(0.04);
  rt.vBCRetPrev = C(3);
  rt.vRetPrev = C(0.33);

  Transp& tr = n.Transp;
  tr.modFrete = mfContaEmitente;
  tr.Transporta.CNPJCPF = "46377222000129";
  tr.Transporta.xNome = "TRANSPORTES RAPIDOS LTDA";
  tr.Transporta.IE = "ISENTO";
  tr.Transporta.xEnder = "RODOVIA ANHANGUERA KM 10";
  tr.Transporta.xMun = "SAO PAULO";
  tr.Transporta.UF = "SP";
  // Withheld tax is 12% of 50 = 6.
  tr.retTransp.vServ = C(50);
  tr.retTransp.vBCRet = C(50);
  tr.retTransp.pICMSRet = C(12);
  tr.retTransp.vICMSRet = C(6);
  tr.retTransp.CFOP = "5353";
  tr.retTransp.cMunFG = kSaoPaulo;
  tr.veicTransp.placa = "ABC1D23";
  tr.veicTransp.UF = "SP";
  tr.veicTransp.RNTC = "RNTC123";
  reboqueCollectionItem& rb = tr.Reboque.New();
  rb.placa = "XYZ9876";
  rb.UF = "PR";
  rb.RNTC = "RNTC456";
  VolCollectionItem& vol = tr.Vol.New();
  vol.qVol = 2;
  vol.esp = "CAIXA";
  vol.marca = "EXEMPLO";
  vol.nVol = "1-2";
  vol.pesoL = C(10.5);
  vol.pesoB = C(11.25);
  vol.Lacres.New().nLacre = "LACRE001";
  vol.Lacres.New().nLacre = "LACRE002";

  n.Cobr.Fat.nFat = "FAT-1234";
  n.Cobr.Fat.vOrig = C(3);
  n.Cobr.Fat.vDesc = C(0);
  n.Cobr.Fat.vLiq = C(3);
  // Gives "001" due on 10 June and "002" due on 10 July 2024. Each is 1.5, so together they match
  // vLiq.
  for (int k = 1; k <= 2; ++k) {
    DupCollectionItem& dup = n.Cobr.Dup.New();
    dup.nDup = "00" + std::to_string(k);
    dup.dVenc = DateTime(2024, 5 + k, 10);
    dup.vDup = C(1.5);
  }

  n.pag[0].indPag = ipVista;
  n.pag[0].dPag = DateTime(2024, 5, 10);
  {
    pagCollectionItem& c = n.pag.New();
    c.indPag = ipPrazo;
    c.tPag = fpCartaoCredito;
    c.xPag = "CARTAO";
    c.vPag = C(1);
    c.CNPJPag = kCNPJEmitente;
    c.UFPag = "SP";
    c.tpIntegra = tiPagIntegrado;
    c.CNPJ = "46377222000129";
    c.tBand = bcVisa;
    c.cAut = "AUT123456";
    c.CNPJReceb = kCNPJEmitente;
    c.idTermPag = "TERM01";
  }
  // Payments of 3 and 1 less change of 1 still leave 3, equal to vNF.
  n.pag.vTroco = C(1);
  n.infIntermed.CNPJ = "46377222000129";
  n.infIntermed.idCadIntTran = "LOJA_EXEMPLO";

  InfAdic& ia = n.InfAdic;
  ia.infAdFisco = "Documento emitido por ME ou EPP";
  // The text holds a line break, so whatever writes it must cope with an embedded newline.
  ia.infCpl = "Pedido 123\nEntrega pela manha";
  obsContCollectionItem& oc = ia.obsCont.New();
  oc.xCampo = "Vendedor";
  oc.xTexto = "JOAO";
  obsFiscoCollectionItem& of = ia.obsFisco.New();
  of.xCampo = "Regime";
  of.xTexto = "ESPECIAL";
  procRefCollectionItem& pr = ia.procRef.New();
  pr.nProc = "PROC-2024-1";
  pr.indProc = ipSEFAZ;
  pr.tpAto = taTermoAcordo;

  n.exporta.UFSaidaPais = "SP";
  n.exporta.xLocExporta = "PORTO DE SANTOS";
  n.exporta.xLocDespacho = "AEROPORTO DE GUARULHOS";
  n.compra.xNEmp = "EMP123";
  n.compra.xPed = "PED456";
  n.compra.xCont = "CONT789";
  Cana& k = n.cana;
  k.safra = "2024/2025";
  k.ref = "04/2024";
  ForDiaCollectionItem& f = k.fordia.New();
  f.dia = 1;
  f.qtde = C(10.5);
  // The month's 10.5 plus the earlier 100 gives 110.5. Below, vFor 50 less the single deduction of
  // 1 gives vLiqFor 49.
  k.qTotMes = 10.5;
  k.qTotAnt = 100;
  k.qTotGer = 110.5;
  DeducCollectionItem& dd = k.deduc.New();
  dd.xDed = "TAXA";
  dd.vDed = C(1);
  k.vFor = C(50);
  k.vTotDed = C(1);
  k.vLiqFor = C(49);

  n.infRespTec.CNPJ = "46377222000129";
  n.infRespTec.xContato = "SUPORTE VONDREL";
  n.infRespTec.email = "suporte@vondrel.com.br";
  n.infRespTec.fone = "11999998888";
  return n;
}

// Bundles everything a test may check after one run of the writer. The parameter is a non-const
// reference, so the result of NotaValida() must be stored in a variable before it is passed.
Escrita Escrever(NFe& nota) {
  NFeW w(nota);
  Escrita e;
  // GerarXml has to run first, as the three reads below collect what it produced. They happen
  // whatever it returns, so a failed run can still be inspected.
  e.limpa = w.GerarXml();
  e.xml = w.XML();
  e.alertas = w.Alertas();
  e.chave = w.ChaveNFe();
  return e;
}

// The validator is built on the first call and then shared by later ones, so the schema is loaded
// once per process. Initialization of a local static is thread-safe.
const ValidadorSchema& SchemaNFe() {
  static const ValidadorSchema v(caminhoSchema("nfe_v4.00.xsd"));
  return v;
}

const ValidadorSchema& SchemaProcNFe() {
  static const ValidadorSchema v(caminhoSchema("procNFe_v4.00.xsd"));
  return v;
}

// Finds the first element named tag by plain text search and returns it with its own tags, or an
// empty string if it is absent or never closed. It does not track nesting: an element holding
// another of the same name is cut at the inner closing tag.
std::string Elemento(const std::string& xml, const std::string& tag) {
  size_t ini = xml.find("<" + tag);
  while (ini != std::string::npos) {
    // The character after the name tells a real match from a longer name: a search for "vBC" must
    // pass over "<vBCST>". The bound check yields '\0' when the text ends right after the name,
    // which counts as no match.
    const char seguinte = ini + tag.size() + 1 < xml.size() ? xml[ini + tag.size() + 1] : '\0';
    if (seguinte == '>' || seguinte == ' ' || seguinte == '/') break;
    ini = xml.find("<" + tag, ini + 1);
  }
  if (ini == std::string::npos) return "";
  const size_t fimAbertura = xml.find('>', ini);
  // A self-closing element has no closing tag to look for, so it is returned here; for "<IE/>"
  // that is all five characters.
  if (xml[fimAbertura - 1] == '/') return xml.substr(ini, fimAbertura + 1 - ini);
  const std::string fim = "</" + tag + ">";
  const size_t f = xml.find(fim, ini);
  // The length runs through the end of the closing tag: in "<IE>1</IE>", f is 5 and fim has 5
  // characters, giving 10.
  return f == std::string::npos ? "" : xml.substr(ini, f + fim.size() - ini);
}

}  // namespace nfetest
