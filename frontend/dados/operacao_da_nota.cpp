#include "frontend/dados/operacao_da_nota.h"

#include <stdexcept>

#include "fiscal/component/rules/icms_interestadual.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/dados/finalidade_nota.h"
#include "platform/text.h"

namespace frontend {

using namespace fiscal;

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
  // Without a registration a company is no ICMS taxpayer: it buys for its own use as a final
  // consumer. Only a taxpayer exempt from registration says so, with "ISENTO".
  if (ie.empty()) return {inNaoContribuinte, {}};
  if (platform::upper(ie) == "ISENTO") return {inIsento, {}};
  return {inContribuinte, platform::onlyDigits(ie)};
}

namespace {

// The states whose authority refuses an NF-e to a recipient exempt from registration (indIEDest 2,
// rejection 805 "A SEFAZ do destinatário não permite Contribuinte Isento de Inscrição Estadual"),
// from the note of NT 2015.003 to field E16a of the taxpayer's manual (MOC 7.0, annex I): AM, BA,
// CE, GO, MG, MS, MT, PE, RN, SE and SP. A state that changes its rule is changed here.
constexpr const char* kUfsSemIsento[] = {"AM", "BA", "CE", "GO", "MG", "MS", "MT", "PE", "RN", "SE", "SP"};

}  // namespace

bool ufAceitaIsento(const std::string& uf) {
  const std::string u = platform::upper(platform::trim(uf));
  for (const char* s : kUfsSemIsento)
    if (u == s) return false;
  return true;
}

std::string msgIsentoRecusado(const std::string& nome, const std::string& uf) {
  return "Insc. Estadual de " + nome + ": " + uf +
         " não aceita destinatário isento de inscrição estadual (\"ISENTO\") na NF-e. Informe a inscrição "
         "estadual do destinatário ou deixe a caixa vazia se ele não é contribuinte do ICMS. A nota não foi "
         "gravada.";
}

OperacaoDaNota operacaoDaNota(const CamposDaOperacao& c) {
  OperacaoDaNota r;
  r.finalidade = c.finalidade;
  OperacaoIcms& op = r.icms;
  if (c.emitente) {
    op.crt = c.emitente->crt;
    op.ufEmitente = c.emitente->uf;
  }
  op.tpNF = c.tipoNF == 0 ? tnEntrada : tnSaida;
  // As the document declares it, a return as a sale.
  op.indFinal = c.consumidorFinal ? cfConsumidorFinal : cfNao;
  if (!c.destinatario) return r;
  const CamposDaOperacao::Destinatario& d = *c.destinatario;
  op.ufDestinatario = d.uf;
  if (d.tipoPessoa == 2 && c.exterior == Exterior::Balcao) {
    // A foreign consumer at the counter buys within the issuer's state, as anyone there does.
    op.ufDestinatario = op.ufEmitente;
    op.idDest = doInterna;
  } else if (d.tipoPessoa == 2)
    op.idDest = doExterior;
  else if (!op.ufDestinatario.empty() && op.ufDestinatario != op.ufEmitente)
    op.idDest = doInterestadual;
  try {
    op.indIEDest = inscricaoDestinatario(d.tipoPessoa, d.inscest, d.rg, d.uf, d.nome).indIEDest;
  } catch (const std::runtime_error&) {
    // A registration not valid for its state: the save refuses it, naming the person.
    op.indIEDest = inContribuinte;
  }
  return r;
}

bool exportacao(const OperacaoIcms& op) { return op.idDest == doExterior && op.tpNF == tnSaida; }

void tributosDeExportacao(TributosProduto& t) {
  t.cst = cst41;
  t.CST = cst41;
  t.csosn = csosn300;
  t.CSOSN = csosn300;
  t.pICMS = t.pRedBC = 0;
  t.cstPIS = t.cstCOFINS = 8;
  t.pPIS = t.pCOFINS = 0;
}

bool entradaInterestadual(const OperacaoIcms& op, TpcnCSTIcms cst) {
  return icmsPelasRegrasNormais(crtDoCodigo(op.crt)) && op.tpNF == tnEntrada && op.idDest == doInterestadual &&
         icmsProprio(cst);
}

bool interestadualNaOperacao(const OperacaoIcms& op, TpcnCSTIcms cst) {
  return aliquotaInterestadualDevida(op, cst) || entradaInterestadual(op, cst);
}

double aliquotaDaOperacao(const TributosProduto& t, const OperacaoDaNota& op) {
  if (!entradaInterestadual(op.icms, t.CST)) return aliquotaIcmsDoItem(t, op.icms);
  const bool devolucao = op.finalidade == kFinalidadeDevolucao;
  return aliquotaInterestadualDeEntrada(op.icms.ufEmitente, op.icms.ufDestinatario, t.origem,
                                        devolucao && op.icms.indIEDest == inNaoContribuinte);
}

std::optional<double> aliquotaMaximaDigitada(const OperacaoDaNota& op, int cst, int origem) {
  // A sale to another state (not a return, a complement or an adjustment, which follow the note
  // they refer to) charges the item's own ICMS at most at the interstate rate of the law.
  const OperacaoIcms& o = op.icms;
  if (declaraPorCSOSN(o.crt) || o.tpNF != tnSaida || o.idDest != doInterestadual || op.finalidade != kFinalidadeNormal ||
      !icmsProprio(static_cast<TpcnCSTIcms>(cst)))
    return std::nullopt;
  return aliquotaInterestadual(o.ufEmitente, o.ufDestinatario, origem);
}

}  // namespace frontend
