#include "frontend/nfe/nfe_do_banco.h"

#include <QVariant>

#include <stdexcept>
#include <string>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/tributos_produto.h"
#include "platform/currency.h"
#include "platform/text.h"

namespace frontend {

const char* const kMsgEdicaoNaoIniciada =
    "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação.";

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;

InscricaoDestinatario inscricaoDestinatario(int tipoPessoa, const std::string& inscest, const std::string& rg,
                                            const std::string& uf, const std::string& nome) {
  // A natural person and a foreign recipient are not taxpayers here.
  if (tipoPessoa == 0 || tipoPessoa == 2) return {inNaoContribuinte, {}};
  std::string ie = platform::trim(inscest);
  if (ie.empty()) {
    // RG is the municipal registration of a company in the person editor; it stands in only when it
    // holds a registration of the recipient's state (or "ISENTO").
    const std::string outro = platform::trim(rg);
    if (!outro.empty() && FyxoValidador::ValidarIE(outro, uf).empty()) ie = outro;
  } else if (const std::string erro = FyxoValidador::ValidarIE(ie, uf); !erro.empty()) {
    throw std::runtime_error("Inscrição estadual de " + nome + ": " + erro);
  }
  if (ie.empty() || platform::upper(ie) == "ISENTO") return {inIsento, {}};
  return {inContribuinte, platform::onlyDigits(ie)};
}

namespace {

std::string texto(const QSqlRecord& r, const char* campo) { return r.value(campo).toString().toStdString(); }
double numero(const QSqlRecord& r, const char* campo) { return r.value(campo).toDouble(); }
int inteiro(const QSqlRecord& r, const char* campo) { return r.value(campo).toInt(); }
// A column holding digits among other characters (a CEP "01001-000", a code typed with dots).
int32_t digitos(const QSqlRecord& r, const char* campo) {
  const std::string d = platform::onlyDigits(texto(r, campo));
  return d.empty() || d.size() > 9 ? 0 : static_cast<int32_t>(std::stol(d));
}
// Amounts of the document travel in cents: spreading and summing work on whole cents.
Currency centavos(double v) { return Currency::fromDouble(platform::roundHalfAway(v, 2)); }
// A stored value past what the document's money type holds (a row written before the windows
// refused such values) is told naming the field it came from.
Currency emFaixa(const QSqlRecord& r, const char* campo, const std::string& legenda, bool emCentavos) {
  const double v = numero(r, campo);
  try {
    return emCentavos ? centavos(v) : Currency::fromDouble(v);
  } catch (const std::out_of_range&) {
    throw std::runtime_error(legenda + ": valor fora da faixa de valores monetários (" + platform::floatToStr(v) + ")");
  }
}
Currency dinheiro(const QSqlRecord& r, const char* campo, const std::string& legenda) {
  return emFaixa(r, campo, legenda, false);
}
Currency centavos(const QSqlRecord& r, const char* campo, const std::string& legenda) {
  return emFaixa(r, campo, legenda, true);
}

template <typename E>
E ordinal(int valor, int maximo, E padrao) {
  return valor >= 0 && valor <= maximo ? static_cast<E>(valor) : padrao;
}

void identificacao(const QSqlRecord& r, NFe& nota, const OpcoesMontagem& opcoes) {
  Ide& ide = nota.Ide;
  const int numeroNota = inteiro(r, "numero");
  ide.cNF = opcoes.sorteio ? GerarCodigoDFe(numeroNota, 8, opcoes.sorteio) : GerarCodigoDFe(numeroNota, 8);
  ide.natOp = texto(r, "natop");
  ide.indPag = ordinal(inteiro(r, "ind_pag"), ipNenhum, ipVista);
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = numeroNota;
  ide.dEmi = opcoes.agora;
  ide.dSaiEnt = opcoes.agora;
  ide.hSaiEnt = opcoes.agora;
  ide.tpNF = ordinal(inteiro(r, "tiponf"), tnSaida, tnEntrada);
  ide.tpEmis = ordinal(inteiro(r, "tipoemissao"), teOffLine, teNormal);
  ide.tpAmb = ordinal(inteiro(r, "tipoamb"), taHomologacao, taProducao);
  ide.cUF = inteiro(r, "uf");
  ide.cMunFG = inteiro(r, "codibge");
  ide.finNFe = ordinal(inteiro(r, "finnfe"), fnDevolucao, fnNormal);
  const bool devolucao = ide.finNFe == fnDevolucao;
  ide.indFinal = devolucao ? cfNao : cfConsumidorFinal;
  ide.indPres = devolucao ? pcNao : pcPresencial;
  ide.verProc = "1.7";
  if (devolucao) ide.NFref.New().refNFe = texto(r, "ch_nfe_ref");
  ide.tpImp = ordinal(inteiro(r, "tipoimpressao"), tiMsgEletronica, tiRetrato);
  if (inteiro(r, "dest_tipopessoa") == 2)
    ide.idDest = doExterior;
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
  e.CRT = ordinal(inteiro(r, "emi_crt") - 1, crtRegimeNormal, crtSimplesNacional);
  Endereco& end = e.EnderEmit;
  end.fone = texto(r, "emi_tel");
  end.CEP = digitos(r, "emi_cep");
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

void destinatario(const QSqlRecord& r, NFe& nota) {
  Dest& d = nota.Dest;
  const InscricaoDestinatario ie =
      inscricaoDestinatario(inteiro(r, "dest_tipopessoa"), texto(r, "dest_inscest"), texto(r, "dest_ie"),
                            texto(r, "dest_uf"), texto(r, "dest_razao"));
  d.indIEDest = ie.indIEDest;
  d.IE = ie.IE;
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
}

TpcnCstPis cstPis(const std::string& v) {
  const std::string d = platform::onlyDigits(v);
  const int c = d.empty() || d.size() > 3 ? -1 : std::stoi(d);
  return c == 6 ? pis06 : c == 8 ? pis08 : c == 9 ? pis09 : c == 99 ? pis99 : pis01;
}
TpcnCstCofins cstCofins(const std::string& v) {
  const std::string d = platform::onlyDigits(v);
  const int c = d.empty() || d.size() > 3 ? -1 : std::stoi(d);
  return c == 6 ? cof06 : c == 8 ? cof08 : c == 9 ? cof09 : c == 99 ? cof99 : cof01;
}

void impostos(const QSqlRecord& r, bool porCSOSN, const Prod& p, Imposto& imp, const std::string& item) {
  icmsDoItem(r, porCSOSN, p, imp.ICMS);
  imp.IPI.CST = ipi53;
  imp.IPI.cEnq = "999";
  imp.PIS.CST = cstPis(texto(r, "pis_cst"));
  imp.PIS.vBC = centavos(r, "pis_valor_bc", item + "Base do PIS");
  imp.PIS.pPIS = dinheiro(r, "pis_aliquota", item + "Alíquota do PIS");
  imp.PIS.vPIS = centavos(r, "pis_valor", item + "Valor do PIS");
  imp.COFINS.CST = cstCofins(texto(r, "cofins_cst"));
  imp.COFINS.vBC = centavos(r, "cofins_valor_bc", item + "Base do COFINS");
  imp.COFINS.pCOFINS = dinheiro(r, "cofins_aliquota", item + "Alíquota do COFINS");
  imp.COFINS.vCOFINS = centavos(r, "cofins_valor", item + "Valor do COFINS");
  imp.vTotTrib = Currency();
}

std::string ouSemGtin(const std::string& ean) { return ean.empty() ? "SEM GTIN" : ean; }
// How a message names the field of the item at `i` (from 0).
std::string doItem(size_t i) { return "Item " + std::to_string(i + 1) + " - "; }

// Spreads `total` over the items by their share of the products' value; the last item takes
// what the rounding of the others left, so the parts add up to the total exactly.
std::vector<Currency> ratear(Currency total, const std::vector<Currency>& pesos) {
  std::vector<Currency> partes(pesos.size());
  if (pesos.empty() || total.raw() == 0) return partes;
  int64_t soma = 0;
  for (Currency p : pesos) soma += p.raw();
  int64_t usado = 0;
  for (size_t i = 0; i + 1 < pesos.size(); ++i) {
    const double parte = soma == 0 ? 0.0 : total.toDouble() * pesos[i].toDouble() / (static_cast<double>(soma) / Currency::kScale);
    partes[i] = centavos(parte);
    usado += partes[i].raw();
  }
  partes.back() = Currency::fromRaw(total.raw() - usado);
  return partes;
}

void itens(const std::vector<QSqlRecord>& linhas, NFe& nota) {
  const QSqlRecord& primeira = linhas.front();
  const bool porCSOSN = declaraPorCSOSN(inteiro(primeira, "emi_crt"));
  std::vector<Currency> valores;
  for (size_t i = 0; i < linhas.size(); ++i)
    valores.push_back(centavos(linhas[i], "prod_vprod", doItem(i) + "Valor Total"));
  const auto fretes = ratear(centavos(primeira, "tot_vfrete", "Valor do Frete"), valores);
  const auto seguros = ratear(centavos(primeira, "tot_vseg", "Seguro"), valores);
  const auto outros = ratear(centavos(primeira, "tot_voutro", "Outros"), valores);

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
    p.CFOP = texto(r, "prod_cfop");
    p.uCom = texto(r, "prod_ucom");
    p.qCom = dinheiro(r, "prod_qcom", doItem(i) + "Quant");
    p.vUnCom = numero(r, "prod_vuncom");
    p.vProd = valores[i];
    p.cEANTrib = ouSemGtin(texto(r, "prod_eantrib"));
    p.uTrib = texto(r, "prod_utrib");
    p.qTrib = dinheiro(r, "prod_qtrib", doItem(i) + "Quant. Tributável");
    p.vUnTrib = numero(r, "prod_vuntrib");
    p.vFrete = fretes[i];
    p.vSeg = seguros[i];
    p.vOutro = outros[i];
    p.vDesc = centavos(r, "prod_vdesc", doItem(i) + "Desconto");
    p.IndTot = itSomaTotalNFe;
    det.infAdProd = texto(r, "prod_info");
    impostos(r, porCSOSN, p, det.Imposto, doItem(i));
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

void transporte(const QSqlRecord& r, const std::optional<QSqlRecord>& frete, NFe& nota) {
  nota.Transp.modFrete = modalidade(inteiro(r, "mod_frete"));
  VolCollectionItem& vol = nota.Transp.Vol.New();
  if (!frete) return;
  vol.qVol = inteiro(*frete, "QTD_VOL");
  vol.pesoL = dinheiro(*frete, "PESOL", "Peso Líquido");
  vol.pesoB = dinheiro(*frete, "PESOB", "Peso Bruto");
  vol.nVol = texto(*frete, "NUM_VOL");
}

TpcnFormaPagamento formaPagamento(int indPag, bool& conhecida) {
  static const TpcnFormaPagamento tabela[] = {
      fpDinheiro,         fpCheque,           fpCartaoCredito,      fpCartaoDebito,   fpCreditoLoja,
      fpValeAlimentacao,  fpValeRefeicao,     fpValePresente,       fpValeCombustivel, fpDuplicataMercantil,
      fpBoletoBancario,   fpSemPagamento,     fpOutro};
  conhecida = indPag >= 0 && indPag < static_cast<int>(std::size(tabela));
  return conhecida ? tabela[indPag] : pagCollectionItem().tPag;
}

void pagamento(const QSqlRecord& r, NFe& nota) {
  pagCollectionItem& pag = nota.pag.New();
  bool conhecida = false;
  pag.tPag = formaPagamento(inteiro(r, "ind_pag"), conhecida);
  pag.vPag = pag.tPag == fpSemPagamento ? Currency() : nota.Total.ICMSTot.vNF;
}

}  // namespace

void montarNFe(const std::vector<QSqlRecord>& linhas, const std::optional<QSqlRecord>& frete, NFe& nota,
               const OpcoesMontagem& opcoes) {
  const QSqlRecord& r = linhas.at(0);
  nota.infNFe.Versao = 4.0;
  identificacao(r, nota, opcoes);
  emitente(r, nota);
  // A note built again keeps the key stored on its row while the key's parts stay.
  manterCodigoDaChave(nota, texto(r, "chavenfe"));
  destinatario(r, nota);
  itens(linhas, nota);
  totais(nota);
  transporte(r, frete, nota);
  // Only the issuer's accountant reads the notes besides the parties; nobody else is named.
  const std::string contador = platform::onlyDigits(texto(r, "contador_cpfcnpj"));
  if (!contador.empty()) nota.autXML.New().CNPJCPF = contador;
  pagamento(r, nota);
  nota.InfAdic.infCpl = texto(r, "ia_infcpl");
  nota.InfAdic.infAdFisco = texto(r, "ia_infadfisco");
}

bool montagemMantemChave(const std::vector<QSqlRecord>& linhas, const std::string& chave, const OpcoesMontagem& opcoes) {
  if (linhas.empty()) return true;
  NFe nota;
  identificacao(linhas.front(), nota, opcoes);
  emitente(linhas.front(), nota);
  return manterCodigoDaChave(nota, chave);
}

bool GerarNFe(DmNFE& dm, FyxoNFe& componente, int idnfe, Ui& ui, const OpcoesMontagem& opcoes) {
  const std::vector<QSqlRecord> linhas = dm.qryNfeEnvia(idnfe);
  if (linhas.empty()) {
    ui.error(kMsgEdicaoNaoIniciada);
    return false;
  }
  std::optional<QSqlRecord> frete;
  dm.abrir(dm.qryLookFrete, "select * from nfe_frete where nfe_dados_id = ?", {idnfe});
  if (dm.qryLookFrete.rowCount() > 0) frete = dm.qryLookFrete.record(0);
  NFe& nota = componente.NotasFiscais().Add().NFe();
  montarNFe(linhas, frete, nota, opcoes);
  gravarIcmsDeclarado(dm.dmDb(), idnfe, linhas, nota);
  componente.NotasFiscais().GerarNFe();
  return true;
}

}  // namespace frontend
