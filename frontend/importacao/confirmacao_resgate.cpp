/*
 * Decides whether a note's XML may be recorded and answers with a string: empty means yes,
 * anything else is the message for the operator. The local checks run first and yield the note's
 * digest, which the protocol query then compares with the authority's. A file that fails locally
 * is therefore refused before any query is made.
 */
#include "frontend/importacao/confirmacao_resgate.h"

#include <exception>
#include <stdexcept>

#include "app/dm_db.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/webservices/security/verificacao_nota.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "platform/text.h"

namespace frontend {

namespace {

// An exception's text without the trailing full stop and blanks, to sit inside a sentence.
std::string semPontoFinal(std::string s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

std::string mensagemSefazNaoConfirma(int cStat, const std::string& xMotivo) {
  // A reason ending in "nota. " is cut back to "nota", so the sentence closes with one full stop.
  return "A SEFAZ não confirma esta nota: " + std::to_string(cStat) + " - " + semPontoFinal(xMotivo) + ".";
}

std::string mensagemSefazInacessivel(const std::string& motivo) {
  return "Não foi possível consultar a SEFAZ: " + semPontoFinal(motivo) + ". A nota não foi resgatada.";
}

ConferenciaArquivo conferirArquivoResgatado(DmDb& db, const std::string& arquivoCA, const std::string& xml) {
  namespace ws = fiscal::webservices;
  const ws::VerificacaoNota assinatura = ws::VerificarNotaAutorizada(xml);
  if (!assinatura.confere) return {ws::kMsgAssinaturaNaoConfere, {}};
  const std::string cnpj = db.getCampoTabela("select CPF_CNPJ from emitente where NFE_EMITENTE_ID = 1");
  const ws::VerificacaoCertificado certificado = ws::VerificarCertificadoDaNota(xml, cnpj, {arquivoCA, true});
  if (!certificado.confere()) return {certificado.mensagem, {}};
  return {{}, assinatura.digest};
}

// Clears the notes loaded in `nfe` and changes its query settings, so a caller must not rely on
// either afterwards.
std::string confirmarNaSefaz(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& digest) {
  auto* ws = dynamic_cast<fiscal::webservices::WebServices*>(nfe.WebServices());
  try {
    // Thrown inside the try so that missing services end as the same "could not consult" message
    // as a failed query.
    if (!ws) throw std::runtime_error("serviços da SEFAZ não associados");
    // Asked by the key alone, nothing of the file sent: the answer is the authority's own word.
    nfe.NotasFiscais().Clear();
    ws->SetConsultaNFeChave(chave);
    ws->SetConsultaExtrairEventos(false);
    ws->ConsultaExecutar();
  } catch (const std::exception& e) {
    return mensagemSefazInacessivel(e.what());
  }
  const auto& consulta = ws->Consulta();
  const int cStat = consulta.cStat();
  if (cStat == 0) return mensagemSefazInacessivel("a resposta da SEFAZ não pôde ser lida");
  const bool autorizada = cStat == 100 || cStat == 150;
  // digVal arrives as base64 text while `digest` holds raw bytes; text that does not decode leaves
  // no value and the note is refused.
  const auto digVal = fiscal::DecodeBase64(platform::trim(consulta.protNFe().digVal));
  // Only the answer's key is reduced to digits, so `chave` must already be bare digits to match.
  const bool estaNota = platform::onlyDigits(consulta.protNFe().chNFe) == chave && digVal && !digest.empty() &&
                        *digVal == digest;
  if (autorizada && estaNota) return {};
  return mensagemSefazNaoConfirma(cStat, consulta.XMotivo());
}

std::string motivoParaNaoResgatar(DmDb& db, FabricaComponenteFiscal& componentes, const std::string& xml,
                                  const std::string& chave) {
  // Held until the query ends, because both the CA file and the NFe come from its component.
  ComponenteDaJanela janela = componentes.criar(JanelaFiscal::VisNFCe);
  const ConferenciaArquivo arquivo = conferirArquivoResgatado(db, janela.componente->arquivoCAServidor(), xml);
  if (!arquivo.motivo.empty()) return arquivo.motivo;
  return confirmarNaSefaz(janela.componente->NFe(), chave, arquivo.digest);
}

}  // namespace frontend
