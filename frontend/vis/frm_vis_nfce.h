#pragma once
// The list of the consumer notes (NFC-e, printed as receipts) kept in nfe_dados. From it the
// operator opens the point of sale, reprints receipts, cancels a note at the tax authority, voids
// the number of a row, sends again a note that was not authorised, asks the service status and the
// distribution service, and opens the settings, reports, archives and the XML recovery windows.
//
// Every change this window makes to a row follows what the authority answered for that very
// document: a cancellation marks the row of the event's key only when the event itself was
// registered; a resend first asks the authority about the key, so a note it already holds
// authorised is recorded, never sent twice.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frm_vis_mod.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/leitor_configuracao.h"
#include "frontend/fiscal_context.h"
#include "frontend/vis/numeracao_livre.h"
#include "platform/datetime.h"

namespace frontend {
struct FaixaInutilizacao;
namespace vis {
struct PedidoInutilizacao;
}
}

namespace fiscal {
class NotaFiscal;
namespace nfe {
class NFe;
}
}

namespace frontend {
// The file in `pasta` of the issuer's NFC-e numbered `numero`, found by the keys in the names of
// its "*-nfe.xml" files (any letter case): model 65, the issuer's CNPJ, the number at positions
// 26 to 34. Of several, the processed one (with the authority's protocol), then the newest.
std::optional<std::filesystem::path> arquivoDaNFCe(const std::filesystem::path& pasta, const std::string& cnpj,
                                                   long long numero);
}  // namespace frontend

class FrmVisNFCe : public FrmVisMod {
 public:
  FrmVisNFCe(FiscalContext& fctx, Ui& ui);
  ~FrmVisNFCe() override;

  FiscalContext& fctx;

  // The search period: first and last day of the current month at creation.
  platform::Date dataini, datafim;
  // The access key of the note being recorded by the duplicity repair.
  std::string chavenfe;
  // The hidden memo: the last reply and the lines the actions add to it.
  std::string MemoDados;
  // The last reply, as written to "temp.xml", which "Ver XML" shows; empty until one came.
  std::string respostaXml;
  // The last reply in one readable line (frontend::vis::linhaDaResposta), the window's lower box.
  std::string resumoResposta;
  // The popup's "Transmitir para SEFAZ": shown only on rows not yet authorised.
  bool TrSefazVisible = false;
  // Why the last "Inutilizar Numeração" refused the dialog's range or justification (nothing sent);
  // empty when it did not.
  std::string recusaInutilizacao;
  // The row the duplicity repair recorded; 0 when none.
  int idRecuperado = 0;
  // How long the last "Re-Imprimir Cupon" took to have the note loaded (the reading alone), in ms.
  double msLeitura = 0;
  // A conversion error of the settings file, shown as the window opens.
  std::string erroLeitura;

  // --- Tool bar
  void FormCreate() override;
  // Each time the window becomes active: the list is read again only when a note may have been
  // issued, sent or changed since it was last read (a window that records notes was opened from
  // here); the actions that change a row read it again themselves.
  void FormActivate();
  // At the list's opening, a level-1 user is told of the notes the authority holds that the books
  // lack ("A SEFAZ tem 1 nota que não está no banco de dados (…). Abra NFC-e → Notas a recuperar."),
  // and, while the standby does not confirm, "A reserva não confirma desde dd/mm hh:mm: …"
  // (aviso_reserva.h).
  void avisarNotasARecuperar();
  // "Notas a recuperar" (level 1, checked as the window opens).
  void notasARecuperar();
  void novo() override;
  void abrir() override;
  void excluir() override;  // the base check only: this window deletes nothing
  void pesquisar() override;
  void abrirAjustes();          // "Ajustes" (btnConfig): the fiscal settings window
  void imprimirLista();         // "Imprimir" (btnImprimir): the list's report
  void abrirArquivoZip();       // "zip" (btnZipadd): the XML archive window
  void exportarParaContador();  // "Contábil" (btnContabil): last month's notes to the accountant
  void abrirRelatorios();       // "Relatórios" (btnRelatorio): the NFC-e reports
  // The small flat button at the bar's right end (SpeedButton2): the selected note sent again,
  // the authority asked about its key first.
  void reenviarNota() { enviarDepoisPorXML(); }

  // --- The grid's popup (RxDBGrid1's right-click)
  // Sets the popup's items for the selected row before it opens.
  void prepararMenuDaGrade();
  // "Re-Imprimir Cupon" (I1): the note's authorised document from the shop's archive, then this
  // station's files, the dialog last; "tempo leitura_ms=" on standard error.
  void reimprimirCupom();
  void cancelarNFCe();                 // "Cancelar NFC-e" (C2)
  void resgatarXml();                  // "Resgatar xml" (C1)
  void consultarStatusServico();       // "Status do Serviço" (S1)
  void reimprimirPorXml();             // "Re-impressao por xml" (C3)
  void repararDuplicidade();           // "Duplicidade" (D1)
  void transmitirParaSefaz();          // "Transmitir para SEFAZ" (TrSefaz)
  void baixarXml() { DownloadDfe(); }  // "download XML" (d2)
  // "Inutilizar Numeração" (I2): the dialog's range and justification (the selected row's series
  // and number proposed), a range holding an authorised or pending sale refused, the question
  // (default "Não"), the voiding sent; after the authority's 102 the range's refused or unsent rows
  // turn 'I' and are reversed.
  void inutilizarNumeracao();
  // "Numeração não utilizada" (N2): the unused numbers of the period searched (this month at
  // creation), one range a line; a level-1 user voids the range picked there through "Inutilizar
  // Numeração", the range proposed.
  void numeracaoNaoUtilizada();
  // The ranges the last "Numeração não utilizada" listed.
  std::vector<frontend::vis::FaixaLivre> faixasLivres;
  void mostrarValidadeCertificado();  // "Data de Validade" of the settings' certificate

  // Reloads the list with the hourglass on, the grid staying on its row.
  void abriqry();

  // The window's own fiscal component, made at creation.
  frontend::ComponenteFiscal& componente();

  static constexpr const char* kTitulo = " Notas Fiscais Eletrônica ao Consumidor geradas no sistema";
  static constexpr const char* kSemChave = "Chave da NFCe não foi encontrada neste computador;";
  static constexpr const char* kCancelamentoConfirmado = "Cancelamento Confirmado nota: ";
  static constexpr const char* kCaptionCancelamento = "WebServices Eventos: Cancelamento";
  static constexpr const char* kJaExiste = "essa NFC-e já existe no sistema";

 private:
  void enviarDepoisPorXML();
  void DownloadDfe();
  // The voiding of a range, the dialog opened on the request's proposal.
  void inutilizar(const frontend::vis::PedidoInutilizacao& pedido);
  // Loads one note file into the component, its notes cleared first.
  void carregar(const std::string& arquivo);
  // The resend of both buttons: the authority asked about the key first; the note sent (when it
  // does not know it) and recorded authorised.
  // `id` and `chave` name the row; `carregada`: the note is already in the component.
  void reenviar(bool sincrono);
  // `emPalavras`: the result said in words ("NFC-e nº <n> autorizada, protocolo <nProt>." or
  // "NFC-e nº <n> rejeitada pela SEFAZ: <cStat> - <xMotivo>"), as "Transmitir para SEFAZ" says it.
  void reenviar(bool sincrono, long long id, const std::string& chave, bool carregada, bool emPalavras = false);
  // The newest signed version of `chave` in the archive, else "<key>-nfe.xml" of the documents
  // folder, as the component's one note; false (the component left empty) when neither holds it.
  bool carregarVersaoDaChave(const std::string& chave);
  // The sale's NFC-e built from its rows and payments by the one build from the database, dated
  // `quando`, as the component's only note (generated, not yet signed).
  fiscal::NotaFiscal& gerarDaVenda(long long id, const platform::DateTime& quando);
  // The note of row `id` built again from its rows, dated `quando`, with the numeric code of the
  // stored `chave` (so the same key while its month stays), and generated; left in the component.
  void reconstruir(long long id, const std::string& chave, const platform::DateTime& quando);
  // After the query found `chave` authorised and no file of this station holds the version it
  // names: the archive's signed version whose digest is the protocol's digVal, joined to the
  // protocol as the authority returned it, recorded and filed. Nothing when the archive holds no
  // such version (the caller records the row as the query found it, without a document): the note
  // is never rebuilt or signed again.
  std::optional<frontend::ResultadoEnvio> registrarVersaoGuardada(const frontend::LinhaEnvio& linha,
                                                                  const std::string& chave,
                                                                  const frontend::OpcoesEnvio& opcoes);
  // "Duplicidade" without a file of the number after the issuer's last: the keyed, unsettled sale
  // holding the last number (`numero`) settled as "Transmitir para SEFAZ" settles it.
  void repararUltimaVenda(long long numero);
  // A sale an older version recorded without number or key: its number (under the issuer's lock,
  // unless it holds one no other row holds), the note built and its key and 'N' written in one
  // transaction; the note is left in the component. Returns the key; nothing (the faults told,
  // nothing numbered) when the authority's business rules refuse the note. A row that holds a key
  // by now (another station numbered and sent it since the list was read) is not written: its key
  // is returned, `gerada` false and the component left without a note.
  std::optional<std::string> numerarEGerar(long long id, bool& gerada);
  // The authority's business rules on `nota`, built (or re-dated) at `montagem`: false, the
  // faults told one a line, when it would be refused.
  bool conferirRegras(const fiscal::nfe::NFe& nota, const platform::DateTime& montagem);
  // Asks the protocol query about the loaded note's key and returns the reply's own status. When
  // the authority holds the note authorised (100, 150) the note carries its protocol and the
  // reply is shown and starts the memo.
  int consultarSituacao(fiscal::NotaFiscal& nf);
  static bool autorizadaNaSefaz(int situacao) { return situacao == 100 || situacao == 150; }
  // Shows a reply: written as UTF-8 to "temp.xml"; the first note's issuer added to the memo.
  void LoadXML(const std::string& resposta);
  void adicionarLinha(const std::string& linha);
  // The folder the file dialogs start in: the settings' save folder.
  std::string pastaSalvar();
  // The selected row's id, or an error when the list is empty.
  long long idSelecionado(const char* mensagemVazia) const;

  std::unique_ptr<frontend::ComponenteDaJanela> componente_;
  // Set at creation and when a window that records notes was opened from here; the next
  // activation reads the list again.
  bool listaDesatualizada_ = true;
};
