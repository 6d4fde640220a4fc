// The NF-e window's sending against the fake tax authority with the test company's certificate:
// the authorised note recorded and filed, the key recorded without sending, and failures that
// leave the saved rows as they were.

#include <gtest/gtest.h>

#include <optional>

#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>

#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/nfe/documento_do_banco.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "frontend/nfe/frm_cad_nfe_dados_view.h"
#include "app/qt_ui.h"
#include "frontend/vis/frm_vis_nfe.h"
#include "app/consulta_grade.h"
#include "app/janelas.h"
#include "frontend/config/envio_nota.h"
#include "frontend/dados/arquivo_xml.h"
#include "tests/frontend/config/estacoes_sem_certificado.h"
#include "tests/frontend/arquivo_conferido.h"
#include "tests/frontend/fotografia_nota.h"
#include "tests/frontend/nivel_no_banco.h"
#include "tests/frontend/nfe/nfe_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/frontend/vis/vis_sefaz.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/recording_preview.h"
#include "tests/support/run_command.h"
#include "tests/support/sefaz_checks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zona_da_maquina.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace {

using testsupport::FakeSefaz;
using Reply = FakeSefaz::Reply;

using sefazteste::pki;

Reply resposta(const std::string& conteudo) {
  return {200,
          {},
          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\">" +
              conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>"};
}
const std::string kNs = " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"";
std::string protocolo(int cStat, const std::string& xMotivo) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID{nProt}\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic>"
         "<chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt><digVal>{digVal}</digVal>"
         "<cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}
std::string retEnvi(int cStat, const std::string& xMotivo, const std::string& resto = {}) {
  return "<retEnviNFe" + kNs + "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto>" + resto +
         "</retEnviNFe>";
}
std::string retConsReci(int cStat, const std::string& xMotivo, const std::string& protocolos = {}) {
  return "<retConsReciNFe" + kNs + "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><nRec>351000000000001</nRec>"
         "<cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}" +
         "</dhRecbto>" + protocolos + "</retConsReciNFe>";
}
const Reply kRecebido =
    resposta(retEnvi(103, "Lote recebido com sucesso", "<infRec><nRec>{nRec}</nRec><tMed>1</tMed></infRec>"));
const Reply kEmProcessamento = resposta(retConsReci(105, "Lote em processamento"));

class EnvioNfeTest : public NfeFixture {
 protected:
  // What the station is told when its Docs folder holds a folder in the place of a note's file.
  std::string avisoDaPastaOcupada() const {
    return "Não foi possível gravar em " + (raiz / "Docs").string() +
           " (há uma pasta com o nome do arquivo): as cópias locais dos XML não estão sendo gravadas; as notas "
           "continuam guardadas no banco.";
  }
  FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::RecordingPreview preview;
  std::unique_ptr<FrmCadNfeDados> janela;


  void SetUp() override {
    NfeFixture::SetUp();
    testsupport::writeFile(raiz / "FyxoNFeServicos.ini", sefazteste::servicosNFe(sefaz));
    configurar();
    componentes->setArquivoCA(pki("ca-rfb.pem"));
    componentes->setPreview(&preview);
  }
  // The settings file, with the client's time-out in ms; a window created afresh reads it.
  void configurar(int timeOut = 120000) {
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki("empresa.pfx") +
                               "\nSenha=senha123\n[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n"
                               "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=" +
                               std::to_string(timeOut) + "\n");
  }
  // Both routes answered by the fake's stateful authority.
  void autoridade() {
    Reply a;
    a.authority = true;
    sefaz.script("/ws/nfe", {a});
    sefaz.script("/ws/consulta", {a});
  }
  // The one authorisation of `chave` the authority gave.
  std::vector<FakeSefaz::Authorisation> autorizacoes(const std::string& chave) {
    std::vector<FakeSefaz::Authorisation> r;
    for (const auto& a : sefaz.authorisations())
      if (a.key == chave) r.push_back(a);
    return r;
  }
  void TearDown() override {
    if (janela) janela->FormDestroy();
    janela.reset();
    NfeFixture::TearDown();
  }

  FrmCadNfeDados& notaPronta() {
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->FormActivate();
    janela->setCampo(janela->nota(), "CADASTRO_ID", kClienteSP);
    janela->aoMudarDestinatario();
    janela->produtoSelecionado = kCaneta;
    janela->edtQuant = 3;
    janela->edtValorUnit = 2.5;
    janela->inserirItem();
    return *janela;
  }
  // A note the authority authorised although its answer was lost and the protocol query failed:
  // the row 'N' with its key, the window still open on it.
  FrmCadNfeDados& notaIncerta() {
    sefaz.inject(FakeSefaz::Fault::http500, FakeSefaz::Service::batch);
    sefaz.inject(FakeSefaz::Fault::http500, FakeSefaz::Service::query);
    auto& j = notaPronta();
    j.gravarEEnviar();
    return j;
  }
  std::string coluna(const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(janela->idnfe));
  }
};

TEST_F(EnvioNfeTest, AStationThatCannotSignOpensTheWindowSilentlyAndRefusesGravarEEnviarInWords) {
  autoridade();
  const auto ini = componentes->arquivoIni();
  for (const auto& c : estacoes::semCertificado(ini, pki("empresa.pfx"))) {
    SCOPED_TRACE(c.nome);
    estacoes::preparar(ini, c);
    ui.shown.clear();
    auto& j = notaPronta();
    // The note is written as on any station; no word about a certificate there is not.
    EXPECT_TRUE(ui.messages().empty());
    j.gravarEEnviar();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    j.FormDestroy();
    janela.reset();
  }
  // Nothing reached the authority.
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST_F(EnvioNfeTest, AnAuthorisedNoteIsRecordedFiledAndShown) {
  sefaz.script("/ws/nfe", {kRecebido, kEmProcessamento,
                           resposta(retConsReci(104, "Lote processado",
                                                "{#each}" + protocolo(100, "Autorizado o uso da NF-e") + "{/each}"))});
  db->executarSql("update nfe_info set NUMERO = 56 where NFE_INFO_ID = 1");
  auto& j = notaPronta();
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.messages().empty() ? "" : ui.messages().back());

  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_TRUE(pedidos[0].checks.schemaValid)
      << (pedidos[0].checks.schemaErrors.empty() ? "" : pedidos[0].checks.schemaErrors[0]);
  ASSERT_EQ(pedidos[0].checks.signatures.size(), 1u);
  EXPECT_TRUE(pedidos[0].checks.signatures[0].valid);
  EXPECT_NE(pedidos[0].checks.message.find("<idLote>1</idLote><indSinc>0</indSinc>"), std::string::npos);

  const std::string chave = coluna("CHAVENFE");
  EXPECT_EQ(chave.size(), 44u);
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(coluna("PROTOCOLO").size(), 15u);
  EXPECT_EQ(coluna("VALOR_NF"), "7.5");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "57");
  EXPECT_EQ(j.memoresp, chave);
  // The DANFE of the confirmed note, once recorded.
  EXPECT_EQ(preview.shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(raiz / "temp.xml"));

  const std::string arquivo = (raiz / "Docs" / (chave + "-nfe.xml")).string();
  const std::string salvo = testsupport::readFile(arquivo);
  EXPECT_NE(salvo.find("<nfeProc"), std::string::npos);
  const auto erros = testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
  EXPECT_TRUE(erros.empty()) << erros.front();
  // Its signature, checked by a verifier that shares nothing with the signer.
  const auto xmlsec = testsupport::runCommand("xmlsec1 --verify --trusted-pem '" + pki("ca-rfb.pem") +
                                              "' --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe '" + arquivo +
                                              "' 2>&1");
  EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;
}

// The authority's protocol is the element its reply holds, not one in a comment, and the
// authorised document the archive keeps carries it as written, beside the note as signed.
TEST_F(EnvioNfeTest, TheProtocolIsJoinedAsTheAuthorityWroteItAndTheSignatureHolds) {
  const std::string falso =
      "<protNFe versao=\"4.00\"><infProt><chNFe>{chNFe}</chNFe><nProt>999999999999999</nProt>"
      "<digVal>AAAA</digVal><cStat>100</cStat><xMotivo>falso</xMotivo></infProt></protNFe>";
  const std::string motivo = "<xMotivo>Autorizado o uso da NF-e d&apos;agua &amp; cia</xMotivo>";
  const std::string escrito =
      "<protNFe versao='4.00'>\n  <infProt Id='ID{nProt}'><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic>"
      "<chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt><digVal>{digVal}</digVal>"
      "<cStat>100</cStat>" +
      motivo + "</infProt>\n</protNFe>";
  sefaz.script("/ws/nfe", {kRecebido, resposta(retConsReci(104, "Lote processado",
                                                           "{#each}<!-- " + falso + " -->" + escrito + "{/each}"))});
  auto& j = notaPronta();
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.messages().empty() ? "" : ui.messages().back());
  const std::string chave = coluna("CHAVENFE");
  const std::string protocoloGravado = coluna("PROTOCOLO");
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(protocoloGravado.size(), 15u);
  EXPECT_NE(protocoloGravado, "999999999999999");

  const auto guardada = frontend::arquivo::lerAutorizada(*db, chave);
  ASSERT_TRUE(guardada);
  EXPECT_NE(guardada->find("<protNFe versao='4.00'>\n  <infProt Id='ID" + protocoloGravado + "'>"),
            std::string::npos)
      << *guardada;
  EXPECT_NE(guardada->find(motivo + "</infProt>\n</protNFe>"), std::string::npos) << *guardada;
  EXPECT_EQ(guardada->find("999999999999999"), std::string::npos);
  const std::string arquivo = (raiz / "Docs" / (chave + "-nfe.xml")).string();
  EXPECT_EQ(testsupport::readFile(arquivo), *guardada);
  const auto xmlsec = testsupport::runCommand("xmlsec1 --verify --trusted-pem '" + pki("ca-rfb.pem") +
                                              "' --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe '" + arquivo +
                                              "' 2>&1");
  EXPECT_EQ(xmlsec.status, 0) << xmlsec.output;
}

TEST_F(EnvioNfeTest, APrinterThatFailsAfterTheAuthorisationLeavesTheNoteRecorded) {
  sefaz.script("/ws/nfe", {kRecebido, resposta(retConsReci(104, "Lote processado",
                                                           "{#each}" + protocolo(100, "Autorizado") + "{/each}"))});
  componentes->setPreview(nullptr);
  auto& j = notaPronta();
  j.gravarEEnviar();
  EXPECT_TRUE(j.fechar);
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(coluna("PROTOCOLO").size(), 15u);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "Visualização não disponível");
}

TEST_F(EnvioNfeTest, SendingAnOlderNoteLeavesTheIssuersLastNumberWhereItWas) {
  sefaz.script("/ws/nfe", {kRecebido, resposta(retConsReci(104, "Lote processado",
                                                           "{#each}" + protocolo(100, "Autorizado") + "{/each}"))});
  auto& j = notaPronta();
  // The number is taken at the first save; other stations take later ones before it is sent.
  ASSERT_TRUE(j.gravarNota());
  db->executarSql("update nfe_info set NUMERO = 90 where NFE_INFO_ID = 1");
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar);
  EXPECT_EQ(coluna("NUMERO"), "1");
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), "90");
}

TEST_F(EnvioNfeTest, ARefusalMarksTheNoteEWithTheAuthoritysReasonAndKeepsItsKey) {
  sefaz.script("/ws/nfe", {kRecebido, resposta(retConsReci(104, "Lote processado",
                                                           "{#each}" + protocolo(778, "Rejeicao: NCM inexistente") +
                                                               "{/each}"))});
  auto& j = notaPronta();
  j.gravarEEnviar();
  EXPECT_FALSE(j.fechar);
  EXPECT_EQ(coluna("EMITIDA"), "E");
  EXPECT_EQ(coluna("CHAVENFE").size(), 44u);
  EXPECT_EQ(coluna("PROTOCOLO"), "");
  // The number was taken by the save and stays the note's.
  EXPECT_EQ(scalar("select NUMERO from nfe_info where NFE_INFO_ID = 1"), coluna("NUMERO"));
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back(), "A SEFAZ recusou a nota " + coluna("NUMERO") + ": 778 - Rejeicao: NCM inexistente");
}

// A denial whose protocol holds, in a comment, an authorisation's number, digest and status: the
// comment is no element, so the note is refused as the plain denial is, with nothing kept or
// printed as authorised.
TEST_F(EnvioNfeTest, ADenialWhoseProtocolCommentsOutAnAuthorisationIsRefusedAndNothingIsKeptAsAuthorised) {
  const std::string denegado =
      "<protNFe versao=\"4.00\"><infProt Id=\"ID{nProt}\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic>"
      "<chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><!-- <nProt>{nProt}</nProt><digVal>{digVal}</digVal>"
      "<cStat>100</cStat> --><cStat>302</cStat><xMotivo>Uso Denegado: Irregularidade fiscal do destinatario"
      "</xMotivo></infProt></protNFe>";
  sefaz.script("/ws/nfe", {kRecebido, resposta(retConsReci(104, "Lote processado", "{#each}" + denegado + "{/each}"))});
  auto& j = notaPronta();
  j.gravarEEnviar();
  EXPECT_FALSE(j.fechar);
  const std::string chave = coluna("CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(coluna("EMITIDA"), "E");
  EXPECT_EQ(coluna("PROTOCOLO"), "");
  EXPECT_TRUE(frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Autorizada).empty());
  EXPECT_TRUE(preview.shown.empty()) << "no DANFE printed as authorised";
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back(), "A SEFAZ recusou a nota " + coluna("NUMERO") +
                                      ": 302 - Uso Denegado: Irregularidade fiscal do destinatario");
}

// The protocol query's answer: the key unknown (217), or authorised with `nProt` and `digVal`.
Reply consultaProtocolo(int cStat, const std::string& nProt = {}, const std::string& digVal = {}) {
  const std::string prot =
      cStat == 217 ? std::string()
                   : "<protNFe versao=\"4.00\"><infProt Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009"
                     "</verAplic><chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>" + nProt +
                         "</nProt><digVal>" + digVal + "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
                         "</xMotivo></infProt></protNFe>";
  return resposta("<retConsSitNFe" + kNs + "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>" +
                  std::to_string(cStat) + "</cStat><xMotivo>" +
                  (cStat == 217 ? "Rejeicao: NF-e nao consta na base de dados da SEFAZ" : "Autorizado o uso da NF-e") +
                  "</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto><chNFe>{chNFe}</chNFe>" + prot +
                  "</retConsSitNFe>");
}

std::string inicioIncerta(const std::string& numero, const std::string& chave) {
  return "A SEFAZ não respondeu; a NF-e nº " + numero + " ficou pendente. Confirme em NF-e → Consultar.\nDetalhes: chave " +
         chave + ": ";
}
// The clerk's sentence carries no number of an error and no caption's keyboard mark.
void fraseDoBalconista(const std::string& msg) {
  const std::string frase = msg.substr(0, msg.find('\n'));
  EXPECT_EQ(frase.find("erro"), std::string::npos) << msg;
  EXPECT_EQ(msg.find('&'), std::string::npos) << msg;
}

size_t envios(const FakeSefaz& sefaz) {
  size_t n = 0;
  for (const auto& p : sefaz.requests()) n += p.checks.root == "enviNFe";
  return n;
}

TEST_F(EnvioNfeTest, ANoteWhoseAnswerIsLostKeepsItsKeyAndIsSettledByTheQueryBeforeAnotherSend) {
  struct Caso {
    const char* nome;
    bool autorizadaAntes;  // the authority authorised the first send although its answer was lost
  } casos[] = {{"authorised before the answer was lost", true}, {"never received", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    sefaz.script("/ws/nfe", {Reply{500, {}, "erro interno"}});
    ui.shown.clear();
    const size_t antes = envios(sefaz);
    auto& j = notaPronta();
    j.gravarEEnviar();
    EXPECT_FALSE(j.fechar);
    const std::string chave = coluna("CHAVENFE");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(coluna("EMITIDA"), "N");
    ASSERT_FALSE(ui.messages().empty());
    const std::string msg = ui.messages().back();
    EXPECT_EQ(msg.rfind(inicioIncerta(coluna("NUMERO"), chave), 0), 0u) << msg;
    fraseDoBalconista(msg);
    ASSERT_EQ(envios(sefaz) - antes, 1u);
    std::string digest;
    for (const auto& p : sefaz.requests())
      if (p.checks.root == "enviNFe" && !p.checks.items.empty()) digest = p.checks.items[0].at("digVal");
    ASSERT_FALSE(digest.empty());

    // "&Gravar e Enviar" again: the key is asked about first.
    if (c.autorizadaAntes) {
      sefaz.script("/ws/consulta", {consultaProtocolo(100, "135260000000777", digest)});
    } else {
      sefaz.script("/ws/consulta", {consultaProtocolo(217)});
      sefaz.script("/ws/nfe", {kRecebido, resposta(retConsReci(104, "Lote processado",
                                                               "{#each}" + protocolo(100, "Autorizado") + "{/each}"))});
    }
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << (ui.messages().empty() ? "" : ui.messages().back());
    EXPECT_EQ(coluna("EMITIDA"), "S");
    // Never another key for the same note.
    EXPECT_EQ(coluna("CHAVENFE"), chave);
    EXPECT_EQ(envios(sefaz) - antes, c.autorizadaAntes ? 1u : 2u);
    if (c.autorizadaAntes) {
      EXPECT_EQ(coluna("PROTOCOLO"), "135260000000777");
    }
    const std::string salvo = testsupport::readFile((raiz / "Docs" / (chave + "-nfe.xml")).string());
    const auto erros =
        testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    if (c.autorizadaAntes) {
      EXPECT_NE(salvo.find("<digVal>" + digest + "</digVal>"), std::string::npos);
    }
    // Each send, the first and the one after the query, went as a version stored before it left.
    arquivoconferido::conferirEnviadas(*db, sefaz, chave);
    const auto autorizadas = frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Autorizada);
    ASSERT_EQ(autorizadas.size(), 1u);
    EXPECT_EQ(autorizadas[0].protocolo, coluna("PROTOCOLO"));
    EXPECT_EQ(frontend::arquivo::lerAutorizada(*db, chave), salvo);
    janela->FormDestroy();
    janela.reset();
  }
}

TEST_F(EnvioNfeTest, NothingIsSentWhileTheStoredKeysQueryCannotBeAnswered) {
  sefaz.script("/ws/nfe", {Reply{500, {}, "erro interno"}});
  auto& j = notaPronta();
  j.gravarEEnviar();
  const std::string chave = coluna("CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  sefaz.script("/ws/consulta", {Reply{500, {}, "erro interno"}});
  j.gravarEEnviar();
  EXPECT_FALSE(j.fechar);
  EXPECT_EQ(envios(sefaz), 1u);
  EXPECT_EQ(coluna("EMITIDA"), "N");
  EXPECT_EQ(coluna("CHAVENFE"), chave);
  EXPECT_EQ(ui.messages().back().rfind(inicioIncerta(coluna("NUMERO"), chave), 0), 0u) << ui.messages().back();
}

TEST_F(EnvioNfeTest, AProtocolNamingNoStoredVersionRecordsTheNoteAuthorisedWithoutMakingUpItsDocument) {
  sefaz.script("/ws/nfe", {Reply{500, {}, "erro interno"}});
  auto& j = notaPronta();
  j.gravarEEnviar();
  const std::string chave = coluna("CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  ASSERT_EQ(coluna("EMITIDA"), "N");
  // The authority holds another version of the key (sent by a computer before its versions were
  // kept in the database): its digest names nothing stored.
  const std::string outroDigest = "b3V0cmEgdmVyc2FvIGRhIG5vdGE=";
  sefaz.script("/ws/consulta", {consultaProtocolo(100, "135260000000779", outroDigest)});
  ui.shown.clear();
  j.gravarEEnviar();
  EXPECT_TRUE(j.fechar);
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(coluna("PROTOCOLO"), "135260000000779");
  EXPECT_EQ(envios(sefaz), 1u);
  const auto arquivo = raiz / "Docs" / (chave + "-nfe.xml");
  ASSERT_FALSE(ui.messages().empty());
  const std::string aviso =
      frontend::mensagemSemArquivo("135260000000779", arquivo.string(), frontend::kMsgArquivoNaoConfere);
  EXPECT_NE(ui.messages()[0].find(aviso), std::string::npos) << ui.messages()[0];
  EXPECT_TRUE(frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Autorizada).empty());
  EXPECT_EQ(frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Assinada).size(), 1u);
  // No processed note was made up from the version this computer holds.
  EXPECT_EQ(testsupport::readFile(arquivo.string()).find("<nfeProc"), std::string::npos);
}

TEST_F(EnvioNfeTest, AnEventTheProtocolQueryReportsIsStoredWithTheAuthorisation) {
  sefaz.script("/ws/nfe", {Reply{500, {}, "erro interno"}});
  auto& j = notaPronta();
  j.gravarEEnviar();
  const std::string chave = coluna("CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  std::string digest;
  for (const auto& p : sefaz.requests())
    if (p.checks.root == "enviNFe" && !p.checks.items.empty()) digest = p.checks.items[0].at("digVal");
  ASSERT_FALSE(digest.empty());
  // The authority's answer names the authorisation and a correction letter another computer
  // registered (its events kept nowhere here).
  const std::string evento =
      "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\">"
      "<infEvento Id=\"ID110110" + chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
      "<chNFe>" + chave + "</chNFe><dhEvento>2026-01-12T16:00:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
      "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Carta de "
      "Correcao</descEvento><xCorrecao>Endereco de entrega corrigido</xCorrecao></detEvento></infEvento>"
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#ID110110" + chave +
      "01\"><DigestValue>ZXZlbnRvIGRhIGNhcnRh</DigestValue></Reference></SignedInfo><SignatureValue>AAAA"
      "</SignatureValue></Signature></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP"
      "</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
      "<chNFe>" + chave + "</chNFe><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
      "2026-01-12T16:00:01-03:00</dhRegEvento><nProt>135260000000901</nProt></infEvento></retEvento>"
      "</procEventoNFe>";
  Reply consulta = consultaProtocolo(100, "135260000000900", digest);
  consulta.body.insert(consulta.body.find("</retConsSitNFe>"), evento);
  sefaz.script("/ws/consulta", {consulta});
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << testing::PrintToString(ui.messages());
  EXPECT_EQ(coluna("EMITIDA"), "S");
  using namespace frontend::arquivo;
  const auto eventos = registros(*db, chave, Tipo::Evento);
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0].tpEvento, 110110);
  EXPECT_EQ(eventos[0].nSeqEvento, 1);
  EXPECT_EQ(eventos[0].protocolo, "135260000000901");
  EXPECT_EQ(eventos[0].digestValue, "ZXZlbnRvIGRhIGNhcnRh");
  EXPECT_EQ(lerEvento(*db, chave, 110110, 1), arquivoconferido::kDeclaracao + evento);
  EXPECT_EQ(registros(*db, chave, Tipo::Autorizada).size(), 1u);
}

TEST_F(EnvioNfeTest, GravarKeepsTheStoredKeyWithoutSending) {
  auto& j = notaPronta();
  ui.confirms = {false, false};
  j.BtnGravarClick();
  const std::string primeira = coluna("CHAVENFE");
  EXPECT_EQ(coluna("EMITIDA"), "N");
  EXPECT_EQ(primeira.size(), 44u);
  j.BtnGravarClick();
  EXPECT_EQ(coluna("EMITIDA"), "N");
  // The same note: issuer, model, series, number, month and emission type unchanged, the same key.
  EXPECT_EQ(coluna("CHAVENFE"), primeira);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_TRUE(sefaz.requests().empty());
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].text, "Deseja visualizar a nota ?");
}

TEST_F(EnvioNfeTest, TheWindowsA4DanfePrintsQuantitiesAndUnitValuesWithFourPlaces) {
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->FormActivate();
  janela->setCampo(janela->nota(), "CADASTRO_ID", kClienteSP);
  janela->aoMudarDestinatario();
  // 0,3456 kg at 12,3456 the kilo.
  janela->produtoSelecionado = kCaneta;
  janela->edtQuant = 0.3456;
  janela->edtValorUnit = 12.3456;
  janela->inserirItem();
  ASSERT_TRUE(janela->gravarNota());
  frontend::ComponenteFiscal& componente = janela->componente();
  componente.NFe().NotasFiscais().Clear();
  ASSERT_NO_THROW(frontend::gerarDocumento(*dmNFE, componente.NFe(), janela->idnfe, {clock.now(), {}}));
  auto& danfe = componente.impressoraDaJanela();
  EXPECT_DOUBLE_EQ(danfe.MargemSuperior, 0.7);
  EXPECT_DOUBLE_EQ(danfe.MargemEsquerda, 0.7);
  EXPECT_EQ(danfe.CasasDecimais.Aliquota(), 2);
  testsupport::TempDir pasta;
  danfe.setPathPDF(pasta.path().string() + "/");
  danfe.ImprimirDANFEPDF(&componente.NFe().NotasFiscais().Items(0).NFe());
  const std::string pdf = danfe.ArquivoPDF();
  ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
  const auto texto = testsupport::runCommand("pdftotext -layout '" + pdf + "' - 2>&1");
  ASSERT_EQ(texto.status, 0) << texto.output;
  EXPECT_NE(texto.output.find("0,3456"), std::string::npos) << texto.output;
  EXPECT_NE(texto.output.find("12,3456"), std::string::npos) << texto.output;
}

TEST_F(EnvioNfeTest, TheNoteAndItsDanfeCarryTheShopsTimesWhateverZoneTheMachineKeeps) {
  // The station's clock reads 15:30:45 in Tokyo (06:30:45 UTC); the authority, on Brasília time,
  // authorises two seconds later.
  testsupport::ZonaDaMaquina toquio("Asia/Tokyo");
  Reply processado = resposta(
      retConsReci(104, "Lote processado", "{#each}" + protocolo(100, "Autorizado o uso da NF-e") + "{/each}"));
  processado.body = platform::replaceAll(processado.body, "{dhRecbto}", "2026-01-12T03:30:47-03:00");
  sefaz.script("/ws/nfe", {kRecebido, processado});
  auto& j = notaPronta();
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << (ui.messages().empty() ? "" : ui.messages().back());
  const auto pedidos = sefaz.requests();
  ASSERT_FALSE(pedidos.empty());
  const auto& envio = pedidos[0].checks;
  EXPECT_TRUE(envio.schemaValid) << (envio.schemaErrors.empty() ? "" : envio.schemaErrors[0]);
  EXPECT_NE(envio.message.find("<dhEmi>2026-01-12T03:30:45-03:00</dhEmi><dhSaiEnt>2026-01-12T03:30:45-03:00"
                               "</dhSaiEnt>"),
            std::string::npos)
      << envio.message;
  // The shop of the fixture is in the Simples Nacional: its note says so.
  const size_t infCpl = envio.message.find("<infCpl>");
  ASSERT_NE(infCpl, std::string::npos) << envio.message;
  const std::string complementar = envio.message.substr(infCpl, envio.message.find("</infCpl>") - infCpl);
  EXPECT_NE(complementar.find("DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL"), std::string::npos)
      << complementar;
  EXPECT_NE(complementar.find("DIREITO A CR"), std::string::npos) << complementar;
  // The DANFE the window printed: exit time and protocol on the shop's clock.
  ASSERT_EQ(preview.texts.size(), 1u);
  const std::string& danfe = preview.texts[0];
  for (const std::string& parte : {std::string("\n12/01/2026\n"), std::string("\n03:30:45\n"),
                                  coluna("PROTOCOLO") + " 12/01/2026 03:30:47\n"})
    EXPECT_NE(danfe.find(parte), std::string::npos) << parte << "\n" << danfe;

  // A shop in Manaus: the same instant is 02:30:45 there, and so is the authority's receipt shown.
  db->executarSql("update emitente set UF = 'AM' where NFE_EMITENTE_ID = 1");
  const std::shared_ptr<void> deVolta(nullptr, [this](void*) {
    db->executarSql("update emitente set UF = 'SP' where NFE_EMITENTE_ID = 1");
  });
  janela->FormDestroy();
  auto& k = notaPronta();
  ASSERT_TRUE(k.gravarNota());
  frontend::ComponenteFiscal& componente = k.componente();
  componente.NFe().NotasFiscais().Clear();
  ASSERT_NO_THROW(frontend::gerarDocumento(*dmNFE, componente.NFe(), k.idnfe, {clock.now(), {}}));
  fiscal::NotaFiscal& nf = componente.NFe().NotasFiscais().Items(0);
  EXPECT_NE(nf.XMLOriginal().find("<dhEmi>2026-01-12T02:30:45-04:00</dhEmi>"), std::string::npos) << nf.XMLOriginal();
  nf.NFe().procNFe.nProt = "113260000000001";
  nf.NFe().procNFe.cStat = 100;
  nf.NFe().procNFe.dhRecbto = fiscal::DataHoraFuso({2026, 1, 12, 3, 30, 47}, "-03:00");
  auto& impressora = componente.impressoraDaJanela();
  testsupport::TempDir pasta;
  impressora.setPathPDF(pasta.path().string() + "/");
  impressora.ImprimirDANFEPDF(&nf.NFe());
  const auto texto = testsupport::runCommand("pdftotext -layout '" + impressora.ArquivoPDF() + "' - 2>&1");
  ASSERT_EQ(texto.status, 0) << texto.output;
  for (const char* parte : {"02:30:45", "113260000000001 12/01/2026 02:30:47"})
    EXPECT_NE(texto.output.find(parte), std::string::npos) << parte << "\n" << texto.output;
  EXPECT_EQ(texto.output.find("03:30:4"), std::string::npos) << texto.output;
}

TEST_F(EnvioNfeTest, NothingIsSavedWithoutARecipient) {
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->FormActivate();
  for (auto acao : {&FrmCadNfeDados::BtnGravarClick, &FrmCadNfeDados::gravarEEnviar,
                    &FrmCadNfeDados::visualizarNota}) {
    ui.shown.clear();
    (janela.get()->*acao)();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "Informe o Destinatário da nota");
  }
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
}

}  // namespace

namespace {

TEST_F(EnvioNfeTest, AnAuthorisedNoteWhoseFileCannotBeWrittenIsRecordedAuthorisedAndItsDanfePrinted) {
  auto& j = notaPronta();
  ui.confirms = {false};
  j.BtnGravarClick();
  const std::string chave = coluna("CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  // The processed note's place taken by a folder: the file cannot be written there.
  const auto arquivo = raiz / "Docs" / (chave + "-nfe.xml");
  std::filesystem::create_directories(arquivo);
  sefaz.script("/ws/consulta", {consultaProtocolo(217)});
  sefaz.script("/ws/nfe", {kRecebido, resposta(retConsReci(104, "Lote processado",
                                                           "{#each}" + protocolo(100, "Autorizado") + "{/each}"))});
  j.gravarEEnviar();
  EXPECT_TRUE(j.fechar);
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(coluna("CHAVENFE"), chave);
  const std::string protocoloGravado = coluna("PROTOCOLO");
  ASSERT_EQ(protocoloGravado.size(), 15u);
  // The file is a copy: the station is told once that its copies are not being written, and the
  // note is archived all the same, its DANFE printed from memory.
  const std::vector<std::string> mensagens = ui.messages();
  ASSERT_FALSE(mensagens.empty());
  EXPECT_EQ(mensagens[0], avisoDaPastaOcupada());
  EXPECT_EQ(std::count_if(mensagens.begin(), mensagens.end(),
                          [](const std::string& m) { return m.find("gravar") != std::string::npos; }),
            1);
  const auto autorizadas = frontend::arquivo::registros(*db, chave, frontend::arquivo::Tipo::Autorizada);
  ASSERT_EQ(autorizadas.size(), 1u);
  EXPECT_EQ(autorizadas[0].protocolo, protocoloGravado);
  EXPECT_EQ(preview.shown.size(), 1u);
}

}  // namespace

namespace {

using Falta = FakeSefaz::Fault;
using Servico = FakeSefaz::Service;

// The client's time-out of a case: an answer held past it costs all of it, so a case that holds
// one sends with a shorter one, which still covers a new connection's TLS handshake on a loaded
// machine (the window's first send and the query after the held batch open one); the others keep
// the fixture's, which no load reaches.
int tempoLimite(const std::vector<std::pair<Falta, Servico>>& faltas) {
  for (const auto& f : faltas)
    if (f.first == Falta::holdReply) return 20000;
  return 120000;
}

TEST_F(EnvioNfeTest, EveryAnswerSpoiltAfterTheAuthorisationEndsInOneAuthorisationRecordedAndFiled) {
  autoridade();
  const struct Caso {
    const char* nome;
    std::vector<std::pair<Falta, Servico>> faltas;
  } casos[] = {
      {"reply dropped", {{Falta::dropReply, Servico::batch}}},
      {"held past the time-out", {{Falta::holdReply, Servico::batch}}},
      {"HTTP 500", {{Falta::http500, Servico::batch}}},
      {"SOAP cut short", {{Falta::cutSoap, Servico::batch}}},
      {"unreadable body", {{Falta::unreadableBody, Servico::batch}}},
      {"another key's protocol in the receipt", {{Falta::otherKeysProtocol, Servico::receipt}}},
      {"receipt lost", {{Falta::http500, Servico::receipt}}},
      {"reply lost and the query lagging once", {{Falta::http500, Servico::batch}, {Falta::lagging, Servico::query}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    configurar(tempoLimite(c.faltas));
    for (const auto& [falta, servico] : c.faltas) sefaz.inject(falta, servico);
    auto& j = notaPronta();
    j.gravarEEnviar();
    ASSERT_TRUE(j.fechar) << testing::PrintToString(ui.messages());
    const std::string chave = coluna("CHAVENFE");
    const auto a = autorizacoes(chave);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(coluna("EMITIDA"), "S");
    EXPECT_EQ(coluna("PROTOCOLO"), a[0].nProt);
    const std::string salvo = testsupport::readFile((raiz / "Docs" / (chave + "-nfe.xml")).string());
    const auto erros =
        testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_NE(salvo.find("<digVal>" + a[0].digVal + "</digVal>"), std::string::npos);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{});
    // What went is what the database holds, and the copy is the archive's authorised document.
    arquivoconferido::conferirEnviadas(*db, sefaz, chave);
    arquivoconferido::conferirAutorizada(*db, a[0], raiz / "Docs");
    janela->FormDestroy();
    janela.reset();
  }
}

TEST_F(EnvioNfeTest, AnOutcomeNobodyKnowsStaysNAndTheNextSendRecordsWhatTheAuthorityHolds) {
  autoridade();
  // The batch's answer lost and the protocol query down too.
  auto& j = notaIncerta();
  EXPECT_FALSE(j.fechar);
  const std::string chave = coluna("CHAVENFE");
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(coluna("EMITIDA"), "N");
  EXPECT_EQ(coluna("PROTOCOLO"), "");
  ASSERT_FALSE(ui.messages().empty());
  const std::string msg = ui.messages().back();
  EXPECT_EQ(msg.rfind(inicioIncerta(coluna("NUMERO"), chave), 0), 0u) << msg;
  fraseDoBalconista(msg);
  // The authority did authorise it: the next "&Gravar e Enviar" asks first and records that.
  j.gravarEEnviar();
  ASSERT_TRUE(j.fechar) << testing::PrintToString(ui.messages());
  const auto a = autorizacoes(chave);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(sefaz.sends(chave), 1);
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(coluna("PROTOCOLO"), a[0].nProt);
  EXPECT_NE(testsupport::readFile((raiz / "Docs" / (chave + "-nfe.xml")).string()).find("<digVal>" + a[0].digVal),
            std::string::npos);
  arquivoconferido::conferirEnviadas(*db, sefaz, chave);
  arquivoconferido::conferirAutorizada(*db, a[0], raiz / "Docs");
}

TEST_F(EnvioNfeTest, TheWindowsGravarButtonClosesItOnANoteTheAuthorityHoldsAuthorised) {
  autoridade();
  // Sent, authorised, its answer lost and the query down: the note stays 'N' with its key.
  notaIncerta();
  const int id = janela->idnfe;
  const std::string chave = coluna("CHAVENFE");
  ASSERT_EQ(coluna("EMITIDA"), "N");
  janela->FormDestroy();
  // Opened again next month, "Gravar" pressed on the window itself.
  clock.set(platform::DateTime(2026, 2, 2, 8, 0, 0));
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->novo = id;
  QtUi qtui{janelas};
  FrmCadNfeDadosView view(*janela, *dmNFE, qtui, nullptr);
  view.show();
  ui.shown.clear();
  auto* gravar = view.findChild<QPushButton*>("BtnGravar");
  ASSERT_NE(gravar, nullptr);
  QTest::mouseClick(gravar, Qt::LeftButton);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmVisNFe::kJaAutorizada});
  EXPECT_EQ(view.result(), QDialog::Accepted);
  EXPECT_FALSE(view.isVisible());
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(coluna("CHAVENFE"), chave);
  EXPECT_EQ(sefaz.sends(chave), 1);
}

TEST_F(EnvioNfeTest, ANoteRecordedAuthorisedWhileItsWindowWasOpenIsNeverSentAgain) {
  autoridade();
  // The answer lost and the query down: the window stays open on a note nobody knows about.
  auto& j = notaIncerta();
  ASSERT_FALSE(j.fechar);
  const std::string chave = coluna("CHAVENFE");
  // Meanwhile the browser's "&Consultar" learns it is authorised and records it.
  usuario.sUserID = "7";
  FrmVisNFe lista(*fctx, ui);
  lista.FormCreate();
  lista.FormActivate();
  lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(j.idnfe));
  ASSERT_GE(lista.linhaAtual, 0);
  lista.abrir();
  ASSERT_EQ(coluna("EMITIDA"), "S");
  const std::string protocolo = coluna("PROTOCOLO");
  ui.shown.clear();
  j.gravarEEnviar();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmVisNFe::kJaEmitida});
  EXPECT_EQ(sefaz.sends(chave), 1);
  EXPECT_EQ(coluna("EMITIDA"), "S");
  EXPECT_EQ(coluna("CHAVENFE"), chave);
  EXPECT_EQ(coluna("PROTOCOLO"), protocolo);
}

TEST_F(EnvioNfeTest, PollingThatGivesUpLeavesTheNoteNAndNamesTheReceipt) {
  autoridade();
  // Five retries: six receipt queries, each still in process, and the protocol query after them
  // not knowing the note yet either.
  for (int i = 0; i < 6; ++i) sefaz.inject(Falta::lagging, Servico::receipt);
  sefaz.inject(Falta::lagging, Servico::query);
  auto& j = notaPronta();
  j.gravarEEnviar();
  EXPECT_FALSE(j.fechar);
  const std::string chave = coluna("CHAVENFE");
  EXPECT_EQ(coluna("EMITIDA"), "N");
  ASSERT_FALSE(ui.messages().empty());
  const std::string msg = ui.messages().back();
  EXPECT_EQ(msg.rfind(inicioIncerta(coluna("NUMERO"), chave) + "Lote ", 0), 0u) << msg;
  EXPECT_NE(msg.find(" ainda em processamento após 6 consultas"), std::string::npos) << msg;
  fraseDoBalconista(msg);
}

}  // namespace

namespace {

// "Gravar" alone, when the note's key would change (the next month, or its number found in use by
// another row), asks the authority about the stored key before anything of the save is written.
TEST_F(EnvioNfeTest, ASaveThatWouldChangeTheStoredKeyAsksTheAuthorityAboutItFirst) {
  enum class Mudanca { mesSeguinte, numeroEmUso };
  enum class Desfecho { autorizada, novaChave, incerta };
  const struct Caso {
    const char* nome;
    bool enviada;  // the key went to the authority (which authorised it; the answer was lost)
    Mudanca mudanca;
    bool consultaFora;  // the protocol query fails at the save
    Desfecho esperado;
  } casos[] = {
      {"authorised, saved in the next month", true, Mudanca::mesSeguinte, false, Desfecho::autorizada},
      {"authorised, its number held by an older draft", true, Mudanca::numeroEmUso, false, Desfecho::autorizada},
      {"never sent, saved in the next month", false, Mudanca::mesSeguinte, false, Desfecho::novaChave},
      {"never sent, its number held by an older draft", false, Mudanca::numeroEmUso, false, Desfecho::novaChave},
      {"the query down, saved in the next month", true, Mudanca::mesSeguinte, true, Desfecho::incerta},
  };
  autoridade();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    clock.set(platform::DateTime(2026, 1, 12, 15, 30, 45));
    ui.shown.clear();
    ui.confirms.clear();
    int antiga = 0;
    if (c.mudanca == Mudanca::numeroEmUso) {
      // An older draft of the issuer, which will be found holding the note's number.
      ASSERT_TRUE(notaPronta().gravarNota());
      antiga = janela->idnfe;
      janela->FormDestroy();
      janela.reset();
    }
    if (c.enviada) {
      // The batch's answer lost and the query down: the row keeps its key, 'N'.
      ASSERT_FALSE(notaIncerta().fechar);
    } else {
      ui.confirms = {false};
      notaPronta().BtnGravarClick();
    }
    const std::string chave = coluna("CHAVENFE");
    const std::string numero = coluna("NUMERO");
    ASSERT_EQ(chave.size(), 44u);
    ASSERT_EQ(coluna("EMITIDA"), "N");
    ASSERT_EQ(autorizacoes(chave).size(), c.enviada ? 1u : 0u);
    const size_t enviosAntes = envios(sefaz);

    if (c.mudanca == Mudanca::mesSeguinte)
      clock.set(platform::DateTime(2026, 2, 3, 9, 0, 0));
    else  // What older versions left: two drafts of the issuer with the same number.
      db->executarSql("update nfe_dados set NUMERO = " + numero + " where NFE_DADOS_ID = " + std::to_string(antiga));
    if (c.consultaFora) sefaz.inject(Falta::http500, Servico::query);
    // Another item typed before the save.
    janela->produtoSelecionado = kCaderno;
    janela->edtQuant = 1;
    janela->edtValorUnit = 10;
    janela->inserirItem();
    ui.shown.clear();
    ui.confirms = {false};
    janela->BtnGravarClick();

    const std::string itens =
        scalar("select count(*) from nfe_produto_nota where NFE_DADOS_ID = " + std::to_string(janela->idnfe));
    EXPECT_EQ(envios(sefaz), enviosAntes);  // nothing sent by a save
    switch (c.esperado) {
      case Desfecho::autorizada: {
        const auto a = autorizacoes(chave);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(coluna("EMITIDA"), "S");
        EXPECT_EQ(coluna("CHAVENFE"), chave);
        EXPECT_EQ(coluna("NUMERO"), numero);
        EXPECT_EQ(coluna("PROTOCOLO"), a[0].nProt);
        // The note as the authority holds it: the item typed afterwards was not written over it.
        EXPECT_EQ(itens, "1");
        EXPECT_EQ(coluna("VALOR_NF"), "7.5");
        const std::string salvo = testsupport::readFile((raiz / "Docs" / (chave + "-nfe.xml")).string());
        const auto erros =
            testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
        EXPECT_TRUE(erros.empty()) << erros.front();
        EXPECT_NE(salvo.find("<digVal>" + a[0].digVal + "</digVal>"), std::string::npos);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{"Esta NF-e já foi autorizada pela Sefaz; o registro foi atualizado."});
        EXPECT_TRUE(janela->fechar);
        break;
      }
      case Desfecho::novaChave: {
        const std::string nova = coluna("CHAVENFE");
        ASSERT_EQ(nova.size(), 44u);
        EXPECT_NE(nova, chave);
        EXPECT_EQ(coluna("EMITIDA"), "N");
        EXPECT_EQ(itens, "2");
        if (c.mudanca == Mudanca::mesSeguinte) {
          EXPECT_EQ(nova.substr(2, 4), "2602");
          EXPECT_EQ(coluna("NUMERO"), numero);
        } else {
          EXPECT_NE(coluna("NUMERO"), numero);
          ASSERT_FALSE(ui.messages().empty());
          EXPECT_EQ(ui.messages()[0].rfind("A numeração da nota foi alterada de " + numero + " para ", 0), 0u);
        }
        EXPECT_FALSE(janela->fechar);
        break;
      }
      case Desfecho::incerta: {
        EXPECT_EQ(coluna("EMITIDA"), "N");
        EXPECT_EQ(coluna("CHAVENFE"), chave);
        EXPECT_EQ(coluna("PROTOCOLO"), "");
        EXPECT_EQ(itens, "1");
        ASSERT_EQ(ui.messages().size(), 1u);
        const std::string msg = ui.messages()[0];
        EXPECT_EQ(msg.rfind(inicioIncerta(numero, chave), 0), 0u) << msg;
        fraseDoBalconista(msg);
        EXPECT_FALSE(janela->fechar);
        break;
      }
    }
    janela->FormDestroy();
    janela.reset();
  }
}

}  // namespace

namespace {

// The NF-e browser's road to a resend: a note whose key was recorded by "Gravar" is asked about by
// "&Consultar"; the authority does not know it, so the note opens, and its "&Gravar e Enviar"
// sends it with the same key. Whatever spoils the answer, the note ends authorised once, recorded
// with the authority's protocol and filed; an outcome nobody could learn is settled by the next
// "&Consultar".
TEST_F(EnvioNfeTest, EveryFaultOnTheBrowsersResendEndsInOneAuthorisationRecordedWithTheAuthoritysProtocol) {
  enum class Fim { autorizada, semArquivo, incerta, desistencia };
  const struct Caso {
    const char* nome;
    std::vector<std::pair<Falta, Servico>> faltas;
    Fim fim;
  } casos[] = {
      {"reply dropped", {{Falta::dropReply, Servico::batch}}, Fim::autorizada},
      {"held past the time-out", {{Falta::holdReply, Servico::batch}}, Fim::autorizada},
      {"HTTP 500", {{Falta::http500, Servico::batch}}, Fim::autorizada},
      {"SOAP cut short", {{Falta::cutSoap, Servico::batch}}, Fim::autorizada},
      {"unreadable body", {{Falta::unreadableBody, Servico::batch}}, Fim::autorizada},
      {"another key's protocol in the receipt", {{Falta::otherKeysProtocol, Servico::receipt}}, Fim::autorizada},
      {"reply lost and the query lagging once", {{Falta::http500, Servico::batch}, {Falta::lagging, Servico::query}},
       Fim::autorizada},
      {"reply lost and the query down too", {{Falta::http500, Servico::batch}}, Fim::incerta},
      // The sending's query and the resend's last look both lagging too.
      {"polling that gives up",
       {{Falta::lagging, Servico::receipt}, {Falta::lagging, Servico::receipt}, {Falta::lagging, Servico::receipt},
        {Falta::lagging, Servico::receipt}, {Falta::lagging, Servico::receipt}, {Falta::lagging, Servico::receipt},
        {Falta::lagging, Servico::query}, {Falta::lagging, Servico::query}},
       Fim::desistencia},
      {"the processed file cannot be written", {}, Fim::semArquivo},
  };
  autoridade();
  usuario.sUserID = "7";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    configurar(tempoLimite(c.faltas));
    ui.windows.clear();
    ui.confirms = {false};
    notaPronta().BtnGravarClick();
    const int id = janela->idnfe;
    const std::string chave = coluna("CHAVENFE");
    ASSERT_EQ(chave.size(), 44u);
    janela->FormDestroy();
    janela.reset();
    const auto arquivo = raiz / "Docs" / (chave + "-nfe.xml");
    if (c.fim == Fim::semArquivo) std::filesystem::create_directories(arquivo);

    FrmVisNFe lista(*fctx, ui);
    lista.FormCreate();
    lista.FormActivate();
    const auto consultar = [&] {
      lista.FormActivate();
      lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
      ASSERT_GE(lista.linhaAtual, 0);
      lista.abrir();
    };
    consultar();
    // Unknown to the authority: the note opens for change, nothing recorded.
    ASSERT_EQ(ui.windows.size(), 1u) << testing::PrintToString(ui.messages());
    EXPECT_EQ(ui.windows[0].window, "FrmCadNfeDados");
    EXPECT_EQ(ui.windows[0].args.text("novo"), std::to_string(id));
    EXPECT_EQ(sefaz.sends(chave), 0);

    for (const auto& [falta, servico] : c.faltas) sefaz.inject(falta, servico);
    if (c.fim == Fim::incerta) {
      // The query before the resend answers; those that would settle the lost reply (the sending's
      // own, and the resend's last look) do not.
      Reply a;
      a.authority = true;
      const Reply fora{500, {}, "erro interno"};
      sefaz.script("/ws/consulta", {a, fora, fora, a});
    }
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->novo = id;
    janela->FormActivate();
    ui.shown.clear();
    janela->gravarEEnviar();
    EXPECT_EQ(coluna("CHAVENFE"), chave);
    const auto mensagens = ui.messages();
    if (c.fim == Fim::incerta || c.fim == Fim::desistencia) {
      EXPECT_FALSE(janela->fechar);
      EXPECT_EQ(coluna("EMITIDA"), "N");
      ASSERT_EQ(mensagens.size(), 1u);
      EXPECT_EQ(mensagens[0].rfind(inicioIncerta(coluna("NUMERO"), chave), 0), 0u) << mensagens[0];
      fraseDoBalconista(mensagens[0]);
      if (c.fim == Fim::desistencia) {
        EXPECT_NE(mensagens[0].find(" ainda em processamento após 6 consultas"), std::string::npos) << mensagens[0];
      }
      // The next "&Consultar" learns what the authority holds.
      ui.shown.clear();
      consultar();
      EXPECT_EQ(ui.windows.size(), 1u);
      EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmVisNFe::kJaAutorizada});
    } else {
      EXPECT_TRUE(janela->fechar);
    }
    const auto a = autorizacoes(chave);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(coluna("EMITIDA"), "S");
    EXPECT_EQ(coluna("PROTOCOLO"), a[0].nProt);
    if (c.fim == Fim::semArquivo) {
      EXPECT_EQ(mensagens, std::vector<std::string>{avisoDaPastaOcupada()});
    } else {
      if (c.fim == Fim::autorizada) {
        EXPECT_EQ(mensagens, std::vector<std::string>{});
      }
      const std::string salvo = testsupport::readFile(arquivo.string());
      const auto erros =
          testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
      EXPECT_TRUE(erros.empty()) << erros.front();
      EXPECT_NE(salvo.find("<digVal>" + a[0].digVal + "</digVal>"), std::string::npos);
    }
    janela->FormDestroy();
    janela.reset();
  }
}

}  // namespace

namespace {

// What the database holds of note `id`: the header's values and recipient, its items and the
// stock its items moved.
std::string registroDaNota(DmDb& base, int id) {
  const std::string n = std::to_string(id);
  return base.getCampoTabela("select concat_ws(' ', EMITIDA, CHAVENFE, PROTOCOLO, CADASTRO_ID, VALOR_NF, VALOR_PRODUTOS, "
                     "VALOR_FRETE, NUMERO) from nfe_dados where NFE_DADOS_ID = " + n) +
         " | " +
         base.getCampoTabela("select group_concat(concat_ws(' ', NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, "
                     "PROD_CFOP) order by NFE_PRODUTO_NOTA_ID separator '; ') from nfe_produto_nota where NFE_DADOS_ID = " +
                     n) +
         " | " +
         base.getCampoTabela("select group_concat(concat_ws(' ', PRODUTO_ID, QUANTIDADE) order by PRODUTO_ID separator '; ') "
                     "from (select PRODUTO_ID, sum(QUANTIDADE) QUANTIDADE from movimento_estoque where ORIGEM = "
                     "'NFE_PRODUT' group by PRODUTO_ID having sum(QUANTIDADE) <> 0) m");
}

}  // namespace

TEST_F(EnvioNfeTest, AnAuthorisedNoteOpenedThroughConsultarOnlyShowsItselfAndRefusesEveryChange) {
  autoridade();
  auto& enviada = notaPronta();
  enviada.gravarEEnviar();
  ASSERT_EQ(coluna("EMITIDA"), "S");
  const int id = enviada.idnfe;
  const std::string chave = coluna("CHAVENFE");
  const std::string antes = registroDaNota(*db, id);
  // The processed note: a pen, 3 × 2,50, to the São Paulo customer.
  const std::string processada = testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"));
  ASSERT_NE(processada.find("<vNF>7.50</vNF>"), std::string::npos);
  ASSERT_NE(processada.find("<qCom>3.0000</qCom>"), std::string::npos);
  ASSERT_NE(processada.find("<CPF>12345678909</CPF>"), std::string::npos);
  EXPECT_EQ(antes, "S " + chave + " " + coluna("PROTOCOLO") + " 10 7.5 7.5 0 1 | 10 3 2.5 7.5 5102 | 10 -3");
  janela->FormDestroy();
  janela.reset();

  // "&Consultar" opens the window on the row, asking nothing of the authority.
  const size_t pedidos = sefaz.requests().size();
  FrmVisNFe lista(*fctx, ui);
  lista.FormCreate();
  lista.FormActivate();
  lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(lista.linhaAtual, 0);
  ui.shown.clear();
  lista.abrir();
  ASSERT_EQ(ui.windows.size(), 1u);
  EXPECT_EQ(ui.windows[0].window, ::janela::FrmCadNfeDados);
  EXPECT_EQ(ui.windows[0].args, (WindowArgs{{"novo", std::to_string(id)}}));
  EXPECT_TRUE(ui.messages().empty());

  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  FrmCadNfeDados& j = *janela;
  j.novo = id;
  j.FormActivate();
  ASSERT_TRUE(j.somenteLeitura());
  ASSERT_EQ(j.itens().size(), 1u);
  const std::pair<const char*, std::function<void()>> acoes[] = {
      {"Gravar", [&] { j.BtnGravarClick(); }},
      {"&Gravar e Enviar", [&] { j.gravarEEnviar(); }},
      {"Inserir",
       [&] {
         j.produtoSelecionado = kCaderno;
         j.edtQuant = 2;
         j.edtValorUnit = 5;
         j.inserirItem();
       }},
      {"Inserir digitado", [&] { j.inserirDigitado("2", "5,00", ""); }},
      {"Delete", [&] { j.excluirItem(); }},
      {"Enter na grade", [&] { j.aoTeclarNosItens(13); }},
      {"Valor do Frete", [&] { j.digitar("Valor do Frete", "10,00"); }},
      {"Alíquota ICMS", [&] { j.digitarAliquota(FrmCadNfeDados::kLegendaAliquotaIcms, "12"); }},
      {"Totais", [&] { j.totalizarNota(); }},
      {"Cliente",
       [&] {
         j.setCampo(j.nota(), "CADASTRO_ID", kClienteRJ);
         j.aoMudarDestinatario();
       }},
      {"Situação do PIS", [&] { j.aoMudarSituacaoPis("07"); }},
  };
  for (const auto& [nome, acao] : acoes) {
    SCOPED_TRACE(nome);
    ui.shown.clear();
    acao();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{frontend::kMsgNFeJaEmitida});
    EXPECT_EQ(ui.shown.at(0).icon, Ui::Icon::Warning);
  }
  EXPECT_EQ(j.itens().size(), 1u);
  EXPECT_FALSE(j.gravou);
  // "Visualizar" shows the note as it stands and writes nothing.
  ui.shown.clear();
  const size_t vistas = preview.shown.size();
  j.visualizarNota();
  EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
  EXPECT_EQ(preview.shown.size(), vistas + 1);
  // "&Cancelar": nothing of the note changed, nothing went to the authority.
  j.FormDestroy();
  EXPECT_EQ(registroDaNota(*db, id), antes);
  EXPECT_EQ(sefaz.sends(chave), 1);
  EXPECT_EQ(sefaz.requests().size(), pedidos);
  EXPECT_EQ(testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml")), processada);
}

TEST_F(EnvioNfeTest, AKeyedNoteTheAuthorityHoldsIsRecordedAtConsultarAsItsAuthorisedDocumentSays) {
  autoridade();
  // The answer lost and the query down: the row 'N' with its key (a pen, 3 × 2,50, to São Paulo).
  auto& j = notaIncerta();
  ASSERT_EQ(coluna("EMITIDA"), "N");
  const int id = j.idnfe;
  const std::string chave = coluna("CHAVENFE");
  // The operator changes the note and saves it: the key stays, so nothing is asked.
  j.setCampo(j.nota(), "CADASTRO_ID", kClienteRJ);
  j.aoMudarDestinatario();
  j.produtoSelecionado = kCaderno;
  j.edtQuant = 2;
  j.edtValorUnit = 5;
  j.inserirItem();
  j.setCampo(j.nota(), "VALOR_FRETE", 10.0);
  ASSERT_TRUE(j.gravarNota());
  ASSERT_EQ(coluna("CHAVENFE"), chave);
  ASSERT_NE(registroDaNota(*db, id).find(" | 10 3 2.5 7.5 "), std::string::npos);
  ASSERT_NE(registroDaNota(*db, id).find("; 11 2 5 10 "), std::string::npos);
  j.FormDestroy();
  janela.reset();

  // "&Consultar" asks about the key: the authority holds the first version, which the rows take.
  FrmVisNFe lista(*fctx, ui);
  lista.FormCreate();
  lista.FormActivate();
  lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(lista.linhaAtual, 0);
  ui.shown.clear();
  lista.abrir();
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmVisNFe::kJaAutorizada});
  EXPECT_TRUE(ui.windows.empty());
  const std::string protocolo =
      scalar("select PROTOCOLO from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  ASSERT_EQ(protocolo.size(), 15u);
  EXPECT_EQ(registroDaNota(*db, id), "S " + chave + " " + protocolo + " 10 7.5 7.5 0 1 | 10 3 2.5 7.5 5102 | 10 -3");
  const std::string processada = testsupport::readFile(raiz / "Docs" / (chave + "-nfe.xml"));
  EXPECT_NE(processada.find("<vNF>7.50</vNF>"), std::string::npos);
  EXPECT_NE(processada.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
  EXPECT_EQ(sefaz.sends(chave), 1);

  // Opened again it only shows itself.
  janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
  janela->novo = id;
  janela->FormActivate();
  EXPECT_TRUE(janela->somenteLeitura());
}

namespace {

// For the length of a test, the database refuses what the shop's server refuses on an authorised
// or cancelled note: its items inserted, changed or deleted, its values, recipient, key or protocol
// changed, and any change of its state but the cancellation's.
class AutorizadaCongelada {
 public:
  explicit AutorizadaCongelada(DmDb& base) : base_(base) {
    desfazer();
    const std::string recusa = " then signal sqlstate '45000' set message_text = 'nota autorizada'; end if";
    const std::string daNota = "(select EMITIDA from nfe_dados where NFE_DADOS_ID = ";
    base_.executarSql("create trigger vt_congelada_itens_bi before insert on nfe_produto_nota for each row if " +
                      daNota + "NEW.NFE_DADOS_ID) in ('S', 'C')" + recusa);
    base_.executarSql("create trigger vt_congelada_itens_bu before update on nfe_produto_nota for each row if " +
                      daNota + "OLD.NFE_DADOS_ID) in ('S', 'C')" + recusa);
    base_.executarSql("create trigger vt_congelada_itens_bd before delete on nfe_produto_nota for each row if " +
                      daNota + "OLD.NFE_DADOS_ID) in ('S', 'C')" + recusa);
    base_.executarSql(
        "create trigger vt_congelada_nota_bu before update on nfe_dados for each row if OLD.EMITIDA in ('S', 'C') "
        "and not (NEW.VALOR_NF <=> OLD.VALOR_NF and NEW.VALOR_PRODUTOS <=> OLD.VALOR_PRODUTOS and NEW.VALOR_FRETE "
        "<=> OLD.VALOR_FRETE and NEW.CADASTRO_ID <=> OLD.CADASTRO_ID and NEW.CHAVENFE <=> OLD.CHAVENFE and "
        "NEW.PROTOCOLO <=> OLD.PROTOCOLO and NEW.NUMERO <=> OLD.NUMERO and (NEW.EMITIDA <=> OLD.EMITIDA or "
        "(OLD.EMITIDA = 'S' and NEW.EMITIDA = 'C')))" +
        recusa);
  }
  ~AutorizadaCongelada() { desfazer(); }
  AutorizadaCongelada(const AutorizadaCongelada&) = delete;
  AutorizadaCongelada& operator=(const AutorizadaCongelada&) = delete;

 private:
  void desfazer() {
    for (const char* t : {"vt_congelada_itens_bi", "vt_congelada_itens_bu", "vt_congelada_itens_bd",
                          "vt_congelada_nota_bu"})
      base_.executarSql(std::string("drop trigger if exists ") + t);
  }
  DmDb& base_;
};

size_t consultas(const FakeSefaz& sefaz) {
  size_t n = 0;
  for (const auto& p : sefaz.requests()) n += p.path == "/ws/consulta";
  return n;
}

}  // namespace

// A note sent, its answer lost, then changed and saved with the same key: the protocol query
// records the authorised document over the rows before the row turns 'S' (a server that freezes an
// authorised note's rows accepts it). A browser still showing the note as it was before asks again
// later: nothing of the authorised note is written. Cancelled, the note stays cancelled whatever a
// later query, resend or "Excluir" meets.
TEST_F(EnvioNfeTest, AnAuthorisedNoteIsRecordedFromItsDocumentBeforeItTurnsSAndNothingLaterRewritesItOrItsCancellation) {
  autoridade();
  testsupport::writeFile(raiz / "FyxoNFeServicos.ini",
                         sefazteste::servicosNFe(sefaz) + "RecepcaoEvento_1.00=" + sefaz.url("/ws/evento") + "\n");
  sefaz.script("/ws/evento", {vissefaz::eventos()});
  usuario.sUserID = "7";
  // The program works as a level-1 user, whom the shop's server lets cancel an authorised note
  // and nothing else of it.
  std::optional<testsupport::NivelNoBanco> nivel;
  nivel.emplace(*db, 1);
  ASSERT_EQ(nivel->nivel(), 1);
  // The answer lost and the query down: the row 'N' with its key (a pen, 3 × 2,50, to São Paulo).
  auto& j = notaIncerta();
  ASSERT_EQ(coluna("EMITIDA"), "N");
  const int id = j.idnfe;
  const std::string chave = coluna("CHAVENFE");
  // Changed and saved: the key stays.
  j.setCampo(j.nota(), "CADASTRO_ID", kClienteRJ);
  j.aoMudarDestinatario();
  j.produtoSelecionado = kCaderno;
  j.edtQuant = 2;
  j.edtValorUnit = 5;
  j.inserirItem();
  j.setCampo(j.nota(), "VALOR_FRETE", 10.0);
  ASSERT_TRUE(j.gravarNota());
  ASSERT_EQ(coluna("CHAVENFE"), chave);
  j.FormDestroy();
  janela.reset();
  const auto daNota = [&](const std::string& c) {
    return scalar("select " + c + " from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
  };

  // Three browsers read the note while it is 'N'.
  const auto aberta = [&] {
    auto l = std::make_unique<FrmVisNFe>(*fctx, ui);
    l->FormCreate();
    l->FormActivate();
    l->linhaAtual = consulta_grade::localizar(l->DtsModelo, "NFE_DADOS_ID", QVariant(id));
    return l;
  };
  auto lista = aberta(), atrasada = aberta(), outra = aberta();
  ASSERT_GE(lista->linhaAtual, 0);
  ASSERT_GE(atrasada->linhaAtual, 0);
  ASSERT_GE(outra->linhaAtual, 0);
  {
    const AutorizadaCongelada congelada(*db);
    ui.shown.clear();
    lista->abrir();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmVisNFe::kJaAutorizada});
  }
  const auto a = autorizacoes(chave);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(registroDaNota(*db, id), "S " + chave + " " + a[0].nProt + " 10 7.5 7.5 0 1 | 10 3 2.5 7.5 5102 | 10 -3");

  // What an older version left: the authorised note's rows unlike its document (a discount on its
  // item). The browser that still shows it 'N' asks about the key the next day.
  nivel.reset();
  db->executarSql("update nfe_produto_nota set VALOR_DESCONTO = 0.5 where NFE_DADOS_ID = ?", {id});
  nivel.emplace(*db, 1);
  clock.set(platform::DateTime(2026, 1, 13, 9, 0, 0));
  const std::string autorizada = testsupport::fotografiaDaNota(*db, id);
  const size_t perguntas = consultas(sefaz);
  ui.shown.clear();
  atrasada->abrir();
  EXPECT_GT(consultas(sefaz), perguntas);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{FrmVisNFe::kJaAutorizada});
  EXPECT_EQ(testsupport::fotografiaDaNota(*db, id), autorizada);

  // Cancelled at the authority: the row 'C', the goods back.
  lista->linhaAtual = consulta_grade::localizar(lista->DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(lista->linhaAtual, 0);
  ui.shown.clear();
  ui.confirms = {true};
  ui.answers = {std::string("Venda desfeita a pedido do cliente")};
  lista->cancelarNota();
  ASSERT_EQ(daNota("EMITIDA"), "C") << testing::PrintToString(ui.messages());
  const std::string cancelada = testsupport::fotografiaDaNota(*db, id);
  const size_t pedidos = sefaz.requests().size();
  const size_t perguntasAntes = consultas(sefaz);

  // "Excluir" leaves a cancelled note on record without asking anything.
  lista->linhaAtual = consulta_grade::localizar(lista->DtsModelo, "NFE_DADOS_ID", QVariant(id));
  ASSERT_GE(lista->linhaAtual, 0);
  ui.shown.clear();
  lista->excluir();
  EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().text;
  EXPECT_EQ(sefaz.requests().size(), pedidos);
  EXPECT_EQ(testsupport::fotografiaDaNota(*db, id), cancelada);

  // A browser still showing it 'N' asks about the key: the authority answers with its
  // authorisation, and the note stays cancelled.
  ui.shown.clear();
  outra->abrir();
  EXPECT_GT(consultas(sefaz), perguntasAntes);
  EXPECT_EQ(testsupport::fotografiaDaNota(*db, id), cancelada);
  EXPECT_EQ(daNota("concat(EMITIDA, ' ', CANCELADA)"), "C S");
  EXPECT_EQ(sefaz.sends(chave), 1);
}

// An authorised or cancelled note an older version recorded without its key: "Visualizar" of the
// note opened through "&Consultar" builds its DANFE from the rows and writes nothing back over them
// (the totals it declared when it was issued stay, whatever its rows would declare now).
TEST_F(EnvioNfeTest, VisualizarOfAnIssuedNoteWithoutItsKeyBuildsItsDanfeAndWritesNothing) {
  autoridade();
  auto& enviada = notaPronta();
  enviada.gravarEEnviar();
  ASSERT_EQ(coluna("EMITIDA"), "S");
  const int id = enviada.idnfe;
  janela->FormDestroy();
  janela.reset();
  for (const char* emitida : {"S", "C"}) {
    SCOPED_TRACE(emitida);
    db->executarSql("update nfe_dados set EMITIDA = ?, CHAVENFE = null, VALOR_PIS = 9.99, VALOR_ICMS = 9.99 where "
                    "NFE_DADOS_ID = ?",
                    {QString(emitida), id});
    const std::string antes = testsupport::fotografiaDaNota(*db, id);
    janela = std::make_unique<FrmCadNfeDados>(*fctx, ui);
    janela->novo = id;
    janela->FormActivate();
    ASSERT_TRUE(janela->somenteLeitura());
    const size_t vistas = preview.shown.size();
    ui.shown.clear();
    janela->visualizarNota();
    EXPECT_EQ(preview.shown.size(), vistas + 1) << testing::PrintToString(ui.messages());
    EXPECT_EQ(testsupport::fotografiaDaNota(*db, id), antes);
    janela->FormDestroy();
    janela.reset();
  }
}
