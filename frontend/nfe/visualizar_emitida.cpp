/*
 * Prints an issued note from its authorised document rather than from the row, which supplies just
 * the key and the situation. The document is searched for by key, searched again after an attempt
 * to complete a missing file, then loaded into the shared component, whose first note is printed.
 */
#include "frontend/nfe/visualizar_emitida.h"

#include <QSqlQuery>
#include <QVariant>

#include <filesystem>
#include <vector>

#include "app/dm_db.h"
#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/nfe.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "platform/text.h"

namespace frontend {

namespace fs = std::filesystem;

bool visualizarEmitida(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, long long id, const std::string& pastaSalvar,
                       const std::string& arquivoCA, std::string& protocolo) {
  namespace doc = documento_da_nota;
  QSqlQuery linha = db.session().execBound(
      "select coalesce(CHAVENFE, ''), coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ?", {QVariant(id)});
  if (!linha.next()) return false;
  const std::string chave = platform::trim(linha.value(0).toString().toStdString());
  const std::string emitida = linha.value(1).toString().toStdString();
  // A null key arrives as empty text through the coalesce and a blank one through the trim, so
  // both leave here before the component is touched.
  if (chave.empty() || !emitidaPelaSefaz(emitida)) return false;
  const std::vector<fs::path> pastas{fs::path(pastaSalvar)};
  doc::Documento d = doc::autorizadaDaNota(db, chave, pastas);
  if (!d.corrompido.empty()) ui.message(d.corrompido, Ui::Icon::Warning);
  // A corrupt file skips this second attempt; if it left no usable document, the operator gets
  // both warnings.
  if (!d && d.corrompido.empty()) {
    if (const std::string erro = completarArquivoSeFaltar(nfe, chave, pastaSalvar); !erro.empty()) ui.error(erro);
    d = doc::autorizadaDaNota(db, chave, pastas);
  }
  // Only the document the authority authorised is this note's DANFE: a signed copy without its
  // protocol would print as never sent.
  if (!d || !d.processada) {
    // Drops notes left by an earlier load; protocolo keeps the caller's value on this path.
    nfe.NotasFiscais().Clear();
    ui.message(doc::mensagemSemDocumento(chave), Ui::Icon::Warning);
    return true;
  }
  doc::carregar(nfe, d);
  arquivo_estacao::guardarCopiaDaEstacao(db, d, arquivoCA);
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  protocolo = nf.NFe().procNFe.nProt;
  // The row's situation, not the loaded document, selects the cancelled print.
  if (ehSituacao(emitida, SituacaoNota::Cancelada))
    nfe.NotasFiscais().ImprimirCancelado();
  else
    nf.Imprimir();
  return true;
}

}  // namespace frontend
