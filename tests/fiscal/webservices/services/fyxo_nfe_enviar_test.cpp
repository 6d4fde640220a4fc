// The NF-e component's Enviar through the real services container against the fake tax
// authority: the notes signed by the component's own facade, the synchronous NFC-e, the
// asynchronous (and zipped) NF-e batch with its receipt polling, the protocols applied to the
// notes, the processed notes filed, only the authorised notes printed, and each refusal
// reaching the caller with the authority's reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/fiscal/component/fakes_nfe.h"
#include "tests/fiscal/webservices/services/envio_sefaz.h"
#include "tests/support/sefaz_checks.h"

namespace fiscal::webservices::testes {
namespace {

namespace fs = std::filesystem;
using Reply = testsupport::FakeSefaz::Reply;
using Chamadas = std::vector<std::string>;

// Runs the component's Enviar end to end against scripted replies and compares both ends of the
// exchange: the requests the fake received, and the notes' protocols, files and printed forms.
// Each test adds its notes to nfe, scripts "/ws" with the replies in the order they will be asked
// for, and only then sends. Cases of one table share nfe, sefaz and impressora, so each clears the
// notes and, where printing is checked after earlier cases printed, the recorded calls.
// ArquivadaProcessada judges an authorised note, mensagem a send that must raise.
class EnviarComponente : public EnvioContraSefaz {
 protected:
  teste::ImpressoraGravadora impressora;

  void SetUp() override {
    EnvioContraSefaz::SetUp();
    // The component keeps a pointer to this member, so it is set only once the base fixture has
    // made nfe ready.
    nfe.SetDANFE(&impressora);
  }
  // impressora belongs to the derived fixture and is destroyed before the base's members;
  // detaching it here leaves nfe no pointer to a dead printer.
  void TearDown() override { nfe.SetDANFE(nullptr); }

  // Turns a raised error into text to compare. A send that raises nothing gives a fixed phrase no
  // expected message equals, so a missing error fails the comparison too.
  static std::string mensagem(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nada lançado)";
  }

  // The note's processed form as filed: the file holds the note's text, a processed note valid
  // against its schema whose signature xmlsec1 accepts.
  testing::AssertionResult ArquivadaProcessada(NotaFiscal& n) {
    // The checks run from the cheapest to the dearest and stop at the first that fails, so the
    // failure names the earliest cause; xmlsec1, an outside process, comes last and reads the file
    // itself, not the text in memory.
    const std::string arquivo = n.CalcularNomeArquivoCompleto();
    if (!fs::exists(arquivo)) return testing::AssertionFailure() << "not filed: " << arquivo;
    const std::string salvo = testsupport::readFile(arquivo);
    if (salvo.find("<nfeProc") == std::string::npos) return testing::AssertionFailure() << "not processed";
    if (salvo != n.XMLOriginal()) return testing::AssertionFailure() << "file differs from the note's text";
    const auto erros = testsupport::validateAgainst(salvo, schemas() + "/procNFe_v4.00.xsd");
    if (!erros.empty()) return testing::AssertionFailure() << erros.front();
    return AssinaturaConfere(arquivo);
  }
};

TEST_F(EnviarComponente, EachFormOfTheBatchGivesTheNotesTheirProtocolsFilesThemAndPrintsThem) {
  // One template serves batches of either size: the part between the each marks is repeated per
  // note, with that note's own key and digest filled in.
  const std::string autorizadas = "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") + "{/each}";
  struct Caso {
    const char* nome;
    bool nfce, sincrono, zipado;
    std::vector<Reply> respostas;
    // Its length is also the number of requests expected: the batch answered 103, a poll answered
    // 105 and a poll answered 104 make three.
    std::vector<std::string> raizes;  // of the requests, in order
  } casos[] = {
      {"synchronous NFC-e", true, true, false, {Resposta(RetEnvi(104, "Lote processado", autorizadas))}, {"enviNFe"}},
      {"asynchronous NF-e polled once in process",
       false,
       false,
       false,
       {Resposta(Recebido()), Resposta(RetConsReci(105, "Lote em processamento")),
        Resposta(RetConsReci(104, "Lote processado", autorizadas))},
       {"enviNFe", "consReciNFe", "consReciNFe"}},
      {"zipped asynchronous NF-e",
       false,
       false,
       true,
       {Resposta(Recebido()), Resposta(RetConsReci(104, "Lote processado", autorizadas))},
       {"enviNFe", "consReciNFe"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    nfe.NotasFiscais().Clear();
    impressora.chamadas.clear();
    // NFCe() switches the model to moNFCe and nothing switches it back, so the NF-e cases after it
    // depend on this reset.
    nfe.Configuracoes().Geral().setModeloDF(moNFe);
    // The first pointer is still used after the second note is added, which relies on the
    // collection not moving its notes as it grows.
    std::vector<NotaFiscal*> notas;
    if (c.nfce) {
      notas.push_back(&NFCe());
    } else {
      notas.push_back(&Nota(11));
      notas.push_back(&Nota(12));
    }
    sefaz.script("/ws", c.respostas);
    // Requests from earlier cases may still be counted, so this case's are read from this offset
    // on.
    const size_t antes = sefaz.requests().size();

    // The flags are print, synchronous and zipped, in that order; the container's Envia takes no
    // print flag.
    ASSERT_TRUE(nfe.Enviar("21", true, c.sincrono, c.zipado));

    const auto todos = sefaz.requests();
    ASSERT_EQ(todos.size() - antes, c.raizes.size());
    for (size_t i = 0; i < c.raizes.size(); ++i) {
      const auto& p = todos[antes + i].checks;
      EXPECT_EQ(p.root, c.raizes[i]) << i;
      EXPECT_TRUE(p.schemaValid) << i << (p.schemaErrors.empty() ? "" : p.schemaErrors[0]);
    }
    const auto& lote = todos[antes].checks;
    EXPECT_EQ(lote.zipped, c.zipado);
    EXPECT_NE(lote.message.find("<idLote>21</idLote><indSinc>" + std::string(c.sincrono ? "1" : "0")),
              std::string::npos);
    ASSERT_EQ(lote.signatures.size(), notas.size());
    for (const auto& s : lote.signatures) EXPECT_TRUE(s.valid) << s.id;

    Chamadas impressas;
    for (NotaFiscal* n : notas) {
      SCOPED_TRACE(n->NFe().Ide.nNF);
      EXPECT_TRUE(n->Confirmada());
      EXPECT_EQ(n->NFe().procNFe.nProt.size(), 15u);
      // The protocol's digest must be that of the signature held by the note, or the protocol
      // would belong to another version of it.
      EXPECT_EQ(n->NFe().procNFe.digVal, n->NFe().signature.DigestValue);
      EXPECT_TRUE(ArquivadaProcessada(*n));
      impressas.push_back("ImprimirDANFE " + std::to_string(n->NFe().Ide.nNF));
    }
    // Whole lists are compared, so order and repeats count: notes 11 and 12 must give exactly two
    // calls, 11 first.
    EXPECT_EQ(impressora.chamadas, impressas);
    EXPECT_EQ(nfe.Status(), stIdle);
  }
}

TEST_F(EnviarComponente, ANoteSignedBeforeTheSendGoesByteForByteAsSignedAndIsNeverSignedAgain) {
  NotaFiscal& n = Nota(31);
  n.Assinar();
  const std::string assinado = n.XMLAssinado();
  const std::string digest = n.NFe().signature.DigestValue;
  // A change to the tree after the signature: a second signature would send it, under another
  // digest, as a version nobody kept.
  n.NFe().InfAdic.infCpl = "ALTERADO DEPOIS DA ASSINATURA";
  sefaz.script("/ws", {Resposta(Recebido()),
                       Resposta(RetConsReci(104, "Lote processado",
                                            "{#each}" + Protocolo(100, "Autorizado o uso da NF-e") + "{/each}"))});
  const size_t antes = sefaz.requests().size();
  ASSERT_TRUE(nfe.Enviar("7", false, false, false));
  const auto lote = sefaz.requests().at(antes);
  ASSERT_EQ(lote.checks.items.size(), 1u);
  EXPECT_EQ(lote.checks.items[0].at("digVal"), digest);
  const size_t de = assinado.find("<NFe");
  // The NFe element alone, without whatever surrounds it in the signed text. The 6 is the length
  // of the closing tag: with the opening at 40 and the closing tag found at 5040, 5006 characters
  // are taken.
  const std::string elemento = assinado.substr(de, assinado.find("</NFe>") + 6 - de);
  // Searching the raw body works only because this batch is sent unzipped.
  EXPECT_NE(lote.body.find(elemento), std::string::npos);
  EXPECT_EQ(lote.body.find("ALTERADO"), std::string::npos);
  EXPECT_TRUE(n.Confirmada());
}

TEST_F(EnviarComponente, ABatchWithARefusedNotePrintsAndFilesOnlyTheAuthorisedOne) {
  NotaFiscal& autorizada = Nota(101);
  NotaFiscal& recusada = Nota(102);
  // Signed once beforehand so the replies can name each note by its key and digest; Enviar sends
  // them as signed.
  nfe.NotasFiscais().Assinar();
  sefaz.script("/ws", {Resposta(Recebido()),
                       Resposta(RetConsReci(
                           104, "Lote processado",
                           Protocolo(100, "Autorizado o uso da NF-e", autorizada.NumID(),
                                     autorizada.NFe().signature.DigestValue) +
                               Protocolo(778, "Rejeicao: Informado NCM inexistente", recusada.NumID(),
                                         recusada.NFe().signature.DigestValue)))});

  // One confirmed note is enough for the send to return true; the refused one is told in Retorno's
  // message, as number, status and reason. With none confirmed the same text is raised instead, as
  // the next test shows.
  EXPECT_TRUE(nfe.Enviar("5", true, false, false));
  EXPECT_EQ(ws().Retorno().Msg, "Nota(s) não confirmadas:\r\n102->778-Rejeicao: Informado NCM inexistente\r\n");
  EXPECT_TRUE(ArquivadaProcessada(autorizada));
  EXPECT_EQ(recusada.cStat(), 778);
  EXPECT_FALSE(recusada.Confirmada());
  EXPECT_EQ(recusada.XMLOriginal().find("<nfeProc"), std::string::npos);
  EXPECT_EQ(impressora.chamadas, Chamadas{"ImprimirDANFE 101"});
}

TEST_F(EnviarComponente, ARefusalReachesTheCallerWithTheAuthoritysReasonAndNothingIsPrinted) {
  const std::string recusa = "{#each}" + Protocolo(778, "Rejeicao: Informado NCM inexistente") + "{/each}";
  struct Caso {
    const char* nome;
    bool sincrono;
    std::vector<Reply> respostas;
    // The same refusal 778 reads differently by route: the synchronous send raises the bare
    // reason, the asynchronous one a list with the note's number. A 225 refuses the batch itself,
    // so there is no receipt to poll.
    std::string esperada;
  } casos[] = {
      {"synchronous note refused", true, {Resposta(RetEnvi(104, "Lote processado", recusa))},
       "Rejeicao: Informado NCM inexistente"},
      {"asynchronous batch refused whole", false,
       {Resposta(RetEnvi(225, "Rejeicao: Falha no Schema XML do lote de NFe"))},
       "Rejeicao: Falha no Schema XML do lote de NFe"},
      {"asynchronous batch with no note confirmed", false,
       {Resposta(Recebido()), Resposta(RetConsReci(104, "Lote processado", recusa))},
       "Nota(s) não confirmadas:\r\n1->778-Rejeicao: Informado NCM inexistente\r\n"},
  };
  nfe.Configuracoes().WebServices().setTentativas(2);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    nfe.NotasFiscais().Clear();
    impressora.chamadas.clear();
    NotaFiscal& n = Nota(1);
    sefaz.script("/ws", c.respostas);
    EXPECT_EQ(mensagem([&] { nfe.Enviar("1", true, c.sincrono, false); }), c.esperada);
    EXPECT_FALSE(n.Confirmada());
    EXPECT_EQ(n.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_TRUE(impressora.chamadas.empty());
    // The status must return to idle even when the send ends in an exception.
    EXPECT_EQ(nfe.Status(), stIdle);
  }
}

TEST_F(EnviarComponente, ANoteTheCompanysFacadeRefusesToSignOrFindsInvalidStopsTheBatchBeforeItIsSent) {
  struct Caso {
    const char* nome;
    std::function<void(nfe::NFe&)> estragar;
    std::string inicio;  // of the message raised
  } casos[] = {
      {"another company's note", [](nfe::NFe& n) { n.Emit.CNPJCPF = "11444777000161"; },
       "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
      {"a note its schema refuses", [](nfe::NFe& n) { n.Emit.xNome.clear(); },
       "Falha na validação dos dados da nota: 2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    nfe.NotasFiscais().Clear();
    Nota(1);
    // Only the second note is spoilt: the sound first one must not be sent without it.
    c.estragar(Nota(2).NFe());
    sefaz.script("/ws", {Resposta(Recebido())});
    // The batch names the failing note by its position and key.
    const std::string msg = mensagem([&] { nfe.Enviar("1", true, false, false); });
    // Items counts from 0 while the message counts from 1, so index 1 is "Nota 2".
    const std::string chave = nfe.NotasFiscais().Items(1).NumID();
    // rfind from position 0 tests a prefix, leaving the rest of the message free. A note with no
    // key yet has no parenthesis: "Nota 2: " is then followed directly by the reason.
    EXPECT_EQ(msg.rfind("Nota 2" + (chave.empty() ? "" : " (chave " + chave + ")") + ": " + c.inicio, 0), 0u) << msg;
    // No offset is needed here, since no case of this test may send anything.
    EXPECT_TRUE(sefaz.requests().empty());
    EXPECT_TRUE(impressora.chamadas.empty());
  }
}

}  // namespace
}  // namespace fiscal::webservices::testes
