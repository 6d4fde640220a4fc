#pragma once
// The NF-e browser ("   Notas Fiscais Eletrônica geradas no sistema"): the NF-e rows of
// nfe_dados (TIPOIMPRESSAO 1), from which the operator opens the issuing window for a new,
// existing or redirected note, deletes a note never sent, prints the list, opens the Sintegra
// window and, from the grid's menu, cancels an authorised note, sends a correction letter,
// reprints a DANFE or an event and asks the authority's service status. The reprints read the
// note's documents from the shop's archive in the database, which every station shares, then
// this station's files; the file dialog is the last resort.
//
// The browser has its own fiscal component, read from the settings file in the browser's variant
// with the A4 DANFE linked. Every call to the authority runs while the operator waits.

#include <optional>
#include <string>
#include <vector>

#include "app/frm_vis_mod.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/leitor_configuracao.h"
#include "frontend/fiscal_context.h"
#include "frontend/vis/numeracao_livre.h"
#include "platform/datetime.h"

namespace frontend::vis {
struct PedidoInutilizacao;
}

class FrmVisNFe : public FrmVisMod {
 public:
  FrmVisNFe(FiscalContext& fctx, Ui& ui);
  ~FrmVisNFe() override;

  static constexpr const char* kTitulo = "   Notas Fiscais Eletrônica geradas no sistema";
  static constexpr const char* kJaEmitida = frontend::kMsgNFeJaEmitida;
  static constexpr const char* kJaAutorizada = frontend::kMsgNFeJaAutorizada;
  static constexpr const char* kConfirmaExclusao = "Deseja realmente excluir a nota selecionada ?";
  static constexpr const char* kNaoEncontrado = "Não foi encontrado nenhum registro para ser alterado";
  static constexpr const char* kCaptionCancelamento = "WebServices Eventos: Cancelamento";
  static constexpr const char* kCaptionCCe = "WebServices Eventos: Carta de Correção";
  static constexpr const char* kPromptLote = "Identificador de controle do Lote de envio do Evento";
  static constexpr const char* kPromptJustificativa = "Justificativa";
  static constexpr const char* kCaptionChaveCCe = "deseja emitir carta Carta de Correção para nota?";
  static constexpr const char* kPromptChave = "Chave da NF-e";
  static constexpr const char* kPromptAutor = "CNPJ ou o CPF do autor do Evento";
  static constexpr const char* kPromptSequencia = "Sequencial do evento para o mesmo tipo de evento";
  static constexpr const char* kPromptCorrecao = "Correção a ser considerada";
  static constexpr const char* kTituloEvento = "Selecione o Evento";
  static constexpr const char* kFiltroEvento = "Arquivos XML (*.XML);;Todos os Arquivos (*.*)";

  FiscalContext& fctx;

  // The search period: this month at creation, then the period the operator confirms.
  platform::Date dataini, datafim;

  // The hidden memo: the last reply and the lines the actions add to it.
  std::vector<std::string> Memo1;
  // The reply last written to "temp.xml", which the window shows.
  std::string respostaXml;
  // How long the last "Re-Imprimir" took to have the note loaded (the reading alone), in ms.
  double msLeitura = 0;

  // The window's fiscal component (the settings file read once, at creation).
  frontend::ComponenteFiscal& componente();

  void FormCreate() override;
  // Each time the window becomes active: the list is read again only when a note may have been
  // issued, sent or changed since it was last read (the issuing window was opened from here); the
  // actions that change a row read it again themselves.
  void FormActivate() {
    if (listaDesatualizada_) abriqry();
  }
  // Reloads the list, the grid staying on its row.
  void abriqry();

  void novo() override;
  void abrir() override;  // "&Consultar"
  // "&Consultar"'s question before the note of row `id` opens for change: a key (`chave`, the
  // row's, which is not 'S') is asked about. The outcome, told, when that settled the row
  // (authorised and recorded, in another state, unknown); nothing when the note may open (no key,
  // or the authority does not know it).
  std::optional<frontend::ResultadoEnvio> consultarAntesDeAbrir(long long id, const std::string& chave);
  void excluir() override;
  void pesquisar() override;
  void imprimirLista();  // "Imprimir" (btnImprimir): the list's report
  void abrirSintegra();  // "Sintegra" (btnSintegra)
  // "Direcionar" (btnDirect): the issuing window for a note redirected from another.
  void redirecionarNota();

  // --- The grid's popup (RxDBGrid1's right-click)
  void cancelarNota();            // "Cancelar Nota " (C1)
  void reimprimirDanfe();         // "Re-Imprimir" (r1)
  void consultarStatusServico();  // "Status do Serviço" (s1)
  void enviarCartaDeCorrecao();   // "Carta de Correção" (CartadeCorreo1)
  // "Imprimir Evento" (ImprimirEvento1): the selected note's events as the archive keeps them; the
  // file dialog when it holds none.
  void imprimirEvento();
  // "Inutilizar Numeração" (I2): the NFC-e list's dialog and rules on the NF-e's numbers (model
  // 55, the issuer's NF-e numbering), the selected row's series and number proposed; after the
  // authority's 102 the range's refused or never sent rows turn 'I' and are reversed.
  void inutilizarNumeracao();
  // "Numeração não utilizada" (N2): the unused numbers of the period searched (this month at
  // creation), one range a line; a level-1 user voids the range picked there through "Inutilizar
  // Numeração", the range proposed.
  void numeracaoNaoUtilizada();
  // The ranges the last "Numeração não utilizada" listed.
  std::vector<frontend::vis::FaixaLivre> faixasLivres;
  // Why the last "Inutilizar Numeração" refused the dialog's range or justification (nothing
  // sent); empty when it did not.
  std::string recusaInutilizacao;

  // Writes the reply to "temp.xml" and shows it; with a note loaded, its protocol's key is added
  // to the memo.
  void LoadXML(const std::string& resposta);

 private:
  // The voiding of a range, the dialog opened on the request's proposal.
  void inutilizar(const frontend::vis::PedidoInutilizacao& pedido);
  // Opens the issuing window and reloads the list once it closes (the browser is active again).
  void abrirJanela(const char* nome, const WindowArgs& args = {});
  // The selected row as the table holds it now (the base check raises on an empty list).
  struct LinhaNota {
    long long id = 0;
    std::string chave, emitida, numero, destinatario;
    double valor = 0;
  };
  LinhaNota linhaSelecionada();
  // Where processed events are filed: the settings' events folder and that of a correction letter.
  std::vector<std::string> pastasDeEventos();

  // Asks the authority about the key of row `id` (as before a resend): the outcome when that
  // settles the row (authorised and recorded, in another state, unknown), nothing when the
  // authority does not know the key.
  std::optional<frontend::ResultadoEnvio> consultarChave(long long id, const std::string& chave);

  // The log of registered correction letters (`arquivolog`): ACAO kLogCCe, CAMPOSTRING the key,
  // CAMPOCHAR the event's protocol, CAMPOID the note's row (0 when no row holds the key), VALOR the
  // sequence.
  static constexpr const char* kLogCCe = "Carta de Correcao NF-e";
  // The highest sequence the log holds for the key (0 when none).
  int maiorSequenciaCCe(const std::string& chave);
  void registrarCCe(const std::string& chave, int sequencia, const std::string& protocolo);

  std::optional<frontend::ComponenteDaJanela> componente_;
  // Set at creation and when the issuing window was opened from here; the next activation reads
  // the list again.
  bool listaDesatualizada_ = true;
};
