#pragma once
// The program's parts as its start-up makes them over one database module and one Ui: the data
// modules in their order, the windows' context and the fiscal one with every optional member
// filled, and every window registered in the factory. The program's run, bench_frontend and each
// bench_records mode are built here, so a bench drives what the program wires, on a database the
// program would accept.
//
// It lives beside the fiscal front-end, not in app/: it registers the fiscal windows, and app/
// never sees them.

#include <functional>
#include <memory>

#include "app/app_context.h"
#include "frontend/fiscal_context.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"

class DmDb;
class DmNota;
class DmNFE;
class DmImportNFe;
class ConsultaCEPFyxo;
class ImpressoraRecibo;
class ServicoReciboNotaImpresso;
class Ui;

namespace frontend {
class FabricaComponenteFiscal;
}

// Connects `db` as the login does (DmDb::Conectar: the schema's version checked; the update script
// waits for a login that accepts its user). Throws std::runtime_error with the login's text when the database is refused (of
// another version, the server down): nothing is written to it.
void conectarComoOPrograma(DmDb& db);

class ProgramaMontado {
 public:
  // `usuario` is the logged-in user the windows read (the main window, in the program); each data
  // module made calls `aCadaModulo` (the splash's gauge). Nothing is registered yet: the caller
  // may set its own members of ctx() (the preview, the internet check, a receipt service) first.
  ProgramaMontado(DmDb& db, Ui& ui, const UsuarioLogado& usuario, WindowFactory& janelas,
                  const platform::Clock& clock, const std::function<void()>& aCadaModulo = {});
  ~ProgramaMontado();
  ProgramaMontado(const ProgramaMontado&) = delete;
  ProgramaMontado& operator=(const ProgramaMontado&) = delete;

  // Every window of the program, in the factory given at construction.
  void registrarJanelas();

  AppContext& ctx() { return *ctx_; }
  FiscalContext& fiscal() { return *fiscal_; }
  DmDb& dmDb() { return db_; }
  DmNFE& dmNFE() { return *dmNFE_; }
  DmNota& dmNota() { return *dmNota_; }
  frontend::FabricaComponenteFiscal& componentes() { return *componentes_; }
  const platform::printers::Printers& impressoras() const { return impressoras_; }
  const platform::report::FontTable& fontes() const { return fontes_; }

 private:
  DmDb& db_;
  WindowFactory& janelas_;
  std::unique_ptr<DmUsuario> dmUsuario_;
  std::unique_ptr<DmFinanceiro> dmFinanceiro_;
  std::unique_ptr<DmNFE> dmNFE_;
  std::unique_ptr<DmNota> dmNota_;
  std::unique_ptr<DmImportNFe> dmImportNFe_;
  std::unique_ptr<DmProduto> dmProduto_;
  std::unique_ptr<DmCadastro> dmCadastro_;
  std::unique_ptr<DmEmitente> dmEmitente_;
  std::unique_ptr<ConsultaCEPFyxo> consultaCEP_;
  platform::printers::Printers impressoras_;
  platform::report::FontTable fontes_;
  std::unique_ptr<ServicoReciboNotaImpresso> reciboNota_;
  std::unique_ptr<ImpressoraRecibo> impressoraRecibo_;
  std::unique_ptr<ImpressosVendas> impressosVendas_;
  std::unique_ptr<AppContext> ctx_;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes_;
  std::unique_ptr<FiscalContext> fiscal_;
};
