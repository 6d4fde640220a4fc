/*
 * Gets the authorised document of a note into the component for a reprint. carregarParaReimpressao
 * tries its sources from the least to the most demanding of the operator and falls through to
 * carregarDoDialogo when none yields a document. cronometrarLeitura stands apart from both: it
 * takes a reading as a callable and times it.
 */
#include "frontend/vis/documento_guardado.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/nfe.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "frontend/vis/vis_notas.h"

namespace frontend::documento_guardado {

namespace fs = std::filesystem;
namespace doc = frontend::documento_da_nota;

bool carregarDoDialogo(fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, const std::string& pastaDialogo) {
  const auto escolhido = ui.pickOpenFile(vis::kTituloNFe, vis::kFiltroNFe, pastaDialogo);
  if (!escolhido) return false;
  const fiscal::nfe::NFe& nota = frontend::carregarNota(nfe, *escolhido);
  const std::string chaveArquivo = vis::chaveDoArquivo(nota);
  // The file is already loaded when its key can be compared, so a refusal has to clear the
  // component, or it would keep the other note.
  if (chaveArquivo != chave) {
    nfe.NotasFiscais().Clear();
    ui.message(vis::arquivoDeOutraNota(chaveArquivo, chave), Ui::Icon::Warning);
    return false;
  }
  return true;
}

bool carregarParaReimpressao(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave, bool autorizada,
                             const std::string& pastaSalvar, const std::string& arquivoCA) {
  const std::vector<fs::path> pastas{fs::path(pastaSalvar)};
  doc::Documento d = doc::autorizadaDaNota(db, chave, pastas);
  if (!d.corrompido.empty()) ui.message(d.corrompido, Ui::Icon::Warning);
  // A corrupted archive row with no usable copy elsewhere skips the repair and goes on to the
  // dialog.
  if (!d && d.corrompido.empty() && autorizada) {
    // An authorised note whose document is nowhere: the authority's protocol, joined to a signed
    // version this shop kept, gives it back; then it is read as any other.
    if (const std::string erro = completarArquivoSeFaltar(nfe, chave, pastaSalvar); !erro.empty()) ui.error(erro);
    // Searched again even after a failed repair; if `d` is still empty, the dialog follows.
    d = doc::autorizadaDaNota(db, chave, pastas);
  }
  if (d) {
    doc::carregar(nfe, d);
    arquivo_estacao::guardarCopiaDaEstacao(db, d, arquivoCA);
    return true;
  }
  return carregarDoDialogo(nfe, ui, chave, pastaSalvar);
}

bool cronometrarLeitura(double& ms, const std::function<bool()>& ler) {
  const auto inicio = std::chrono::steady_clock::now();
  // The destructor runs after `ler` has returned or while its exception unwinds, so `ms` is set on
  // both paths.
  struct Fim {
    double& ms;
    std::chrono::steady_clock::time_point inicio;
    ~Fim() {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
      std::fprintf(stderr, "tempo leitura_ms=%.2f\n", ms);
    }
  } fim{ms, inicio};
  return ler();
}

}  // namespace frontend::documento_guardado
