/*
 * Fills a note with repeatable sample data, so the same number and item count give the same
 * content. MontarNotaExemplo resets the note, writes the fixed header and parties, then has
 * montarItem fill each item and add its amounts to one shared Totais. The totals, invoice,
 * instalments and payments come after that loop because they are derived from those sums. Which
 * taxes an item gets depends on remainders of its position.
 */
#include "nota_exemplo.h"

#include <array>
#include <string>

#include "platform/text.h"

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;
using platform::DateTime;

namespace bench {

namespace {

// Rounds to cents before converting, so 3.4488 becomes 3.45 and sums work on final amounts.
Currency dinheiro(double v) { return Currency::fromDouble(platform::roundHalfAway(v, 2)); }

// A GTIN-13 with its check digit.
std::string gtin(int sequencia) {
  // The remainder limits a non-negative sequence to six digits, so the padding count 6 - s.size()
  // cannot wrap below zero and base has twelve digits.
  const std::string s = std::to_string(sequencia % 1000000);
  const std::string base = "789100" + std::string(6 - s.size(), '0') + s;
  int soma = 0;
  // Weights run 3, 1, 3, 1 from the rightmost digit. Sequence 1001 gives base 789100001001 and a
  // sum of 47, hence check digit 3 and code 7891000010013.
  for (size_t i = 0; i < base.size(); ++i) soma += (base[base.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten; without it the appended
  // character would not be a digit.
  return base + static_cast<char>('0' + (10 - soma % 10) % 10);
}

struct Produto {
  const char* descricao;
  const char* ncm;
  const char* cest;
  const char* unidade;
  double preco;
};

// An empty cest marks a product without that code. One description contains an ampersand, which
// has to be escaped in XML.
constexpr std::array<Produto, 8> kProdutos = {{
    {"CAFÉ TORRADO E MOÍDO 500G", "09012100", "", "PC", 18.90},
    {"AÇÚCAR CRISTAL 1KG", "17019900", "", "PC", 4.79},
    {"ÓLEO DE SOJA 900ML", "15079011", "1700300", "UN", 7.49},
    {"REFRIGERANTE COLA 2L", "22021000", "0300700", "UN", 9.99},
    {"SABÃO EM PÓ 1KG", "34022000", "1100100", "CX", 12.35},
    {"CANETA ESFEROGRÁFICA AZUL", "96081000", "", "UN", 1.50},
    {"PARAFUSO SEXTAVADO 1/4\" & PORCA", "73181500", "", "CT", 0.35},
    {"PILHA ALCALINA AA C/4", "85061019", "", "CT", 14.20},
}};

// Sums, in double, of item amounts already rounded to cents, so the note's totals agree with its
// items. A new total needs both an addition in montarItem and a copy in MontarNotaExemplo.
struct Totais {
  double vBC = 0, vICMS = 0, vBCST = 0, vST = 0, vFCPST = 0, vProd = 0, vIPI = 0, vPIS = 0, vCOFINS = 0,
         vTotTrib = 0;
};

// n counts from 1. Eight products run against five ICMS cases, so a product meets the same case
// again only after 40 items. Branches set just the fields they need, so d should be a new item.
void montarItem(DetCollectionItem& d, int n, int numeroNota, Totais& t) {
  const Produto& p = kProdutos[static_cast<size_t>(n - 1) % kProdutos.size()];
  Prod& prod = d.Prod;
  prod.nItem = n;
  prod.cProd = "P" + std::to_string(1000 + n);
  // Codes stay distinct for up to 999 items a note until the sequence passes a million: note 1001
  // repeats the codes of note 1.
  prod.cEAN = n % 3 == 0 ? "" : gtin(numeroNota * 1000 + n);
  prod.cEANTrib = prod.cEAN;
  prod.xProd = p.descricao;
  prod.NCM = p.ncm;
  prod.CEST = p.cest;
  if (*p.cest) prod.indEscala = ieRelevante;
  // 5405 goes with the two ST cases of the switch below, remainders 1 and 3; change them together.
  prod.CFOP = n % 5 == 1 || n % 5 == 3 ? "5405" : "5102";
  prod.uCom = p.unidade;
  prod.uTrib = p.unidade;
  const double quantidade = 1 + (n % 4) * 1.5;
  prod.qCom = Currency::fromDouble(quantidade);
  prod.qTrib = prod.qCom;
  prod.vUnCom = p.preco;
  prod.vUnTrib = p.preco;
  // Rounded here once, since taxes and totals start from this figure. Item 1: 2.5 x 18.90 = 47.25.
  const double vProd = platform::roundHalfAway(quantidade * p.preco, 2);
  prod.vProd = dinheiro(vProd);
  prod.IndTot = itSomaTotalNFe;
  t.vProd += vProd;

  Imposto& imp = d.Imposto;
  ICMS& icms = imp.ICMS;
  icms.orig = n % 7 == 0 ? oeEstrangeiraAdquiridaBrasil : oeNacional;
  icms.modBC = dbiValorOperacao;
  switch (n % 5) {
    case 0: {  // 00
      icms.CST = cst00;
      icms.vBC = dinheiro(vProd);
      icms.pICMS = Currency::fromInt(18);
      icms.vICMS = dinheiro(vProd * 0.18);
      t.vBC += vProd;
      t.vICMS += icms.vICMS.toDouble();
      break;
    }
    case 1: {  // 10 with ST and FCP-ST
      icms.CST = cst10;
      icms.vBC = dinheiro(vProd);
      icms.pICMS = Currency::fromInt(18);
      icms.vICMS = dinheiro(vProd * 0.18);
      icms.modBCST = dbisMargemValorAgregado;
      icms.pMVAST = Currency::fromDouble(40.35);
      // 1.4035 is the 40.35 percent margin set above as a factor; keep the two in step. Item 1:
      // 47.25 gives 66.32.
      const double bcST = platform::roundHalfAway(vProd * 1.4035, 2);
      icms.vBCST = dinheiro(bcST);
      icms.pICMSST = Currency::fromInt(18);
      // Tax on the marked-up base less the item's own tax, rounded only after subtracting: 11.9376
      // - 8.505 = 3.4326, so 3.43.
      icms.vICMSST = dinheiro(bcST * 0.18 - vProd * 0.18);
      icms.vBCFCPST = dinheiro(bcST);
      icms.pFCPST = Currency::fromInt(2);
      icms.vFCPST = dinheiro(bcST * 0.02);
      t.vBC += vProd;
      t.vICMS += icms.vICMS.toDouble();
      t.vBCST += bcST;
      t.vST += icms.vICMSST.toDouble();
      t.vFCPST += icms.vFCPST.toDouble();
      break;
    }
    case 2: {  // 20 with base reduction
      icms.CST = cst20;
      icms.pRedBC = Currency::fromDouble(33.33);
      // 0.3333 repeats pRedBC as a fraction. Item 2: 19.16 becomes 12.77, and the tax 2.30.
      const double bc = platform::roundHalfAway(vProd * (1 - 0.3333), 2);
      icms.vBC = dinheiro(bc);
      icms.pICMS = Currency::fromInt(18);
      icms.vICMS = dinheiro(bc * 0.18);
      t.vBC += bc;
      t.vICMS += icms.vICMS.toDouble();
      break;
    }
    case 3: {  // 60: ST retained earlier
      icms.CST = cst60;
      icms.vBCSTRet = dinheiro(vProd * 0.9);
      icms.pST = Currency::fromInt(18);
      // The 12 and 6 percent shares make up the 18 percent of pST. This case adds no ICMS to the
      // totals, as the tax was retained earlier.
      icms.vICMSSubstituto = dinheiro(vProd * 0.9 * 0.12);
      icms.vICMSSTRet = dinheiro(vProd * 0.9 * 0.06);
      break;
    }
    default:  // 40: exempt
      icms.CST = cst40;
      break;
  }

  if (n % 2 == 0) {
    imp.IPI.cEnq = "999";
    imp.IPI.CST = ipi50;
    imp.IPI.vBC = dinheiro(vProd);
    imp.IPI.pIPI = Currency::fromInt(5);
    imp.IPI.vIPI = dinheiro(vProd * 0.05);
    t.vIPI += imp.IPI.vIPI.toDouble();
  } else {
    imp.IPI.CST = ipi53;
  }
  if (n % 4 == 3) {
    imp.PIS.CST = pis04;
    imp.COFINS.CST = cof04;
  } else {
    imp.PIS.CST = pis01;
    imp.PIS.vBC = dinheiro(vProd);
    imp.PIS.pPIS = Currency::fromDouble(1.65);
    imp.PIS.vPIS = dinheiro(vProd * 0.0165);
    imp.COFINS.CST = cof01;
    imp.COFINS.vBC = dinheiro(vProd);
    imp.COFINS.pCOFINS = Currency::fromDouble(7.6);
    imp.COFINS.vCOFINS = dinheiro(vProd * 0.076);
    t.vPIS += imp.PIS.vPIS.toDouble();
    t.vCOFINS += imp.COFINS.vCOFINS.toDouble();
  }
  imp.vTotTrib = dinheiro(vProd * 0.3125);
  t.vTotTrib += imp.vTotTrib.toDouble();
  if (n % 10 == 0) d.infAdProd = "Lote " + std::to_string(numeroNota) + "-" + std::to_string(n);
}

}  // namespace

void MontarNotaExemplo(NFe& nota, int numero, int itens) {
  // Clears a reused object; otherwise items, volumes, instalments and payments added below would
  // join the old ones.
  nota = NFe();
  nota.infNFe.Versao = 4.0;
  Ide& ide = nota.Ide;
  ide.cUF = 35;
  ide.cNF = 10000000 + numero;
  ide.natOp = "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS";
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = numero;
  ide.dEmi = DateTime(2024, 5, 10, 14, 30, 0);
  ide.dSaiEnt = DateTime(2024, 5, 10, 15, 0, 0);
  ide.tpNF = tnSaida;
  ide.idDest = doInterna;
  ide.cMunFG = 3550308;
  ide.tpImp = tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taProducao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfNao;
  ide.indPres = pcPresencial;
  ide.indIntermed = iiOperacaoSemIntermediador;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "Vondrel 1.0";

  Emit& e = nota.Emit;
  e.CNPJCPF = "11.222.333/0001-81";
  e.xNome = "COMÉRCIO DE UTILIDADES EXEMPLO LTDA";
  e.xFant = "UTILIDADES EXEMPLO";
  e.EnderEmit.xLgr = "RUA DAS FLORES";
  e.EnderEmit.nro = "100";
  e.EnderEmit.xBairro = "CENTRO";
  e.EnderEmit.cMun = 3550308;
  e.EnderEmit.xMun = "SÃO PAULO";
  e.EnderEmit.UF = "SP";
  e.EnderEmit.CEP = 1310100;
  e.EnderEmit.fone = "(11) 3333-4444";
  e.IE = "110.042.490.114";
  e.CRT = crtRegimeNormal;

  Dest& d = nota.Dest;
  d.CNPJCPF = "11.444.777/0001-61";
  d.xNome = "MERCADO DO BAIRRO LTDA";
  d.EnderDest.xLgr = "AVENIDA BRASIL";
  d.EnderDest.nro = "2000";
  d.EnderDest.xCpl = "LOJA 3";
  d.EnderDest.xBairro = "JARDIM GUANABARA";
  d.EnderDest.cMun = 3509502;
  d.EnderDest.xMun = "CAMPINAS";
  d.EnderDest.UF = "SP";
  d.EnderDest.CEP = 13010000;
  d.EnderDest.fone = "19 3222-1111";
  d.indIEDest = inContribuinte;
  d.IE = "244.054.090.118";
  d.Email = "compras@mercadodobairro.com.br";

  Totais t;
  for (int n = 1; n <= itens; ++n) montarItem(nota.Det.New(), n, numero, t);

  ICMSTot& tot = nota.Total.ICMSTot;
  tot.vBC = dinheiro(t.vBC);
  tot.vICMS = dinheiro(t.vICMS);
  tot.vBCST = dinheiro(t.vBCST);
  tot.vST = dinheiro(t.vST);
  tot.vFCPST = dinheiro(t.vFCPST);
  tot.vProd = dinheiro(t.vProd);
  tot.vIPI = dinheiro(t.vIPI);
  tot.vPIS = dinheiro(t.vPIS);
  tot.vCOFINS = dinheiro(t.vCOFINS);
  tot.vTotTrib = dinheiro(t.vTotTrib);
  // ICMS, PIS and COFINS are left out because they are already inside the price; ST, FCP-ST and
  // IPI come on top. A one-item note gives 47.25 + 3.43 + 1.33 = 52.01.
  const double vNF = t.vProd + t.vST + t.vFCPST + t.vIPI;
  tot.vNF = dinheiro(vNF);

  Transp& tr = nota.Transp;
  tr.modFrete = mfContaEmitente;
  tr.Transporta.CNPJCPF = "46.377.222/0001-29";
  tr.Transporta.xNome = "TRANSPORTES RÁPIDOS LTDA";
  tr.Transporta.IE = "ISENTO";
  tr.Transporta.xEnder = "RODOVIA ANHANGUERA, KM 10";
  tr.Transporta.xMun = "SÃO PAULO";
  tr.Transporta.UF = "SP";
  tr.veicTransp.placa = "ABC1D23";
  tr.veicTransp.UF = "SP";
  VolCollectionItem& vol = tr.Vol.New();
  // Integer division: 9 items give one volume, 25 give three.
  vol.qVol = 1 + itens / 10;
  vol.esp = "CAIXA";
  vol.marca = "UTILIDADES";
  vol.pesoL = Currency::fromDouble(itens * 0.85);
  vol.pesoB = Currency::fromDouble(itens * 0.9);
  vol.Lacres.New().nLacre = "L" + std::to_string(numero);

  nota.Cobr.Fat.nFat = std::to_string(numero);
  nota.Cobr.Fat.vOrig = dinheiro(vNF);
  nota.Cobr.Fat.vLiq = dinheiro(vNF);
  const double parcela = platform::roundHalfAway(vNF / 3, 2);
  for (int p = 1; p <= 3; ++p) {
    DupCollectionItem& dup = nota.Cobr.Dup.New();
    dup.nDup = "00" + std::to_string(p);
    dup.dVenc = DateTime(2024, 5 + p, 10);
    // The last instalment absorbs the rounding remainder so that the three add up to vNF: 52.01
    // splits into 17.34, 17.34 and 17.33.
    dup.vDup = dinheiro(p < 3 ? parcela : vNF - 2 * parcela);
  }

  pagCollectionItem& aVista = nota.pag.New();
  aVista.indPag = ipVista;
  aVista.tPag = fpDinheiro;
  // Cash covers half plus the 10 returned as vTroco, and the card covers the rest, so payments
  // less change equal vNF. A total of 100.00 gives 60.00 in cash and 50.00 by card.
  aVista.vPag = dinheiro(platform::roundHalfAway(vNF / 2, 2) + 10);
  pagCollectionItem& cartao = nota.pag.New();
  cartao.indPag = ipPrazo;
  cartao.tPag = fpCartaoCredito;
  cartao.vPag = dinheiro(vNF - platform::roundHalfAway(vNF / 2, 2));
  cartao.tpIntegra = tiPagNaoIntegrado;
  cartao.CNPJ = "01027058000191";
  cartao.tBand = bcMasterCard;
  cartao.cAut = "A" + std::to_string(900000 + numero);
  nota.pag.vTroco = Currency::fromInt(10);

  nota.InfAdic.infCpl = "Pedido " + std::to_string(numero) + ". Tributos aproximados conforme Lei 12.741/2012.";
  nota.infRespTec.CNPJ = "46.377.222/0001-29";
  nota.infRespTec.xContato = "SUPORTE VONDREL";
  nota.infRespTec.email = "suporte@vondrel.com.br";
  nota.infRespTec.fone = "11999998888";

  // Stand-in signature values: the signing facade computes the real ones.
  nota.signature.DigestValue = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=";
  nota.signature.SignatureValue = "c2lnbmF0dXJlc2lnbmF0dXJlc2lnbmF0dXJl";
  nota.signature.X509Certificate = "Y2VydGlmaWNhdGVjZXJ0aWZpY2F0ZQ==";
}

}  // namespace bench
