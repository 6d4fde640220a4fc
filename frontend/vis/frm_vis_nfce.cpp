/*
 * Fills the grid of consumer notes, keeps it current, and opens the windows reached from it.
 * Actions whose window may record notes set listaDesatualizada_ first and call FormActivate
 * afterwards, which reloads through abriqry and works out the popup's state again. A search and
 * the accountant's export instead replace the where clause with its bound values and open a page
 * themselves, clearing the flag. The fiscal component is made once and shared by the actions that
 * load notes or read settings.
 */
#include "frontend/vis/frm_vis_nfce.h"

#include <cstdio>

#include <filesystem>
#include <stdexcept>

#include "app/aviso_reserva.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/ui.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/relatorios/processo_contabil.h"
#include "frontend/vis/frm_fil_nfe.h"
#include "frontend/vis/vis_notas.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "app/niveis_acesso.h"
#include "platform/clock.h"
#include "platform/text.h"

FrmVisNFCe::FrmVisNFCe(FiscalContext& contextoFiscal, Ui& operador)
    : FrmVisMod(contextoFiscal.app, operador), fctx(contextoFiscal) {}
FrmVisNFCe::~FrmVisNFCe() = default;

void FrmVisNFCe::FormCreate() {
  FrmVisMod::FormCreate();
  lblCaptionForm = kTitulo;
  // Called for its effect: the component is made now, so erroLeitura is already filled when the
  // window opens.
  componente();
  frontend::vis::prepararLista(*this, 4, dataini, datafim);
  // The clerk reads the same captions in both lists, never the query's column names.
  colunas = frontend::vis::colunasDaLista();
}

frontend::ComponenteFiscal& FrmVisNFCe::componente() {
  if (!componente_) {
    componente_ = std::make_unique<frontend::ComponenteDaJanela>(fctx.componentes.criar(frontend::JanelaFiscal::VisNFCe));
    erroLeitura = componente_->erro;
  }
  return *componente_->componente;
}

void FrmVisNFCe::abriqry() {
  frontend::vis::recarregarLista(*this);
  listaDesatualizada_ = false;
}

void FrmVisNFCe::FormActivate() {
  if (listaDesatualizada_) abriqry();
  // Needed even without a reload, since the selected row may have changed.
  prepararMenuDaGrade();
}

void FrmVisNFCe::avisarNotasARecuperar() {
  // Only who may recover them is told; the list's opening is not held up by a failure here.
  frontend::notas_a_recuperar::avisar(ctx.dmDb, ui, ctx.usuario.sPermiID);
  // And whether the standby keeps the sales listed here: told to the same level.
  aviso_reserva::avisar(ctx.dmDb, ui, ctx.usuario.sPermiID);
}

void FrmVisNFCe::notasARecuperar() {
  // A recovery records notes: the list is read again when the window closes.
  listaDesatualizada_ = true;
  // The flag is raised before this call, so if opening throws, the next activation still reads the
  // list again.
  ui.openWindow(janela::FrmNotasARecuperar);
  FormActivate();
}

void FrmVisNFCe::novo() {
  // The point of sale records and sends its notes: the list is read again when it closes.
  listaDesatualizada_ = true;
  ui.openWindow(janela::FrmCadNFCeDados, {{"modoNovo", "1"}, {"emit_nfce_id", "1"}});
  FormActivate();
}

void FrmVisNFCe::abrir() {
  FrmVisMod::abrir();
  // The id is taken before FormActivate reloads the rows under the selection.
  const long long id = campo("NFE_DADOS_ID").toLongLong();
  listaDesatualizada_ = true;
  ui.openWindow(janela::FrmCadNFCeDados, {{"modoNovo", "0"}, {"emit_nfce_id", "1"}, {"idnfe", std::to_string(id)}});
  FormActivate();
}

void FrmVisNFCe::excluir() { FrmVisMod::excluir(); }

void FrmVisNFCe::pesquisar() {
  FrmVisMod::pesquisar();
  const auto periodo = frontend::pedirPeriodo(ui, dataini, datafim);
  // A cancelled dialog leaves the period, the clause and the rows as they were.
  if (!periodo) return;
  dataini = periodo->first;
  datafim = periodo->second;
  comandowhere = frontend::vis::condicaoPeriodo(4);
  // Clause and values change together: the dates fill its placeholders in order, first day then
  // last.
  valoresWhere = {frontend::vis::qdata(dataini), frontend::vis::qdata(datafim)};
  frontend::vis::abrirPagina(*this);
  listaDesatualizada_ = false;
  prepararMenuDaGrade();
}

void FrmVisNFCe::abrirAjustes() { ui.openWindow(janela::FrmConfigNfe); }

void FrmVisNFCe::imprimirLista() { frontend::vis::imprimirLista(*this); }

void FrmVisNFCe::abrirArquivoZip() { ui.openWindow(janela::FrmCadZipFile); }

void FrmVisNFCe::exportarParaContador() {
  frontend::processoContabil(fctx, ui);
  // The list shows the month the export sent.
  const platform::Date mes = ctx.clock.today().addMonths(-1);
  // Only the year and month of the shifted date count: on 10 January 2025 the range is 1 to 31
  // December 2024. dataini and datafim keep the searched period.
  const platform::Date ini(mes.year, mes.month, 1);
  const platform::Date fim(mes.year, mes.month, platform::daysInMonth(mes.year, mes.month));
  comandowhere = "where nfe.TIPOIMPRESSAO = 4 and nfe.EMITIDA = " + sqlDaSituacao(SituacaoNota::Autorizada) +
                 " and nfe.DATA_EMI between ? and ?";
  valoresWhere = {frontend::vis::qdata(ini), frontend::vis::qdata(fim)};
  frontend::vis::abrirPagina(*this);
  listaDesatualizada_ = false;
  prepararMenuDaGrade();
}

void FrmVisNFCe::abrirRelatorios() { ui.openWindow(janela::FrmRelNfce); }

void FrmVisNFCe::prepararMenuDaGrade() {
  // The row checks come first, so EMITIDA is read only with a row selected. transmitirParaSefaz
  // calls this again and stops when the result is false.
  TrSefazVisible = temRegistro() && linhaAtual >= 0 && !ehSituacao(campo("EMITIDA").toString().toStdString(), SituacaoNota::Autorizada);
}

void FrmVisNFCe::resgatarXml() {
  // The recovery records the notes of the files it reads.
  listaDesatualizada_ = true;
  ui.openWindow(janela::FrmCadImportXmlDB);
  FormActivate();
}

long long FrmVisNFCe::idSelecionado(const char* mensagemVazia) const {
  // Some callers drop the returned id and use this only as a guard, the exception ending their
  // action with the given message.
  if (!temRegistro() || linhaAtual < 0) throw std::runtime_error(mensagemVazia);
  return campo("NFE_DADOS_ID").toLongLong();
}

std::string FrmVisNFCe::pastaSalvar() { return componente().Configuracoes().Arquivos().PathSalvar(); }

void FrmVisNFCe::carregar(const std::string& arquivo) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  // Notes left by an earlier action must go first, because reimprimirPorXml prints the whole
  // collection.
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo);
}

void FrmVisNFCe::adicionarLinha(const std::string& linha) {
  // The break goes before a line, never after the last: "a" then "b" gives "a\nb". An empty line
  // added to an empty memo leaves it empty.
  if (!MemoDados.empty()) MemoDados += "\n";
  MemoDados += linha;
}

void FrmVisNFCe::mostrarValidadeCertificado() {
  ui.message("Certificado válido até " + platform::formatDateTime("dd/mm/yyyy", componente().SSL_().CertDataVenc()) +
             ".");
}
