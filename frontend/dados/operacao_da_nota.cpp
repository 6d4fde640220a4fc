#include "frontend/dados/operacao_da_nota.h"

#include <stdexcept>

#include "fiscal/component/rules/icms_interestadual.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "frontend/dados/aliquota_interestadual.h"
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
  if (ie.empty() || platform::upper(ie) == "ISENTO") return {inIsento, {}};
  return {inContribuinte, platform::onlyDigits(ie)};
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
  if (d.tipoPessoa == 2)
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

bool entradaInterestadual(const OperacaoIcms& op, TpcnCSTIcms cst) {
  return icmsPelasRegrasNormais(crtDoCodigo(op.crt)) && op.tpNF == tnEntrada && op.idDest == doInterestadual &&
         icmsProprio(cst);
}

bool interestadualNaOperacao(const OperacaoIcms& op, TpcnCSTIcms cst) {
  return aliquotaInterestadualDevida(op, cst) || entradaInterestadual(op, cst);
}

double aliquotaDaOperacao(const TributosProduto& t, const OperacaoDaNota& op) {
  if (!entradaInterestadual(op.icms, t.CST)) return aliquotaIcmsDoItem(t, op.icms);
  const bool devolucao = op.finalidade == 3;
  return aliquotaInterestadualDeEntrada(op.icms.ufEmitente, op.icms.ufDestinatario, t.origem,
                                        devolucao && op.icms.indIEDest == inNaoContribuinte);
}

std::optional<double> aliquotaMaximaDigitada(const OperacaoDaNota& op, int cst, int origem) {
  // A sale to another state (not a return, a complement or an adjustment, which follow the note
  // they refer to) charges the item's own ICMS at most at the interstate rate of the law.
  const OperacaoIcms& o = op.icms;
  if (declaraPorCSOSN(o.crt) || o.tpNF != tnSaida || o.idDest != doInterestadual || op.finalidade != 0 ||
      !icmsProprio(static_cast<TpcnCSTIcms>(cst)))
    return std::nullopt;
  return aliquotaInterestadual(o.ufEmitente, o.ufDestinatario, origem);
}

}  // namespace frontend
