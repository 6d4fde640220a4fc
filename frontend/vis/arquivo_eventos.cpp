#include "frontend/vis/arquivo_eventos.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/tp_evento.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/events/nfe_env_evento.h"
#include "fiscal/webservices/services/nfe_inutilizacao.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "frontend/vis/vis_notas.h"
#include "platform/text.h"

namespace frontend::vis {

namespace {

// A stored document that reads as no note, or as another note, is as untrustworthy as one whose
// bytes fail their digest: it is never sent an event about.
constexpr const char* kNaoEANota = "não é a NF-e desta chave";

bool carregarDoArquivo(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chave) {
  std::optional<std::string> documento;
  try {
    documento = arquivo::lerAutorizada(db, chave);
  } catch (const arquivo::ArquivoCorrompido& e) {
    ui.message(e.what(), Ui::Icon::Warning);
    return false;
  }
  if (!documento) return false;
  auto& notas = nfe.NotasFiscais();
  bool lida = false;
  try {
    lida = notas.LoadFromString(*documento) && notas.Count() > 0 && chaveDoArquivo(notas.Items(0).NFe()) == chave;
  } catch (const std::exception&) {
    lida = false;
  }
  if (lida) return true;
  notas.Clear();
  ui.message(arquivo::mensagemCorrompido(chave, kNaoEANota), Ui::Icon::Warning);
  return false;
}

}  // namespace

bool carregarNotaArquivada(DmDb& db, fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chaveLinha,
                           const std::string& pastaDialogo, bool comDialogo, bool& doDialogo) {
  doDialogo = false;
  nfe.NotasFiscais().Clear();
  if (carregarDoArquivo(db, nfe, ui, chaveLinha)) return true;
  if (comDialogo) return carregarNotaDaLinha(nfe, ui, chaveLinha, pastaDialogo, doDialogo);
  const std::filesystem::path proprio = frontend::documento_da_nota::arquivoDaEstacao(chaveLinha);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(proprio, ec)) return false;
  // Without a dialog the note only helps (a correction letter needs none): a file of this station
  // that reads as no note leaves the component without one rather than stopping the action.
  try {
    carregarNota(nfe, proprio.string());
  } catch (const std::exception&) {
    nfe.NotasFiscais().Clear();
    return false;
  }
  return true;
}

std::optional<arquivo::Documento> eventoProcessado(fiscal::FyxoNFe& nfe, const std::string& chave, int tpEvento,
                                                    long long nfeDadosId) {
  auto& envio = servicos(nfe).EnvEvento();
  auto& resultados = envio.EventoRetorno().retEvento;
  const std::string codigo = std::to_string(tpEvento);
  for (int i = 0; i < resultados.Count(); ++i) {
    const auto& r = resultados.Items(i).RetInfEvento;
    if (platform::onlyDigits(r.chNFe) != chave) continue;
    if (r.cStat != 135 && r.cStat != 136 && r.cStat != 155) continue;
    // A result that names no type is the event of its key (the service matched it so).
    if (r.tpEvento != fiscal::teNaoMapeado && fiscal::TpEventoToStr(r.tpEvento) != codigo) continue;
    // The service puts the processed event in place of the result's element once it built it.
    if (!fiscal::XmlOriginal(r.XML).primeiro("procEventoNFe")) continue;
    arquivo::Documento d;
    d.nfeDadosId = nfeDadosId;
    d.chave = chave;
    d.tipo = arquivo::Tipo::Evento;
    d.tpEvento = tpEvento;
    d.nSeqEvento = r.nSeqEvento > 0 ? r.nSeqEvento : 1;
    d.protocolo = r.nProt;
    d.xml = r.XML;
    d.digestValue = arquivo::digestDoDocumento(d.xml);
    return d;
  }
  return std::nullopt;
}

std::optional<arquivo::Documento> inutilizacaoProcessada(const fiscal::webservices::NFeInutilizacao& inut) {
  if (inut.cStat() != 102 || inut.XML_ProcInutNFe().empty()) return std::nullopt;
  arquivo::Documento d;
  d.chave = platform::onlyDigits(inut.ID);
  if (d.chave.empty()) return std::nullopt;
  d.tipo = arquivo::Tipo::Inutilizacao;
  d.protocolo = inut.Protocolo;
  d.xml = inut.XML_ProcInutNFe();
  d.digestValue = arquivo::digestDoDocumento(d.xml);
  return d;
}

int maiorSequenciaArquivada(DmDb& db, const std::string& chave) {
  int maior = 0;
  for (const arquivo::Registro& r : arquivo::registros(db, chave, arquivo::Tipo::Evento))
    if (r.tpEvento == arquivo::kTpEventoCCe) maior = std::max(maior, r.nSeqEvento);
  return maior;
}

}  // namespace frontend::vis
