#include "frontend/nfe/nfe_do_banco.h"

#include <QVariant>

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fiscal/component/rules/icms_interestadual.h"
#include "fiscal/nfe/fuso_horario.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/remover_acentos.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/gravacao_venda.h"
#include "frontend/dados/rateio_despesas.h"
#include "frontend/dados/tributos_aproximados.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "platform/currency.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace frontend {

const char* const kMsgEdicaoNaoIniciada =
    "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação.";

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;

DataHoraFuso momentoDoEmitente(const platform::DateTime& agora, const std::string& uf) {
  return nfe::DataHoraNaUF(agora, uf);
}

namespace {

std::string texto(const QSqlRecord& r, const char* campo) {
  const QVariant v = platform::db::valorDoCampo(r, campo);
  return v.isNull() ? std::string() : v.toString().toStdString();
}
double numero(const QSqlRecord& r, const char* campo) { return platform::db::valorDoCampo(r, campo).toDouble(); }
int inteiro(const QSqlRecord& r, const char* campo) { return platform::db::valorDoCampo(r, campo).toInt(); }
// A column holding digits among other characters (a CEP "01001-000", a code typed with dots).
int32_t digitos(const QSqlRecord& r, const char* campo) {
  const std::string d = platform::onlyDigits(texto(r, campo));
  return d.empty() || d.size() > 9 ? 0 : static_cast<int32_t>(std::stol(d));
}

// A stored value past what the document's money type holds (a row written before the windows
// refused such values) is told naming the field it came from. Amounts of the document travel in
// cents (`emCentavos`), so spreading and summing work on whole cents.
Currency emFaixa(double v, const std::string& legenda, bool emCentavos) {
  try {
    return Currency::fromDouble(emCentavos ? centavos(v) : v);
  } catch (const std::out_of_range&) {
    throw std::runtime_error(legenda + ": valor fora da faixa de valores monetários (" + platform::floatToStr(v) + ")");
  }
}
Currency dinheiro(double v, const std::string& legenda) { return emFaixa(v, legenda, false); }
Currency emCentavos(double v, const std::string& legenda) { return emFaixa(v, legenda, true); }
Currency dinheiro(const QSqlRecord& r, const char* campo, const std::string& legenda) {
  return dinheiro(numero(r, campo), legenda);
}
Currency emCentavos(const QSqlRecord& r, const char* campo, const std::string& legenda) {
  return emCentavos(numero(r, campo), legenda);
}
// A quantity as the document carries it: four decimals.
double quantidade(const QSqlRecord& r, const char* campo) { return platform::roundHalfAway(numero(r, campo), 4); }

template <typename E>
E ordinal(int valor, int maximo, E padrao) {
  return valor >= 0 && valor <= maximo ? static_cast<E>(valor) : padrao;
}

bool consumidor(const OpcoesMontagem& o) { return o.modelo == kModeloNFCe; }

void identificacao(const QSqlRecord& r, NFe& nota, const OpcoesMontagem& opcoes) {
  Ide& ide = nota.Ide;
  const bool nfce = consumidor(opcoes);
  const int numeroNota = inteiro(r, "numero");
  ide.cNF = opcoes.sorteio ? GerarCodigoDFe(numeroNota, 8, opcoes.sorteio) : GerarCodigoDFe(numeroNota, 8);
  ide.natOp = texto(r, "natop");
  ide.indPag = ordinal(inteiro(r, "ind_pag"), ipNenhum, ipVista);
  ide.modelo = nfce ? kModeloNFCe : kModeloNFe;
  // The series the number was taken under (the row's copy of the issuer's numbering row).
  ide.serie = NumeracaoNfe::serieDaNota(inteiro(r, "serie"));
  ide.nNF = numeroNota;
  // The shop's own time, whatever zone this machine keeps: the same instant, dated as the issuer's
  // state's wall clock shows it and with its offset.
  const std::string uf = texto(r, "emi_uf");
  const DataHoraFuso momento = opcoes.agoraNaZonaDoEmitente
                                   ? DataHoraFuso(opcoes.agora, nfe::FusoHorarioUF(uf, opcoes.agora))
                                   : momentoDoEmitente(opcoes.agora, uf);
  ide.dEmi = momento;
  // The consumer note carries no exit date (the authority refuses one on it, 705).
  if (!nfce) {
    ide.dSaiEnt = momento;
    ide.hSaiEnt = platform::DateTime(momento.date, momento.time);
  }
  ide.tpNF = ordinal(inteiro(r, "tiponf"), tnSaida, tnEntrada);
  ide.tpEmis = ordinal(inteiro(r, "tipoemissao"), teOffLine, teNormal);
  ide.tpAmb = ordinal(inteiro(r, "tipoamb"), taHomologacao, taProducao);
  ide.cUF = inteiro(r, "uf");
  ide.cMunFG = inteiro(r, "codibge");
  ide.finNFe = ordinal(inteiro(r, "finnfe"), fnDevolucao, fnNormal);
  if (nfce) {
    // A sale to the final consumer, in person, within the state, printed as a receipt.
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.tpImp = tiNFCe;
    ide.idDest = doInterna;
    return;
  }
  const bool devolucao = ide.finNFe == fnDevolucao;
  // The window's "Consumidor final" (a row written before it existed reads 1), for a return as for
  // a sale; a recipient without state registration makes it 1 (montarNFe).
  const QVariant indFinal = platform::db::valorDoCampo(r, "ind_final");
  ide.indFinal = !indFinal.isNull() && indFinal.toInt() == 0 ? cfNao : cfConsumidorFinal;
  ide.indPres = devolucao ? pcNao : pcPresencial;
  ide.verProc = "1.7";
  if (devolucao) ide.NFref.New().refNFe = texto(r, "ch_nfe_ref");
  ide.tpImp = ordinal(inteiro(r, "tipoimpressao"), tiMsgEletronica, tiRetrato);
  if (inteiro(r, "dest_tipopessoa") == 2)
    // Abroad, unless the foreign consumer buys at the counter, a sale within the state.
    ide.idDest = inteiro(r, "tipo_exterior") == static_cast<int>(Exterior::Balcao) ? doInterna : doExterior;
  else
    ide.idDest = texto(r, "emi_uf") != texto(r, "dest_uf") ? doInterestadual : doInterna;
}

void emitente(const QSqlRecord& r, NFe& nota) {
  Emit& e = nota.Emit;
  e.CNPJCPF = texto(r, "emi_cnpj");
  e.IE = texto(r, "emi_ie");
  e.xNome = texto(r, "emi_razao");
  e.xFant = texto(r, "emi_fantasia");
  e.IEST.clear();
  // The stored code less one: 1 Simples Nacional, 2 with excess revenue, 3 normal regime.
  e.CRT = ordinal(inteiro(r, "emi_crt") - 1, crtRegimeNormal, crtSimplesNacional);
  Endereco& end = e.EnderEmit;
  end.fone = texto(r, "emi_tel");
  // The postal code may be kept with its hyphen; its digits are the code.
  const std::string cep = platform::onlyDigits(texto(r, "emi_cep"));
  if (cep.empty() || cep.size() > 8)
    throw std::runtime_error("CEP do emitente inválido: '" + texto(r, "emi_cep") + "'");
  end.CEP = std::stoi(cep);
  end.xLgr = texto(r, "emi_log");
  end.nro = texto(r, "emi_num");
  end.xCpl = texto(r, "emi_compl");
  end.xBairro = texto(r, "emi_bairro");
  end.cMun = inteiro(r, "emi_codcid");
  end.xMun = texto(r, "emi_cidade");
  end.UF = texto(r, "emi_uf");
  end.cPais = 1058;
  end.xPais = "BRASIL";
}

void destinatario(const QSqlRecord& r, NFe& nota, bool nfce) {
  Dest& d = nota.Dest;
  if (nfce) {
    // The consumer is no taxpayer, whatever the person's record holds.
    d.indIEDest = inNaoContribuinte;
    d.IE.clear();
  } else {
    const InscricaoDestinatario ie =
        inscricaoDestinatario(inteiro(r, "dest_tipopessoa"), texto(r, "dest_inscest"), texto(r, "dest_ie"),
                              texto(r, "dest_uf"), texto(r, "dest_razao"));
    d.indIEDest = ie.indIEDest;
    d.IE = ie.IE;
  }
  // The editor keeps the document as typed, with its punctuation.
  d.CNPJCPF = platform::onlyDigits(texto(r, "dest_cnpj"));
  d.ISUF = texto(r, "dest_isuf");
  d.xNome = texto(r, "dest_razao");
  Endereco& end = d.EnderDest;
  end.fone = texto(r, "dest_telefone");
  end.CEP = digitos(r, "dest_cep");
  end.xLgr = texto(r, "dest_lograd");
  end.nro = texto(r, "dest_num");
  end.xCpl.clear();
  end.xBairro = texto(r, "dest_bairro");
  end.cMun = digitos(r, "dest_codcidade");
  end.xMun = texto(r, "dest_cidade");
  end.UF = texto(r, "dest_uf");
  end.cPais = digitos(r, "dest_codpais");
  end.xPais = texto(r, "dest_pais");
  if (nfce || inteiro(r, "dest_tipopessoa") != 2) return;
  // A foreign recipient is named by the document it was registered with, as typed (none when the
  // editor stored only zeros for an empty box), never as a CPF or CNPJ; it lives at the city list's
  // place abroad of its country (cMun 9999999, EXTERIOR, EX, the country's code and name). A
  // district is not asked of an address abroad: the layout wants one, so the place stands in.
  const std::string documento = platform::trim(texto(r, "dest_cnpj"));
  d.idEstrangeiro = documento.find_first_not_of('0') == std::string::npos ? std::string() : documento;
  d.CNPJCPF.clear();
  if (platform::trim(end.xBairro).empty()) end.xBairro = end.xMun;
}

// The PIS or COFINS situation an item row keeps. Empty reads as 01, as the product editor's list
// does, for a Simples Nacional issuer; a normal-regime row without one stops the note before it is
// numbered or sent (it would declare 01 at 0 %). "0" is what older versions of the windows stored
// for an item of a Simples Nacional issuer ("no contribution here"): it is read as 99 (other
// operations), which declares no value for a Simples item and claims neither taxation nor an
// exemption the row never named.
int situacaoDaLinha(const QSqlRecord& r, const char* campo, const std::string& imposto, bool porCSOSN,
                    bool emitida) {
  const std::string t = platform::trim(texto(r, campo));
  if (t.empty() && !porCSOSN && !emitida) throw TributoInvalido(msgSemSituacaoContribuicao(texto(r, "prod_desc")));
  if (t.empty()) return 1;
  if (t == "0") return 99;
  if (const auto c = cstContribuicao(t)) return *c;
  throw TributoInvalido("A situação de " + imposto + " do produto " + texto(r, "prod_desc") + " não é válida: '" + t +
                        "'");
}

// Situation 02 charges the contribution at a rate of its own (PISAliq/COFINSAliq): a row without one
// would declare the contribution charged at nothing. Rows of a note already issued are read as
// they went out.
void conferirAliquota(const QSqlRecord& r, const ContribuicaoItem& c, const std::string& imposto, bool emitida) {
  if (emitida || c.cst != "02" || c.aliquota > 0) return;
  throw TributoInvalido("O produto " + texto(r, "prod_desc") + " tem " + imposto + " 02, que cobra " + imposto +
                        ": informe a alíquota.");
}

// The item's PIS and COFINS: the row's situation and rate over the item's net value. The layout's
// group follows the situation: 01 and 02 by rate (PISAliq), 04 to 09 without values (PISNT), 49 and
// 99 the other operations (PISOutr).
void contribuicoes(const QSqlRecord& r, bool porCSOSN, bool emitida, const Prod& p, Imposto& imp,
                   const std::string& item) {
  const double liquido = (p.vProd - p.vDesc).toDouble();
  bool ok = false;
  const ContribuicaoItem pis =
      calcularContribuicao(situacaoDaLinha(r, "pis_cst", "PIS", porCSOSN, emitida), numero(r, "pis_aliquota"), porCSOSN, liquido);
  conferirAliquota(r, pis, "PIS", emitida);
  imp.PIS.CST = StrToCSTPIS(ok, pis.cst);
  imp.PIS.vBC = emCentavos(pis.vBC, item + "Base do PIS");
  imp.PIS.pPIS = dinheiro(pis.aliquota, item + "Alíquota do PIS");
  imp.PIS.vPIS = emCentavos(pis.valor, item + "Valor do PIS");
  imp.PIS.qBCProd = imp.PIS.vAliqProd = Currency();
  const ContribuicaoItem cofins =
      calcularContribuicao(situacaoDaLinha(r, "cofins_cst", "COFINS", porCSOSN, emitida), numero(r, "cofins_aliquota"), porCSOSN, liquido);
  conferirAliquota(r, cofins, "COFINS", emitida);
  imp.COFINS.CST = StrToCSTCOFINS(ok, cofins.cst);
  imp.COFINS.vBC = emCentavos(cofins.vBC, item + "Base do COFINS");
  imp.COFINS.pCOFINS = dinheiro(cofins.aliquota, item + "Alíquota do COFINS");
  imp.COFINS.vCOFINS = emCentavos(cofins.valor, item + "Valor do COFINS");
  imp.COFINS.qBCProd = imp.COFINS.vAliqProd = Currency();
}

void impostos(const QSqlRecord& r, bool porCSOSN, bool nfce, bool emitida, const Prod& p, Imposto& imp,
              const std::string& item) {
  icmsDoItem(r, porCSOSN, emitida, p, imp.ICMS);
  // The consumer note carries no IPI group (the authority refuses one on it).
  if (!nfce) {
    imp.IPI.CST = ipi53;
    imp.IPI.cEnq = "999";
  }
  contribuicoes(r, porCSOSN, emitida, p, imp, item);
}

std::string ouSemGtin(const std::string& ean) { return ean.empty() ? "SEM GTIN" : ean; }
// How a message names the field of the item at `i` (from 0).
std::string doItem(size_t i) { return "Item " + std::to_string(i + 1) + " - "; }

// The item's CFOP as its row keeps it; a consumer sale recorded before the point of sale stored one
// goes out as the sale within the state it was.
std::string cfop(const QSqlRecord& r, bool nfce) {
  const std::string c = platform::trim(texto(r, "prod_cfop"));
  if (nfce && (c.empty() || c == "0")) return "5102";
  return c;
}

// The product's CEST (I05c), which the authority requires on every item under substitution; a
// product without one declares none. Stored dots are no part of the code; any other text than its
// 7 digits could only make an item the authority refuses, so the note stops here naming the product.
std::string cest(const QSqlRecord& r) {
  const std::string t = platform::trim(texto(r, "prod_cest"));
  if (t.empty()) return t;
  std::string sem;
  for (char c : t)
    if (c != '.') sem += c;
  if (sem.size() != 7 || platform::onlyDigits(sem) != sem)
    throw TributoInvalido("O CEST do produto " + texto(r, "prod_desc") + " não é válido: '" + t +
                          "' (são 7 dígitos): corrija o cadastro do produto.");
  return sem;
}

// The issuer's approximate rates, as every row repeats them.
AliquotasAproximadas aliquotasAproximadas(const QSqlRecord& r) {
  return {numero(r, "trib_fed"), numero(r, "trib_est")};
}

// The item's approximate taxes over its value in the document (after the note's freight, insurance
// and other expenses were spread); none at all when the issuer keeps no rate.
Currency tributosDoItem(const Prod& p, const AliquotasAproximadas& aliquotas, const std::string& item) {
  if (aliquotas.nenhuma()) return Currency();
  const double valor = (p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro).toDouble();
  return emCentavos(tributosAproximados(valor, aliquotas).total(), item + "Tributos aproximados");
}

// Where the note's items go, from the note's identification and recipient as built.
OperacaoIcms operacao(const QSqlRecord& r, const NFe& nota) {
  OperacaoIcms op;
  op.crt = inteiro(r, "emi_crt");
  op.tpNF = nota.Ide.tpNF;
  op.idDest = nota.Ide.idDest;
  op.indFinal = nota.Ide.indFinal;
  op.indIEDest = nota.Dest.indIEDest;
  op.ufEmitente = texto(r, "emi_uf");
  op.ufDestinatario = texto(r, "dest_uf");
  return op;
}

// The destination state's share of item `det`, with the state's rates of the shop's table
// (aliquota_uf, joined to the rows as dest_aliq_interna and dest_aliq_fcp). A state without its
// internal rate cannot be declared: the note is refused before anything is sent.
void partilha(const QSqlRecord& r, const OperacaoIcms& op, DetCollectionItem& det, const std::string& item) {
  const double interna = numero(r, "dest_aliq_interna");
  if (platform::db::valorDoCampo(r, "dest_aliq_interna").isNull() || interna <= 0) throw std::runtime_error(msgAliquotaNaoCadastrada(op.ufDestinatario));
  const Prod& p = det.Prod;
  const double operacao =
      (p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro + det.Imposto.IPI.vIPI).toDouble();
  const PartilhaItem v = calcularPartilha(
      operacao, interna, numero(r, "dest_aliq_fcp"),
      aliquotaInterestadual(op.ufEmitente, op.ufDestinatario, static_cast<int>(det.Imposto.ICMS.orig)));
  ICMSUFDest& g = det.Imposto.ICMSUFDest;
  g.vBCUFDest = emCentavos(v.vBCUFDest, item + "Base do ICMS da UF de destino");
  g.vBCFCPUFDest = emCentavos(v.vBCFCPUFDest, item + "Base do FCP da UF de destino");
  g.pFCPUFDest = dinheiro(v.pFCPUFDest, item + "FCP da UF de destino");
  g.pICMSUFDest = dinheiro(v.pICMSUFDest, item + "Alíquota interna da UF de destino");
  g.pICMSInter = dinheiro(v.pICMSInter, item + "Alíquota interestadual");
  g.pICMSInterPart = dinheiro(v.pICMSInterPart, item + "Partilha");
  g.vFCPUFDest = emCentavos(v.vFCPUFDest, item + "Valor do FCP da UF de destino");
  g.vICMSUFDest = emCentavos(v.vICMSUFDest, item + "Valor do ICMS da UF de destino");
  g.vICMSUFRemet = emCentavos(v.vICMSUFRemet, item + "Valor do ICMS da UF do remetente");
}

void itens(const std::vector<QSqlRecord>& linhas, NFe& nota, bool nfce, bool emitida) {
  const QSqlRecord& primeira = linhas.front();
  const bool porCSOSN = declaraPorCSOSN(inteiro(primeira, "emi_crt"));
  const OperacaoIcms op = operacao(primeira, nota);
  const AliquotasAproximadas aproximadas = aliquotasAproximadas(primeira);
  // Each line's value and discount in cents, over the quantity the document carries: vProd is
  // qCom × vUnCom, whatever an older row kept as its total.
  std::vector<Currency> valores, descontos;
  for (size_t i = 0; i < linhas.size(); ++i) {
    const QSqlRecord& r = linhas[i];
    const ValorItem v =
        valorDoItem(quantidade(r, "prod_qcom"), numero(r, "prod_vuncom"), std::fabs(numero(r, "prod_vdesc")));
    valores.push_back(emCentavos(v.vProd, doItem(i) + "Valor Total"));
    descontos.push_back(emCentavos(v.vDesc, doItem(i) + "Desconto"));
  }
  // The note's expenses spread as the window's share and the approximate taxes count them too.
  const auto despesas = ratearDespesas({emCentavos(primeira, "tot_vfrete", "Valor do Frete"),
                                        emCentavos(primeira, "tot_vseg", "Seguro"),
                                        emCentavos(primeira, "tot_voutro", "Outros")},
                                       valores);

  int nItem = 0;
  for (size_t i = 0; i < linhas.size(); ++i) {
    const QSqlRecord& r = linhas[i];
    DetCollectionItem& det = nota.Det.New();
    Prod& p = det.Prod;
    p.nItem = ++nItem;
    p.cProd = texto(r, "prod_cod");
    p.cEAN = ouSemGtin(texto(r, "prod_ean"));
    p.xProd = texto(r, "prod_desc");
    p.NCM = texto(r, "prod_ncm");
    p.EXTIPI = texto(r, "prod_extipi");
    p.CEST = cest(r);
    p.CFOP = cfop(r, nfce);
    p.uCom = texto(r, "prod_ucom");
    p.qCom = dinheiro(quantidade(r, "prod_qcom"), doItem(i) + "Quant");
    p.vUnCom = numero(r, "prod_vuncom");
    p.vProd = valores[i];
    p.cEANTrib = ouSemGtin(texto(r, "prod_eantrib"));
    p.uTrib = texto(r, "prod_utrib");
    p.qTrib = dinheiro(quantidade(r, "prod_qtrib"), doItem(i) + "Quant. Tributável");
    p.vUnTrib = numero(r, "prod_vuntrib");
    p.vFrete = despesas[i].frete;
    p.vSeg = despesas[i].seguro;
    p.vOutro = despesas[i].outro;
    p.vDesc = descontos[i];
    p.IndTot = itSomaTotalNFe;
    det.infAdProd = texto(r, "prod_info");
    impostos(r, porCSOSN, nfce, emitida, p, det.Imposto, doItem(i));
    det.Imposto.vTotTrib = tributosDoItem(p, aproximadas, doItem(i));
    if (!nfce && fiscal::partilhaDevida(nota, det)) partilha(r, op, det, doItem(i));
  }
}

// The totals are what the items carry, so the authority's re-adding finds the same figures.
void totais(NFe& nota) {
  ICMSTot t;
  for (const DetCollectionItem& d : nota.Det) {
    t.vBC = t.vBC + d.Imposto.ICMS.vBC;
    t.vICMS = t.vICMS + d.Imposto.ICMS.vICMS;
    t.vBCST = t.vBCST + d.Imposto.ICMS.vBCST;
    t.vST = t.vST + d.Imposto.ICMS.vICMSST;
    t.vFCPST = t.vFCPST + d.Imposto.ICMS.vFCPST;
    t.vICMSDeson = t.vICMSDeson + d.Imposto.ICMS.vICMSDeson;
    t.vProd = t.vProd + d.Prod.vProd;
    t.vFrete = t.vFrete + d.Prod.vFrete;
    t.vSeg = t.vSeg + d.Prod.vSeg;
    t.vDesc = t.vDesc + d.Prod.vDesc;
    t.vOutro = t.vOutro + d.Prod.vOutro;
    t.vII = t.vII + d.Imposto.II.vII;
    t.vIPI = t.vIPI + d.Imposto.IPI.vIPI;
    t.vIPIDevol = t.vIPIDevol + d.vIPIDevol;
    t.vPIS = t.vPIS + d.Imposto.PIS.vPIS;
    t.vCOFINS = t.vCOFINS + d.Imposto.COFINS.vCOFINS;
    t.vTotTrib = t.vTotTrib + d.Imposto.vTotTrib;
    t.vFCPUFDest = t.vFCPUFDest + d.Imposto.ICMSUFDest.vFCPUFDest;
    t.vICMSUFDest = t.vICMSUFDest + d.Imposto.ICMSUFDest.vICMSUFDest;
    t.vICMSUFRemet = t.vICMSUFRemet + d.Imposto.ICMSUFDest.vICMSUFRemet;
  }
  t.vNF = t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI +
          t.vIPIDevol;
  nota.Total.ICMSTot = t;
  nota.Total.ISSQNtot = ISSQNtot();
}

TpcnModalidadeFrete modalidade(int valor) {
  // The window stores "Sem Frete" as the layout's code 9; the other choices as their ordinals.
  if (valor == 9) return mfSemFrete;
  return ordinal(valor, mfSemFrete, mfContaEmitente);
}

void transporte(const QSqlRecord& r, const std::optional<QSqlRecord>& frete, NFe& nota, bool nfce) {
  if (nfce) {
    // The consumer takes the goods: no freight, no volumes.
    nota.Transp.modFrete = mfSemFrete;
    return;
  }
  nota.Transp.modFrete = modalidade(inteiro(r, "mod_frete"));
  VolCollectionItem& vol = nota.Transp.Vol.New();
  if (!frete) return;
  vol.qVol = inteiro(*frete, "QTD_VOL");
  vol.pesoL = dinheiro(*frete, "PESOL", "Peso Líquido");
  vol.pesoB = dinheiro(*frete, "PESOB", "Peso Bruto");
  vol.nVol = texto(*frete, "NUM_VOL");
}

TpcnFormaPagamento formaPagamento(int indPag) {
  static const TpcnFormaPagamento tabela[] = {
      fpDinheiro,        fpCheque,       fpCartaoCredito, fpCartaoDebito,    fpCreditoLoja,
      fpValeAlimentacao, fpValeRefeicao, fpValePresente,  fpValeCombustivel, fpDuplicataMercantil,
      fpBoletoBancario,  fpSemPagamento, fpOutro};
  const bool conhecida = indPag >= 0 && indPag < static_cast<int>(std::size(tabela));
  return conhecida ? tabela[indPag] : pagCollectionItem().tPag;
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

// The invoice and its instalments (cobr), numbered 001, 002, … as layout 4.00 numbers them. An
// invoice without instalments (a note saved again with "Gerar Duplicatas" ticked only then) bills
// nothing: no cobr.
void cobranca(const std::optional<FaturaNota>& fatura, NFe& nota) {
  if (!fatura || fatura->duplicatas.empty()) return;
  Fat& f = nota.Cobr.Fat;
  f.nFat = fatura->numero;
  f.vOrig = emCentavos(fatura->valorOriginal, "Valor da fatura");
  f.vDesc = emCentavos(fatura->desconto, "Desconto da fatura");
  f.vLiq = f.vOrig - f.vDesc;
  int n = 0;
  for (const DuplicataNota& d : fatura->duplicatas) {
    DupCollectionItem& dup = nota.Cobr.Dup.New();
    std::string numero = std::to_string(++n);
    dup.nDup = std::string(numero.size() < 3 ? 3 - numero.size() : 0, '0') + numero;
    dup.dVenc = platform::DateTime(d.vencimento, {});
    dup.vDup = emCentavos(d.valor, "Duplicata " + dup.nDup);
  }
}

void pagamento(const QSqlRecord& r, NFe& nota, const OpcoesMontagem& opcoes) {
  if (!consumidor(opcoes)) {
    pagCollectionItem& pag = nota.pag.New();
    // A sale in instalments is a sale on credit.
    if (nota.Cobr.Dup.Count() > 0) pag.indPag = ipPrazo;
    pag.tPag = formaPagamento(inteiro(r, "ind_pag"));
    pag.vPag = pag.tPag == fpSemPagamento ? Currency() : nota.Total.ICMSTot.vNF;
    return;
  }
  // The sale's payments, each under its type's layout code.
  for (const PagamentoNota& pg : opcoes.pagamentos) {
    pagCollectionItem& d = nota.pag.New();
    d.indPag = ipVista;
    d.tPag = frontend::formaDoTipoPagamento(pg.NFE_TIPOPAG_ID);
    if (pg.NFE_TIPOPAG_ID == 99) d.xPag = "Pagamento outra forma";
    d.vPag = emCentavos(pg.VALOR, "Valor do pagamento");
    if (naoIntegrado(pg.NFE_TIPOPAG_ID)) d.tpIntegra = tiPagNaoIntegrado;
  }
}

// What a Simples Nacional issuer's notes must say of it (Resolução CGSN 140/2018), after the
// issuer's and the note's own text.
constexpr const char* kDeclaracoesDoSimples[] = {"DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL",
                                                 "NÃO GERA DIREITO A CRÉDITO FISCAL DE IPI"};

// A text as it reads whatever the case, accents and blanks it was typed with.
std::string comparavel(const std::string& s) {
  const std::string t = platform::upper(TiraAcentos(s));
  std::string r;
  for (char c : t) {
    const bool branco = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (branco) {
      if (!r.empty() && r.back() != ' ') r += ' ';
    } else {
      r += c;
    }
  }
  return r;
}

// The note's complementary text followed by each statement it does not already carry (the issuer's
// text or the operator may hold one already): each is said once.
std::string comDeclaracoesDoSimples(const std::string& infCpl) {
  std::string r = platform::trim(infCpl);
  for (const char* declaracao : kDeclaracoesDoSimples) {
    if (comparavel(r).find(comparavel(declaracao)) != std::string::npos) continue;
    if (!r.empty()) r += r.back() == ';' || r.back() == '.' ? " " : "; ";
    r += declaracao;
  }
  return r;
}

// An export names where its goods leave the country: the state and the place of shipment the
// window stored (the save refuses an export without them).
void exportacaoDaNota(const QSqlRecord& r, NFe& nota, bool nfce) {
  if (nfce || nota.Ide.idDest != doExterior || nota.Ide.tpNF != tnSaida) return;
  nota.exporta.UFSaidaPais = platform::upper(platform::trim(texto(r, "exporta_uf_saida")));
  nota.exporta.xLocExporta = platform::trim(texto(r, "exporta_locexporta"));
}

}  // namespace

void montarNFe(const std::vector<QSqlRecord>& linhas, const std::optional<QSqlRecord>& frete, NFe& nota,
               const OpcoesMontagem& opcoes) {
  if (linhas.empty()) throw EdicaoNaoIniciada();
  const bool nfce = consumidor(opcoes);
  const QSqlRecord& r = linhas.front();
  nota.infNFe.Versao = 4.0;
  identificacao(r, nota, opcoes);
  emitente(r, nota);
  // A note built again keeps the key stored on its row while the key's parts stay.
  manterCodigoDaChave(nota, texto(r, "chavenfe"));
  destinatario(r, nota, nfce);
  // Whoever has no state registration buys, or brings goods back, as a final consumer (696); a
  // recipient abroad is outside that rule and keeps the window's choice.
  if (!nfce && nota.Dest.indIEDest == inNaoContribuinte && nota.Ide.idDest != doExterior)
    nota.Ide.indFinal = cfConsumidorFinal;
  itens(linhas, nota, nfce, opcoes.notaEmitida);
  totais(nota);
  exportacaoDaNota(r, nota, nfce);
  transporte(r, frete, nota, nfce);
  // Only the issuer's accountant reads the notes besides the parties; nobody else is named.
  const std::string contador = platform::onlyDigits(texto(r, "contador_cpfcnpj"));
  if (!nfce && !contador.empty()) nota.autXML.New().CNPJCPF = contador;
  if (!nfce) cobranca(opcoes.fatura, nota);
  pagamento(r, nota, opcoes);
  nota.InfAdic.infCpl = nfce ? std::string() : texto(r, "ia_infcpl");
  if (!nfce && inteiro(r, "emi_crt") == 1) nota.InfAdic.infCpl = comDeclaracoesDoSimples(nota.InfAdic.infCpl);
  nota.InfAdic.infAdFisco = nfce ? std::string() : texto(r, "ia_infadfisco");
}

bool montagemMantemChave(const std::vector<QSqlRecord>& linhas, const std::string& chave, const OpcoesMontagem& opcoes) {
  if (linhas.empty()) return true;
  NFe nota;
  identificacao(linhas.front(), nota, opcoes);
  emitente(linhas.front(), nota);
  return manterCodigoDaChave(nota, chave);
}

}  // namespace frontend
