#pragma once
// One station of a shop's network in the two-station tests: a root folder holding only the station
// files the server's script made (conexao.cnf and ca.pem, no account in them), its own connection
// over TCP with checked TLS opened by a person's login as the login window does it (the person's
// own server account, of the level asked), data modules and contexts, and its fiscal component's
// settings file.

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/window_factory.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/fiscal_context.h"
#include "platform/clock.h"
#include "platform/db/station_file.h"
#include "tests/db/banco_de_teste.h"
#include "tests/db/servidor_em_rede.h"
#include "tests/support/contas_de_teste.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace estacaotls {

namespace fs = std::filesystem;

// Who works at a station: a program user of the level given. The first station of a login on a
// server makes the user (and its account) as the users window does; the next ones log in with it.
struct Pessoa {
  std::string login = "caixa1";
  int nivel = 1;
  std::string senha() const { return "Senha-" + login + "-7"; }
};

// Makes `pessoa` on the server behind the station folder when its login is not there yet, through
// the server's administrator on the server's socket.
inline void garantirPessoa(const dbtest::ServidorEmRede& servidor, const Pessoa& pessoa) {
  const auto arquivo = platform::db::StationFile::read(servidor.estacao() / "conexao.cnf");
  auto root = dbtest::abrir(dbtest::noServidor(servidor.socket(), arquivo.database.value_or("corvanexdb")));
  const std::string nivel =
      root->scalar("select PERMISSAO from usuario where LOGIN_USER = '" + pessoa.login + "'").toString().toStdString();
  if (nivel == std::to_string(pessoa.nivel)) return;
  testsupport::recriarUsuario(*root, "Pessoa " + pessoa.login, pessoa.login, pessoa.senha(), pessoa.nivel);
}

// One station: its root folder with the copied files, its connection, data modules and contexts.
struct Estacao {
  Estacao(const dbtest::ServidorEmRede& servidor, platform::Clock& clock, const Pessoa& pessoa = {})
      : Estacao(servidor.estacao(), clock, pessoa, &servidor) {}
  // A station of a folder whose people exist already (garantirPessoa).
  Estacao(const fs::path& estacaoDoServidor, platform::Clock& clock, const Pessoa& pessoa = {},
          const dbtest::ServidorEmRede* servidor = nullptr) {
    if (servidor) garantirPessoa(*servidor, pessoa);
    fs::copy_file(estacaoDoServidor / "conexao.cnf", raiz / "conexao.cnf");
    fs::copy_file(estacaoDoServidor / "ca.pem", raiz / "ca.pem");
    // The program takes the root folder once, at its connect.
    testsupport::ScopedEnv r("CORVANEX_ROOT", raiz.path().c_str());
    db = std::make_unique<DmDb>();
    const DmDb::ResultadoEntrada entrada = db->entrar(pessoa.login, pessoa.senha());
    if (entrada.situacao != DmDb::Entrada::Aceito)
      throw std::runtime_error("the login of " + pessoa.login + " at the station was refused: " + entrada.texto);
    db->nomeimpressora = "Caixa";
    db->LeitorCB = true;
    db->insereQuantidade = false;
    usuario.sUserLogin = entrada.login;
    usuario.sUserID = entrada.id;
    usuario.sPermiID = entrada.nivel;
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
