#pragma once
// One station of a shop's network in the two-station tests: a root folder holding only the station
// files the server's script made (conexao.cnf and ca.pem), its own connection over TCP with checked
// TLS, data modules and contexts, and its fiscal component's settings file.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/window_factory.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/clock.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace estacaotls {

namespace fs = std::filesystem;

// One station: its root folder with the copied files, its connection, data modules and contexts.
struct Estacao {
  explicit Estacao(const fs::path& estacaoDoServidor, platform::Clock& clock) {
    fs::copy_file(estacaoDoServidor / "conexao.cnf", raiz / "conexao.cnf");
    fs::copy_file(estacaoDoServidor / "ca.pem", raiz / "ca.pem");
    // The program takes the root folder once, at its connect.
    testsupport::ScopedEnv r("CORVANEX_ROOT", raiz.path().c_str());
    db = std::make_unique<DmDb>();
    db->nomeimpressora = "Caixa";
    db->LeitorCB = true;
    db->insereQuantidade = false;
    usuario.sUserLogin = "caixa1";
    usuario.sUserID = "3";
    usuario.sPermiID = "1";
    ctx = std::make_unique<AppContext>(AppContext{*db, usuario, clock, janelas});
    dmNFE = std::make_unique<DmNFE>(*db);
    std::ofstream(raiz / "vondrel.ini") << "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho="
                                        << sefazteste::pki("empresa.pfx") << "\nSenha=senha123\n";
    componentes = std::make_unique<frontend::FabricaComponenteFiscal>(*db, raiz / "vondrel.ini");
    fctx = std::make_unique<FiscalContext>(FiscalContext{*ctx, *dmNFE, *componentes});
  }
  ~Estacao() {
    fctx.reset();
    componentes.reset();
    dmNFE.reset();
  }
  std::string valor(const std::string& sql) { return db->getCampoTabela(sql); }
  // The station's fiscal settings sending to `sefaz` (São Paulo, homologation), with the client's
  // time-out in ms; a window created afresh reads them. The services file lies in the root
  // folder, where the component looks while CORVANEX_ROOT names this station.
  void enviarPara(const testsupport::FakeSefaz& sefaz, int timeOut = 120000) {
    std::ofstream(raiz / "FyxoNFeServicos.ini") << sefazteste::servicosNFe(sefaz) << sefazteste::servicosNFCe(sefaz);
    std::ofstream(raiz / "vondrel.ini") << "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho="
                                        << sefazteste::pki("empresa.pfx")
                                        << "\nSenha=senha123\n[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n"
                                           "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\n"
                                           "TimeOut="
                                        << timeOut << "\n";
    componentes->setArquivoCA(sefazteste::pki("ca-rfb.pem"));
  }

  testsupport::TempDir raiz;
  UsuarioLogado usuario;
  WindowFactory janelas;
  std::unique_ptr<DmDb> db;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<DmNFE> dmNFE;
  std::unique_ptr<frontend::FabricaComponenteFiscal> componentes;
  std::unique_ptr<FiscalContext> fctx;
};

}  // namespace estacaotls
