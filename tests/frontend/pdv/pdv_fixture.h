#pragma once
// A point-of-sale controller on the test database with three products, the
// issuer's NFC-e row numbered from 119, a receipt printer that is always
// there and the test company's certificate in the settings file. F9 records
// without sending unless a test clears `substituirEnvio` (the sale then counts
// as settled: no question at the next F9).

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/sefaz_teste.h"

class PdvFixture : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    // The window reads its certificate as it is created: the test PKI's company certificate,
    // valid until 31/12/2034. F9 signs the sale's note with it, QR code included (the CSC).
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki("empresa.pfx") +
                               "\nSenha=senha123\n[Geral]\nIdToken=1\nToken=123456789012345678901234567890123456\n");
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro",
                                         "movimento_estoque", "nfe_frete", "nfe_fatura", "arquivolog", "nfe_xml"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql(
        "delete from cadastro where CADASTRO_ID >= 10 or NOME = "
        "'IDENTIFICADO CPF'");
    db->executarSql(
        "update nfe_info set NUMERO = 119, MODELO = 65 where "
        "TIPOIMPRESSAO = 4");
    db->executarSql("update nfe_info set TIPONF = 1, TIPOPAG = 1");
    db->executarSql("update emitente set CRT = 1, CEP = '01001-000' where NFE_EMITENTE_ID = 1");
    // The products as their editor writes them, numbered from 6: saved under the Simples Nacional
    // issuer (CSOSN 102 for the pen, none for the others), then completed under the normal regime
    // (CST 00, rate 18, base on the operation's value).
    // Ids are handed out again from 6: no balance of an earlier product may stay behind.
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    db->executarSql("alter table produto auto_increment = 6");
    produto(6, {{"cProd", "C6"}, {"DESCRICAO", "CANETA"}, {"NCM", "96081000"}, {"cEAN", "7891000000014"},
                {"PRECO", "10"}},
            "102");
    produto(7, {{"cProd", "C7"}, {"DESCRICAO", "BORRACHA"}, {"NCM", "40169200"}, {"PRECO", "2,5"}}, "");
    produto(8, {{"cProd", "C8"}, {"DESCRICAO", "LAPIS"}, {"NCM", "96091000"}, {"uCom", "CX"}, {"uTrib", "CX"},
                {"cEAN", "7891000000021"}, {"PRECO", "4"}},
            "");
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    // The editor's zero-quantity save movements are not the sales' concern.
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    ui.shown.clear();
    usuario.sUserLogin = "caixa1";
    usuario.sUserID = "3";
    db->LeitorCB = true;
    db->insereQuantidade = false;
    db->nomeimpressora = "Caixa";
    abrirPdv();
  }
  // A new point of sale (the one open dropped with its sale): it reads the issuer's regime, its NFC-e
  // row and its payment types as it opens its first sale, and keeps them while it is open.
  void abrirPdv() {
    if (pdv) pdv->descartarVenda();
    pdv.reset();
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    // The send stands in as settled: the sale keeps the 'N' and key F9 wrote, and loses the mark
    // its operator's next F9 would ask about.
    pdv->substituirEnvio = envioAcertado;
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
  }
  void TearDown() override {
    pdv.reset();
    // The next fixture may hand these ids out again.
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    FiscalFixture::TearDown();
  }

  static std::string pki(const std::string& nome) { return sefazteste::pki(nome); }

  // The settings file of a shop in homologation in São Paulo that has its CSC, the test company's
  // certificate and the test authority's CA.
  void configurarEnvio() {
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki("empresa.pfx") +
                               "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\nIdToken=1\n"
                               "Token=123456789012345678901234567890123456\n[WebService]\nUF=SP\nAmbiente=1\n"
                               "Aguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n");
    componentes->setArquivoCA(pki("ca-rfb.pem"));
  }

  // F9 sends for real, to `sefaz`'s stateful authority (batch, receipt and protocol query).
  void enviarAoFalso(testsupport::FakeSefaz& sefaz) {
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz));
    testsupport::FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script("/ws/nfce", {a});
    configurarEnvio();
  }

  // A send that settled the sale, on the till's own connection.
  static void envioAcertado(FrmCadNFCeDados& j) { j.dmNFE().vendasIncertas().desmarcarVendaIncerta(j.idnfe); }

  void produto(int id, testsupport::Caixas caixas, const std::string& csosn) {
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    caixas.push_back({"PIS_pPIS", "1,65"});
    caixas.push_back({"COFINS_pCOFINS", "7,6"});
    testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}};
    if (!csosn.empty()) listas.push_back({"ICMS_CSON", csosn});
    const long long novo = testsupport::produtoPeloEditor(*ctx, ui, caixas, listas);
    EXPECT_EQ(novo, id);
    db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
    testsupport::produtoPeloEditor(*ctx, ui, {{"ICMS_pICMS", "18"}},
                                   {{"ICMS_CST", "00 - Tributada Integralmente"}, {"ICMS_modBC", "Valor da operação"}},
                                   novo);
  }

  // Rings one product up by bar code (the reader on, no quantity asked).
  void escanear(const std::string& ean) {
    pdv->edtPesEan = ean;
    pdv->lerCodigoDeBarras();
  }
  // Chooses a product in the description lookup and adds it with the given
  // quantity and price.
  void adicionar(int produtoId, const std::string& quantidade, const std::string& preco = {}) {
    pdv->campopesq = 1;
    pdv->escolherPorDescricao(produtoId);
    pdv->edtQuantidade = quantidade;
    if (!preco.empty()) pdv->edtvalorunit = preco;
    pdv->adicionarItem();
  }
  int linhas(const std::string& tabela, const std::string& onde = "1=1") {
    return std::stoi(scalar("select count(*) from " + tabela + " where " + onde));
  }

  std::unique_ptr<FrmCadNFCeDados> pdv;
};
