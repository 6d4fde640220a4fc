// The NFC-e list's two resends ("Transmitir para SEFAZ" and the tool-bar button; an NFC-e always
// goes synchronously) of a sale left 'N' with its key, against the fake authority that keeps state and
// spoils its answer after it has authorised the note: the sale authorised once and recorded once
// with the authority's protocol, or left 'N' with its key and the advice to query it.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "frontend/config/aviso_copias.h"
#include "tests/frontend/vis/vis_nfce_fixture.h"
#include "tests/support/sefaz_checks.h"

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
using Falta = FakeSefaz::Fault;
using Servico = FakeSefaz::Service;

class ReenvioNfceAutoridadeTest : public visnfce::VisNfceAutoridadeFixture {};

TEST_F(ReenvioNfceAutoridadeTest, EveryAnswerSpoiltAfterTheAuthorisationEndsInOneAuthorisationRecordedOnTheRow) {
  enum Botao { transmitir = 1, barra = 2, ambos = 3 };
  enum class Fim {
    autorizada,            // 'S', the processed note filed
    semArquivo,            // 'S', the processed note's copy could not be written
    incerta,               // 'N' with its key and the advice
    incertaDepoisResolve,  // as incerta, and the next resend records the authorisation without sending
  };
  const struct Caso {
    const char* nome;
    int botoes;
    std::vector<std::pair<Falta, Servico>> faltas;
    Fim fim = Fim::autorizada;
    const char* motivo = "";  // incerta: a text the message carries
  } casos[] = {
      {"reply dropped", ambos, {{Falta::dropReply, Servico::batch}}},
      {"held past the time-out", ambos, {{Falta::holdReply, Servico::batch}}},
      {"HTTP 500", ambos, {{Falta::http500, Servico::batch}}},
      {"SOAP cut short", ambos, {{Falta::cutSoap, Servico::batch}}},
      {"unreadable body", ambos, {{Falta::unreadableBody, Servico::batch}}},
      {"another key's protocol", ambos, {{Falta::otherKeysProtocol, Servico::batch}}},
      // An NFC-e always goes synchronously; an authority that answers it with a receipt is polled.
      {"answered later through a receipt", ambos, {{Falta::lagging, Servico::batch}}},
      {"answered later, the receipt lost", ambos, {{Falta::lagging, Servico::batch}, {Falta::http500, Servico::receipt}}},
      {"answered later, the receipt naming another key",
       ambos,
       {{Falta::lagging, Servico::batch}, {Falta::otherKeysProtocol, Servico::receipt}}},
      {"reply lost and the query lagging once",
       ambos,
       {{Falta::http500, Servico::batch}, {Falta::lagging, Servico::queryOfAuthorised}}},
      {"reply lost and the query down too",
       ambos,
       {{Falta::http500, Servico::batch},
        {Falta::http500, Servico::queryOfAuthorised},
        {Falta::http500, Servico::queryOfAuthorised}},
       Fim::incertaDepoisResolve, "Erro HTTP 500"},
      // Answered with a receipt, five retries: six receipt queries still in process, and the
      // protocol query after them down.
      {"polling that gives up",
       transmitir,
       {{Falta::lagging, Servico::batch},
        {Falta::lagging, Servico::receipt},
        {Falta::lagging, Servico::receipt},
        {Falta::lagging, Servico::receipt},
        {Falta::lagging, Servico::receipt},
        {Falta::lagging, Servico::receipt},
        {Falta::lagging, Servico::receipt},
        {Falta::http500, Servico::queryOfAuthorised},
        {Falta::http500, Servico::queryOfAuthorised}},
       Fim::incerta, " ainda em processamento após 6 consultas"},
      {"the processed file cannot be written", ambos, {}, Fim::semArquivo},
  };
  int numero = 300;
  for (const Caso& c : casos) {
    for (const Botao b : {transmitir, barra}) {
      if (!(c.botoes & b)) continue;
      SCOPED_TRACE(std::string(c.nome) + (b == transmitir ? " (Transmitir para SEFAZ)" : " (tool bar)"));
      ++numero;
      clock.set(platform::DateTime(2026, 1, 12, 15, 30, 0));
      const std::string assinada = notaArquivada(numero, false);
      linha(numero, numero, "N", assinada);
      ui.shown.clear();
      const size_t impressos = preview.shown.size();
      // The resend a minute later: the note re-dated and signed again. For the unwritable file a
      // month later: the key changes with the month, and its processed note's place is a folder.
      // The list is opened in the note's month (it opens on the month), the resend made later.
      std::string chave = assinada;
      platform::DateTime reenvio(2026, 1, 12, 15, 31, 0);
      if (c.fim == Fim::semArquivo) {
        reenvio = platform::DateTime(2026, 2, 3, 9, 0, 0);
        chave = visnfce::comDigito(assinada.substr(0, 2) + "2602" + assinada.substr(6, 37));
        std::filesystem::create_directories(raiz / "Docs" / (chave + "-nfe.xml"));
      }
      bool segura = false;
      for (const auto& [falta, servico] : c.faltas) {
        sefaz.inject(falta, servico);
        segura = segura || falta == Falta::holdReply;
      }
      tempoLimite(segura);
      auto& j = lista(numero);
      clock.set(reenvio);
      const auto reenviar = [&] { b == transmitir ? j.transmitirParaSefaz() : j.reenviarNota(); };
      reenviar();
      // Every fault met the answer it was meant to spoil.
      EXPECT_EQ(sefaz.pendingFaults(), 0u);

      EXPECT_EQ(coluna(numero, "CHAVENFE"), chave);
      const auto a = autorizacoes(chave);
      ASSERT_EQ(a.size(), 1u);
      const auto mensagens = ui.messages();
      if (c.fim == Fim::incerta || c.fim == Fim::incertaDepoisResolve) {
        EXPECT_EQ(coluna(numero, "EMITIDA"), "N");
        EXPECT_EQ(coluna(numero, "PROTOCOLO"), "");
        ASSERT_EQ(mensagens.size(), 1u);
        const std::string inicio = "A SEFAZ não respondeu; a venda nº " + std::to_string(numero) +
                                   " ficou pendente. O gerente confirma em NFC-e → Transmitir para SEFAZ.\nDetalhes: "
                                   "chave " +
                                   chave + ": ";
        EXPECT_EQ(mensagens[0].rfind(inicio, 0), 0u) << mensagens[0];
        EXPECT_EQ(mensagens[0].find('&'), std::string::npos) << mensagens[0];
        EXPECT_NE(mensagens[0].find(c.motivo), std::string::npos) << mensagens[0];
        EXPECT_EQ(preview.shown.size(), impressos);
        if (c.fim == Fim::incerta) continue;
        // The next resend asks first and records what the authority holds, sending nothing more.
        const int envios = sefaz.sends(chave);
        ui.shown.clear();
        reenviar();
        EXPECT_EQ(sefaz.sends(chave), envios);
        EXPECT_EQ(autorizacoes(chave).size(), 1u);
      }
      EXPECT_EQ(coluna(numero, "EMITIDA"), "S");
      EXPECT_EQ(coluna(numero, "PROTOCOLO"), a[0].nProt);
      // The sale's own log row (a folder refusing the copy adds its own row after it).
      EXPECT_EQ(scalar(std::string("select CAMPOCHAR from arquivolog where ACAO <> '") +
                       frontend::kAcaoCopiasNaoGravadas + "' order by ARQUIVOLOG_ID desc limit 1"),
                a[0].nProt);
      const auto arquivo = raiz / "Docs" / (chave + "-nfe.xml");
      if (c.fim == Fim::semArquivo) {
        // The copy is the station's only: the sale is authorised as any other, and the folder
        // refusing it is told once in the run (the second button's sale finds it told already).
        const auto copias = semResultadoEmPalavras(ui.messages());
        if (b == transmitir)
          EXPECT_EQ(copias, std::vector<std::string>{frontend::mensagemCopiasNaoGravadas(
                                (raiz / "Docs").string(), std::error_code(EISDIR, std::generic_category()))});
        else
          EXPECT_EQ(copias, std::vector<std::string>{});
        // The receipt from memory all the same.
        EXPECT_EQ(preview.shown.size(), impressos + 1);
        continue;
      }
      EXPECT_EQ(semResultadoEmPalavras(ui.messages()), std::vector<std::string>{});
      const std::string salvo = testsupport::readFile(arquivo);
      const auto erros =
          testsupport::validateAgainst(salvo, std::string(VONDREL_SOURCE_ROOT) + "/schemas/nfe/procNFe_v4.00.xsd");
      EXPECT_TRUE(erros.empty()) << erros.front();
      // The processed note is the version the authority authorised.
      EXPECT_NE(salvo.find("<digVal>" + a[0].digVal + "</digVal>"), std::string::npos);
      EXPECT_EQ(visnfce::digest(salvo), a[0].digVal);
    }
  }
}

}  // namespace
