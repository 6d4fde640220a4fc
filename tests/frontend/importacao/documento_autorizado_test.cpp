// The one rule for what becomes the shop's authorised document, with the stateful fake authority
// reachable and out of reach: each forgery a till could make is refused, a file nobody can vouch
// for waits "a conferir", and a file the shop's records vouch for needs no query. The same file
// gives the same verdict through "Resgatar xml" (driven as the operator drives it) and through the
// station import of the login.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "frontend/dados/arquivo_xml.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/documento_autorizado.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"
#include "platform/text.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/importacao/documentos_estacao.h"
#include "tests/frontend/importacao/nota_assinada.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/fake_sefaz.h"

namespace {

namespace da = frontend::documento_autorizado;
namespace ae = frontend::arquivo_estacao;
namespace arq = frontend::arquivo;
using testnota::NotaXml;
using Fault = testsupport::FakeSefaz::Fault;
using Service = testsupport::FakeSefaz::Service;

class DocumentoAutorizadoTest : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_xml"});
    db->executarSql("update emitente set CPF_CNPJ = '11222333000181' where NFE_EMITENTE_ID = 1");
    db->executarSql("update nfe_info set NUMERO = 70 where MODELO = 65");
    testnota::consultarNaAutoridade(*componentes, raiz.path(), sefaz);
  }
  void TearDown() override {
    FiscalFixture::TearDown();
    testsupport::TestDatabase::truncate({"nfe_xml"});
  }

  // "Resgatar xml" of `xml` as the operator does it; the one message it told (empty: none).
  std::string resgatar(const std::string& xml) {
    ui.shown.clear();
    auto j = std::make_unique<FrmCadImportXmlDB>(*fctx, ui);
    j->FormCreate();
    ui.answers.push_back(testnota::gravarArquivo(pasta.path(), "resgate.xml", xml));
    j->butnAbrirXMLClick();
    const auto m = ui.messages();
    return m.empty() ? std::string() : m.front();
  }

  testsupport::FakeSefaz sefaz{sefazteste::configuracao()};
  testsupport::TempDir pasta;
};

TEST_F(DocumentoAutorizadoTest, EachForgeryIsRefusedAFileNobodyVouchesForWaitsAndTheSameVerdictHoldsOnEveryRoad) {
  enum class Esperado { Aceito, AConferir, Recusado };
  struct Caso {
    const char* nome;
    // The file, made for a note of its own number (the authority's memory of one case is not another's).
    std::function<std::string(NotaXml&)> arquivo;
    bool consulta;             // the authority is asked about it
    Esperado online;           // the verdict with the authority reachable
    const char* motivoOnline;  // part of the reason
  };
  const auto autorizada = [this](NotaXml& n) { return testnota::autorizadaPor(sefaz, n); };
  const std::vector<Caso> casos = {
      {"the note as the till sent it", autorizada, true, Esperado::Aceito, ""},
      {"a DTD in front of the authentic note",
       [&](NotaXml& n) {
         const std::string x = autorizada(n);
         return x.substr(0, x.find("?>") + 2) + "<!DOCTYPE nfeProc [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x\"> %p;]>" +
                x.substr(x.find("?>") + 2);
       },
       false, Esperado::Recusado, "DTD"},
      {"another issuer's note",
       [](NotaXml& n) {
         n.CNPJ = "11444777000161";
         return testnota::autorizar(n.xml(), "outro_emitente.pfx");
       },
       false, Esperado::Recusado, "outro emitente"},
      {"a value changed after signing",
       [&](NotaXml& n) { return platform::replaceAll(autorizada(n), "<qCom>2.0000</qCom>", "<qCom>0.2000</qCom>"); },
       false, Esperado::Recusado, "A assinatura do XML não confere"},
      {"signed by a person's certificate", [](NotaXml& n) { return testnota::autorizar(n.xml(), "pessoa.pfx"); },
       false, Esperado::Recusado, "não é do emitente"},
      {"signed by an untrusted authority's certificate",
       [](NotaXml& n) { return testnota::autorizar(n.xml(), "outraac.pfx"); }, false, Esperado::Recusado,
       "autoridade confiável"},
      {"a protocol for another key",
       [&](NotaXml& n) {
         NotaXml outra = n;
         outra.nNF = n.nNF + 500;
         return std::regex_replace(autorizada(n), std::regex("<chNFe>[0-9]+</chNFe>"),
                                   "<chNFe>" + outra.chave() + "</chNFe>");
       },
       false, Esperado::Recusado, "outra chave"},
      {"a protocol with another status",
       [&](NotaXml& n) { return platform::replaceAll(autorizada(n), "<cStat>100</cStat>", "<cStat>110</cStat>"); },
       false, Esperado::Recusado, "cStat 110"},
      // The signed note of a sale the authority refused, wrapped in a protocol nobody gave.
      {"a made-up protocol around a refused note", [](NotaXml& n) { return testnota::xmlAutorizado(n); }, true,
       Esperado::Recusado, "A SEFAZ não confirma esta nota: 217"},
      {"another content signed again under a real key",
       [&](NotaXml& n) {
         autorizada(n);
         NotaXml cortada = n;
         cortada.itens[0].qCom = "0.2000";
         cortada.itens[0].vProd = cortada.vProd = cortada.vNF = "0.30";
         return testnota::xmlAutorizado(cortada);
       },
       true, Esperado::Recusado, "A SEFAZ guarda outro conteúdo para a chave"},
      {"the authentic note with its protocol number changed",
       [&](NotaXml& n) {
         return std::regex_replace(autorizada(n), std::regex("<nProt>[0-9]+</nProt>"), "<nProt>135999999999999</nProt>");
       },
       true, Esperado::Recusado, "e o arquivo traz o protocolo 135999999999999"},
  };
  int nNF = 100;
  for (const bool alcancavel : {true, false}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.nome) + (alcancavel ? " (authority reachable)" : " (authority out of reach)"));
      NotaXml n;
      n.nNF = ++nNF;
      const std::string xml = c.arquivo(n);
      const Esperado esperado = alcancavel || !c.consulta ? c.online : Esperado::AConferir;

      // The rule itself.
      if (!alcancavel && c.consulta) sefaz.inject(Fault::dropReply, Service::query);
      const size_t pedidos = sefaz.requests().size();
      const auto conferencia = ae::conferenciaDaEstacao(*fctx);
      const da::Resultado v = da::conferir(*db, conferencia, xml, conferencia.autoridade.get());
      EXPECT_EQ(sefaz.requests().size() > pedidos, c.consulta);
      EXPECT_EQ(static_cast<int>(v.veredito), static_cast<int>(esperado)) << v.motivo;
      if (esperado == Esperado::Recusado) {
        EXPECT_NE(v.motivo.find(c.motivoOnline), std::string::npos) << v.motivo;
      }
      if (esperado == Esperado::AConferir) {
        EXPECT_EQ(v.motivo.rfind("Não foi possível consultar a SEFAZ: ", 0), 0u) << v.motivo;
      }

      // The station import at login: the same verdict; nothing of a refused or unchecked file stored.
      if (!alcancavel && c.consulta) sefaz.inject(Fault::dropReply, Service::query);
      const std::string arquivo = testnota::gravarArquivo(pasta.path(), n.chave() + "-nfe.xml", xml);
      const ae::ResultadoArquivo r = ae::importarArquivo(*db, ae::conferenciaDaEstacao(*fctx), arquivo);
      const ae::Desfecho desfecho = esperado == Esperado::Recusado    ? ae::Desfecho::Recusado
                                    : esperado == Esperado::AConferir ? ae::Desfecho::AConferir
                                                                      : ae::Desfecho::SemRegistro;
      EXPECT_EQ(static_cast<int>(r.desfecho), static_cast<int>(desfecho)) << r.motivo;
      // A note the authority confirmed is kept without a row, to be recovered.
      EXPECT_EQ(arq::registros(*db, n.chave(), arq::Tipo::Autorizada).size(), esperado == Esperado::Aceito ? 1u : 0u);
      testsupport::TestDatabase::truncate({"nfe_xml"});

      // "Resgatar xml": recorded exactly when accepted.
      if (!alcancavel && c.consulta) sefaz.inject(Fault::dropReply, Service::query);
      const std::string m = resgatar(xml);
      EXPECT_EQ(scalar("select count(*) from nfe_dados where CHAVENFE = '" + n.chave() + "'"),
                esperado == Esperado::Aceito ? "1" : "0")
          << m;
      if (esperado == Esperado::AConferir) {
        EXPECT_NE(m.find(". A nota não foi resgatada."), std::string::npos) << m;
      } else if (esperado == Esperado::Recusado && std::string(c.motivoOnline).rfind("A SEFAZ", 0) == 0) {
        EXPECT_EQ(m, v.motivo);
      }
      // What is recorded carries the authority's protocol.
      if (esperado == Esperado::Aceito) {
        EXPECT_EQ(scalar("select PROTOCOLO from nfe_dados where CHAVENFE = '" + n.chave() + "'"),
                  testnota::nProtDe(xml));
      }
      testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_xml"});
      EXPECT_EQ(sefaz.pendingFaults(), 0u);
    }
  }
}

TEST_F(DocumentoAutorizadoTest, AFileTheShopsRecordsVouchForIsAcceptedWithoutAskingTheAuthority) {
  NotaXml n;
  n.nNF = 300;
  const std::string xml = testnota::autorizadaPor(sefaz, n);
  // The till's records of the sale: its row authorised under the protocol, its signed version filed.
  db->executarSql(
      "insert into nfe_dados (NFE_EMITENTE_ID, NUMERO, MODELO, SERIE, TIPOIMPRESSAO, DATA_EMI, CHAVENFE, EMITIDA, "
      "PROTOCOLO) values (1, 300, 65, 1, 4, '2024-05-10', ?, 'S', ?)",
      {QString::fromStdString(n.chave()), QString::fromStdString(testnota::nProtDe(xml))});
  const long long id = std::stoll(scalar("select max(NFE_DADOS_ID) from nfe_dados"));
  arq::guardar(*db, arq::documentoAssinado(id, testnota::notaAssinada(n)));

  // The authority out of reach: never asked, and the file is taken all the same.
  sefaz.inject(Fault::dropReply, Service::query);
  const size_t pedidos = sefaz.requests().size();
  const ae::ResultadoArquivo r = ae::importarArquivo(
      *db, ae::conferenciaDaEstacao(*fctx), testnota::gravarArquivo(pasta.path(), n.chave() + "-nfe.xml", xml));
  EXPECT_EQ(static_cast<int>(r.desfecho), static_cast<int>(ae::Desfecho::Importado)) << r.motivo;
  EXPECT_EQ(sefaz.requests().size(), pedidos);
  EXPECT_EQ(arq::lerAutorizada(*db, n.chave()), xml);

  // Another protocol number than the row's: no longer vouched for, so the authority must say.
  testsupport::TestDatabase::truncate({"nfe_xml"});
  arq::guardar(*db, arq::documentoAssinado(id, testnota::notaAssinada(n)));
  const std::string outroProtocolo =
      std::regex_replace(xml, std::regex("<nProt>[0-9]+</nProt>"), "<nProt>135999999999999</nProt>");
  const auto conferencia = ae::conferenciaDaEstacao(*fctx);
  const da::Resultado v = da::conferir(*db, conferencia, outroProtocolo, conferencia.autoridade.get());
  EXPECT_EQ(static_cast<int>(v.veredito), static_cast<int>(da::Veredito::AConferir)) << v.motivo;
  EXPECT_EQ(sefaz.pendingFaults(), 0u);
}

// The one matching rule: two authorised notes are the same document when they carry the same key,
// the same digests (the signature's and the authorisation's digVal), the same protocol number, and
// an authorisation of cStat 100 or 150; what each query of the authority answers in its own way
// does not count, and neither do the bytes.
TEST(RegraDoMesmoDocumento, TellsTheSameAuthorisedNoteByKeyDigestProtocolAndStatusNeverByItsBytes) {
  NotaXml n;
  n.nNF = 410;
  const std::string a = testnota::xmlAutorizado(n);
  const std::string digest = testnota::digestDe(a);
  NotaXml outraNota;
  outraNota.nNF = 411;
  const std::string outra = testnota::xmlAutorizado(outraNota);
  const auto trocar = [](std::string s, const std::string& de, const std::string& para) {
    const size_t p = s.find(de);
    if (p == std::string::npos) throw std::runtime_error("sem " + de);
    return s.replace(p, de.size(), para);
  };
  const auto digValDe = [&](const std::string& x, const std::string& novo) {
    return std::regex_replace(x, std::regex("<digVal>[^<]*</digVal>"), "<digVal>" + novo + "</digVal>");
  };
  // Another signature's digest, with digVal following it (another signed version of the key).
  const std::string outroDigest = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  const std::string outraAssinatura = digValDe(trocar(a, "<DigestValue>" + digest, "<DigestValue>" + outroDigest),
                                               outroDigest);
  struct Caso {
    const char* nome;
    std::string b;
    bool mesmo;
  } casos[] = {
      {"the very bytes", a, true},
      {"another reply time", trocar(a, "2024-05-10T10:20:35-03:00", "2026-12-17T09:31:02-03:00"), true},
      {"another xMotivo", trocar(a, "Autorizado o uso da NF-e", "Autorizado o uso da NF-e."), true},
      {"another verAplic", trocar(a, "SP_NFCE_PL_009_V400", "SP-NFCE-2026"), true},
      {"an infProt Id", trocar(a, "<infProt>", "<infProt Id=\"ID135240000012345\">"), true},
      {"white space outside NFe",
       trocar(trocar(trocar(a, "<NFe", "\n  <NFe"), "</NFe>", "</NFe>\r\n  "), "<cStat>", "\n    <cStat>"), true},
      {"the digests written over lines", digValDe(a, digest.substr(0, 10) + "\n" + digest.substr(10)), true},
      {"status 150 beside 100", trocar(a, "<cStat>100</cStat>", "<cStat>150</cStat>"), true},
      {"another protocol number", trocar(a, "135240000012345", "135240000012346"), false},
      {"another digVal than its signature", digValDe(a, outroDigest), false},
      {"another signature of the key", outraAssinatura, false},
      {"another key", outra, false},
      {"a status that authorises nothing", trocar(a, "<cStat>100</cStat>", "<cStat>110</cStat>"), false},
      {"no authorisation", testnota::notaAssinada(n), false},
      {"no XML", "não é XML", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(da::mesmoDocumento(a, c.b), c.mesmo);
    EXPECT_EQ(da::mesmoDocumento(c.b, a), c.mesmo);
  }
  // The authority's answer stands for a document too.
  da::RespostaSefaz s;
  s.cStat = 100;
  s.cStatProtocolo = 100;
  s.chNFe = n.chave();
  s.nProt = "135240000012345";
  s.digVal = digest;
  EXPECT_TRUE(da::mesmaAutorizacao(da::autorizacaoDe(a), da::autorizacaoDe(s)));
  s.nProt = "135240000012346";
  EXPECT_FALSE(da::mesmaAutorizacao(da::autorizacaoDe(a), da::autorizacaoDe(s)));
}

}  // namespace
