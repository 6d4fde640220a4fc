// Sending against the fake authority that keeps state, whose answer is lost or
// spoilt after it has authorised: every doubtful answer is settled by the
// protocol query, the same signed note is sent again only when the authority
// does not know it, and an outcome the query cannot settle is its own error
// carrying the keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_nfe_envio_incerto.h"
#include "tests/fiscal/webservices/services/envio_sefaz.h"
#include "tests/support/sefaz_checks.h"

namespace fiscal::webservices::testes {
namespace {

namespace fs = std::filesystem;
using testsupport::FakeSefaz;
using Fault = FakeSefaz::Fault;
using Service = FakeSefaz::Service;

class EnvioDuvidoso : public EnvioContraSefaz {
protected:
  void SetUp() override {
    EnvioContraSefaz::SetUp();
    FakeSefaz::Reply autoridade;
    autoridade.authority = true;
    sefaz.script("/ws", {autoridade});
  }

  // A reply held past the time-out costs the whole time-out: a case that holds one sends with a
  // shorter one, which still covers a new connection's TLS handshake on a loaded machine (the
  // protocol query after the held batch opens one); the others keep the fixture's, which no load
  // reaches.
  void TempoLimite(const std::vector<std::pair<Fault, Service>> &falhas) {
    bool segura = false;
    for (const auto &f : falhas)
      segura = segura || f.first == Fault::holdReply;
    dynamic_cast<DFeSSLComponente &>(nfe.SSL()).SSL().TimeOut = segura ? 20000 : 120000;
  }

  // A note of the test company numbered nNF, signed, alone in the batch.
  NotaFiscal &Assinada(int nNF) {
    nfe.NotasFiscais().Clear();
    NotaFiscal &n = Nota(nNF);
    nfe.NotasFiscais().Assinar();
    return n;
  }

  // The keys the batches carried, one entry per batch.
  std::vector<std::string> ChavesEnviadas() const {
    std::vector<std::string> chaves;
    for (const auto &p : sefaz.requests())
      if (p.checks.root == "enviNFe")
        for (const auto &item : p.checks.items)
          chaves.push_back(item.at("chNFe"));
    return chaves;
  }

  // Whether the note's file (written signed when it was signed) holds a
  // processed note.
  static bool Processada(NotaFiscal &n) {
    const std::string arquivo = n.CalcularNomeArquivoCompleto();
    return fs::exists(arquivo) &&
           testsupport::readFile(arquivo).find("<nfeProc") != std::string::npos;
  }

  static std::string Motivo(const std::function<void()> &enviar,
                            std::vector<std::string> *chaves = nullptr) {
    try {
      enviar();
    } catch (const EFyxoNFeEnvioIncerto &e) {
      if (chaves)
        *chaves = e.Chaves;
      return e.Motivo;
    } catch (const std::exception &e) {
      return std::string("(outro erro) ") + e.what();
    }
    return "(nada lançado)";
  }
};

struct CasoAssentado {
  const char *nome;
  bool sincrono;
  std::vector<std::pair<Fault, Service>> falhas;
  int envios; // batches that carried the note, without the transport's own resend
};

TEST_F(EnvioDuvidoso,
       EveryDoubtfulAnswerEndsInOneAuthorisationFiledWithTheAuthorisedDigest) {
  const CasoAssentado casos[] = {
      {"reply dropped, synchronous", true, {{Fault::dropReply, Service::batch}}, 1},
      {"reply dropped, asynchronous", false, {{Fault::dropReply, Service::batch}}, 1},
      {"reply held past the time-out", true, {{Fault::holdReply, Service::batch}}, 1},
      {"HTTP 500, synchronous", true, {{Fault::http500, Service::batch}}, 1},
      {"HTTP 500, asynchronous", false, {{Fault::http500, Service::batch}}, 1},
      {"a cut SOAP answer", true, {{Fault::cutSoap, Service::batch}}, 1},
      {"an unreadable body, asynchronous", false, {{Fault::unreadableBody, Service::batch}}, 1},
      {"another key's protocol", true, {{Fault::otherKeysProtocol, Service::batch}}, 1},
      {"the receipt query lost", false, {{Fault::dropReply, Service::receipt}}, 1},
      {"the receipt naming another key", false, {{Fault::otherKeysProtocol, Service::receipt}}, 1},
      // The query lags once: the same note goes again, the authority answers
      // 204 and the next query finds it.
      {"reply dropped and the query lagging, synchronous", true,
       {{Fault::dropReply, Service::batch}, {Fault::lagging, Service::query}}, 2},
      {"reply dropped and the query lagging, asynchronous", false,
       {{Fault::dropReply, Service::batch}, {Fault::lagging, Service::query}}, 2},
  };
  int nNF = 10;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    NotaFiscal &n = Assinada(++nNF);
    const std::string chave = n.NumID();
    const std::string digest = n.NFe().signature.DigestValue;
    const size_t antes = sefaz.authorisations().size();
    TempoLimite(c.falhas);
    for (const auto &[falha, servico] : c.falhas)
      sefaz.inject(falha, servico);

    EXPECT_TRUE(ws().Envia("1", c.sincrono, false));

    const auto autorizacoes = sefaz.authorisations();
    ASSERT_EQ(autorizacoes.size(), antes + 1);
    EXPECT_EQ(autorizacoes.back().key, chave);
    // The transport sends once more by itself when a kept-alive connection
    // closes without an answer.
    EXPECT_GE(sefaz.sends(chave), c.envios);
    EXPECT_LE(sefaz.sends(chave), c.envios + 1);
    // Never a new key: every batch carried this note's.
    for (const auto &enviada : ChavesEnviadas()) {
      if (enviada.substr(25, 9) == chave.substr(25, 9)) {
        EXPECT_EQ(enviada, chave);
      }
    }
    EXPECT_TRUE(n.Confirmada());
    EXPECT_EQ(n.NFe().procNFe.chNFe, chave);
    EXPECT_EQ(n.NFe().procNFe.nProt, autorizacoes.back().nProt);
    EXPECT_EQ(n.NFe().procNFe.digVal, digest);
    const std::string arquivo = n.CalcularNomeArquivoCompleto();
    ASSERT_TRUE(fs::exists(arquivo));
    const std::string salvo = testsupport::readFile(arquivo);
    EXPECT_EQ(testsupport::validateAgainst(salvo, schemas() + "/procNFe_v4.00.xsd"),
              std::vector<std::string>{});
    EXPECT_NE(salvo.find("<digVal>" + digest + "</digVal>"), std::string::npos);
    EXPECT_NE(salvo.find("<nProt>" + autorizacoes.back().nProt + "</nProt>"),
              std::string::npos);
    EXPECT_TRUE(AssinaturaConfere(arquivo));
  }
}

TEST_F(EnvioDuvidoso, AnNFCeWhoseAnswerIsLostIsAuthorisedOnceThroughTheComponentsSend) {
  NotaFiscal &n = NFCe();
  sefaz.inject(Fault::http500, Service::batch);
  EXPECT_TRUE(nfe.Enviar("1", false, true));
  ASSERT_EQ(sefaz.authorisations().size(), 1u);
  EXPECT_EQ(n.NFe().procNFe.nProt, sefaz.authorisations()[0].nProt);
  const std::string salvo = testsupport::readFile(n.CalcularNomeArquivoCompleto());
  EXPECT_EQ(testsupport::validateAgainst(salvo, schemas() + "/procNFe_v4.00.xsd"),
            std::vector<std::string>{});
  EXPECT_NE(salvo.find("<digVal>" + n.NFe().signature.DigestValue + "</digVal>"), std::string::npos);
}

TEST_F(EnvioDuvidoso, ANoteTheAuthorityAlreadyHoldsIsSettledByTheQueryOfItsOwnKey) {
  NotaFiscal &n = Assinada(30);
  const std::string nProt = sefaz.authorise(n.NumID(), n.NFe().signature.DigestValue);
  EXPECT_TRUE(ws().Envia("1", true, false));
  EXPECT_TRUE(n.Confirmada());
  EXPECT_EQ(n.NFe().procNFe.nProt, nProt);
  EXPECT_TRUE(fs::exists(n.CalcularNomeArquivoCompleto()));
  EXPECT_EQ(sefaz.authorisations().size(), 1u);
}

TEST_F(EnvioDuvidoso, ANumberHeldByAnotherKeyIsARefusalNamingThatKey) {
  NotaFiscal &n = Assinada(31);
  const std::string outra = n.NumID().substr(0, 35) + "99999999" + "0";
  sefaz.authorise(outra, "b3V0cmEgbm90YQ==");
  std::string recusa;
  try {
    ws().Envia("1", true, false);
    ADD_FAILURE() << "sem erro";
  } catch (const EFyxoNFeEnvioIncerto &e) {
    ADD_FAILURE() << e.what();
  } catch (const EFyxoDFeException &e) {
    recusa = e.what();
  }
  EXPECT_NE(recusa.find("Duplicidade de NF-e com diferenca na Chave de Acesso [chNFe:" + outra + "]"),
            std::string::npos)
      << recusa;
  EXPECT_EQ(n.cStat(), 539);
  EXPECT_EQ(n.Msg(), recusa);
  EXPECT_FALSE(n.Confirmada());
  EXPECT_FALSE(Processada(n));
  // Refused after the query said it does not know this key; nothing sent again.
  EXPECT_EQ(sefaz.sends(n.NumID()), 1);
}

TEST_F(EnvioDuvidoso, AnOutcomeTheQueryCannotSettleIsUnknownAndCarriesTheKey) {
  struct Caso {
    const char *nome;
    bool sincrono;
    std::vector<std::pair<Fault, Service>> falhas;
    std::string motivo; // its end
  } casos[] = {
      {"the query down too", true,
       {{Fault::dropReply, Service::batch}, {Fault::http500, Service::query}},
       "; consulta do protocolo: Erro HTTP 500"},
      {"an unreadable answer and an unreadable query", false,
       {{Fault::unreadableBody, Service::batch}, {Fault::unreadableBody, Service::query}},
       "Resposta do webservice ilegível: Proxy Error: upstream connect error or "
       "disconnect/reset before headers. reset reason: connection termination; "
       "consulta do protocolo: Resposta do webservice ilegível: Proxy Error: "
       "upstream connect error or disconnect/reset before headers. reset "
       "reason: connection termination"},
      {"still doubtful after the second send", true,
       {{Fault::http500, Service::batch},
        {Fault::lagging, Service::query},
        {Fault::http500, Service::batch},
        {Fault::lagging, Service::query}},
       "Erro HTTP 500"},
  };
  int nNF = 40;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    NotaFiscal &n = Assinada(++nNF);
    for (const auto &[falha, servico] : c.falhas)
      sefaz.inject(falha, servico);
    std::vector<std::string> chaves;
    const std::string motivo =
        Motivo([&] { ws().Envia("1", c.sincrono, false); }, &chaves);
    ASSERT_GE(motivo.size(), c.motivo.size()) << motivo;
    EXPECT_EQ(motivo.substr(motivo.size() - c.motivo.size()), c.motivo);
    EXPECT_NE(motivo.front(), ';') << motivo;
    EXPECT_EQ(chaves, std::vector<std::string>{n.NumID()});
    EXPECT_FALSE(n.Confirmada());
    EXPECT_TRUE(n.NFe().procNFe.nProt.empty());
    EXPECT_FALSE(Processada(n));
    EXPECT_LE(sefaz.sends(n.NumID()), 2);
  }
}

TEST_F(EnvioDuvidoso, AProtocolOfAnotherVersionOfTheKeyIsNeverFiledAsThisNote) {
  NotaFiscal &n = Assinada(50);
  sefaz.authorise(n.NumID(), "b3V0cmEgdmVyc2FvIGRhIG5vdGE=");
  const std::string motivo = Motivo([&] { ws().Envia("1", true, false); });
  EXPECT_NE(motivo.find("O arquivo da nota não corresponde ao autorizado pela SEFAZ"), std::string::npos)
      << motivo;
  EXPECT_FALSE(n.Confirmada());
  EXPECT_FALSE(Processada(n));
}

TEST_F(EnvioDuvidoso, PollingThatGivesUpNamesTheReceiptAndTheQueriesMade) {
  nfe.Configuracoes().WebServices().setTentativas(2);
  NotaFiscal &n = Assinada(60);
  for (int i = 0; i < 3; ++i)
    sefaz.inject(Fault::lagging, Service::receipt);
  // The authority has not finished the batch: its query does not know the note
  // yet, and a batch still in process is not sent again.
  sefaz.inject(Fault::lagging, Service::query);
  std::vector<std::string> chaves;
  const std::string motivo = Motivo([&] { ws().Envia("1", false, false); }, &chaves);
  EXPECT_EQ(motivo, "Lote " + sefaz.authorisations().at(0).nRec +
                        " ainda em processamento após 3 consultas");
  EXPECT_EQ(chaves, std::vector<std::string>{n.NumID()});
  EXPECT_EQ(sefaz.sends(n.NumID()), 1);
}

TEST_F(EnvioDuvidoso, AnUnreadableAnswerIsToldByItsFirst300Characters) {
  NotaFiscal &n = Assinada(70);
  const std::string bruta = std::string(290, '#') + "ação" + std::string(100, '!');
  sefaz.script("/ws", {FakeSefaz::Reply{200, {}, bruta}, FakeSefaz::Reply{503, {}, "indisponível"}});
  const std::string motivo = Motivo([&] { ws().Envia("1", true, false); });
  EXPECT_EQ(motivo, "Resposta do webservice ilegível: " + std::string(290, '#') + "ação" +
                        std::string(6, '!') + "; consulta do protocolo: Erro HTTP 503");
  EXPECT_FALSE(n.Confirmada());
}

TEST_F(EnvioDuvidoso, AnAuthorisedNoteWhoseFileCannotBeWrittenIsStillAuthorised) {
  testsupport::writeFile(raiz / "bloqueio", "x");
  struct Aviso : AvisoCopias {
    std::vector<std::filesystem::path> falhas;
    void CopiaGravada(const std::filesystem::path &) override {}
    void CopiaNaoGravada(const std::filesystem::path &a, const std::error_code &, const std::string &) override {
      falhas.push_back(a);
    }
  } aviso;
  nfe.SetAviso(&aviso);
  for (const bool sincrono : {true, false}) {
    SCOPED_TRACE(sincrono ? "synchronous" : "asynchronous");
    nfe.Configuracoes().Arquivos().setPathNFe((raiz / "notas").string());
    NotaFiscal &n = Assinada(sincrono ? 80 : 81);
    // Signed and filed; then a file where the notes' folder should be: no
    // folder can be made there for the processed note.
    nfe.Configuracoes().Arquivos().setPathNFe((raiz / "bloqueio" / "notas").string());
    sefaz.inject(Fault::dropReply, Service::batch);
    EXPECT_TRUE(ws().Envia("1", sincrono, false));
    EXPECT_TRUE(n.Confirmada());
    EXPECT_EQ(n.NFe().procNFe.nProt, sefaz.authorisations().back().nProt);
    EXPECT_NE(n.XMLOriginal().find("<nfeProc"), std::string::npos);
    // Told, not raised: the processed note's copy in the blocked folder (by the send and, where
    // the reply was lost, by the query that found the authorisation).
    ASSERT_FALSE(aviso.falhas.empty());
    for (const auto &f : aviso.falhas) EXPECT_EQ(f, n.CalcularNomeArquivoCompleto());
    aviso.falhas.clear();
  }
}

} // namespace
} // namespace fiscal::webservices::testes
