#pragma once
// The shell's fixture with the fiscal data module, a component factory over a settings file of
// the test's own root folder, and the fiscal context the fiscal windows take.

#include <memory>

#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "tests/app/app_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

class FiscalFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dmNFE = std::make_unique<DmNFE>(*db);
    componentes = std::make_unique<frontend::FabricaComponenteFiscal>(*db, raiz / "vondrel.ini");
    // As the program wires it: a copy the station cannot write is told through the program's Ui.
    componentes->setUi(&ui);
    fctx = std::make_unique<FiscalContext>(FiscalContext{*ctx, *dmNFE, *componentes});
    usuario.sPermiID = "1";
  }
  void TearDown() override {
    fctx.reset();
    componentes.reset();
    dmNFE.reset();
  }

  testsupport::TempDir raiz;
  testsupport::ScopedEnv envRaiz{"CORVANEX_ROOT", raiz.path().c_str()};
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes;
  std::unique_ptr<FiscalContext> fctx;
};
