// The point of sale's F9 against the fake tax authority with the test company's certificate and
// the receipt printer mapped to a PDF file: the authorised sale recorded, filed and printed; a
// refusal marked 'E' that closes the window; a lost answer that leaves the sale 'N' with its key
// and makes the next sale ask first; a printer that fails after the authorisation; the e-mail of
// the note.

#include <gtest/gtest.h>

#include <optional>

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>

#include "frontend/config/configuracao_fiscal.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/vis/frm_vis_nfce.h"
#include "app/consulta_grade.h"
#include "tests/frontend/nivel_no_banco.h"
#include "tests/frontend/fotografia_nota.h"
#include "tests/frontend/pdv/pdv_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/run_command.h"
#include "tests/support/sefaz_checks.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/zona_da_maquina.h"
#include "platform/db/db_session.h"
#include "platform/text.h"
#include "tests/support/test_database.h"

namespace {

// The messages besides the result "Transmitir para SEFAZ" says in words ("NFC-e nº <n> autorizada,
// protocolo <nProt>."), which the list's own tests check.
inline std::vector<std::string> semResultadoEmPalavras(std::vector<std::string> m) {
  std::erase_if(m, [](const std::string& t) {
    return t.rfind("NFC-e nº ", 0) == 0 && t.find(" autorizada, protocolo ") != std::string::npos;
  });
  return m;
}

using testsupport::FakeSefaz;
using Reply = FakeSefaz::Reply;

const std::string kNs = " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"";

Reply resposta(const std::string& conteudo) {
  return {200,
          {},
          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\">" +
              conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>"};
}
// The synchronous answer: the batch processed with the note's own protocol.
Reply processado(int cStat, const std::string& xMotivo) {
  return resposta("<retEnviNFe" + kNs +
                  "><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009</verAplic><cStat>104</cStat><xMotivo>Lote "
                  "processado</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto>"
                  "<protNFe versao=\"4.00\"><infProt Id=\"ID{nProt}\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009"
                  "</verAplic><chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt>"
                  "<digVal>{digVal}</digVal><cStat>" +
                  std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                  "</xMotivo></infProt></protNFe></retEnviNFe>");
}

class EnvioNFCeTest : public PdvFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::SmtpSink smtp;
  testsupport::TempDir saida;
  std::filesystem::path recibo = saida.path() / "caixa.pdf";
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + recibo.string()).c_str()};

  // The till works as a cashier (level 3), whom the shop's server lets take and raise numbers only
  // through its routines and never rewrite an authorised sale.
  std::optional<testsupport::NivelNoBanco> nivel;

  void SetUp() override {
    PdvFixture::SetUp();
    // The session is operator 3's own account, whose log rows the server writes under that id.
    nivel.emplace(*db, 3, 3);
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                           "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfce") +
                               "\nURL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"
                               "\nURL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n");
    configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
    sefaz.script("/ws/nfce", {processado(100, "Autorizado o uso da NF-e")});
  }

  // The settings file with the certificate, NFC-e in homologation in SP, and `geral` added to
  // its [Geral] section; a window created afresh reads it.
  void configurar(const std::string& geral, int timeOut = 120000, const std::string& certificado = "empresa.pfx",
                  const std::string& senha = "senha123") {
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki(certificado) +
                               "\nSenha=" + senha + "\n[Geral]\nModeloDF=1\nVersaoDF=3\nPathSchemas=\n" + geral +
                               "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\n"
                               "TimeOut=" + std::to_string(timeOut) + "\n[Email]\nHost=127.0.0.1\nPort=" +
                               std::to_string(smtp.port()) +
                               "\nUser=loja@example.com\nPass=\nAssunto=Sua NFC-e\nSSL=0\nMensagem=" +
                               frontend::mensagemParaHex({"Obrigado pela compra"}) + "\n");
    componentes->setArquivoCA(pki("ca-rfb.pem"));
    pdv = std::make_unique<FrmCadNFCeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->modoNovo = true;
    pdv->FormCreate();
    pdv->FormActivate();
  }

  void TearDown() override {
    nivel.reset();
    PdvFixture::TearDown();
  }

  // Rings up 3 pens at 10.00 and 2 erasers at 2.50 and presses F9; returns the sale's id (the id
  // the database gave it when F9 recorded it).
  int venda() {
    adicionar(6, "3");
    adicionar(7, "2");
    pdv->concluirVenda();
    return ultimaVenda();
  }
  int ultimaVenda() { return std::stoi(scalar("select coalesce(max(NFE_DADOS_ID), 0) from nfe_dados")); }
  std::string coluna(int id, const std::string& c) {
    return scalar("select coalesce(" + c + ", '') from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  }
  std::string numeroDoEmissor() { return scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"); }
};

TEST(LinhaDoResultado, NamesTheNoteAndTheChangeOnlyWhenThereIsChange) {
  const struct {
    long long numero;
    int64_t trocoBruto;  // ten-thousandths
    const char* linha;
  } casos[] = {
      {120, 0, "NFC-e nº 120 autorizada."},
      {121, 42000, "NFC-e nº 121 autorizada. Troco R$ 4,20"},
      {7, 12345000, "NFC-e nº 7 autorizada. Troco R$ 1.234,50"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(FrmCadNFCeDados::linhaAutorizada(c.numero, platform::Currency::fromRaw(c.trocoBruto)), c.linha);
}

TEST_F(EnvioNFCeTest, AnAuthorisedSaleIsRecordedFiledPrintedAndTheNextSaleStarts) {
  // The memos as the send leaves them, before the next sale clears them.
  std::string memoResp, memoDados;
  pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
    j.CriarEnviarNFCe();
    memoResp = j.MemoResp;
    memoDados = j.MemoDados;
  };
  const int id = venda();
  ASSERT_EQ(pdv->modalResult, ModalResult::None) << (ui.messages().empty() ? "" : ui.messages().back());
  // The connection check of the tests' program has no network.
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Falha de conexao com a sefaz"});

  const std::string chave = coluna(id, "CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  // One synchronous request, valid, signed, with its QR code and consultation address.
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& p = pedidos[0].checks;
  EXPECT_TRUE(p.schemaValid) << (p.schemaErrors.empty() ? "" : p.schemaErrors[0]);
  ASSERT_EQ(p.signatures.size(), 1u);
  EXPECT_TRUE(p.signatures[0].valid);
  EXPECT_NE(p.message.find("<idLote>1</idLote><indSinc>1</indSinc>"), std::string::npos);
  EXPECT_NE(p.message.find("<infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave +
                           "|2|2|1|"),
            std::string::npos);
  EXPECT_NE(p.message.find("<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"),
            std::string::npos);
  EXPECT_NE(p.message.find("<CFOP>5102</CFOP>"), std::string::npos);
  EXPECT_NE(p.message.find("<vNF>35.00</vNF>"), std::string::npos);

  EXPECT_EQ(chave.substr(20, 2), "65");
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "PROTOCOLO").size(), 15u);
  EXPECT_EQ(coluna(id, "NUMERO"), "120");
  EXPECT_EQ(numeroDoEmissor(), "120");

  // The reply shown and summed up.
  EXPECT_TRUE(std::filesystem::exists(raiz / "temp.xml"));
  EXPECT_NE(memoResp.find("<retEnviNFe"), std::string::npos) << memoResp;
  EXPECT_NE(memoResp.find("\nEmpresa: EMPRESA DEMONSTRACAO LTDA\n"), std::string::npos) << memoResp;
  EXPECT_EQ(memoDados, std::string("\nEnvio NFCe\ntpAmb: 2\nverAplic: SP_NFCE_PL009\ncStat: 100\ncUF: 35\n"
                                "xMotivo: Autorizado o uso da NF-e\nRecibo: \n"));

  // Filed where the NFC-e browser looks for it: the processed note, valid and verifying.
  const std::string arquivo = (raiz / "Docs" / (chave + "-nfe.xml")).string();
  const std::string salvo = testsupport::readFile(arquivo);
  EXPECT_NE(salvo.find("<nfeProc"), std::string::npos);
  const auto erros =
      testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
  EXPECT_TRUE(erros.empty()) << erros.front();
  const auto xmlsec = testsupport::runCommand("xmlsec1 --verify --trusted-pem '" + pki("ca-rfb.pem") +
                                              "' --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe '" + arquivo +
                                              "' 2>&1");
  EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;

  // The receipt on the mapped printer shows the key in groups of four.
  const auto texto = testsupport::runCommand("pdftotext -layout '" + recibo.string() + "' - 2>&1");
  ASSERT_EQ(texto.status, 0) << texto.output;
  std::string grupos;
  for (size_t i = 0; i < 44; i += 4) grupos += (i ? " " : "") + chave.substr(i, 4);
  EXPECT_NE(texto.output.find(grupos), std::string::npos) << texto.output;

  // The till's result line: the note's number, no change when the payment was the total.
  EXPECT_EQ(pdv->lblResultado, "NFC-e nº 120 autorizada.");

  // The next sale, which takes its id and number at its own F9.
  EXPECT_EQ(pdv->idnfe, 0);
  EXPECT_EQ(pdv->num_nfe, 0);
  EXPECT_EQ(pdv->lblNumNota, "");
  EXPECT_TRUE(pdv->vendaAberta);
  EXPECT_TRUE(pdv->dmNFE().memProdutos.vazio());
}

TEST_F(EnvioNFCeTest, TheReceiptPrintsAWeighedQuantityAsSoldAndTheShopsTimesWhateverZoneTheMachineKeeps) {
  // The till's clock reads 15:30:45 in Tokyo (06:30:45 UTC); the authority, on Brasília time,
  // authorises two seconds later.
  testsupport::ZonaDaMaquina toquio("Asia/Tokyo");
  Reply autorizada = processado(100, "Autorizado o uso da NF-e");
  autorizada.body = platform::replaceAll(autorizada.body, "{dhRecbto}", "2026-01-12T03:30:47-03:00");
  sefaz.script("/ws/nfce", {autorizada});
  // Cheese sold by the kilo, made with the product editor.
  produto(9, {{"cProd", "C9"}, {"DESCRICAO", "QUEIJO MINAS"}, {"NCM", "04069090"}, {"uCom", "KG"}, {"uTrib", "KG"},
              {"PRECO", "39,9"}},
          "102");
  db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
  configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
  adicionar(9, "0,3456");
  adicionar(7, "2");
  pdv->concluirVenda();
  const int id = ultimaVenda();
  ASSERT_EQ(coluna(id, "EMITIDA"), "S") << (ui.messages().empty() ? "" : ui.messages().back());

  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(pedidos[0].checks.schemaValid)
      << (pedidos[0].checks.schemaErrors.empty() ? "" : pedidos[0].checks.schemaErrors[0]);
  EXPECT_NE(pedidos[0].checks.message.find("<dhEmi>2026-01-12T03:30:45-03:00</dhEmi>"), std::string::npos);
  EXPECT_NE(pedidos[0].checks.message.find("<qCom>0.3456</qCom>"), std::string::npos);
  EXPECT_NE(pedidos[0].checks.message.find("<vProd>13.79</vProd>"), std::string::npos);

  // The line multiplies out: 0,3456 kg at 39,90 is 13,79; the eraser's whole quantity stays "2".
  const auto texto = testsupport::runCommand("pdftotext -layout '" + recibo.string() + "' - 2>&1");
  ASSERT_EQ(texto.status, 0) << texto.output;
  for (const char* parte : {"0,3456", "KG X 39,90", "13,79", "UN X 2,50", "12/01/2026 03:30:45",
                            "Data de Autorização 12/01/2026 03:30:47"})
    EXPECT_NE(texto.output.find(parte), std::string::npos) << parte << "\n" << texto.output;
  EXPECT_EQ(texto.output.find("0,35 "), std::string::npos) << texto.output;
  EXPECT_EQ(texto.output.find("2,00 UN"), std::string::npos) << texto.output;
}

TEST_F(EnvioNFCeTest, ASaleTheAuthorityRefusesIsMarkedEAndClosesTheWindowWithItsOwnReason) {
  sefaz.script("/ws/nfce", {processado(778, "Rejeicao: NCM inexistente")});
  ui.confirms = {false};
  const int antes = std::stoi(numeroDoEmissor());
  std::string erro;
  try {
    venda();
  } catch (const std::exception& e) {
    erro = e.what();
  }
  const int id = pdv->idnfe;
  EXPECT_EQ(id, ultimaVenda());
  EXPECT_EQ(erro, "A SEFAZ recusou a nota " + std::to_string(antes + 1) + ": 778 - Rejeicao: NCM inexistente");
  EXPECT_EQ(pdv->lblResultado, erro);
  EXPECT_EQ(pdv->modalResult, ModalResult::Cancel);
  EXPECT_EQ(coluna(id, "EMITIDA"), "E");
  EXPECT_EQ(coluna(id, "CHAVENFE").size(), 44u);
  EXPECT_EQ(coluna(id, "PROTOCOLO"), "");
  EXPECT_EQ(coluna(id, "NUMERO"), std::to_string(antes + 1));
  EXPECT_EQ(numeroDoEmissor(), std::to_string(antes + 1));
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text, "Deseja imprimir a nota mesmo assim?");
  EXPECT_FALSE(pdv->vendaAberta);
}

// After a refusal and after an answer nobody received, the offer of a receipt of a document that
// may not exist has "Não" as its default: only "Sim" prints it.
TEST_F(EnvioNFCeTest, TheReceiptOfAnUnauthorisedNoteIsOfferedWithNaoAsTheDefaultAndOnlySimPrintsIt) {
  const struct Caso {
    const char* nome;
    Reply resposta;
  } casos[] = {
      {"refused", processado(778, "Rejeicao: NCM inexistente")},
      {"answer lost", Reply{500, {}, "erro"}},
  };
  for (const Caso& c : casos) {
    for (const bool sim : {false, true}) {
      SCOPED_TRACE(std::string(c.nome) + (sim ? ", Sim" : ", Não"));
      std::filesystem::remove(recibo);
      sefaz.script("/ws/nfce", {c.resposta});
      configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
      ui.shown.clear();
      ui.confirms = {sim};
      try {
        venda();
      } catch (const std::exception&) {
      }
      const auto pergunta = std::find_if(ui.shown.begin(), ui.shown.end(), [](const auto& m) {
        return m.text == FrmCadNFCeDados::kPerguntaImprimir;
      });
      ASSERT_NE(pergunta, ui.shown.end());
      EXPECT_EQ(pergunta->kind, "confirm");
      EXPECT_TRUE(pergunta->defaultNo);
      EXPECT_EQ(std::filesystem::exists(recibo), sim);
      // The next case starts with no sale waiting for an answer.
      db->executarSql("delete from arquivolog");
    }
  }
}

// F9 signs the note in the transaction that takes its number: a signature, a check or the commit
// failing there, or a certificate that cannot be read before it opens, records no row, stores no
// document, uses no number and sends nothing; the sale stays on the screen to be tried again.
TEST_F(EnvioNFCeTest, F9FailingAtOrAfterTheSignatureLeavesNoRowNoDocumentAndNoNumber) {
  const std::string csc = "IdToken=1\nToken=123456789012345678901234567890123456\n";
  const struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::string inicioErro;
  } casos[] = {
      {"no CSC for the QR code", [&] { configurar(""); }, FrmCadNFCeDados::kMsgNaoGerou},
      {"another company's certificate", [&] { configurar(csc, 120000, "outro_emitente.pfx"); },
       FrmCadNFCeDados::kMsgNaoGerou},
      {"a certificate that does not open", [&] { configurar(csc, 120000, "empresa.pfx", "errada"); },
       FrmCadNFCeDados::kMsgNaoGerou},
      {"the commit failing after the document was stored",
       [&] {
         configurar(csc);
         pdv->antesDoCommit = [this] {
           // The signed version is in the transaction by then.
           EXPECT_EQ(scalar("select count(*) from nfe_xml"), "1");
           throw std::runtime_error("queda");
         };
       },
       "queda"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    ui.shown.clear();
    adicionar(6, "3");
    std::string erro;
    try {
      pdv->concluirVenda();
    } catch (const std::exception& e) {
      erro = e.what();
    }
    // The reason named after the window's words.
    EXPECT_EQ(erro.rfind(c.inicioErro, 0), 0u) << erro;
    EXPECT_GE(erro.size(), c.inicioErro.size() + (c.inicioErro == "queda" ? 0 : 1)) << erro;
    EXPECT_EQ(ultimaVenda(), 0);
    EXPECT_EQ(scalar("select count(*) from nfe_xml"), "0");
    EXPECT_EQ(scalar("select count(*) from financeiro"), "0");
    EXPECT_EQ(numeroDoEmissor(), "119");
    EXPECT_TRUE(sefaz.requests().empty());
    EXPECT_EQ(pdv->modalResult, ModalResult::None);
    EXPECT_TRUE(pdv->vendaAberta);
    EXPECT_EQ(pdv->venda().linhas().size(), 1u);
    EXPECT_EQ(pdv->idnfe, 0);
    pdv->descartarVenda();
  }
  // Put right, the next F9 takes the number none of them used, and its signed version is the one
  // the authority received.
  configurar(csc);
  const int id = venda();
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "NUMERO"), "120");
  const std::string chave = coluna(id, "CHAVENFE");
  const std::vector<std::string> versoes = frontend::arquivo::lerAssinadas(*db, chave);
  ASSERT_EQ(versoes.size(), 1u);
  ASSERT_EQ(sefaz.requests().size(), 1u);
  const std::string enviado = sefaz.requests()[0].checks.message;
  const size_t nfe = versoes[0].find("<NFe");
  ASSERT_NE(nfe, std::string::npos);
  EXPECT_NE(enviado.find(versoes[0].substr(nfe)), std::string::npos);
}

TEST_F(EnvioNFCeTest, ASaleWhoseAnswerIsLostStaysNWithItsKeyAndTheNextSaleAsksBeforeANewNote) {
  sefaz.script("/ws/nfce", {Reply{500, {}, "erro"}, processado(100, "Autorizado o uso da NF-e")});
  ui.confirms = {false};
  const int id = venda();
  // The till goes on: the outcome is told, the sale stays on record with its key.
  EXPECT_EQ(pdv->modalResult, ModalResult::None);
  const std::string chave = coluna(id, "CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(coluna(id, "EMITIDA"), "N");
  EXPECT_EQ(coluna(id, "PROTOCOLO"), "");
  const auto mensagens = ui.messages();
  ASSERT_FALSE(mensagens.empty());
  // The clerk's sentence, then the details on the next line; no error number before them, no
  // caption's keyboard mark anywhere.
  const std::string frase = "A SEFAZ não respondeu; a venda nº " + coluna(id, "NUMERO") +
                            " ficou pendente. O gerente confirma em NFC-e → Transmitir para SEFAZ.";
  EXPECT_EQ(mensagens.back().rfind(frase + "\nDetalhes: chave " + chave + ": ", 0), 0u) << mensagens.back();
  EXPECT_EQ(mensagens.back().find('&'), std::string::npos) << mensagens.back();
  // The till's result line says so in the same words.
  EXPECT_EQ(pdv->lblResultado, frase);
  // The signed note that may be the authorised one is kept under its key.
  EXPECT_TRUE(std::filesystem::exists(raiz / "Docs" / (chave + "-nfe.xml")));
  EXPECT_TRUE(pdv->vendaAberta);

  // The same goods rung again: the question first, No by default keeps everything as it was.
  ui.shown.clear();
  ui.confirms = {false};
  adicionar(6, "3");
  EXPECT_FALSE(pdv->concluirVenda());
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text, "A venda anterior pode ter sido autorizada. Emitir outra nota mesmo assim?");
  EXPECT_EQ(ultimaVenda(), id);
  EXPECT_EQ(sefaz.requests().size(), 1u);
  // Yes: a new sale with a note of its own; the question is not asked again.
  ui.confirms = {true};
  EXPECT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(coluna(ultimaVenda(), "EMITIDA"), "S");
  EXPECT_NE(ultimaVenda(), id);
}

TEST_F(EnvioNFCeTest, AReceiptPrinterThatFailsAfterTheAuthorisationLeavesTheSaleAuthorised) {
  // A printer mapped to a folder: the PDF cannot be written.
  testsupport::ScopedEnv pasta{"CORVANEX_PRINTERS", ("Caixa=" + saida.path().string()).c_str()};
  configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
  const int id = venda();
  EXPECT_EQ(pdv->modalResult, ModalResult::None);
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "PROTOCOLO").size(), 15u);
  ASSERT_EQ(ui.messages().size(), 2u);
  EXPECT_EQ(ui.messages()[1].rfind("Impressora \"Caixa\": Erro ao gravar o arquivo", 0), 0u) << ui.messages()[1];
  EXPECT_TRUE(std::filesystem::exists(raiz / "Docs" / (coluna(id, "CHAVENFE") + "-nfe.xml")));
  EXPECT_EQ(pdv->idnfe, 0);
}

TEST_F(EnvioNFCeTest, ASaleRecordedAfterAnotherTillTookNumbersTakesTheNumberAfterTheirs) {
  adicionar(6, "1");
  // Another till took numbers while this sale was rung up.
  db->executarSql("update nfe_info set NUMERO = 200 where TIPOIMPRESSAO = 4");
  ASSERT_TRUE(pdv->concluirVenda());
  const int id = ultimaVenda();
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "NUMERO"), "201");
  EXPECT_EQ(coluna(id, "CHAVENFE").substr(25, 9), "000000201");
  EXPECT_EQ(numeroDoEmissor(), "201");
  EXPECT_EQ(pdv->lblNumNota, "");
}

TEST_F(EnvioNFCeTest, ASaleWithoutRecordedRowsStopsBeforeWritingAnything) {
  pdv->idnfe = 999;
  try {
    pdv->CriarEnviarNFCe();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Ocorreu um erro na comunicação com a sefaz,\r\nVerifique o ordem das notas e tente outra emissão.\r\n"
              "Edição da NF-e não foi iniciada Corretamente. \r\nTente sair do aplicativo e repetir a operação.");
  }
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Edição da NF-e não foi iniciada Corretamente. \r\nTente sair "
                                                    "do aplicativo e repetir a operação."});
  EXPECT_EQ(pdv->modalResult, ModalResult::Cancel);
  EXPECT_EQ(numeroDoEmissor(), "119");
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST_F(EnvioNFCeTest, EverySaleShapeGoesOutValidSignedAndAsTheSaleWasRungUp) {
  struct Caso {
    const char* nome;
    std::function<void()> vender;
    std::vector<std::string> trechos;  // of the note sent
  } casos[] = {
      {"Simples Nacional under CSOSN", [this] { adicionar(7, "2"); },
       {"<CRT>1</CRT>", "<ICMSSN102><orig>0</orig><CSOSN>103</CSOSN></ICMSSN102>", "<cEAN>SEM GTIN</cEAN>"}},
      {"normal regime under CST",
       [this] {
         db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
         // A till reads the issuer's regime as it opens.
         configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
         adicionar(6, "3");
       },
       {"<CRT>3</CRT>", "<ICMS00><orig>0</orig><CST>00</CST>"}},
      {"a discounted item",
       [this] {
         adicionar(6, "3");
         ui.windowResults.push_back({true, {{"edtQtd", "3"}, {"edtDesconto", "-1,00"}, {"edtValorUnit", "10,00"}}});
         pdv->alterarItem();
       },
       {"<qCom>3.0000</qCom><vUnCom>10.0000000000</vUnCom><vProd>30.00</vProd>", "<vDesc>3.00</vDesc>",
        "<vNF>27.00</vNF>", "<vPag>27.00</vPag>"}},
      {"a split over other, credit card and instant payment",
       [this] {
         adicionar(6, "10");
         // The split the window holds under its own key until F9.
         const std::string id = std::to_string(pdv->chavePagamentos);
         db->executarSql("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) values (" + id +
                         ", 99, 50), (" + id + ", 3, 30), (" + id + ", 17, 20)");
         // Shown as the split dialog's closing shows it.
         pdv->abrirFormasDePagamento();
       },
       {"<detPag><indPag>0</indPag><tPag>99</tPag><xPag>Pagamento outra forma</xPag><vPag>50.00</vPag></detPag>",
        "<tPag>03</tPag><vPag>30.00</vPag><card><tpIntegra>2</tpIntegra></card>",
        "<tPag>17</tPag><vPag>20.00</vPag><card><tpIntegra>2</tpIntegra></card>"}},
      {"a customer named by CPF",
       [this] {
         pdv->edtCpf = "12345678909";
         pdv->identificarCliente();
         adicionar(8, "2");
       },
       {"<dest><CPF>12345678909</CPF>"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
    c.vender();
    ASSERT_TRUE(pdv->concluirVenda());
    const int id = ultimaVenda();
    const auto p = sefaz.requests().back().checks;
    EXPECT_TRUE(p.schemaValid) << (p.schemaErrors.empty() ? "" : p.schemaErrors[0]);
    ASSERT_EQ(p.signatures.size(), 1u);
    EXPECT_TRUE(p.signatures[0].valid);
    EXPECT_NE(p.message.find("<qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" +
                             coluna(id, "CHAVENFE") + "|2|2|1|"),
              std::string::npos);
    EXPECT_NE(p.message.find("<urlChave>"), std::string::npos);
    for (const std::string& t : c.trechos) EXPECT_NE(p.message.find(t), std::string::npos) << t << "\n" << p.message;
    EXPECT_EQ(coluna(id, "EMITIDA"), "S");
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
  }
}

TEST_F(EnvioNFCeTest, TheNoteIsMailedWithItsReceiptThroughTheSettingsServer) {
  EXPECT_THROW(pdv->ConfigurarEmailEnviar("cliente@example.com"), std::runtime_error);
  std::string chave;
  pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
    j.GerarNFCe();
    chave = j.componente().NFe().NotasFiscais().Items(0).NumID();
    j.ConfigurarEmailEnviar("cliente@example.com");
  };
  adicionar(6, "1");
  ASSERT_TRUE(pdv->concluirVenda());
  const auto conexoes = smtp.connections();
  ASSERT_EQ(conexoes.size(), 1u);
  EXPECT_EQ(conexoes[0].mailFrom.rfind("<loja@example.com>", 0), 0u);
  EXPECT_EQ(conexoes[0].recipients, std::vector<std::string>{"<cliente@example.com>"});
  const std::string& m = conexoes[0].data;
  EXPECT_NE(m.find("Subject: Sua NFC-e"), std::string::npos);
  EXPECT_NE(m.find("Nota Fiscal EMPRESA DEMONSTRACAO"), std::string::npos);
  EXPECT_NE(m.find(chave + "-nfe.xml"), std::string::npos);
  EXPECT_NE(m.find(".pdf"), std::string::npos);
  EXPECT_TRUE(sefaz.requests().empty());
}

}  // namespace

namespace {

using Falta = FakeSefaz::Fault;
using Servico = FakeSefaz::Service;

class EnvioNFCeAutoridadeTest : public EnvioNFCeTest {
 protected:
  void SetUp() override {
    EnvioNFCeTest::SetUp();
    // Sending, the receipt and the protocol query all answered by the fake's stateful authority.
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFCe(sefaz));
    Reply a;
    a.authority = true;
    sefaz.script("/ws/nfce", {a});
    configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
  }
  // The client's time-out of the point of sale's component: an answer held past it costs all of
  // it, so a case that holds one sends with a shorter one, which still covers a new connection's
  // TLS handshake on a loaded machine (the query after the held batch opens one); the others keep
  // the fixture's, which no load reaches.
  void tempoLimite(const std::vector<std::pair<Falta, Servico>>& faltas) {
    bool segura = false;
    for (const auto& f : faltas) segura = segura || f.first == Falta::holdReply;
    pdv->componente().NFe().Configuracoes().WebServices().setTimeOut(segura ? 20000 : 120000);
  }
  std::vector<FakeSefaz::Authorisation> autorizacoes(const std::string& chave) {
    std::vector<FakeSefaz::Authorisation> r;
    for (const auto& a : sefaz.authorisations())
      if (a.key == chave) r.push_back(a);
    return r;
  }
};

TEST_F(EnvioNFCeAutoridadeTest, EveryAnswerSpoiltAfterTheAuthorisationEndsInOneAuthorisedSaleAndTheTillGoesOn) {
  const struct Caso {
    const char* nome;
    std::vector<std::pair<Falta, Servico>> faltas;
  } casos[] = {
      {"reply dropped", {{Falta::dropReply, Servico::batch}}},
      {"held past the time-out", {{Falta::holdReply, Servico::batch}}},
      {"HTTP 500", {{Falta::http500, Servico::batch}}},
      {"SOAP cut short", {{Falta::cutSoap, Servico::batch}}},
      {"unreadable body", {{Falta::unreadableBody, Servico::batch}}},
      {"another key's protocol", {{Falta::otherKeysProtocol, Servico::batch}}},
      {"answered later through a receipt", {{Falta::lagging, Servico::batch}}},
      {"reply lost and the query lagging once", {{Falta::http500, Servico::batch}, {Falta::lagging, Servico::query}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    tempoLimite(c.faltas);
    for (const auto& [falta, servico] : c.faltas) sefaz.inject(falta, servico);
    const int id = venda();
    EXPECT_EQ(pdv->modalResult, ModalResult::None);
    // Only the program's connection check, which has no network here, is shown.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Falha de conexao com a sefaz"});
    const std::string chave = coluna(id, "CHAVENFE");
    const auto a = autorizacoes(chave);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(coluna(id, "EMITIDA"), "S");
    EXPECT_EQ(coluna(id, "PROTOCOLO"), a[0].nProt);
    const std::string salvo = testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"));
    const auto erros =
        testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_NE(salvo.find("<digVal>" + a[0].digVal + "</digVal>"), std::string::npos);
    EXPECT_TRUE(pdv->vendaAberta);
  }
}

TEST_F(EnvioNFCeAutoridadeTest, ASaleNobodyKnowsAboutIsSettledByTheBrowsersResendWithoutASecondAuthorisation) {
  sefaz.inject(Falta::http500, Servico::batch);
  sefaz.inject(Falta::http500, Servico::query);
  ui.confirms = {false};
  const int id = venda();
  const std::string chave = coluna(id, "CHAVENFE");
  EXPECT_EQ(coluna(id, "EMITIDA"), "N");
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back().rfind("A SEFAZ não respondeu; a venda nº " + coluna(id, "NUMERO") +
                                           " ficou pendente. O gerente confirma em NFC-e → Transmitir para SEFAZ."
                                           "\nDetalhes: chave " +
                                           chave + ": ",
                                       0),
            0u)
      << ui.messages().back();
  ASSERT_EQ(autorizacoes(chave).size(), 1u);

  // "Transmitir para SEFAZ" in the NFC-e list: asked first, recorded with the authority's protocol.
  FrmVisNFCe lista(*fctx, ui);
  lista.FormCreate();
  lista.FormActivate();
  lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(lista.linhaAtual, 0);
  lista.transmitirParaSefaz();
  const auto a = autorizacoes(chave);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(sefaz.sends(chave), 1);
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "PROTOCOLO"), a[0].nProt);
  EXPECT_NE(testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml")).find("<digVal>" + a[0].digVal + "</digVal>"),
            std::string::npos);
}

}  // namespace

namespace {

// The authority authorises the sale, but its answer cannot be recorded: another connection holds
// the sale's row past the till's lock wait and its one repeat. The till never says nothing was
// written: the sale may be authorised and the next sale settles it, with no second authorisation.
TEST_F(EnvioNFCeAutoridadeTest, AnAuthorisedAnswerTheDatabaseCannotTakeIsToldAsMaybeAuthorisedAndSettledNext) {
  Reply pronta;
  pronta.authority = true;
  sefaz.script("/ws/nfce", {pronta, pronta});
  // The authority authorises the note; its answer comes back only once the row is held.
  sefaz.hold("/ws/nfce");
  std::atomic<bool> segurando{false};
  std::thread trava([&] {
    platform::db::DbSession outra(testsupport::TestDatabase::settingsFor(testsupport::TestDatabase::programDatabase()),
                                  "vt_envio_trava");
    const bool aberta = outra.open();
    for (int i = 0; i < 6000 && sefaz.held("/ws/nfce") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (aberta) {
      outra.begin();
      outra.query("select EMITIDA from nfe_dados order by NFE_DADOS_ID desc limit 1 for update");
      segurando = true;
    }
    sefaz.release("/ws/nfce");
    if (!aberta) return;
    // Past the till's wait for the row (4 s) and its one repeat.
    std::this_thread::sleep_for(std::chrono::seconds(12));
    outra.rollback();
  });
  ui.shown.clear();
  ui.confirms = {false};  // no receipt of a note nobody knows to be authorised
  int id = 0;
  try {
    id = venda();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "F9 let out: " << e.what();
  }
  trava.join();
  ASSERT_TRUE(segurando.load());
  ASSERT_GT(id, 0);
  const std::string chave = coluna(id, "CHAVENFE");
  ASSERT_EQ(autorizacoes(chave).size(), 1u);
  EXPECT_EQ(coluna(id, "EMITIDA"), "N");
  const auto mensagens = ui.messages();
  ASSERT_FALSE(mensagens.empty());
  EXPECT_EQ(mensagens.back().rfind(frontend::mensagemQuedaDepoisDoEnvio(4, std::stoll(coluna(id, "NUMERO")), false) +
                                       "\r\nDetalhes: ",
                                   0),
            0u)
      << mensagens.back();
  for (const auto& m : mensagens) EXPECT_EQ(m.find("Nada desta operação foi gravado"), std::string::npos) << m;

  // The next sale: the earlier one is settled from the authority's record, then the new one goes.
  ui.shown.clear();
  adicionar(6, "3");
  EXPECT_TRUE(pdv->concluirVenda());
  EXPECT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(coluna(id, "PROTOCOLO"), autorizacoes(chave)[0].nProt);
  EXPECT_EQ(sefaz.sends(chave), 1);
  EXPECT_NE(ultimaVenda(), id);
  EXPECT_EQ(coluna(ultimaVenda(), "EMITIDA"), "S");
}

TEST_F(EnvioNFCeAutoridadeTest, AnUnknownSaleIsAskedAboutByAPointOfSaleOpenedLaterUntilTheListSettlesIt) {
  // The batch's answer lost and the protocol query down too: nobody knows.
  sefaz.inject(Falta::http500, Servico::batch);
  sefaz.inject(Falta::http500, Servico::query);
  ui.confirms = {false};
  const int id = venda();
  ASSERT_EQ(coluna(id, "EMITIDA"), "N");
  const std::string chave = coluna(id, "CHAVENFE");

  const auto perguntou = [&] {
    for (const auto& s : ui.shown)
      if (s.text == FrmCadNFCeDados::kPerguntaVendaIncerta) return true;
    return false;
  };
  const struct {
    const char* quem;
    std::string usuario;
    bool pergunta;
  } casos[] = {
      // The point of sale closed and opened again by the same operator: the question first,
      // No by default sends nothing and records nothing.
      {"the same operator", "3", true},
      // Another operator's till does not answer for this one's sale.
      {"another operator", "4", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quem);
    usuario.sUserID = c.usuario;
    nivel.reset();
    nivel.emplace(*db, 3, std::stoi(c.usuario));
    pdv->descartarVenda();
    configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
    ui.shown.clear();
    ui.confirms = {false};
    // F9 asks the authority about the operator's uncertain sale first; it is still unreachable.
    if (c.pergunta) sefaz.inject(Falta::http500, Servico::query);
    const size_t pedidos = sefaz.requests().size();
    const int envios = sefaz.sends(chave);
    adicionar(6, "3");
    if (!c.pergunta) {
      EXPECT_TRUE(pdv->concluirVenda());
      EXPECT_FALSE(perguntou());
      EXPECT_EQ(coluna(ultimaVenda(), "EMITIDA"), "S");
      continue;
    }
    EXPECT_FALSE(pdv->concluirVenda());
    ASSERT_TRUE(perguntou());
    EXPECT_EQ(ui.shown.back().text, FrmCadNFCeDados::kPerguntaVendaIncerta);
    EXPECT_TRUE(ui.shown.back().defaultNo);
    EXPECT_EQ(ultimaVenda(), id);
    // Only the query went out; nothing was sent.
    EXPECT_EQ(sefaz.requests().size(), pedidos + 1);
    EXPECT_EQ(sefaz.pendingFaults(), 0u);
    EXPECT_EQ(sefaz.sends(chave), envios);
  }

  // "Transmitir para SEFAZ" settles the old sale: the operator's next sale goes without the question.
  usuario.sUserID = "3";
  FrmVisNFCe lista(*fctx, ui);
  lista.FormCreate();
  lista.FormActivate();
  lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(lista.linhaAtual, 0);
  lista.transmitirParaSefaz();
  ASSERT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(sefaz.sends(chave), 1);
  pdv->descartarVenda();
  configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
  ui.shown.clear();
  adicionar(6, "3");
  EXPECT_TRUE(pdv->concluirVenda());
  EXPECT_FALSE(perguntou());
  EXPECT_EQ(coluna(ultimaVenda(), "EMITIDA"), "S");
}

}  // namespace

namespace {

// A till killed between F9's commit and the send: the row 'N' with its key and the operator's mark,
// as the commit leaves them, and nothing sent.
TEST_F(EnvioNFCeAutoridadeTest, ATillKilledAfterF9sCommitLeavesASaleTheNextPointOfSaleNamesAndAsksAbout) {
  const auto marcas = [&](int id) {
    return scalar("select count(*) from arquivolog where ACAO = 'NFC-e envio incerto' and AGENTE_ID = 3 and "
                  "CAMPOID = " + std::to_string(id) + " and CAMPOCHAR = '" + coluna(id, "CHAVENFE") + "'");
  };
  // A recording undone at its last moment leaves neither the sale nor its mark.
  pdv->antesDoCommit = [] { throw std::runtime_error("queda"); };
  adicionar(6, "1");
  EXPECT_THROW(pdv->concluirVenda(), std::runtime_error);
  EXPECT_EQ(scalar("select count(*) from arquivolog"), "0");
  EXPECT_EQ(ultimaVenda(), 0);
  pdv->antesDoCommit = nullptr;

  // Two sales whose till died after the commit.
  std::vector<int> mortas;
  for (int i = 0; i < 2; ++i) {
    pdv->descartarVenda();
    configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
    pdv->substituirEnvio = [](FrmCadNFCeDados&) {};
    adicionar(6, "1");
    ASSERT_TRUE(pdv->concluirVenda()) << (ui.messages().empty() ? "" : ui.messages().back());
    mortas.push_back(ultimaVenda());
    EXPECT_EQ(coluna(mortas.back(), "EMITIDA"), "N");
    EXPECT_EQ(coluna(mortas.back(), "CHAVENFE").size(), 44u);
    EXPECT_EQ(marcas(mortas.back()), "1");
    ui.confirms = {true};  // the second sale's F9 asked about the first
  }
  // The second F9 asked the authority about the first sale's key (unknown to it) and sent nothing.
  const auto nadaEnviado = [&] {
    for (const int id : mortas) EXPECT_EQ(sefaz.sends(coluna(id, "CHAVENFE")), 0);
    EXPECT_TRUE(sefaz.authorisations().empty());
  };
  nadaEnviado();
  const std::string aviso = "NFC-e sem confirmação da SEFAZ: nº " + coluna(mortas[0], "NUMERO") + ", " +
                            coluna(mortas[1], "NUMERO") + ". Use \"Transmitir para SEFAZ\" na lista de NFC-e.";

  const auto abrir = [&](const std::string& operador) {
    usuario.sUserID = operador;
    nivel.reset();
    nivel.emplace(*db, 3, std::stoi(operador));
    pdv->descartarVenda();
    ui.shown.clear();
    configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
  };
  // The same operator's point of sale opened again: the notice once, then the question at F9, No by
  // default recording and sending nothing.
  abrir("3");
  EXPECT_EQ(std::count_if(ui.shown.begin(), ui.shown.end(), [&](const auto& s) { return s.text == aviso; }), 1);
  ui.shown.clear();
  ui.confirms = {false};
  adicionar(6, "3");
  EXPECT_FALSE(pdv->concluirVenda());
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.back().text, FrmCadNFCeDados::kPerguntaVendaIncerta);
  EXPECT_TRUE(ui.shown.back().defaultNo);
  EXPECT_EQ(ultimaVenda(), mortas[1]);
  nadaEnviado();
  // Another operator's till neither names them nor asks.
  abrir("4");
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
}

}  // namespace

namespace {

// A sale keyed by F9 whose till died before the send: "Transmitir para SEFAZ" and "Duplicidade" ask
// the authority about its key. Unknown to it, the note F9 signed and stored is sent (re-dated); a
// sale an older version recorded without a stored version (or whose file holds another note) is
// built again from its rows with that key first. Held authorised, the note is never built or
// signed again: the stored version whose digest the protocol names is filed with the protocol, and
// with none of them the row is recorded 'S' with the protocol and no document is made up.
TEST_F(EnvioNFCeAutoridadeTest, AKeyedSaleIsSentFromItsStoredVersionAndAnAuthorisedKeyIsNeverRebuilt) {
  enum class Acao { transmitir, duplicidade };
  enum class Sefaz { desconhece, versaoGuardada, outraVersao };
  const struct Caso {
    const char* nome;
    Acao acao;
    Sefaz sefaz;
    bool semVersaoGuardada;  // a sale recorded before the archive: no stored version
    bool outraNota;          // "<key>-nfe.xml" holds another sale's note
    bool versaoMaisNova = false;  // a later version of the key is stored too (re-dated, signed again)
  } casos[] = {
      {"resend, the key unknown to the authority", Acao::transmitir, Sefaz::desconhece, false, false},
      {"resend of an older sale, rebuilt", Acao::transmitir, Sefaz::desconhece, true, false},
      {"resend of an older sale, the file holding another sale's note", Acao::transmitir, Sefaz::desconhece, true,
       true},
      {"resend, the stored version authorised", Acao::transmitir, Sefaz::versaoGuardada, false, false},
      {"resend, an earlier stored version authorised", Acao::transmitir, Sefaz::versaoGuardada, false, false, true},
      {"resend, another version authorised", Acao::transmitir, Sefaz::outraVersao, false, false},
      {"resend of an older sale, authorised", Acao::transmitir, Sefaz::outraVersao, true, false},
      {"duplicity repair, the key unknown to the authority", Acao::duplicidade, Sefaz::desconhece, false, false},
      {"duplicity repair, the stored version authorised", Acao::duplicidade, Sefaz::versaoGuardada, false, false},
      {"duplicity repair, another version authorised", Acao::duplicidade, Sefaz::outraVersao, false, false},
  };
  std::filesystem::path outroArquivo;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The sale F9 recorded, its till killed before the send.
    pdv->descartarVenda();
    configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
    pdv->substituirEnvio = [](FrmCadNFCeDados&) {};
    adicionar(6, "3");
    adicionar(7, "2");
    ASSERT_TRUE(pdv->concluirVenda());
    const int id = ultimaVenda();
    const std::string chave = coluna(id, "CHAVENFE");
    ASSERT_EQ(coluna(id, "EMITIDA"), "N");
    ASSERT_EQ(chave.size(), 44u);
    const auto arquivo = raiz / "Docs" / (chave + "-nfe.xml");
    ASSERT_FALSE(std::filesystem::exists(arquivo));
    // F9 stored the version it signed.
    const std::vector<std::string> daF9 = frontend::arquivo::lerAssinadas(*db, chave);
    ASSERT_EQ(daF9.size(), 1u);
    const std::string digestDaF9 = frontend::arquivo::digestDoDocumento(daF9[0]);
    if (c.semVersaoGuardada) {
      // What an older version left: a repair only the server's administrator may make.
      nivel.reset();
      db->executarSql("delete from nfe_xml where CHAVE = ?", {QString::fromStdString(chave)});
      nivel.emplace(*db, 3, 3);
    }
    if (c.versaoMaisNova) {
      // The same note dated a minute later and signed again, stored as the key's newest version.
      fiscal::NotaFiscal& nf = pdv->componente().NFe().NotasFiscais().Items(0);
      ASSERT_EQ(nf.NumID(), chave);
      nf.NFe().Ide.dEmi.time.minute += 1;
      nf.Assinar();
      frontend::arquivo::guardar(*db, frontend::arquivo::documentoAssinado(id, nf.XMLAssinado()));
      ASSERT_EQ(frontend::arquivo::lerAssinadas(*db, chave).size(), 2u);
      ASSERT_NE(frontend::arquivo::digestDoDocumento(frontend::arquivo::lerAssinadas(*db, chave).front()), digestDaF9);
    }
    if (c.outraNota) std::filesystem::copy_file(outroArquivo, arquivo);
    if (c.sefaz == Sefaz::versaoGuardada) sefaz.authorise(chave, digestDaF9);
    if (c.sefaz == Sefaz::outraVersao) sefaz.authorise(chave, "c3VhIG5vdGEgbmFvIGUgZXN0YT0=");

    FrmVisNFCe lista(*fctx, ui);
    lista.FormCreate();
    lista.FormActivate();
    lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
    ASSERT_GE(lista.linhaAtual, 0);
    ui.shown.clear();
    if (c.acao == Acao::transmitir)
      lista.transmitirParaSefaz();
    else
      lista.repararDuplicidade();

    // The same key, authorised once, recorded with its protocol.
    EXPECT_EQ(coluna(id, "CHAVENFE"), chave);
    const auto a = autorizacoes(chave);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(sefaz.sends(chave), c.sefaz == Sefaz::desconhece ? 1 : 0);
    EXPECT_EQ(coluna(id, "EMITIDA"), "S");
    EXPECT_EQ(coluna(id, "PROTOCOLO"), a[0].nProt);
    if (c.acao == Acao::duplicidade) {
      EXPECT_EQ(lista.idRecuperado, id);
    }
    if (c.sefaz == Sefaz::outraVersao) {
      // No version of the note is the one authorised: nothing is built, signed or filed for it.
      EXPECT_EQ(semResultadoEmPalavras(ui.messages()), std::vector<std::string>{frontend::mensagemSemArquivo(
                                   a[0].nProt, arquivo.string(), frontend::kMsgArquivoNaoConfere)});
      EXPECT_FALSE(std::filesystem::exists(arquivo));
      EXPECT_EQ(frontend::arquivo::lerAssinadas(*db, chave).size(), c.semVersaoGuardada ? 0u : 1u);
      continue;
    }
    // Only the receipt of a note sent now, which has no preview in this fixture, says anything.
    for (const std::string& m : semResultadoEmPalavras(ui.messages())) EXPECT_EQ(m, "Visualização não disponível");
    if (c.sefaz == Sefaz::desconhece) {
      const auto p = sefaz.requests().back().checks;
      EXPECT_TRUE(p.schemaValid) << (p.schemaErrors.empty() ? "" : p.schemaErrors[0]);
      EXPECT_NE(p.message.find("<vNF>35.00</vNF>"), std::string::npos);
    }

    // The processed note filed under the key: valid, its signature verifying, the protocol's.
    const std::string salvo = testsupport::readFile(arquivo);
    const auto erros =
        testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_NE(salvo.find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
    EXPECT_NE(salvo.find("<nProt>" + a[0].nProt + "</nProt>"), std::string::npos);
    EXPECT_NE(salvo.find("Id=\"NFe" + chave + "\""), std::string::npos);
    EXPECT_NE(salvo.find("<digVal>" + a[0].digVal + "</digVal>"), std::string::npos);
    const auto xmlsec = testsupport::runCommand("xmlsec1 --verify --trusted-pem '" + pki("ca-rfb.pem") +
                                                "' --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe '" +
                                                arquivo.string() + "' 2>&1");
    EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;
    // The version authorised before is F9's own bytes, not a note built again.
    if (c.sefaz == Sefaz::versaoGuardada) {
      EXPECT_EQ(a[0].digVal, digestDaF9);
      EXPECT_NE(salvo.find(daF9[0].substr(daF9[0].find("<NFe"))), std::string::npos);
    }
    if (outroArquivo.empty()) {
      outroArquivo = raiz / "outra-nfe.xml";
      std::filesystem::copy_file(arquivo, outroArquivo);
    }
  }
}

}  // namespace

namespace {

// The sale's document as far as its signature covers it.
std::string infNFe(const std::string& xml) {
  const auto inicio = xml.find("<infNFe");
  const auto fim = xml.find("</infNFe>");
  if (inicio == std::string::npos || fim == std::string::npos) return {};
  return xml.substr(inicio, fim + 9 - inicio);
}

// F9 and the NFC-e list's rebuild reach the sale's rows through the one build from the database:
// the same rows at the same moment give the same document, payments and declared taxes included,
// whichever window builds it.
TEST_F(EnvioNFCeAutoridadeTest, F9AndTheListsRebuildMakeTheSameDocumentFromTheSameRows) {
  std::string deF9;
  pdv->substituirEnvio = [&](FrmCadNFCeDados& j) {
    deF9 = infNFe(j.componente().NFe().NotasFiscais().Items(0).GerarXML());
  };
  adicionar(6, "3");
  adicionar(7, "2");
  ASSERT_TRUE(pdv->concluirVenda());
  const int id = ultimaVenda();
  const std::string chave = coluna(id, "CHAVENFE");
  ASSERT_NE(deF9.find("Id=\"NFe" + chave + "\""), std::string::npos) << deF9;
  ASSERT_NE(deF9.find("<detPag>"), std::string::npos) << deF9;

  FrmVisNFCe lista(*fctx, ui);
  lista.FormCreate();
  lista.FormActivate();
  lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(lista.linhaAtual, 0);
  lista.transmitirParaSefaz();
  ASSERT_EQ(coluna(id, "EMITIDA"), "S");
  EXPECT_EQ(infNFe(testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"))), deF9);
}

}  // namespace

// A sale an older version left without number or key, on two stations' lists. One numbers,
// builds and sends it; the other, still showing it without a key, asks the authority about the key
// the row holds now and writes nothing of the authorised sale (no number taken, no note built, no
// state or key written). Cancelled, the sale stays cancelled whatever a later "Transmitir para
// SEFAZ" hears from the authority.
TEST_F(EnvioNFCeAutoridadeTest, AnAuthorisedOrCancelledSaleIsNeitherNumberedNorBuiltNorRecordedAgainByALaterResend) {
  testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                         sefazteste::servicosNFCe(sefaz) + "RecepcaoEvento_1.00=" + sefaz.url("/ws/evento") + "\n");
  sefaz.script("/ws/evento", {vissefaz::eventos()});
  configurar("IdToken=1\nToken=123456789012345678901234567890123456\n");
  // The sale F9 recorded, its till killed before the send; what an older version left of it: no
  // number, no key, no stored version.
  pdv->substituirEnvio = [](FrmCadNFCeDados&) {};
  adicionar(6, "3");
  adicionar(7, "2");
  ASSERT_TRUE(pdv->concluirVenda());
  const int id = ultimaVenda();
  nivel.reset();
  db->executarSql("delete from nfe_xml where CHAVE = ?", {QString::fromStdString(coluna(id, "CHAVENFE"))});
  db->executarSql("update nfe_dados set NUMERO = 0, CHAVENFE = null, EMITIDA = 'E' where NFE_DADOS_ID = ?", {id});
  nivel.emplace(*db, 3, 3);

  const auto aberta = [&] {
    auto l = std::make_unique<FrmVisNFCe>(*fctx, ui);
    l->FormCreate();
    l->FormActivate();
    l->linhaAtual = consulta_grade::localizar(l->DtsModelo, "NFE_DADOS_ID", QVariant(id));
    return l;
  };
  auto atrasada = aberta(), esquecida = aberta(), outra = aberta();
  ASSERT_GE(atrasada->linhaAtual, 0);
  ASSERT_GE(esquecida->linhaAtual, 0);
  ASSERT_GE(outra->linhaAtual, 0);
  ui.shown.clear();
  outra->transmitirParaSefaz();
  const std::string chave = coluna(id, "CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  ASSERT_EQ(coluna(id, "EMITIDA"), "S") << testing::PrintToString(ui.messages());
  ASSERT_EQ(autorizacoes(chave).size(), 1u);
  const std::string autorizada = testsupport::fotografiaDaNota(*db, id, true);

  // The stale list's resend next month (a key built now would be another).
  clock.set(platform::DateTime(2026, 2, 3, 9, 0, 0));
  ui.shown.clear();
  atrasada->transmitirParaSefaz();
  EXPECT_EQ(sefaz.sends(chave), 1);
  EXPECT_EQ(autorizacoes(chave).size(), 1u);
  EXPECT_EQ(testsupport::fotografiaDaNota(*db, id, true), autorizada);
  EXPECT_EQ(ui.messages().front(), "NFC-e nº " + coluna(id, "NUMERO") + " autorizada, protocolo " +
                                       autorizacoes(chave)[0].nProt + ".");

  // Cancelled at the authority from the list, the same day, by a level-1 user.
  nivel.emplace(*db, 1);
  clock.set(platform::DateTime(2026, 1, 12, 16, 0, 0));
  outra->linhaAtual = consulta_grade::localizar(outra->DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(outra->linhaAtual, 0);
  ui.shown.clear();
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  outra->cancelarNFCe();
  ASSERT_EQ(coluna(id, "EMITIDA"), "C") << testing::PrintToString(ui.messages());
  const std::string cancelada = testsupport::fotografiaDaNota(*db, id, true);

  // The list opened now offers "Transmitir para SEFAZ" on it (only an authorised row is left out);
  // the authority answers the key's query with its authorisation, and the sale stays cancelled. A
  // list that still shows it without a key does the same.
  auto depois = aberta();
  ASSERT_GE(depois->linhaAtual, 0);
  for (FrmVisNFCe* l : {depois.get(), esquecida.get()}) {
    ui.shown.clear();
    l->transmitirParaSefaz();
    EXPECT_EQ(testsupport::fotografiaDaNota(*db, id, true), cancelada);
    EXPECT_EQ(coluna(id, "concat(EMITIDA, ' ', CANCELADA)"), "C S");
  }
  EXPECT_EQ(sefaz.sends(chave), 1);
}
