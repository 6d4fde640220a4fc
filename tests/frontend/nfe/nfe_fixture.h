#pragma once
// Products, people and notes of the NF-e window's tests on the test database: issuer 1 (Simples
// Nacional, São Paulo) of the seed data, recipients inside and outside its state and abroad, and
// products with and without GTIN, one of them holding a rate an older database kept unreadable.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"

class NfeFixture : public FiscalFixture {
 protected:
  static constexpr int kClienteSP = 10, kClienteRJ = 11, kEstrangeiro = 12;
  static constexpr int kCaneta = 10, kCaderno = 11, kLapis = 12;

  void SetUp() override {
    FiscalFixture::SetUp();
    // The window reads its certificate as it activates: the test PKI's company certificate,
    // valid until 31/12/2034. A sale's F9 signs its NFC-e with it, QR code included (the CSC).
    const char* pki = std::getenv("VONDREL_TEST_PKI");
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                               (std::filesystem::path(pki ? pki : "") / "empresa.pfx").string() +
                               "\nSenha=senha123\n[Geral]\nIdToken=1\nToken=123456789012345678901234567890123456\n");
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura",
                                         "nfe_duplicata", "movimento_estoque"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("delete from cadastro where CADASTRO_ID >= 10");
    db->executarSql("update nfe_info set NUMERO = 0");
    db->executarSql("delete from nfe_info where NFE_INFO_ID > 2");
    db->executarSql("update nfe_info set TIPOIMPRESSAO = 1, TIPONF = 1, FINNFE = 0 where NFE_INFO_ID = 1");
    db->executarSql("drop trigger if exists recusa_lapis");
    db->executarSql("update emitente set CRT = 1, CEP = '01001000', CONTADOR_CPFCNPJ = '', UF = 'SP', "
                    "TRIB_FED = 0, TRIB_EST = 0, INFO_COMP = '' where NFE_EMITENTE_ID = 1");
    // People and products as their editors write them, numbered from 10.
    // Ids are handed out again from 10: no balance of an earlier product may stay behind.
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    db->executarSql("alter table cadastro auto_increment = 10");
    db->executarSql("alter table produto auto_increment = 10");
    using testsupport::pessoaPeloEditor;
    EXPECT_EQ(pessoaPeloEditor(*ctx, ui, 1,
                               {{"NOME", "CLIENTE PAULISTA LTDA"}, {"CPF_CNPJ", "12345678909"}, {"CEP", "01310-100"},
                                {"LOGRADOURO", "AV PAULISTA"}, {"NUMERO", "1000"}, {"BAIRRO", "BELA VISTA"},
                                {"INFO_COMP", "CLIENTE SP"}},
                               "3550308"),
              kClienteSP);
    EXPECT_EQ(pessoaPeloEditor(*ctx, ui, 1,
                               {{"NOME", "CLIENTE CARIOCA LTDA"}, {"CPF_CNPJ", "11444777000161"}, {"RG", "123456"},
                                {"INSCEST", "99999993"},
                                {"CEP", "20040-020"}, {"LOGRADOURO", "AV RIO BRANCO"}, {"NUMERO", "1"},
                                {"BAIRRO", "CENTRO"}},
                               "3304557"),
              kClienteRJ);
    // Abroad: the city list's place abroad of a country (EXTERIOR), the only city the editor takes
    // for a foreign person.
    EXPECT_EQ(pessoaPeloEditor(*ctx, ui, 2,
                               {{"NOME", "FOREIGN BUYER INC"}, {"LOGRADOURO", "MAIN STREET"}, {"NUMERO", "1"},
                                {"BAIRRO", "DOWNTOWN"}},
                               "9999999"),
              kEstrangeiro);
    // Each product saved first under the fixture's Simples Nacional issuer (its CSOSN), then
    // completed under the normal regime (CST, base mode, rate), as a shop that changed regime has it.
    produto(kCaneta, {{"cProd", "C10"}, {"DESCRICAO", "CANETA AZUL"}, {"NCM", "96081000"}, {"infAdProd", "tinta \"gel\""},
                      {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}, {"PRECO", "2,5"}},
            "102", "18");
    produto(kCaderno, {{"cProd", "C11"}, {"DESCRICAO", "CADERNO"}, {"NCM", "48202000"}, {"uCom", "PC"}, {"uTrib", "PC"},
                       {"cEAN", "7891000053508"}, {"PIS_pPIS", "0,65"}, {"COFINS_pCOFINS", "3"}, {"PRECO", "10"}},
            "103", "12");
    produto(kLapis, {{"cProd", "C12"}, {"DESCRICAO", "LAPIS"}, {"NCM", "96091000"}, {"uCom", "CX"}, {"uTrib", "CX"},
                     {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}, {"PRECO", "1"}},
            "102", "18");
    // The pencil's ICMS rate was typed before the editor read it as a number: a row an older
    // database still holds, which every sale must refuse rather than declare.
    db->executarSql("update produto set ICMS_pICMS = 'x' where produto_id = ?", {kLapis});
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    // The editor's zero-quantity save movements are not the notes' concern.
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    ui.shown.clear();
  }
  void TearDown() override {
    // The next fixture may hand these ids out again.
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    FiscalFixture::TearDown();
  }

  void produto(int id, const testsupport::Caixas& caixas, const std::string& csosn, const std::string& aliquota) {
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}};
    if (!csosn.empty()) listas.push_back({"ICMS_CSON", csosn});
    const long long novo = testsupport::produtoPeloEditor(*ctx, ui, caixas, listas);
    EXPECT_EQ(novo, id);
    db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
    testsupport::produtoPeloEditor(*ctx, ui, {{"ICMS_pICMS", aliquota}},
                                   {{"ICMS_CST", "00 - Tributada Integralmente"}, {"ICMS_modBC", "Valor da operação"}},
                                   novo);
  }
};

// The NF-e window against the stateful fake authority: the services table and the fiscal settings
// of São Paulo's homologation, the test PKI, the DANFE shown in a recording preview; every note
// sent is authorised and every query answered as the authority keeps its notes.
class NfeNaAutoridadeFixture : public NfeFixture {
 protected:
  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::RecordingPreview preview;
  std::unique_ptr<FrmCadNfeDados> janela;

  void SetUp() override {
    NfeFixture::SetUp();
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFe(sefaz));
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                               sefazteste::pki("empresa.pfx") +
                               "\nSenha=senha123\n[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n"
                               "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\n"
                               "TimeOut=120000\n");
    componentes->setArquivoCA(sefazteste::pki("ca-rfb.pem"));
    componentes->setPreview(&preview);
    testsupport::FakeSefaz::Reply a;
    a.authority = true;
    sefaz.script("/ws/nfe", {a});
    sefaz.script("/ws/consulta", {a});
  }
  void TearDown() override {
    if (janela) janela->FormDestroy();
    janela.reset();
    NfeFixture::TearDown();
  }
};
