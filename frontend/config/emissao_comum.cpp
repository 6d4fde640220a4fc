/*
 * Helpers around an issued note that turn most failures into a dialog, a false result or an absent
 * file instead of an exception. They keep no state between calls, so their order doesn't matter.
 */
#include "frontend/config/emissao_comum.h"

#include <stdexcept>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/copias_locais.h"
#include "fiscal/component/fyxo_nfe.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/dados/pastas_fiscais.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace frontend {

void avisarVencimentoCertificado(const std::function<platform::DateTime()>& dataVencimento, DmDb& dmDb,
                                 const platform::Clock& relogio, Ui& ui) {
  platform::DateTime vencimento;
  int dias = 0;
  // Both reads share one try: if either throws, its text is shown and no date is compared.
  try {
    vencimento = dataVencimento();
    dias = platform::parseIntStrict(dmDb.getParametro("certificadodia"));
  } catch (const std::exception& e) {
    ui.error(e.what());
    return;
  }
  const platform::DateTime agora = relogio.now();
  // The time of day counts: with 30 days, at 14:00 on 10 March the limit is 14:00 on 9 April, so
  // an expiry at 13:59 that day warns and one at 14:00 doesn't.
  if (platform::DateTime(agora.date.addDays(dias), agora.time) > vencimento)
    ui.message(kMsgCertificadoVence + platform::formatDateTime("dd/mm/yyyy", vencimento));
}

std::filesystem::path gravarRespostaTemp(const std::string& xml) {
  const std::filesystem::path arquivo = pastas::tempXml();
  if (!gravarArquivoDeTela(arquivo, xml)) {
    // The reply shown must never be the last one's: without room for this one, none is shown.
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing; the path is returned either
    // way.
    std::filesystem::remove(arquivo, ec);
  }
  return arquivo;
}

bool gravarArquivoDeTela(const std::filesystem::path& arquivo, const std::string& bytes) {
  try {
    fiscal::EscreverCopia(arquivo, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void arquivarProcessadaEmDocs(const fiscal::NotaFiscal& nota, CopiaEmDocs existente) {
  const std::string chave = platform::onlyDigits(nota.NFe().infNFe.ID);
  const std::filesystem::path arquivo = frontend::documento_da_nota::arquivoDaEstacao(chave);
  std::error_code ec;
  // If the check itself fails, exists gives false and the copy is still attempted.
  if (existente == CopiaEmDocs::manter && std::filesystem::exists(arquivo, ec)) return;
  nota.Componente().GravarCopia(arquivo, nota.XMLOriginal());
}

}  // namespace frontend
