// The import of an issued NFC-e's file, driven as the operator drives it from the NFC-e browser,
// the fiscal settings asking the fake's stateful authority about each note.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <fstream>
#include <regex>

#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"
#include "platform/gzip_sha.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/fake_sefaz.h"

using testnota::ItemXml;
using testnota::NotaXml;

class FrmCadImportXmlDBTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque", "nfe_xml"});
    db->executarSql("update nfe_info set NUMERO = 70 where MODELO = 65");
    testnota::consultarNaAutoridade(*componentes, raiz.path(), sefaz);
  }
  // The notes' keys repeat from test to test: no other test finds the documents rescued here.
  void TearDown() override {
    FiscalFixture::TearDown();
    testsupport::TestDatabase::truncate({"nfe_xml"});
  }

  // One opening of the window with the operator choosing `arquivo` (nothing: cancelling).
  std::unique_ptr<FrmCadImportXmlDB> abrir(std::optional<std::string> arquivo) {
    auto j = std::make_unique<FrmCadImportXmlDB>(*fctx, ui);
    j->FormCreate();
    ui.answers.push_back(std::move(arquivo));
    j->butnAbrirXMLClick();
    return j;
  }

  std::string numero() { return scalar("select NUMERO from nfe_info where MODELO = 65"); }

  // The notes the till sent, as the authority knows them.
  std::string autorizada(const NotaXml& n) { return testnota::gravarAutorizada(n, pasta.path(), sefaz); }

  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir pasta;
};

TEST_F(FrmCadImportXmlDBTest, RecordsTheNoteOnceAndSaysSoTheSecondTimeWithoutMovingTheNumber) {
  NotaXml n;
  n.nNF = 77;
  n.itens = {ItemXml{}, ItemXml{}};
  const std::string arquivo = autorizada(n);

  auto primeira = abrir(arquivo);
  EXPECT_EQ(ui.shown.front().kind, "open");
  EXPECT_EQ(ui.shown.front().text, "Abrir XML");
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(primeira->chavenfe, n.chave());
  EXPECT_GT(primeira->idnfe, 0);
  // The window closes after recording, without saving anything of its own.
  EXPECT_EQ(primeira->fecharSePedido(), ModalResult::Cancel);
  EXPECT_EQ(scalar("select count(*) from nfe_dados where EMITIDA = 'S' and CHAVENFE = '" + n.chave() + "'"), "1");
  EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "2");
  EXPECT_EQ(numero(), "77");
  EXPECT_EQ(ui.busy, 0);

  auto segunda = abrir(arquivo);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"essa NFC-e já existe no sistema"});
  EXPECT_EQ(segunda->idnfe, 0);
  EXPECT_EQ(segunda->fecharSePedido(), ModalResult::None) << "the window stays open";
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
  EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "2");
  EXPECT_EQ(numero(), "77");
}

TEST_F(FrmCadImportXmlDBTest, ARowOfTheKeyWithAnyStatusCountsAsPresent) {
  const NotaXml n;
  for (const char* status : {"E", "N", "C"}) {
    SCOPED_TRACE(status);
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota"});
    ui.shown.clear();
    db->executarSql("insert into nfe_dados (NFE_DADOS_ID, NUMERO, CHAVENFE, EMITIDA) values (5, 77, ?, ?)",
                    {QString::fromStdString(n.chave()), status});
    abrir(autorizada(n));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"essa NFC-e já existe no sistema"});
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
    EXPECT_EQ(scalar("select EMITIDA from nfe_dados"), status);
    EXPECT_EQ(numero(), "70");
  }
}

TEST_F(FrmCadImportXmlDBTest, ANoteBelowTheLastNumberIsRecordedAndLeavesTheNumberAsItWas) {
  NotaXml n;
  n.nNF = 12;
  abrir(autorizada(n));
  EXPECT_EQ(scalar("select NUMERO from nfe_dados"), "12");
  EXPECT_EQ(numero(), "70");
}

TEST_F(FrmCadImportXmlDBTest, ACancelledDialogChangesNothing) {
  auto j = abrir(std::nullopt);
  EXPECT_EQ(j->fecharSePedido(), ModalResult::None);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(numero(), "70");
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(FrmCadImportXmlDBTest, AFileThatIsNoNoteRaisesTheReadersMessageAndStoresNothing) {
  struct Caso {
    const char* nome;
    std::string conteudo;
  } casos[] = {
      {"pedido.xml", "<pedido/>"},
      {"cortada.xml", NotaXml{}.xml().substr(0, 900)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto arquivo = pasta.path() / c.nome;
    std::ofstream(arquivo, std::ios::binary) << c.conteudo;
    FrmCadImportXmlDB j(*fctx, ui);
    j.FormCreate();
    ui.answers.push_back(arquivo.string());
    EXPECT_THROW(j.butnAbrirXMLClick(), std::exception);
    EXPECT_EQ(ui.busy, 0);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(numero(), "70");
  }
}

TEST_F(FrmCadImportXmlDBTest, AnEntityInTheFileIsNeverExpandedIntoTheRecordedNote) {
  NotaXml n;
  n.infCpl = "antes &x; depois";
  const auto arquivo = pasta.path() / "entidade.xml";
  // The declaration gives way to a document type naming a local file.
  std::ofstream(arquivo, std::ios::binary) << "<!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                           << n.xml().substr(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size());
  FrmCadImportXmlDB j(*fctx, ui);
  j.FormCreate();
  ui.answers.push_back(arquivo.string());
  try {
    j.butnAbrirXMLClick();
  } catch (const std::exception&) {
    // Refusing the file is as good as reading it without the entity.
  }
  EXPECT_EQ(scalar("select count(*) from nfe_dados where IA_INFCPL like '%root:%'"), "0");
  EXPECT_EQ(ui.busy, 0);
}

TEST_F(FrmCadImportXmlDBTest, OnlyAnAuthorisedNfceIsRecordedAndItKeepsItsProtocol) {
  const std::string semProtocolo = "Esta NFC-e não tem protocolo de autorização: não pode ser registrada como autorizada.";
  NotaXml nfce;
  NotaXml sem = nfce;
  sem.protocolo = false;
  NotaXml nfe = nfce;
  nfe.modelo = 55;
  nfe.tpImp = 1;
  NotaXml denegada = nfce;
  denegada.nNF = 78;
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::string mensagem;
  } casos[] = {
      {"without protocol", sem.xml(), semProtocolo},
      {"a processed NF-e of model 55", nfe.xml(),
       "Este arquivo é uma NF-e modelo 55: aqui só se registram NFC-e (modelo 65)."},
      {"a protocol of another note",
       std::regex_replace(nfce.xml(), std::regex("<chNFe>[0-9]+</chNFe>"), "<chNFe>" + denegada.chave() + "</chNFe>"),
       semProtocolo},
      {"a protocol that denies the note",
       std::regex_replace(nfce.xml(), std::regex("<cStat>100</cStat>"), "<cStat>110</cStat>"), semProtocolo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    const auto arquivo = pasta.path() / "nota.xml";
    std::ofstream(arquivo, std::ios::binary) << c.conteudo;
    auto j = abrir(arquivo.string());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.mensagem});
    EXPECT_EQ(j->idnfe, 0);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
    EXPECT_EQ(numero(), "70");
  }
  ui.shown.clear();
  const std::string arquivo = autorizada(nfce);
  auto j = abrir(arquivo);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(scalar("select concat(EMITIDA, ' ', PROTOCOLO) from nfe_dados where CHAVENFE = '" + nfce.chave() + "'"),
            "S " + testnota::nProtDe(testsupport::readFile(arquivo)));
}

// The window's component reads the note while the rule checks the file: a note the component
// refuses is refused with the component's text, and the authority never hears of it, although the
// rule alone would have asked (an authentic note whose protocol lost its number).
TEST_F(FrmCadImportXmlDBTest, ANoteTheComponentRefusesIsNeverAskedAboutAtTheAuthority) {
  NotaXml n;
  n.nNF = 81;
  const std::string autorizadaPelaSefaz = testnota::autorizadaPor(sefaz, n);
  const auto arquivo = pasta.path() / "sem-numero.xml";
  std::ofstream(arquivo, std::ios::binary)
      << std::regex_replace(autorizadaPelaSefaz, std::regex("<nProt>[0-9]*</nProt>"), "<nProt></nProt>");
  const size_t antes = sefaz.requests().size();
  auto j = abrir(arquivo.string());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{
                               "Esta NFC-e não tem protocolo de autorização: não pode ser registrada como autorizada."});
  EXPECT_EQ(sefaz.requests().size(), antes);
  EXPECT_EQ(j->idnfe, 0);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "0");
  // The same note as the authority keeps it is recorded afterwards, after one query.
  ui.shown.clear();
  auto boa = abrir(testnota::gravarArquivo(pasta.path(), "boa.xml", autorizadaPelaSefaz));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(sefaz.requests().size(), antes + 1);
  EXPECT_GT(boa->idnfe, 0);
}

TEST_F(FrmCadImportXmlDBTest, ANoteWhoseElementsCarryAPrefixIsRecordedAsAnyOther) {
  NotaXml n;
  const std::string prefixada =
      std::regex_replace(std::regex_replace(n.xml(), std::regex("<(/?)([A-Za-z])"), "<$1nfe:$2"),
                         std::regex("xmlns="), "xmlns:nfe=");
  const auto arquivo = pasta.path() / "prefixada.xml";
  const std::string assinada = testnota::autorizar(prefixada);
  const std::string nProt = sefaz.authorise(n.chave(), testnota::digestDe(assinada));
  const std::string xml = std::regex_replace(assinada, std::regex("<nfe:nProt>[0-9]*<"), "<nfe:nProt>" + nProt + "<");
  std::ofstream(arquivo, std::ios::binary) << xml;
  abrir(arquivo.string());
  EXPECT_EQ(scalar("select concat(CHAVENFE, ' ', NUMERO) from nfe_dados"), n.chave() + " 77");
  EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "1");
}

TEST_F(FrmCadImportXmlDBTest, ANoteChangedAfterSigningOrSignedAgainIsRefusedAndNothingIsRecorded) {
  NotaXml n;
  n.itens[0].qCom = "2.0000";
  n.itens[0].vUnCom = "10.0000000000";
  n.itens[0].vProd = n.vProd = n.vNF = "20.00";
  const std::string autorizada = testnota::xmlAutorizado(n);
  const std::string digVal = std::regex_replace(autorizada, std::regex(".*<digVal>([^<]*)</digVal>.*"), "$1");
  // 2 units of 10,00 made 0,2 for 2,00 in every place the note says them.
  const auto baratear = [](std::string xml) {
    for (const auto& [de, para] : {std::pair<std::string, std::string>{"2.0000<", "0.2000<"}, {"20.00<", "2.00<"}})
      xml = std::regex_replace(xml, std::regex(de), para);
    return xml;
  };
  NotaXml semProtocolo = n;
  semProtocolo.protocolo = false;
  struct Caso {
    const char* nome;
    std::string conteudo;
  } casos[] = {
      {"values changed, the signature's digest left", baratear(autorizada)},
      {"changed and signed again with a valid certificate, the protocol's digVal left",
       std::regex_replace(testnota::autorizar(baratear(n.xml())), std::regex("<digVal>[^<]*<"),
                          "<digVal>" + digVal + "<")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    auto j = abrir(testnota::gravarArquivo(pasta.path(), "alterada.xml", c.conteudo));
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"A assinatura do XML não confere: o arquivo foi alterado depois de assinado."});
    EXPECT_EQ(j->idnfe, 0);
    EXPECT_EQ(j->fecharSePedido(), ModalResult::None);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
    EXPECT_EQ(numero(), "70");
  }
  ui.shown.clear();
  abrir(testnota::gravarArquivo(pasta.path(), "intacta.xml", testnota::autorizadaPor(sefaz, n)));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(scalar("select concat(EMITIDA, ' ', round(VALOR_NF, 2)) from nfe_dados"), "S 20.00");
}

// The forgery a till could make of an authorised sale: the note cut from 20,00 to 1,52, signed again
// and its protocol's digVal set to the new digest. Each guard alone refuses it with its own text,
// nothing recorded and the last number left; the untouched note is recorded.
TEST_F(FrmCadImportXmlDBTest, OnlyTheIssuersNoteThatTheAuthorityConfirmsIsRecorded) {
  const std::string naoConfiavel = "O certificado que assinou o XML não é de uma autoridade confiável: ";
  const std::string deOutro = "O XML foi assinado por um certificado que não é do emitente 11222333000181.";
  using Fault = testsupport::FakeSefaz::Fault;
  using Service = testsupport::FakeSefaz::Service;
  enum class Autoridade {
    Confirma,      // a stand-in that confirms the file's key and digest, whatever it is asked
    NaoConhece,    // never authorised the key: 217
    OutraVersao,   // authorised the key with another digest
    SemResposta,   // the connection dropped before the answer
  };
  struct Caso {
    const char* nome;
    const char* pfx;
    std::string cnpj;  // the note's issuer
    Autoridade autoridade;
    std::string mensagem;  // empty: the message starts with `inicio` and ends with `fim`
    std::string inicio, fim;
  } casos[] = {
      {"signed with the company's name and CNPJ by another authority", "outraac.pfx", "11222333000181",
       Autoridade::Confirma, naoConfiavel + "a autoridade que o emitiu não está entre as confiáveis.", "", ""},
      {"signed with a person's certificate", "pessoa.pfx", "11222333000181", Autoridade::Confirma, deOutro, "", ""},
      {"another issuer's note signed by that issuer", "outro_emitente.pfx", "11444777000161", Autoridade::Confirma,
       "documento de outro emitente (CNPJ 11444777000161)", "", ""},
      {"signed with a certificate expired before the note", "vencido.pfx", "11222333000181", Autoridade::Confirma,
       naoConfiavel + "o certificado estava vencido na data de emissão da nota.", "", ""},
      {"a key the authority never authorised", "empresa.pfx", "11222333000181", Autoridade::NaoConhece,
       "A SEFAZ não confirma esta nota: 217 - Rejeicao: NF-e nao consta na base de dados da SEFAZ.", "", ""},
      {"another version of the key authorised", "empresa.pfx", "11222333000181", Autoridade::OutraVersao,
       "A SEFAZ guarda outro conteúdo para a chave 35240511222333000181650010000000861123456782: este arquivo foi "
       "alterado ou assinado de novo; nada foi registrado.", "", ""},
      {"the authority out of reach", "empresa.pfx", "11222333000181", Autoridade::SemResposta, "",
       "Não foi possível consultar a SEFAZ: ", ". A nota não foi resgatada."},
  };
  int nNF = 80;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    NotaXml n;
    n.nNF = ++nNF;  // a key of its own: the authority's memory of one case is not another's
    n.CNPJ = c.cnpj;
    n.itens[0].qCom = "2.0000";
    n.itens[0].vUnCom = "0.7600000000";
    n.itens[0].vProd = n.vProd = n.vNF = "1.52";
    const std::string xml = testnota::autorizar(n.xml(), c.pfx);
    const std::string digest = testnota::digestDe(xml);
    if (c.autoridade == Autoridade::Confirma) sefaz.authorise(n.chave(), digest);
    if (c.autoridade == Autoridade::OutraVersao) sefaz.authorise(n.chave(), testnota::digestDe(testnota::xmlAutorizado(NotaXml{})));
    if (c.autoridade == Autoridade::SemResposta) sefaz.inject(Fault::dropReply, Service::query);
    const size_t consultas = sefaz.requests().size();
    auto j = abrir(testnota::gravarArquivo(pasta.path(), "resgatada.xml", xml));
    ASSERT_EQ(ui.messages().size(), 1u);
    const std::string m = ui.messages().front();
    if (!c.mensagem.empty()) {
      EXPECT_EQ(m, c.mensagem);
    } else {
      EXPECT_EQ(m.rfind(c.inicio, 0), 0u) << m;
      EXPECT_GT(m.size(), c.inicio.size() + c.fim.size()) << m;
      EXPECT_EQ(m.substr(m.size() - std::min(m.size(), c.fim.size())), c.fim) << m;
    }
    // A file whose certificate is refused never reaches the authority.
    const bool perguntou = sefaz.requests().size() > consultas;
    EXPECT_EQ(perguntou, c.autoridade != Autoridade::Confirma);
    EXPECT_EQ(j->idnfe, 0);
    EXPECT_EQ(j->fecharSePedido(), ModalResult::None);
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
    EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
    EXPECT_EQ(numero(), "70");
    EXPECT_EQ(ui.busy, 0);
  }
  EXPECT_EQ(sefaz.pendingFaults(), 0u);
  // The note as the till sent it, the authority knowing it: recorded, with the authority asked.
  ui.shown.clear();
  NotaXml n;
  n.nNF = 95;
  const size_t antes = sefaz.requests().size();
  auto j = abrir(autorizada(n));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_GT(sefaz.requests().size(), antes);
  EXPECT_GT(j->idnfe, 0);
  EXPECT_EQ(scalar("select concat(EMITIDA, ' ', CHAVENFE) from nfe_dados"), "S " + n.chave());
  EXPECT_EQ(numero(), "95");
}

namespace {

std::string sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace

TEST_F(FrmCadImportXmlDBTest, TheRescuedFileIsArchivedByteForByteWithTheRowItRecords) {
  // The settings file's defaults, which save no file: the archive keeps the document all the same.
  NotaXml n;
  n.nNF = 77;
  const std::string arquivo = autorizada(n);
  const std::string bytes = testsupport::readFile(arquivo);
  auto j = abrir(arquivo);
  ASSERT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
  ASSERT_GT(j->idnfe, 0);
  // The file byte for byte: its authorisation is the one the authority's query answered (the same
  // key, digest and protocol), though the query wrote its reply in other words.
  const auto guardada = frontend::arquivo::lerAutorizada(*db, n.chave());
  ASSERT_TRUE(guardada);
  EXPECT_EQ(*guardada, bytes);
  EXPECT_EQ(guardada->find("<verAplic>SP_NFE_PL009_V4</verAplic>"), std::string::npos) << *guardada;
  EXPECT_EQ(scalar("select concat(NFE_DADOS_ID, ' ', CHAVE, ' ', TIPO, ' ', PROTOCOLO, ' ', SHA256, ' ', TAMANHO) "
                   "from nfe_xml"),
            std::to_string(j->idnfe) + " " + n.chave() + " autorizada " + testnota::nProtDe(bytes) + " " +
                sha256(*guardada) + " " + std::to_string(guardada->size()));
  EXPECT_EQ(scalar("select DIGEST_VALUE from nfe_xml"), testnota::digestDe(bytes));

  // Rescued again: the row is there, nothing more is stored.
  abrir(arquivo);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"essa NFC-e já existe no sistema"});
  EXPECT_EQ(scalar("select count(*) from nfe_xml"), "1");
}

TEST_F(FrmCadImportXmlDBTest, AKeyWhoseArchiveHoldsAnotherAuthorisedDocumentIsRefusedAndNothingIsRecorded) {
  NotaXml n;
  n.nNF = 77;
  const std::string arquivo = autorizada(n);
  // Another document already archived as the key's authorised one (its row since deleted).
  frontend::arquivo::Documento outro;
  outro.chave = n.chave();
  outro.tipo = frontend::arquivo::Tipo::Autorizada;
  outro.protocolo = "135240000099999";
  outro.xml = testsupport::readFile(arquivo) + "\n";
  outro.digestValue = frontend::arquivo::digestDoDocumento(outro.xml);
  ASSERT_EQ(frontend::arquivo::guardar(*db, outro).guarda, frontend::arquivo::Guarda::Nova);

  auto j = abrir(arquivo);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"A NFC-e de chave " + n.chave() +
                                                    " já tem outro XML autorizado guardado no banco de dados; este "
                                                    "arquivo não foi registrado."});
  EXPECT_EQ(j->idnfe, 0);
  EXPECT_EQ(j->fecharSePedido(), ModalResult::None);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_EQ(scalar("select count(*) from nfe_produto_nota"), "0");
  EXPECT_EQ(numero(), "70");
  EXPECT_EQ(scalar("select concat(count(*), ' ', max(PROTOCOLO)) from nfe_xml"), "1 135240000099999");
}

namespace {

// Every column of a sale's rows (its note, items, payments, receivables and stock movements) but
// the rows' own ids and the links between them, as text: what a restore loses and a recovery
// writes again.
std::string vendaInteira(DmDb& db, long long id) {
  const std::string i = std::to_string(id);
  std::string out;
  for (const std::string& sql :
       {"select * from nfe_dados where NFE_DADOS_ID = " + i,
        "select * from nfe_produto_nota where NFE_DADOS_ID = " + i + " order by NFE_PRODUTO_NOTA_ID",
        "select * from nfe_pagamento where NFE_DADOS_ID = " + i + " order by NFE_PAGAMENTO_ID",
        "select * from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " + i + " order by FINANCEIRO_ID",
        "select m.* from movimento_estoque m join nfe_produto_nota p on m.ORIGEM = 'NFE_PRODUT' and m.ORIGEM_ID = "
        "p.NFE_PRODUTO_NOTA_ID where p.NFE_DADOS_ID = " + i + " order by m.MOVIMENTO_ESTOQUE_ID"}) {
    QSqlQuery q = db.session().query(sql);
    int linhas = 0;
    while (q.next()) {
      ++linhas;
      const QSqlRecord r = q.record();
      for (int c = 0; c < r.count(); ++c) {
        const std::string nome = r.fieldName(c).toUpper().toStdString();
        if (nome == "NFE_DADOS_ID" || nome == "NFE_PRODUTO_NOTA_ID" || nome == "NFE_PAGAMENTO_ID" ||
            nome == "FINANCEIRO_ID" || nome == "MOVIMENTO_ESTOQUE_ID" || nome == "ORIGEM_ID" || nome == "NOTA_ID")
          continue;
        out += nome + "=" + (q.value(c).isNull() ? std::string("NULL") : q.value(c).toString().toStdString()) + "|";
      }
      out += "\n";
    }
    out += "(" + std::to_string(linhas) + ")\n";
  }
  return out;
}

// The sale's rows gone as a restore of an older daily file leaves them, the archive kept.
void perderVenda(DmDb& db, long long id) {
  const std::string i = std::to_string(id);
  db.executarSql("delete m from movimento_estoque m join nfe_produto_nota p on m.ORIGEM = 'NFE_PRODUT' and "
                 "m.ORIGEM_ID = p.NFE_PRODUTO_NOTA_ID where p.NFE_DADOS_ID = " + i);
  db.executarSql("delete from financeiro where ORIGEM = 'NFSE' and ORIGEM_ID = " + i);
  for (const char* t : {"nfe_pagamento", "nfe_produto_nota", "nfe_dados"})
    db.executarSql(std::string("delete from ") + t + " where NFE_DADOS_ID = " + i);
  db.executarSql("update nfe_info set NUMERO = 70 where MODELO = 65");
}

}  // namespace

// A sale whose rows were lost to a restore while the archive kept its authorised row: its file,
// rescued, is recognised as the note's own when the archive's row holds the very bytes the rule
// accepts, or other bytes of the same key, protocol and digest. The sale is then recorded whole,
// its rows as they were first written, and the archive's row, kept as it is, names it. A row of
// another protocol or digest refuses it, and nothing is recorded.
TEST_F(FrmCadImportXmlDBTest, ALostSalesOwnArchivedDocumentIsRecognisedAndAnotherIsRefused) {
  const struct {
    const char* nome;
    std::string protocolo;  // the archive row's PROTOCOLO ("" keeps it)
    std::string digest;     // its DIGEST_VALUE ("" keeps it)
    bool outrosBytes;       // its bytes another copy of the document
    bool aceita;
  } casos[] = {
      {"the very bytes", "", "", false, true},
      {"other bytes of the same protocol and digest", "", "", true, true},
      {"another protocol", "135240000099999", "", true, false},
      {"another digest", "", "b3V0cm8gcmVzdW1v", true, false},
  };
  int nNF = 80;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NotaXml n;
    n.nNF = ++nNF;
    n.itens = {ItemXml{}, ItemXml{}};
    const std::string arquivo = autorizada(n);
    auto primeira = abrir(arquivo);
    ASSERT_GT(primeira->idnfe, 0) << testing::PrintToString(ui.messages());
    const long long id = primeira->idnfe;
    const std::string comoGravada = vendaInteira(*db, id);
    perderVenda(*db, id);
    // The archive's row as the case has it, naming the lost note.
    std::string sets;
    if (c.outrosBytes) {
      const std::string xml = *frontend::arquivo::lerAutorizada(*db, n.chave()) + "\n";
      db->executarSql("update nfe_xml set XML = ?, SHA256 = sha2(?, 256), TAMANHO = ? where CHAVE_UNICA = ?",
                      {QByteArray::fromStdString(platform::gzipComprimir(xml)), QString::fromStdString(xml),
                       static_cast<qlonglong>(xml.size()), QString::fromStdString("P|" + n.chave())});
    }
    if (!c.protocolo.empty())
      db->executarSql("update nfe_xml set PROTOCOLO = ? where CHAVE_UNICA = ?",
                      {QString::fromStdString(c.protocolo), QString::fromStdString("P|" + n.chave())});
    if (!c.digest.empty())
      db->executarSql("update nfe_xml set DIGEST_VALUE = ? where CHAVE_UNICA = ?",
                      {QString::fromStdString(c.digest), QString::fromStdString("P|" + n.chave())});
    const std::string linhaDoArquivo =
        "select concat(NFE_XML_ID, ' ', SHA256, ' ', PROTOCOLO, ' ', DIGEST_VALUE) from nfe_xml where CHAVE_UNICA = 'P|" +
        n.chave() + "'";
    const std::string arquivoAntes = scalar(linhaDoArquivo);
    ui.shown.clear();

    auto j = abrir(arquivo);
    EXPECT_EQ(scalar(linhaDoArquivo), arquivoAntes);
    EXPECT_EQ(scalar("select count(*) from nfe_xml where CHAVE = '" + n.chave() + "' and TIPO = 'autorizada'"), "1");
    if (!c.aceita) {
      EXPECT_EQ(ui.messages(), std::vector<std::string>{"A NFC-e de chave " + n.chave() +
                                                        " já tem outro XML autorizado guardado no banco de dados; "
                                                        "este arquivo não foi registrado."});
      EXPECT_EQ(j->idnfe, 0);
      EXPECT_EQ(scalar("select count(*) from nfe_dados where CHAVENFE = '" + n.chave() + "'"), "0");
      continue;
    }
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
    ASSERT_GT(j->idnfe, 0);
    EXPECT_EQ(vendaInteira(*db, j->idnfe), comoGravada);
    EXPECT_EQ(scalar("select NFE_DADOS_ID from nfe_xml where CHAVE_UNICA = 'P|" + n.chave() + "'"),
              std::to_string(j->idnfe));
  }
}

