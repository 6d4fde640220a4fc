// Sending notes against the fake tax authority: the synchronous, asynchronous
// and zipped batch, the receipt polling on a fixed clock, the single receipt
// query, and the processed notes filed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_nfe_envio_incerto.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/fiscal/webservices/services/envio_sefaz.h"
#include "tests/support/sefaz_checks.h"

namespace fiscal::webservices::testes {
namespace {

namespace fs = std::filesystem;
using Reply = testsupport::FakeSefaz::Reply;

// Runs f and returns the text of the exception it throws. If nothing is thrown it returns a fixed
// phrase, so a comparison with the expected message fails with a readable difference.
std::string mensagem(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "(nada lançado)";
}

// Adds nothing of its own: the note builders, the scripted server, the fixed clock and the
// recorder of waits used below come from the base class.
class EnvioNotas : public EnvioContraSefaz {};

TEST_F(
    EnvioNotas,
    ASynchronousNFCeAuthorisedIsFiledAsAValidProcessedNoteWithItsSignatureIntact) {
  NotaFiscal &n = NFCe();
  // Called without a key and digest, Protocolo leaves placeholders that the fake fills from the
  // request, and the part between {#each} and {/each} is repeated for each note sent.
  sefaz.script(
      "/ws",
      {Resposta(RetEnvi(104, "Lote processado",
                        "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") +
                            "{/each}"))});
  // The true at the end asks for synchronous sending. In ws().Envia, used by the other tests, that
  // flag is the second argument and the third one asks for zipping.
  EXPECT_TRUE(nfe.Enviar("1", false, true));

  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  const auto &c = pedidos[0].checks;
  EXPECT_EQ(c.schema, "enviNFe_v4.00.xsd");
  EXPECT_TRUE(c.schemaValid)
      << (c.schemaErrors.empty() ? "" : c.schemaErrors[0]);
  ASSERT_EQ(c.signatures.size(), 1u);
  EXPECT_TRUE(c.signatures[0].valid);
  EXPECT_FALSE(c.hasHeader);
  EXPECT_EQ(c.bodyElement, "nfeDadosMsg");
  EXPECT_NE(c.message.find("<idLote>1</idLote><indSinc>1</indSinc><NFe"),
            std::string::npos);
  EXPECT_EQ(pedidos[0].header("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/"
            "nfeAutorizacaoLote\"");

  auto &s = ws().Enviar();
  // The service ends with the status of the note's protocol, 100, and not with the 104 that the
  // reply gives for the batch.
  EXPECT_EQ(s.cStat(), 100);
  EXPECT_EQ(s.Protocolo().size(), 15u);
  EXPECT_EQ(n.NFe().procNFe.nProt, s.Protocolo());
  EXPECT_EQ(n.NFe().procNFe.digVal, n.NFe().signature.DigestValue);
  EXPECT_TRUE(n.Confirmada());
  EXPECT_EQ(nfe.Status(), stIdle);

  const std::string arquivo = n.CalcularNomeArquivoCompleto();
  EXPECT_EQ(fs::path(arquivo).filename().string(), n.NumID() + "-nfe.xml");
  const std::string salvo = testsupport::readFile(arquivo);
  EXPECT_NE(salvo.find("<nfeProc"), std::string::npos);
  // The saved file and the XML held by the note must match, since either may be used later as the
  // authorised document.
  EXPECT_EQ(salvo, n.XMLOriginal());
  const auto erros =
      testsupport::validateAgainst(salvo, schemas() + "/procNFe_v4.00.xsd");
  EXPECT_TRUE(erros.empty()) << erros.front();
  // Wrapping the note in nfeProc must not alter the signed part, or the signature in the file
  // would no longer hold.
  EXPECT_TRUE(AssinaturaConfere(arquivo));
}

TEST_F(EnvioNotas, OnlyTheNoteNamedByTheProtocolTakesItAndTheOtherIsQueried) {
  NotaFiscal &primeira = Nota(1);
  NotaFiscal &segunda = Nota(2);
  // Signing comes first because the scripted protocol needs the second note's digest, and because
  // the signed text of the first is kept for comparison.
  nfe.NotasFiscais().Assinar();
  const std::string assinada = primeira.XMLOriginal();
  // The answer names the second note only; the query of the first finds the
  // authority down, so the first note's outcome stays unknown.
  sefaz.script("/ws",
               {Resposta(RetEnvi(
                    104, "Lote processado",
                    Protocolo(100, "Autorizado o uso da NF-e", segunda.NumID(),
                              segunda.NFe().signature.DigestValue))),
                {500, {}, "erro interno"}});
  try {
    // Two requests result from this call: the batch, then the protocol query for the note the
    // answer left out.
    ws().Envia("7", true, false);
    ADD_FAILURE() << "sem erro";
  } catch (const EFyxoNFeEnvioIncerto &e) {
    // Only the note with an unknown outcome is listed; the second one is settled and must not
    // appear here.
    EXPECT_EQ(e.Chaves, std::vector<std::string>{primeira.NumID()});
    EXPECT_EQ(e.Motivo, "A resposta da SEFAZ não traz o protocolo da nota; "
                        "consulta do protocolo: Erro HTTP 500");
  }
  // The call raised, yet its results are kept per note: the first still has its signed text and
  // status 0, while the second is already a processed note.
  EXPECT_EQ(primeira.cStat(), 0);
  EXPECT_EQ(primeira.XMLOriginal(), assinada);
  EXPECT_EQ(segunda.cStat(), 100);
  EXPECT_NE(segunda.XMLOriginal().find("<nfeProc"), std::string::npos);
}

TEST_F(EnvioNotas,
       ASynchronousRefusalRaisesTheReasonAndTellsItOnTheNoteWithoutProcessingIt) {
  NotaFiscal &n = Nota(1);
  nfe.NotasFiscais().Assinar();
  const std::string assinada = n.XMLOriginal();
  sefaz.script("/ws",
               {Resposta(RetEnvi(
                   104, "Lote processado",
                   "{#each}" + Protocolo(778, "Rejeicao: Informado NCM inexistente") +
                       "{/each}"))});
  EXPECT_EQ(mensagem([&] { ws().Envia("1", true, false); }),
            "Rejeicao: Informado NCM inexistente");
  EXPECT_EQ(ws().Enviar().cStat(), 778);
  EXPECT_EQ(n.cStat(), 778);
  EXPECT_EQ(n.Msg(), "Rejeicao: Informado NCM inexistente");
  // A refusal in the synchronous reply leaves the protocol number empty. The polled refusal in the
  // asynchronous test below does store one.
  EXPECT_TRUE(n.NFe().procNFe.nProt.empty());
  EXPECT_EQ(n.XMLOriginal(), assinada);
  // A refusal read from the authority needs no query.
  EXPECT_EQ(sefaz.requests().size(), 1u);
}

TEST_F(EnvioNotas, ASynchronousBatchOnlyReceivedIsPolledForItsProtocol) {
  NotaFiscal &n = Nota(1);
  // The first reply only acknowledges the batch, so synchronous sending falls back to asking for
  // the result by receipt, which is the second reply.
  sefaz.script("/ws",
               {Resposta(Recebido()),
                Resposta(RetConsReci(
                    104, "Lote processado",
                    "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") +
                        "{/each}"))});
  EXPECT_TRUE(ws().Envia("1", true, false));
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].checks.root, "consReciNFe");
  EXPECT_TRUE(pedidos[1].checks.schemaValid);
  EXPECT_TRUE(n.Confirmada());
  // The protocol arrived through the polling service, so it is read from Retorno and not from
  // Enviar.
  EXPECT_EQ(ws().Retorno().Protocolo(), n.NFe().procNFe.nProt);
}

// The protocol is the element the parser sees (not one in a comment), joined to the note as the
// authority wrote it: its quotes, line breaks and references kept, the note's signature intact.
TEST_F(EnvioNotas, ThePolledProtocolIsJoinedAsWrittenAndTheSignatureHolds) {
  NotaFiscal &n = Nota(1);
  // A decoy that looks like a complete protocol for the same note, with its own number and digest.
  // It is placed in a comment ahead of the real one, so a plain text search for the first protNFe
  // would pick it.
  const std::string falso =
      "<protNFe versao=\"4.00\"><infProt><chNFe>{chNFe}</chNFe><nProt>999999999999999</nProt>"
      "<digVal>AAAA</digVal><cStat>100</cStat></infProt></protNFe>";
  // Single quotes, line breaks and &apos; are all things an XML writer would normally change.
  // Finding them unaltered in the saved file shows that the protocol was copied as text and not
  // written anew.
  const std::string inicio = "<protNFe versao='4.00'>\n  <infProt Id='ID{nProt}'>";
  const std::string motivo = "<xMotivo>Autorizado o uso da NF-e d&apos;agua &amp; cia</xMotivo>";
  const std::string escrito =
      inicio + "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><chNFe>{chNFe}</chNFe>"
               "<dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt><digVal>{digVal}</digVal>"
               "<cStat>100</cStat>" + motivo + "</infProt>\n</protNFe>";
  sefaz.script("/ws", {Resposta(Recebido()),
                       Resposta(RetConsReci(104, "Lote processado",
                                            "{#each}<!-- " + falso + " -->" + escrito + "{/each}"))});
  EXPECT_TRUE(ws().Envia("1", true, false));
  ASSERT_TRUE(n.Confirmada());
  EXPECT_EQ(n.NFe().procNFe.nProt.size(), 15u);
  // This number belongs to the decoy.
  EXPECT_NE(n.NFe().procNFe.nProt, "999999999999999");
  EXPECT_EQ(n.NFe().procNFe.digVal, n.NFe().signature.DigestValue);

  const std::string arquivo = n.CalcularNomeArquivoCompleto();
  const std::string salvo = testsupport::readFile(arquivo);
  EXPECT_EQ(salvo, n.XMLOriginal());
  EXPECT_NE(salvo.find("<protNFe versao='4.00'>\n  <infProt Id='ID" + n.NFe().procNFe.nProt + "'>"),
            std::string::npos)
      << salvo;
  EXPECT_NE(salvo.find(motivo + "</infProt>\n</protNFe>"), std::string::npos) << salvo;
  EXPECT_EQ(salvo.find("999999999999999"), std::string::npos);
  const auto erros = testsupport::validateAgainst(salvo, schemas() + "/procNFe_v4.00.xsd");
  EXPECT_TRUE(erros.empty()) << erros.front();
  EXPECT_TRUE(AssinaturaConfere(arquivo));
}

TEST_F(EnvioNotas,
       AnAsynchronousBatchIsPolledUntilProcessedAndListsTheNotesNotConfirmed) {
  // This is the wait before the first query, in milliseconds; the waits between later queries
  // follow a separate setting.
  nfe.Configuracoes().WebServices().setAguardarConsultaRet(3000);
  NotaFiscal &autorizada = Nota(101);
  NotaFiscal &recusada = Nota(102);
  // The digests exist only after signing, and the scripted protocols below quote them.
  nfe.NotasFiscais().Assinar();
  const std::string protocolos =
      Protocolo(100, "Autorizado o uso da NF-e", autorizada.NumID(),
                autorizada.NFe().signature.DigestValue) +
      Protocolo(778, "Rejeicao: Informado NCM inexistente", recusada.NumID(),
                recusada.NFe().signature.DigestValue);
  // One acknowledgement and three receipt queries: two say the batch is still being processed
  // (105), the third brings both protocols.
  sefaz.script("/ws",
               {Resposta(Recebido()),
                Resposta(RetConsReci(105, "Lote em processamento")),
                Resposta(RetConsReci(105, "Lote em processamento")),
                Resposta(RetConsReci(104, "Lote processado", protocolos))});
  std::vector<TStatusFyxoNFe> estados;
  nfe.OnStatusChange = [&](FyxoDFe &) { estados.push_back(nfe.Status()); };
  // A numeric batch number is accepted as well as a text. The call returns true although one of
  // the notes is refused, because the other is authorised.
  EXPECT_TRUE(ws().Envia(int64_t{5}, false, false));

  // The polling holds its status over all its queries and waits.
  EXPECT_EQ(estados, (std::vector<TStatusFyxoNFe>{stNFeRecepcao, stIdle,
                                                  stNFeRetRecepcao, stIdle}));
  EXPECT_EQ(sefaz.requests().size(), 4u);
  // 3000 before the first query, then 1000 before each of the two repeats; the waits are recorded,
  // not slept.
  EXPECT_EQ(espera.esperas, (std::vector<uint32_t>{3000, 1000, 1000}));
  // The waits add up to 5 seconds and move the fixed clock from 03:04:05 to 03:04:10.
  EXPECT_EQ(relogio.now(), platform::DateTime(2026, 1, 2, 3, 4, 10));
  auto &r = ws().Retorno();
  EXPECT_EQ(
      r.Msg,
      "Nota(s) não confirmadas:\r\n102->778-Rejeicao: Informado NCM inexistente\r\n");
  EXPECT_TRUE(autorizada.Confirmada());
  EXPECT_EQ(recusada.cStat(), 778);
  EXPECT_EQ(recusada.NFe().procNFe.nProt.size(), 15u);
  // The key and the status reported belong to the authorised note, even though the refused one
  // comes last in the reply.
  EXPECT_EQ(r.ChaveNFe(), autorizada.NumID());
  EXPECT_EQ(r.cStat(), 100);
  EXPECT_TRUE(fs::exists(autorizada.CalcularNomeArquivoCompleto()));
  EXPECT_EQ(nfe.Status(), stIdle);
}

TEST_F(EnvioNotas,
       PollingWaitsAtLeastASecondAndStopsAfterTheConfiguredAttempts) {
  struct Caso {
    uint32_t intervalo, esperado;
  };
  // An interval of 200 is raised to the minimum of 1000, while 5000 is used as it stands.
  for (const Caso caso : {Caso{200, 1000}, Caso{5000, 5000}}) {
    SCOPED_TRACE(caso.intervalo);
    nfe.NotasFiscais().Clear();
    espera.esperas.clear();
    Nota(1);
    nfe.NotasFiscais().Assinar();
    nfe.Configuracoes().WebServices().setAguardarConsultaRet(700);
    nfe.Configuracoes().WebServices().setIntervaloTentativas(caso.intervalo);
    nfe.Configuracoes().WebServices().setTentativas(3);
    // A single reply is scripted for four queries: the fake goes on giving the last one it has.
    sefaz.script("/ws", {Resposta(RetConsReci(105, "Lote em processamento"))});
    // The server's list of requests grows over both cases, so only the difference is counted.
    const size_t antes = sefaz.requests().size();
    auto &r = ws().Retorno();
    r.Clear();
    r.SetRecibo("351000000000099");
    EXPECT_FALSE(r.Executar());
    // Three attempts give four queries, the first one and three repeats. The waits match: 700
    // ahead of the first, then one interval ahead of each repeat.
    EXPECT_EQ(sefaz.requests().size() - antes, 4u);
    EXPECT_EQ(espera.esperas,
              (std::vector<uint32_t>{700, caso.esperado, caso.esperado,
                                     caso.esperado}));
    // When the attempts run out, the last reason from the authority is what the caller gets to
    // see.
    EXPECT_EQ(r.Msg, "Lote em processamento");
    EXPECT_EQ(nfe.Status(), stIdle);
  }
  // The receipt files are named by the receipt, each query writing over the
  // last.
  EXPECT_TRUE(fs::exists(raiz / "salvar" / "351000000000099-ped-rec.xml"));
  EXPECT_TRUE(fs::exists(raiz / "salvar" / "351000000000099-pro-rec-soap.xml"));
}

TEST_F(EnvioNotas, AZippedBatchTravelsGzippedInItsOwnBodyElementAndAction) {
  Nota(1);
  sefaz.script("/ws",
               {Resposta(Recebido()),
                Resposta(RetConsReci(
                    104, "Lote processado",
                    "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") +
                        "{/each}"))});
  // Zipping is the third argument. The batch is asynchronous, so a receipt query follows it.
  EXPECT_TRUE(ws().Envia("3", false, true));
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 2u);
  const auto &c = pedidos[0].checks;
  EXPECT_TRUE(c.zipped);
  EXPECT_EQ(c.bodyElement, "nfeDadosMsgZip");
  // The root, the schema result and the signature describe the batch as unpacked, so the zipped
  // content is checked as fully as a plain one.
  EXPECT_EQ(c.root, "enviNFe");
  EXPECT_TRUE(c.schemaValid)
      << (c.schemaErrors.empty() ? "" : c.schemaErrors[0]);
  ASSERT_EQ(c.signatures.size(), 1u);
  EXPECT_TRUE(c.signatures[0].valid);
  EXPECT_EQ(pedidos[0].header("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/"
            "nfeAutorizacaoLoteZIP\"");
  // The receipt query is never zipped.
  EXPECT_EQ(pedidos[1].checks.bodyElement, "nfeDadosMsg");
}

TEST_F(EnvioNotas,
       FiftyNFeAreSentAndFiftyOneOrTwoNFCeAreRefusedBeforeAnythingIsSent) {
  // The limit is 50 notes for NF-e and 1 for NFC-e, so 51 and 2 are the first counts refused.
  for (int i = 1; i <= 51; ++i)
    Nota(i);
  EXPECT_EQ(mensagem([&] { ws().Envia("1", false, false); }),
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
            "Quantidade atual: 51");
  EXPECT_TRUE(sefaz.requests().empty());

  nfe.NotasFiscais().Clear();
  // The limit and the wording follow the configured model, so it is changed along with the notes.
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  Nota(1, true);
  Nota(2, true);
  EXPECT_EQ(mensagem([&] { ws().Envia("1", false, false); }),
            "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) "
            "excedido. Quantidade atual: 2");
  EXPECT_TRUE(sefaz.requests().empty());
  // No file either: the count is checked before the request is saved.
  EXPECT_FALSE(fs::exists(raiz / "salvar"));

  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(moNFe);
  for (int i = 1; i <= 50; ++i)
    Nota(i);
  sefaz.script("/ws",
               {Resposta(Recebido()),
                Resposta(RetConsReci(
                    104, "Lote processado",
                    "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") +
                        "{/each}"))});
  EXPECT_TRUE(ws().Envia("1", false, false));
  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 2u);
  // Exactly 50 is still accepted, and all the notes travel in one request with a signature each.
  EXPECT_EQ(pedidos[0].checks.signatures.size(), 50u);
  for (int i = 0; i < 50; ++i)
    EXPECT_TRUE(nfe.NotasFiscais().Items(i).Confirmada()) << i;
}

TEST_F(EnvioNotas, TheMessageMayHave512000CharactersAndNotOneMore) {
  Nota(1);
  sefaz.script(
      "/ws",
      {Resposta(RetEnvi(104, "Lote processado",
                        "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") +
                            "{/each}"))});
  auto &s = ws().Enviar();
  s.Sincrono = true;
  s.SetLote("1");
  ASSERT_TRUE(s.Executar());
  // This is the length with a one-character batch number. Adding 512000 - base blanks to that
  // number brings the message to exactly the limit.
  const size_t base = s.DadosMsg.size();
  // The batch number goes into idLote as given, so blanks after it make the
  // message longer.
  s.SetLote("1" + std::string(NFeRecepcao::kTamanhoMaximoDados - base, ' '));
  // The outcome is left unchecked here; what counts is that a message of 512000 characters is
  // built and goes out as the second request.
  s.Executar();
  EXPECT_EQ(s.DadosMsg.size(), 512000u);
  EXPECT_EQ(sefaz.requests().size(), 2u);

  s.SetLote("1" +
            std::string(NFeRecepcao::kTamanhoMaximoDados - base + 1, ' '));
  // The size in the text is in whole Kbytes: 512001 / 1024 gives 500, the same figure as the limit
  // itself.
  EXPECT_EQ(mensagem([&] { s.Executar(); }),
            "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 "
            "Kbytes");
  // The count stays at two, so the message that is one character too long was stopped before
  // sending.
  EXPECT_EQ(sefaz.requests().size(), 2u);
  EXPECT_EQ(nfe.Status(), stIdle);
}

TEST_F(EnvioNotas, RequestAndReplyFilesAreNamedByBatchOrReceipt) {
  // The way of sending, the scripted replies and the files that must then exist. Request files are
  // named by the batch; the reply files of a synchronous call are named by the receipt if the
  // reply brings one, and otherwise by the batch.
  struct Caso {
    const char *nome;
    bool sincrono;
    std::vector<Reply> respostas;
    std::vector<std::string> arquivos;
  };
  const std::string autorizado =
      "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") + "{/each}";
  const Caso casos[] = {
      {"asynchronous",
       false,
       {Resposta(Recebido()),
        Resposta(RetConsReci(104, "Lote processado", autorizado))},
       {"11-env-lot.xml", "11-env-lot-soap.xml", "11-rec.xml",
        "11-rec-soap.xml"}},
      {"synchronous with a receipt",
       true,
       {Resposta(RetEnvi(104, "Lote processado",
                         "<nRec>351000000000777</nRec>" + autorizado))},
       {"11-env-lot.xml", "11-env-lot-soap.xml", "351000000000777-pro-rec.xml",
        "351000000000777-pro-rec-soap.xml"}},
      {"synchronous",
       true,
       {Resposta(RetEnvi(104, "Lote processado", autorizado))},
       {"11-env-lot.xml", "11-env-lot-soap.xml", "11-pro-lot.xml",
        "11-pro-lot-soap.xml"}},
  };
  for (const Caso &caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The folder is emptied for each case, so a file left by the previous one cannot satisfy the
    // check.
    fs::remove_all(raiz / "salvar");
    nfe.NotasFiscais().Clear();
    Nota(1);
    sefaz.script("/ws", caso.respostas);
    // The blanks around the batch number must be gone from the file names, which begin with 11.
    EXPECT_TRUE(ws().Envia(" 11 ", caso.sincrono, false));
    for (const auto &a : caso.arquivos)
      EXPECT_TRUE(fs::exists(raiz / "salvar" / a)) << a;
  }
}

TEST_F(EnvioNotas,
       AFirstNoteOfAnotherEnvironmentStopsTheBatchAndWritesNothing) {
  NotaFiscal &n = Nota(1);
  // The component is configured for the test environment, so a note marked for production must not
  // go out with it.
  n.NFe().Ide.tpAmb = taProducao;
  EXPECT_EQ(mensagem([&] { ws().Envia("1", true, false); }),
            "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
            "(Configuracoes.WebServices.Ambiente)");
  EXPECT_TRUE(sefaz.requests().empty());
  EXPECT_FALSE(fs::exists(raiz / "salvar"));
}

TEST_F(EnvioNotas, AProtocolWhoseDigestDiffersLeavesTheNoteUntouched) {
  // Comparing digests is an option, switched on here so that the one scripted below is checked
  // against the note's own.
  nfe.Configuracoes().Geral().setValidarDigest(true);
  NotaFiscal &n = Nota(1);
  nfe.NotasFiscais().Assinar();
  const std::string assinada = n.XMLOriginal();
  sefaz.script(
      "/ws",
      {Resposta(RetEnvi(104, "Lote processado",
                        Protocolo(100, "Autorizado o uso da NF-e", n.NumID(),
                                  "AAAAAAAAAAAAAAAAAAAAAAAAAAA=")))});
  const std::string texto = mensagem([&] { ws().Envia("1", true, false); });
  // Only this sentence is looked for, because the exception may carry more text around it.
  EXPECT_NE(
      texto.find("DigestValue do documento " + n.NumID() + " não confere."),
      std::string::npos)
      << texto;
  // Neither status, protocol number nor XML may change: a protocol for other content must not be
  // attached to this note.
  EXPECT_EQ(n.cStat(), 0);
  EXPECT_TRUE(n.NFe().procNFe.nProt.empty());
  EXPECT_EQ(n.XMLOriginal(), assinada);
}

TEST_F(EnvioNotas, AUseDeniedProtocolUpdatesTheNoteButBuildsNoProcessedNote) {
  NotaFiscal &n = Nota(1234);
  sefaz.script("/ws",
               {Resposta(Recebido()),
                Resposta(RetConsReci(
                    104, "Lote processado",
                    "{#each}" + Protocolo(110, "Uso Denegado") + "{/each}"))});
  // No note in the batch is confirmed here, so the list that a partly authorised batch leaves in
  // Msg becomes the text of an exception.
  EXPECT_EQ(mensagem([&] { ws().Envia("1", false, false); }),
            "Nota(s) não confirmadas:\r\n1234->110-Uso Denegado\r\n");
  EXPECT_EQ(n.cStat(), 110);
  // The denial has a protocol number and the note stores it, but its XML is not wrapped in
  // nfeProc, which is kept for authorised notes.
  EXPECT_EQ(n.NFe().procNFe.nProt.size(), 15u);
  EXPECT_EQ(n.XMLOriginal().find("nfeProc"), std::string::npos);
  EXPECT_FALSE(n.Confirmada());
}

TEST_F(EnvioNotas, AnAsynchronousReplyDeliveredAsEscapedTextIsReadOnceDecoded) {
  Nota(1);
  std::string escapado = Recebido();
  // Each pass replaces one bracket. The replacement contains no bracket itself, so continuing the
  // search from the same position cannot loop for ever.
  for (size_t p = escapado.find('<'); p != std::string::npos;
       p = escapado.find('<', p))
    escapado.replace(p, 1, "&lt;");
  for (size_t p = escapado.find('>'); p != std::string::npos;
       p = escapado.find('>', p))
    escapado.replace(p, 1, "&gt;");
  sefaz.script("/ws", {Resposta(escapado)});
  // The sending service is run alone, without the polling that Envia adds, so one scripted reply
  // is enough.
  auto &s = ws().Enviar();
  s.Sincrono = false;
  s.SetLote("1");
  EXPECT_TRUE(s.Executar());
  // 103 means the batch was received, and the receipt for asking about it was read from the
  // decoded text as well.
  EXPECT_EQ(s.cStat(), 103);
  EXPECT_EQ(s.Recibo().size(), 15u);
}

TEST_F(EnvioNotas, EachCallLogsItsTemplateWithTheReplysValues) {
  std::vector<std::string> linhas;
  nfe.OnGerarLog = [&](const std::string &linha, bool &) {
    linhas.push_back(linha);
  };
  // Puts a fixed time in place of the placeholder, whose length is 10 characters, before the fake
  // can fill in its own. The logged text can then be compared whole: 2024-05-10T10:21:00-03:00
  // appears as 10/05/2024 10:21:00.
  auto fixo = [](std::string texto) {
    for (size_t p = texto.find("{dhRecbto}"); p != std::string::npos;
         p = texto.find("{dhRecbto}", p))
      texto.replace(p, 10, "2024-05-10T10:21:00-03:00");
    return texto;
  };
  Nota(1);
  sefaz.script("/ws",
               {Resposta(fixo(RetEnvi(
                    104, "Lote processado",
                    "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") +
                        "{/each}"))),
                Resposta(fixo(Recebido())),
                Resposta(fixo(RetConsReci(105, "Lote em processamento")))});
  ASSERT_TRUE(ws().Envia("1", true, false));
  // The same service object is used again, now asynchronously; it still holds the batch number and
  // the note from the call above.
  auto &s = ws().Enviar();
  s.Sincrono = false;
  ASSERT_TRUE(s.Executar());
  auto &r = ws().Retorno();
  r.Clear();
  r.SetRecibo(s.Recibo());
  // One attempt means the first query and one repeat, which is why the third text is expected
  // twice below.
  nfe.Configuracoes().WebServices().setTentativas(1);
  EXPECT_FALSE(r.Executar());

  const std::vector<std::string> esperados = {
      "Versão Layout: 4.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: SP_NFE_PL009 "
      "\r\nStatus Código: 100 \r\n"
      "Status Descrição: Autorizado o uso da NF-e \r\nUF: SP \r\ndhRecbto: "
      "10/05/2024 10:21:00 \r\nchNFe:  \r\n",
      "Versão Layout: 4.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: SP_NFE_PL009 "
      "\r\nStatus Código: 103 \r\n"
      "Status Descrição: Lote recebido com sucesso \r\nUF: SP \r\nRecibo: " +
          s.Recibo() +
          " \r\nRecebimento: 10/05/2024 10:21:00 \r\nTempo Médio: 1 \r\n",
      "Versão Layout: 4.00 \r\nAmbiente: 2 \r\nVersão Aplicativo: SP_NFE_PL009 "
      "\r\nRecibo: 351000000000001 \r\n"
      "Status Código: 105 \r\nStatus Descrição: Lote em processamento \r\nUF: "
      "SP \r\ncMsg: 0 \r\nxMsg:  \r\n"};
  // The expected texts are searched for anywhere in the log, because other lines are written
  // between them.
  for (const auto &esperado : esperados)
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), esperado), linhas.end())
        << esperado;
  // Each query of the loop logs its own text.
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), esperados[2]), 2);
}

TEST_F(EnvioNotas, TheSingleReceiptQueryReportsWithoutTouchingTheNotes) {
  NotaFiscal &n = Nota(1);
  nfe.NotasFiscais().Assinar();
  // This service makes one query per Executar and does not wait or repeat: the first call gets 105
  // and returns false, the second gets 104 and returns true.
  auto &r = ws().Recibo();
  r.SetRecibo("351000000000001");
  sefaz.script("/ws",
               {Resposta(RetConsReci(105, "Lote em processamento")),
                Resposta(RetConsReci(104, "Lote processado",
                                     Protocolo(100, "Autorizado o uso da NF-e",
                                               n.NumID(), "x")))});
  EXPECT_FALSE(r.Executar());
  EXPECT_EQ(r.Msg, "Lote em processamento");
  EXPECT_TRUE(r.Executar());
  ASSERT_EQ(r.NFeRetorno().ProtDFe.Count(), 1);
  EXPECT_EQ(r.NFeRetorno().ProtDFe.Items(0).chDFe, n.NumID());
  EXPECT_EQ(r.NFeRetorno().ProtDFe.Items(0).cStat, 100);
  // The note is loaded and its key is in the reply, yet its status stays 0.
  EXPECT_EQ(n.cStat(), 0);
  EXPECT_EQ(nfe.Status(), stIdle);
  // These files are named by the time on the fixed clock, 2026-01-02 03:04:05, whereas the polling
  // service names its files by the receipt.
  EXPECT_TRUE(fs::exists(raiz / "salvar" / "20260102030405-ped-rec.xml"));
  EXPECT_TRUE(fs::exists(raiz / "salvar" / "20260102030405-pro-rec.xml"));
}

TEST_F(EnvioNotas, AMalformedReceiptReplyReadsAsStatusZeroAndStopsThePolling) {
  Nota(1);
  nfe.NotasFiscais().Assinar();
  // A cut-off reply, a well-formed one with the wrong root, and plain text. The second contains
  // 105, which would mean another round of polling if it were read without regard to the root.
  for (const char *texto : {"<retConsReciNFe><cStat>10",
                            "<outro><cStat>105</cStat></outro>", "nada"}) {
    SCOPED_TRACE(texto);
    sefaz.script("/ws", {Resposta(texto)});
    auto &r = ws().Retorno();
    r.Clear();
    r.SetRecibo("351000000000001");
    EXPECT_FALSE(r.Executar());
    EXPECT_EQ(r.cStat(), 0);
  }
}

} // namespace
} // namespace fiscal::webservices::testes
