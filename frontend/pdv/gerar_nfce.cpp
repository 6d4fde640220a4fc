#include "frontend/pdv/gerar_nfce.h"

#include <QVariant>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/tributos_produto.h"
#include "platform/text.h"

namespace pdv {

const char* const kMsgEdicaoNaoIniciada =
    "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação.";

namespace {

using fiscal::nfe::Currency;

std::string texto(const QSqlRecord& r, const char* campo) {
  const QVariant v = r.value(campo);
  return v.isNull() ? std::string() : v.toString().toStdString();
}
int inteiro(const QSqlRecord& r, const char* campo) { return r.value(campo).toInt(); }
double numero(const QSqlRecord& r, const char* campo) { return r.value(campo).toDouble(); }
// An integer of a text column; 0 when the text is no number.
int inteiroOuZero(const QSqlRecord& r, const char* campo) {
  auto n = platform::parseInt(platform::trim(texto(r, campo)));
  return n && *n >= INT32_MIN && *n <= INT32_MAX ? static_cast<int>(*n) : 0;
}
Currency centavos(double valor) { return Currency::fromDouble(valor).rounded(2); }
// A PIS or COFINS situation of an item row as the layout writes it ("01" when the row holds none).
std::string situacao(const QSqlRecord& r, const char* campo) {
  const auto c = frontend::cstContribuicao(texto(r, campo));
  return !c ? "01" : (*c < 10 ? "0" : "") + std::to_string(*c);
}

template <class E>
E ordinal(int valor, int ultimo, E padrao) {
  return valor >= 0 && valor <= ultimo ? static_cast<E>(valor) : padrao;
}

// The issuer's regime: the stored code less one, as the NF-e builder reads it (1 Simples
// Nacional, 2 with excess revenue, 3 normal regime).
fiscal::TpcnCRT regime(int crt) {
  return ordinal<fiscal::TpcnCRT>(crt - 1, fiscal::crtMEI, fiscal::crtSimplesNacional);
}

// The payment types the authority wants marked as not integrated with the card terminal.
bool naoIntegrado(int tipo) {
  switch (tipo) {
    case 3:
    case 4:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 17:
    case 18:
      return true;
    default:
      return false;
  }
}

}  // namespace

void GerarNFCe(fiscal::nfe::NFe& nfe, const std::vector<QSqlRecord>& linhas,
               const std::vector<PagamentoNFCe>& pagamentos, const platform::DateTime& agora,
               const std::function<int(int)>& sorteio) {
  if (linhas.empty()) throw std::runtime_error(kMsgEdicaoNaoIniciada);
  const QSqlRecord& r = linhas.front();

  auto& ide = nfe.Ide;
  ide.cNF = sorteio ? fiscal::GerarCodigoDFe(inteiro(r, "numero"), 8, sorteio)
                    : fiscal::GerarCodigoDFe(inteiro(r, "numero"), 8);
  ide.natOp = texto(r, "natop");
  ide.indPag = ordinal<fiscal::TpcnIndicadorPagamento>(inteiro(r, "ind_pag"), fiscal::ipNenhum, fiscal::ipNenhum);
  ide.modelo = 65;
  ide.serie = 1;
  ide.nNF = inteiro(r, "numero");
  // An NFC-e carries no exit date (the authority's 705): the emission is the sale's moment.
  ide.dEmi = agora;
  ide.tpNF = ordinal<fiscal::TpcnTipoNFe>(inteiro(r, "tiponf"), fiscal::tnSaida, fiscal::tnSaida);
  ide.tpEmis = ordinal<fiscal::TpcnTipoEmissao>(inteiro(r, "tipoemissao"), fiscal::teOffLine, fiscal::teNormal);
  ide.tpAmb = ordinal<fiscal::TpcnTipoAmbiente>(inteiro(r, "tipoamb"), fiscal::taHomologacao, fiscal::taHomologacao);
  ide.finNFe = ordinal<fiscal::TpcnFinalidadeNFe>(inteiro(r, "finnfe"), fiscal::fnDevolucao, fiscal::fnNormal);
  ide.tpImp = ordinal<fiscal::TpcnTipoImpressao>(inteiro(r, "tipoimpressao"), fiscal::tiMsgEletronica, fiscal::tiNFCe);
  ide.cUF = inteiro(r, "uf");
  ide.cMunFG = inteiro(r, "codibge");
  ide.indFinal = fiscal::cfConsumidorFinal;
  ide.indPres = fiscal::pcPresencial;

  auto& emi = nfe.Emit;
  emi.CNPJCPF = texto(r, "emi_cnpj");
  emi.IE = texto(r, "emi_ie");
  emi.xNome = texto(r, "emi_razao");
  emi.xFant = texto(r, "emi_fantasia");
  emi.EnderEmit.fone = texto(r, "emi_tel");
  // The postal code is kept with its hyphen; its digits are the code.
  const std::string cep = platform::onlyDigits(texto(r, "emi_cep"));
  if (cep.empty() || cep.size() > 8) throw std::runtime_error("CEP do emitente inválido: '" + texto(r, "emi_cep") + "'");
  emi.EnderEmit.CEP = std::stoi(cep);
  emi.EnderEmit.xLgr = texto(r, "emi_log");
  emi.EnderEmit.nro = texto(r, "emi_num");
  emi.EnderEmit.xCpl = texto(r, "emi_compl");
  emi.EnderEmit.xBairro = texto(r, "emi_bairro");
  emi.EnderEmit.cMun = inteiro(r, "emi_codcid");
  emi.EnderEmit.xMun = texto(r, "emi_cidade");
  emi.EnderEmit.UF = texto(r, "emi_uf");
  emi.EnderEmit.cPais = 1058;
  emi.EnderEmit.xPais = "BRASIL";
  emi.IEST.clear();
  emi.CRT = regime(inteiro(r, "emi_crt"));
  // A sale built again (a resend) keeps the key stored on its row while the key's parts stay.
  frontend::manterCodigoDaChave(nfe, texto(r, "chavenfe"));
  const bool simples = frontend::declaraPorCSOSN(inteiro(r, "emi_crt"));

  auto& dest = nfe.Dest;
  dest.indIEDest = fiscal::inNaoContribuinte;
  dest.CNPJCPF = texto(r, "dest_cnpj");
  dest.ISUF = texto(r, "dest_isuf");
  dest.xNome = texto(r, "dest_razao");
  dest.EnderDest.fone = texto(r, "dest_telefone");
  dest.EnderDest.CEP = inteiroOuZero(r, "dest_cep");
  dest.EnderDest.xLgr = texto(r, "dest_lograd");
  dest.EnderDest.nro = texto(r, "dest_num");
  dest.EnderDest.xCpl.clear();
  dest.EnderDest.xBairro = texto(r, "dest_bairro");
  dest.EnderDest.cMun = inteiroOuZero(r, "dest_codcidade");
  dest.EnderDest.xMun = texto(r, "dest_cidade");
  dest.EnderDest.UF = texto(r, "dest_uf");
  dest.EnderDest.cPais = inteiroOuZero(r, "dest_codpais");
  dest.EnderDest.xPais = texto(r, "dest_pais");

  // Items: the gross value and the discount each in cents, so vProd = qCom × vUnCom holds and the
  // totals are the items' sums.
  Currency totProd, totDesc, totBC, totICMS;
  int nItem = 0;
  for (const QSqlRecord& l : linhas) {
    auto& det = nfe.Det.New();
    auto& p = det.Prod;
    p.nItem = ++nItem;
    p.cProd = texto(l, "prod_cod");
    p.cEAN = texto(l, "prod_ean").empty() ? "SEM GTIN" : texto(l, "prod_ean");
    p.xProd = texto(l, "prod_desc");
    p.NCM = texto(l, "prod_ncm");
    p.EXTIPI = texto(l, "prod_extipi");
    // The item's own CFOP, as the point of sale gave it (5405 for goods already under
    // substitution).
    p.CFOP = inteiroOuZero(l, "prod_cfop") > 0 ? texto(l, "prod_cfop") : "5102";
    p.uCom = texto(l, "prod_ucom");
    const double q = numero(l, "prod_qcom"), preco = numero(l, "prod_vuncom");
    p.qCom = Currency::fromDouble(q);
    p.vUnCom = preco;
    p.vProd = centavos(q * preco);
    p.cEANTrib = texto(l, "prod_eantrib").empty() ? "SEM GTIN" : texto(l, "prod_eantrib");
    p.uTrib = texto(l, "prod_utrib");
    p.qTrib = Currency::fromDouble(numero(l, "prod_qtrib"));
    p.vUnTrib = numero(l, "prod_vuntrib");
    p.vOutro = Currency();
    p.vFrete = centavos(numero(l, "prod_vfrete"));
    p.vSeg = centavos(numero(l, "prod_vseg"));
    p.vDesc = centavos(q * std::fabs(numero(l, "prod_vdesc")));
    p.IndTot = fiscal::itSomaTotalNFe;
    det.infAdProd = texto(l, "prod_info");
    totProd += p.vProd;
    totDesc += p.vDesc;

    det.Imposto.vTotTrib = Currency();
    // The item's own tax record, as its row keeps it: a Simples Nacional issuer's CSOSN ("Vazio"
    // sent as 103), a normal regime's CST group with its base, rate and value.
    frontend::icmsDoItem(l, simples, p, det.Imposto.ICMS);
    // PIS and COFINS as the item row keeps them (its situation, base, rate and value in cents).
    bool ok = false;
    auto& pis = det.Imposto.PIS;
    pis.CST = fiscal::StrToCSTPIS(ok, situacao(l, "pis_cst"));
    pis.vBC = centavos(numero(l, "pis_valor_bc"));
    pis.pPIS = Currency::fromDouble(numero(l, "pis_aliquota"));
    pis.vPIS = centavos(numero(l, "pis_valor"));
    auto& cofins = det.Imposto.COFINS;
    cofins.CST = fiscal::StrToCSTCOFINS(ok, situacao(l, "cofins_cst"));
    cofins.vBC = centavos(numero(l, "cofins_valor_bc"));
    cofins.pCOFINS = Currency::fromDouble(numero(l, "cofins_aliquota"));
    cofins.vCOFINS = centavos(numero(l, "cofins_valor"));
    totBC += det.Imposto.ICMS.vBC;
    totICMS += det.Imposto.ICMS.vICMS;
  }

  auto& tot = nfe.Total.ICMSTot;
  // The totals are the items' sums, as the authority adds them up.
  tot.vBC = totBC;
  tot.vICMS = totICMS;
  tot.vBCST = tot.vST = Currency();
  tot.vProd = totProd;
  tot.vFrete = centavos(numero(r, "tot_vfrete"));
  tot.vSeg = centavos(numero(r, "tot_vseg"));
  tot.vDesc = totDesc;
  tot.vII = centavos(numero(r, "tot_vii"));
  tot.vIPI = centavos(numero(r, "tot_vipi"));
  // The authority refuses totals that differ from the items' sums.
  tot.vPIS = tot.vCOFINS = Currency();
  for (int i = 0; i < nfe.Det.Count(); ++i) {
    tot.vPIS += nfe.Det[i].Imposto.PIS.vPIS;
    tot.vCOFINS += nfe.Det[i].Imposto.COFINS.vCOFINS;
  }
  tot.vOutro = centavos(numero(r, "tot_voutro"));
  tot.vNF = totProd - totDesc;
  tot.vFCPUFDest = tot.vICMSUFDest = tot.vICMSUFRemet = Currency();
  // VALOR_II is never set by a sale, so the approximate tax total is 0.
  double trib = 0;
  const double totTrib = numero(r, "tot_trib");
  for (const QSqlRecord& l : linhas) trib += numero(l, "icms_valor_bc") * totTrib / 100 + totTrib;
  tot.vTotTrib = centavos(trib);
  nfe.Transp.modFrete = fiscal::mfSemFrete;

  for (const PagamentoNFCe& pg : pagamentos) {
    auto& d = nfe.pag.New();
    d.indPag = fiscal::ipVista;
    std::string codigo = std::to_string(pg.NFE_TIPOPAG_ID);
    if (codigo.size() < 2) codigo = "0" + codigo;
    bool ok = false;
    d.tPag = fiscal::StrToFormaPagamento(ok, codigo);
    if (pg.NFE_TIPOPAG_ID == 99) d.xPag = "Pagamento outra forma";
    d.vPag = centavos(pg.VALOR);
    if (naoIntegrado(pg.NFE_TIPOPAG_ID)) d.tpIntegra = fiscal::tiPagNaoIntegrado;
  }
  nfe.InfAdic.infCpl.clear();
  nfe.InfAdic.infAdFisco.clear();
}

}  // namespace pdv
