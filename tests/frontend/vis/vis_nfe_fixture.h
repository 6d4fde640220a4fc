#pragma once
// The NF-e browser on the test database with the fake tax authority: the settings file of the
// test company's certificate, the authority's addresses for São Paulo in homologation, rows of
// nfe_dados written directly, and processed-note files of the test company written by the NF-e
// writer.

#include <filesystem>
#include <memory>
#include <string>

#include "fiscal/nfe/nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/vis/frm_vis_nfe.h"
#include "platform/text.h"
#include "tests/fiscal/nfe/nfe_factory.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/recording_preview.h"

class VisNfeFixture : public FiscalFixture {
 protected:
  using Reply = testsupport::FakeSefaz::Reply;

  static std::string pki(const std::string& nome) { return vissefaz::pki(nome); }

  testsupport::FakeSefaz sefaz{vissefaz::configuracao()};
  testsupport::RecordingPreview preview;
  std::unique_ptr<FrmVisNFe> janela;

  void SetUp() override {
    FiscalFixture::SetUp();
    // The shipped table, its São Paulo NF-e services on the fake.
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                           vissefaz::tabelaDeEnderecos({{"NFe_SP_H",
                                                         {{"RecepcaoEvento_1.00", sefaz.url("/ws/evento")},
                                                          {"NfeConsultaProtocolo_4.00", sefaz.url("/ws/consulta")},
                                                          {"NfeInutilizacao_4.00", sefaz.url("/ws/inutilizacao")},
                                                          {"NfeStatusServico_4.00", sefaz.url("/ws/status")}}},
                                                        // The NFC-e's voidings, which the archive's tests make too.
                                                        {"NFCe_SP_H",
                                                         {{"NfeInutilizacao_4.00", sefaz.url("/ws/inutilizacao")}}}}));
    // An NFC-e model in the file: the browser's status asks the NF-e service all the same.
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki("empresa.pfx") +
                               "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\n"
                               "[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n"
                               "[Arquivos]\nSalvar=1\nSalvarPathEvento=1\nPathEvento=" +
                               (raiz / "eventos").string() + "\n");
    componentes->setArquivoCA(pki("ca-rfb.pem"));
    componentes->setPreview(&preview);
    // The notes of the fixture repeat their keys from test to test: no test finds another's documents.
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_frete", "nfe_fatura", "nfe_duplicata",
                                         "nfe_pagamento", "movimento_estoque", "arquivolog", "nfe_xml"});
    usuario.sUserID = "7";
  }
  void TearDown() override {
    janela.reset();
    FiscalFixture::TearDown();
  }

  FrmVisNFe& abrir() {
    janela = std::make_unique<FrmVisNFe>(*fctx, ui);
    janela->FormCreate();
    janela->FormActivate();
    return *janela;
  }
  // Puts the grid on the row of `id`.
  void selecionar(long long id) {
    const int linha = consulta_grade::localizar(janela->DtsModelo, "NFE_DADOS_ID", QVariant(id));
    ASSERT_GE(linha, 0) << id;
    janela->linhaAtual = linha;
  }

  void linha(int id, int numero, const std::string& data, const std::string& emitida, const std::string& chave = {},
             int tipo = 1, double valor = 10) {
    db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, DATA_EMI, "
                    "TIPOIMPRESSAO, VALOR_NF, VALOR_PRODUTOS, EMITIDA, CHAVENFE, CANCELADA, NATOP) values (?, 1, ?, ?, "
                    "1, ?, ?, ?, ?, ?, ?, 'N', 'VENDA')",
                    {id, numero, tipo == 1 ? 55 : 65, QString::fromStdString(data), tipo, valor, valor - 1,
                     QString::fromStdString(emitida), QString::fromStdString(chave)});
  }
  std::string coluna(int id, const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }

  struct Arquivo {
    std::string chave, caminho;
  };
  // A note of the test company numbered `nNF`, in homologation, written as "<key>-nfe.xml".
  Arquivo notaEmArquivo(int nNF) {
    fiscal::nfe::NFe nota = nfetest::NotaValida();
    nota.Ide.nNF = nNF;
    nota.Ide.tpAmb = fiscal::taHomologacao;
    const auto escrita = nfetest::Escrever(nota);
    const std::string chave = platform::onlyDigits(escrita.chave);
    const auto caminho = raiz / "salvas" / (chave + "-nfe.xml");
    std::filesystem::create_directories(caminho.parent_path());
    testsupport::writeFile(caminho, escrita.xml);
    return {chave, caminho.string()};
  }

  // The note's processed file where the component files it: <root>/Docs/<key>-nfe.xml.
  void emDocs(const Arquivo& a) {
    const auto destino = frontend::pastas::Docs() / (a.chave + "-nfe.xml");
    std::filesystem::create_directories(destino.parent_path());
    std::filesystem::copy_file(a.caminho, destino, std::filesystem::copy_options::overwrite_existing);
  }

  // The fake's replies in a SOAP 1.2 envelope.
  static Reply envelope(const std::string& conteudo) { return vissefaz::envelope("nfeResultMsg", conteudo); }
  static constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";
  // The protocol query: every note asked about is authorised under `nProt`.
  void autorizadaNaConsulta(const std::string& nProt) { sefaz.script("/ws/consulta", {vissefaz::consulta(nProt)}); }
  // The event batch's reply: the batch status and, when processed, each event's result.
  void respostaEventos(const std::string& cStat = "128",
                       const std::string& resultado =
                           "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>") {
    sefaz.script("/ws/evento", {vissefaz::eventos(cStat, resultado)});
  }
  // The requests the fake received on one address, each checked against its schema and with
  // every signature verified.
  std::vector<testsupport::FakeSefaz::Request> pedidos(const std::string& rota) {
    std::vector<testsupport::FakeSefaz::Request> r;
    for (auto& p : sefaz.requests())
      if (p.path == rota) {
        vissefaz::valido(p);
        r.push_back(std::move(p));
      }
    return r;
  }
};
