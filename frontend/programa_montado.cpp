/*
 * Builds the program's long-lived objects over one database module and one Ui, and takes them
 * apart again. The constructor makes the data modules first, then the postal-code and printing
 * services, and last the two contexts that hand them to the windows. This object stays the owner
 * throughout: the context members hold bare pointers into it. Registering the windows is a
 * separate step, so a caller can still complete the context in between. The destructor works from
 * the contexts back to the data modules.
 */
#include "frontend/programa_montado.h"

#include <stdexcept>
#include <string>

#include "app/admin/admin_windows.h"
#include "app/app_windows.h"
#include "app/dm_db.h"
#include "app/dm_emitente.h"
#include "app/dm_financeiro.h"
#include "app/dm_usuario.h"
#include "app/finance/finance_windows.h"
#include "app/labels/labels_windows.h"
#include "app/notes/dm_nota.h"
#include "app/notes/notes_windows.h"
#include "app/notes/recibo_impresso.h"
#include "app/notes/relatorio_vendas.h"
#include "app/records/dm_cadastro.h"
#include "app/records/dm_produto.h"
#include "app/records/records_windows.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "frontend/cep/consulta_cep_fyxo.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_windows.h"
#include "frontend/importacao/dm_import_nfe.h"

void conectarComoOPrograma(DmDb& db) {
  std::string erro;
  // Conectar reports a refusal by its return value and the text in erro; turned into an exception,
  // it cannot be passed over by a caller that goes on to build the modules.
  if (!db.Conectar(erro)) throw std::runtime_error(erro);
}

// db and janelas are kept as references, so both must outlive this object. The printers and the
// font table are members ready before the body runs, which lets the services made below take them.
ProgramaMontado::ProgramaMontado(DmDb& db, Ui& ui, const UsuarioLogado& usuario, WindowFactory& janelas,
                                 const platform::Clock& clock, const std::function<void()>& aCadaModulo)
    : db_(db), janelas_(janelas), impressoras_(platform::printers::Printers::fromEnvironment()) {
  // A lost connection waited out shows in the operator's progress indicator.
  db.mostrarReconexaoEm(&ui);
  // The data modules in the program's start-up order, each a step of the splash's gauge.
  const std::function<void()> modulos[] = {
      [&] { dmUsuario_ = std::make_unique<DmUsuario>(db); },
      [&] { dmFinanceiro_ = std::make_unique<DmFinanceiro>(db); },
      [&] { dmNFE_ = std::make_unique<DmNFE>(db); },
      [&] { dmNota_ = std::make_unique<DmNota>(db); },
      [&] { dmImportNFe_ = std::make_unique<DmImportNFe>(db); },
      [&] { dmProduto_ = std::make_unique<DmProduto>(db, clock); },
      [&] { dmCadastro_ = std::make_unique<DmCadastro>(db); },
      [&] { dmEmitente_ = std::make_unique<DmEmitente>(db); },
  };
  // The array's order is the creation order, and the callback runs once its module exists, so a
  // gauge counts finished modules. The test is needed because calling an empty std::function
  // throws.
  for (const auto& criar : modulos) {
    criar();
    if (aCadaModulo) aCadaModulo();
  }
  consultaCEP_ = std::make_unique<ConsultaCEPFyxo>();
  reciboNota_ = std::make_unique<ServicoReciboNotaImpresso>(db, impressoras_, fontes_, ui);
  impressoraRecibo_ = std::make_unique<ImpressoraRecibo>(impressoras_, fontes_, ui);
  // Takes the receipt printer made on the line above, so these two cannot change places.
  impressosVendas_ = std::make_unique<ImpressosVendas>(db, *impressoraRecibo_, ui);

  // The context gets only what its construction demands here; the assignments that follow lend it
  // the modules through get(), and the unique_ptrs keep the ownership.
  ctx_ = std::make_unique<AppContext>(AppContext{db, usuario, clock, janelas});
  ctx_->dmUsuario = dmUsuario_.get();
  ctx_->dmFinanceiro = dmFinanceiro_.get();
  ctx_->dmEmitente = dmEmitente_.get();
  ctx_->dmCadastro = dmCadastro_.get();
  ctx_->dmProduto = dmProduto_.get();
  ctx_->consultaCEP = consultaCEP_.get();
  // The records windows check a state registration without depending on the fiscal libraries.
  ctx_->validarIE = [](const std::string& ie, const std::string& uf) { return fiscal::FyxoValidador::ValidarIE(ie, uf); };
  // And a bar code with the check the authority's rules apply.
  ctx_->conferirGTIN = [](const std::string& gtin) { return fiscal::FalhaGTIN(gtin); };
  ctx_->dmNota = dmNota_.get();
  ctx_->reciboNota = reciboNota_.get();
  ctx_->impressosVendas = impressosVendas_.get();
  ctx_->fontesRelatorio = &fontes_;

  componentes_ = std::make_unique<frontend::FabricaComponenteFiscal>(db);
  // A copy of a document the station cannot write is told once through the program's Ui.
  componentes_->setUi(&ui);
  componentes_->avisoCopias().setUsuario(&usuario);
  componentes_->avisoCopias().setRelogio(clock);
  // Dereferences ctx_, dmNFE_ and componentes_, so all three must have been made by now.
  fiscal_ = std::make_unique<FiscalContext>(FiscalContext{*ctx_, *dmNFE_, *componentes_});
  fiscal_->dmImportNFe = dmImportNFe_.get();
}

ProgramaMontado::~ProgramaMontado() {
  // The database module is borrowed and can live on after this object, so it is told to let go of
  // the Ui before anything else is closed.
  db_.mostrarReconexaoEm(nullptr);
  // The contexts go before the modules and services they point to.
  fiscal_.reset();
  componentes_.reset();
  ctx_.reset();
  impressosVendas_.reset();
  impressoraRecibo_.reset();
  reciboNota_.reset();
  consultaCEP_.reset();
  // The program's order of closing its data modules.
  dmEmitente_.reset();
  // The explicit resets matter here: by reverse order of declaration dmNota_ would go only after
  // dmCadastro_, dmProduto_ and dmImportNFe_.
  dmNota_.reset();
  dmImportNFe_.reset();
  dmCadastro_.reset();
  dmProduto_.reset();
  dmNFE_.reset();
  dmFinanceiro_.reset();
  dmUsuario_.reset();
}

void ProgramaMontado::registrarJanelas() {
  registrarJanelasApp(janelas_, *ctx_);
  registrarJanelasAdmin(janelas_, *ctx_);
  registrarJanelasCadastros(janelas_, *ctx_);
  registrarJanelasNotas(janelas_, *ctx_);
  registrarJanelasFinanceiro(janelas_, *ctx_);
  registrarJanelasEtiquetas(janelas_, *ctx_);
  // The one group registered with the fiscal context, itself built over the same ctx_ the others
  // receive.
  registrarJanelasFiscais(janelas_, *fiscal_);
}
