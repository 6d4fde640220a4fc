#include "frontend/config/emissao_comum.h"

#include <stdexcept>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/nota_fiscal.h"
#include "frontend/config/pastas_fiscais.h"
#include "platform/atomic_file_writer.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace frontend {

void avisarVencimentoCertificado(const std::function<platform::DateTime()>& dataVencimento, DmDb& dmDb,
                                 const platform::Clock& relogio, Ui& ui) {
  platform::DateTime vencimento;
  int dias = 0;
  try {
    vencimento = dataVencimento();
    dias = platform::parseIntStrict(dmDb.getParametro("certificadodia"));
  } catch (const std::exception& e) {
    ui.error(e.what());
    return;
  }
  const platform::DateTime agora = relogio.now();
  if (platform::DateTime(agora.date.addDays(dias), agora.time) > vencimento)
    ui.message(kMsgCertificadoVence + platform::formatDateTime("dd/mm/yyyy", vencimento));
}

std::filesystem::path gravarRespostaTemp(const std::string& xml) {
  const std::filesystem::path arquivo = pastas::tempXml();
  std::filesystem::create_directories(arquivo.parent_path());
  platform::AtomicFileWriter w(arquivo);
  w.write(xml);
  w.commit();
  return arquivo;
}

void arquivarProcessadaEmDocs(const fiscal::NotaFiscal& nota, CopiaEmDocs existente) {
  const std::string chave = platform::onlyDigits(nota.NFe().infNFe.ID);
  const std::filesystem::path pasta = pastas::Docs();
  std::filesystem::create_directories(pasta);
  const std::filesystem::path arquivo = pastas::arquivo(pasta, chave + "-nfe.xml");
  if (existente == CopiaEmDocs::manter && std::filesystem::exists(arquivo)) return;
  platform::AtomicFileWriter w(arquivo);
  w.write(nota.XMLOriginal());
  w.commit();
}

}  // namespace frontend
