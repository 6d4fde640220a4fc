// The protocol query against the fake tax authority: the note's protocol,
// cancellation events and their files, replies that authorise nothing, and
// hostile replies.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/services/cons_sit_nfe.h"
#include "tests/fiscal/webservices/services/envio_sefaz.h"
#include "tests/support/sefaz_checks.h"

namespace fiscal::webservices::testes {
namespace {

namespace fs = std::filesystem;

// The events in these tests use other protocol numbers, so an assertion can tell whether the
// authorisation or an event supplied the value.
const std::string kProtAutorizacao = "135240000000001";

// The files of a folder and its sub-folders, by name.
std::vector<fs::path> arquivos(const fs::path &pasta) {
  std::vector<fs::path> r;
  std::error_code ec;
  // A missing folder counts as an empty one. Without this check the iterator would throw, and
  // several tests delete a folder and then assert that nothing was written there.
  if (!fs::exists(pasta, ec))
    return r;
  for (const auto &e : fs::recursive_directory_iterator(pasta))
    if (e.is_regular_file())
      r.push_back(e.path());
  return r;
}

// An empty path means not found, which is why callers test the result with empty(). The walk has
// no fixed order, so the name should be unique below the folder.
fs::path achar(const fs::path &pasta, const std::string &nome) {
  for (const auto &p : arquivos(pasta))
    if (p.filename() == nome)
      return p;
  return {};
}

class ConsultaProtocolo : public EnvioContraSefaz {
protected:
  // Evento, IdCancelamento and RetConsSit build their texts from this key, so NotaAssinada has to
  // run before them; until then it is empty.
  std::string chave;

  // A signed note in the component, whose key the queries ask for.
  NotaFiscal &NotaAssinada() {
    NotaFiscal &n = Nota(1);
    nfe.NotasFiscais().Assinar();
    // The key is copied out of the note, so it is still there for tests that clear the list before
    // they query.
    chave = n.NumID();
    return n;
  }

  // Two protocols appear in one event: detEvento names the authorisation being cancelled,
  // retEvento the event's own registration, taken from nProt. The event is dated 12:00:00 and
  // registered at 12:00:01, so a test can tell which time was read. The id is not derived from
  // tpEvento, so a caller keeps the two in step.
  std::string Evento(const std::string &id, const std::string &nProt,
                     const std::string &tpEvento = "110111") const {
    return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento "
           "Id=\"" +
           id +
           "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</"
           "CNPJ><chNFe>" +
           chave +
           "</chNFe><dhEvento>2024-05-10T12:00:00-03:00</dhEvento><tpEvento>" +
           tpEvento +
           "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</"
           "verEvento><detEvento versao=\"1.00\">"
           "<descEvento>Cancelamento</descEvento><nProt>" +
           kProtAutorizacao +
           "</nProt><xJust>Cancelada por erro de "
           "digitacao</xJust></detEvento></infEvento></evento>"
           "<retEvento "
           "versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</"
           "verAplic><cOrgao>35</cOrgao>"
           "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
           "NF-e</xMotivo><chNFe>" +
           chave + "</chNFe><tpEvento>" + tpEvento +
           "</tpEvento><xEvento>Cancelamento registrado</xEvento>"
           "<nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-10T12:00:01-03:00</"
           "dhRegEvento><nProt>" +
           nProt + "</nProt></infEvento></retEvento></procEventoNFe>";
  }
  // The Id is "ID", the event type 110111, the 44-digit key and the sequence 01, 54 characters in
  // all. Saved event files take their name from it without the "ID".
  std::string IdCancelamento() const { return "ID110111" + chave + "01"; }

  // The reply; the protocol's attributes in single quotes, its reason with an
  // apostrophe.
  std::string RetConsSit(int cStat, const std::string &xMotivo,
                         bool comProtocolo, const std::string &eventos = {},
                         const std::string &digVal = {}) const {
    const std::string prot =
        "<protNFe versao='4.00'><infProt Id='ID" + kProtAutorizacao +
        "'><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009"
        "</verAplic><chNFe>" +
        chave +
        "</chNFe><dhRecbto>2024-05-10T10:21:00-03:00</dhRecbto><nProt>" +
        kProtAutorizacao + "</nProt><digVal>" + digVal +
        "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso "
        "da NF-e d'agua</xMotivo></infProt></protNFe>";
    // The outer reason comes from xMotivo, while the protocol inside has its own ending in
    // "d'agua". That difference shows which of the two ends up in Msg.
    return "<retConsSitNFe" + Ns() +
           "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
           "</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}"
           "</dhRecbto><chNFe>" +
           chave + "</chNFe>" + (comProtocolo ? prot : "") + eventos +
           "</retConsSitNFe>";
  }

  bool Consultar(bool extrair = false) {
    auto &s = ws().Consulta();
    s.SetNFeChave(chave);
    // The flag is written on every call because the service object outlives a query, and a true
    // from an earlier one would otherwise carry over.
    s.ExtrairEventos = extrair;
    return s.Executar();
  }
};

TEST_F(ConsultaProtocolo,
       AnAuthorisedNoteWithoutEventsIsRebuiltAsAProcessedNoteAndSaved) {
  NotaFiscal &n = NotaAssinada();
  std::string log;
  nfe.OnGerarLog = [&](const std::string &linha, bool &) { log += linha; };
  sefaz.script("/ws",
               {Resposta(RetConsSit(100, "Autorizado o uso da NF-e", true))});
  ASSERT_TRUE(Consultar());
  // The log is built from fields that were read, not copied from the reply: cUF 35 appears as SP,
  // and 2024-05-10T10:21:00-03:00 as 10/05/2024 10:21:00, without its offset. The digest is blank
  // because the reply's digVal is empty.
  EXPECT_NE(log.find("Versão Layout: 4.00 \r\nIdentificador: " + chave +
                     " \r\nAmbiente: 2 \r\nVersão Aplicativo: "
                     "SP_NFE_PL009 \r\nStatus Código: 100 \r\nStatus "
                     "Descrição: Autorizado o uso da NF-e \r\nUF: SP "
                     "\r\nChave Acesso: " +
                     chave +
                     " \r\nRecebimento: 10/05/2024 10:21:00 \r\nProtocolo: " +
                     kProtAutorizacao + " \r\nDigest Value:  \r\n"),
            std::string::npos)
      << log;

  const auto pedidos = sefaz.requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].checks.schema, "consSitNFe_v4.00.xsd");
  EXPECT_TRUE(pedidos[0].checks.schemaValid);
  EXPECT_EQ(pedidos[0].header("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/"
            "nfeConsultaNF\"");

  auto &s = ws().Consulta();
  EXPECT_EQ(s.Protocolo(), kProtAutorizacao);
  // The reason is the protocol's own, not the one at the top of the reply.
  EXPECT_EQ(s.Msg, "Autorizado o uso da NF-e d'agua");
  // With no events there is nothing to combine, so the joint document stays empty and, further
  // down, no -NFeDFe.xml file is found.
  EXPECT_TRUE(s.RetNFeDFe().empty());
  EXPECT_EQ(n.cStat(), 100);
  EXPECT_EQ(n.NFe().procNFe.nProt, kProtAutorizacao);
  // The protocol is joined as the authority wrote it: attributes in single
  // quotes, texts as sent.
  EXPECT_NE(n.XMLOriginal().find("<protNFe versao='4.00'><infProt Id='ID" +
                                 kProtAutorizacao + "'>"),
            std::string::npos);
  EXPECT_NE(n.XMLOriginal().find("d'agua"), std::string::npos);
  const std::string salvo =
      testsupport::readFile(n.CalcularNomeArquivoCompleto());
  // The file must match the note in memory byte for byte, so the checks on the saved copy hold for
  // both.
  EXPECT_EQ(salvo, n.XMLOriginal());
  const auto erros =
      testsupport::validateAgainst(salvo, schemas() + "/procNFe_v4.00.xsd");
  EXPECT_TRUE(erros.empty()) << erros.front();
  // Joining the protocol must leave the signed part of the note untouched, since a change to its
  // signed content would break the signature.
  EXPECT_TRUE(AssinaturaConfere(n.CalcularNomeArquivoCompleto()));
  EXPECT_TRUE(achar(raiz / "notas", chave + "-NFeDFe.xml").empty());
  EXPECT_TRUE(fs::exists(raiz / "salvar" / (chave + "-ped-sit.xml")));
  EXPECT_TRUE(fs::exists(raiz / "salvar" / (chave + "-sit.xml")));
  EXPECT_EQ(nfe.Status(), stIdle);
}

TEST_F(ConsultaProtocolo,
       ACancelledNoteGivesTheLastCancellationsProtocolAndFilesTheEvents) {
  struct Caso {
    const char *nome;
    std::vector<std::string> protocolos;
  };
  for (const Caso &caso :
       {Caso{"one cancellation", {"135240000000777"}},
        Caso{"two cancellations", {"135240000000777", "135240000000888"}}}) {
    SCOPED_TRACE(caso.nome);
    // Both cases use the same event Id and so the same file name. Files left from the first case
    // could satisfy the checks of the second, hence the clean folders and the cleared list.
    fs::remove_all(raiz / "notas");
    fs::remove_all(raiz / "eventos");
    nfe.NotasFiscais().Clear();
    NotaFiscal &n = NotaAssinada();
    std::string eventos;
    // With two cancellations the events share one Id and differ only in protocol, 777 and then
    // 888, which makes the order of the reply decide the outcome.
    for (const auto &p : caso.protocolos)
      eventos += Evento(IdCancelamento(), p);
    sefaz.script("/ws",
                 {Resposta(RetConsSit(101, "Cancelamento de NF-e homologado",
                                      true, eventos))});
    EXPECT_TRUE(Consultar(true));

    auto &s = ws().Consulta();
    // For a cancelled note the service reports the last event's protocol, while the note itself
    // keeps the authorisation's, as checked below. The two values differ by design.
    EXPECT_EQ(s.Protocolo(), caso.protocolos.back());
    EXPECT_EQ(s.Msg, "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(s.procEventoNFe().Count(),
              static_cast<int>(caso.protocolos.size()));
    // This is the event's registration time, one second after the event's own date and not the
    // 10:21:00 of the authorisation.
    EXPECT_EQ(s.DhRecbto(), platform::DateTime(2024, 5, 10, 12, 0, 1));
    // The authorisation protocol of the reply is processed, so the note is
    // rebuilt from it.
    EXPECT_EQ(n.NFe().procNFe.nProt, kProtAutorizacao);
    EXPECT_NE(n.XMLOriginal().find("<nfeProc"), std::string::npos);

    const fs::path combinado = achar(raiz / "notas", chave + "-NFeDFe.xml");
    ASSERT_FALSE(combinado.empty());
    const std::string texto = testsupport::readFile(combinado);
    EXPECT_EQ(texto, s.RetNFeDFe());
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(
        texto.rfind("<?xml version=\"1.0\" "
                    "encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"4.00\"><NFe",
                    0),
        0u);
    // The element name occurs twice in a row: an outer wrapper with the layout version 4.00, and
    // inside it the event as received, version 1.00.
    EXPECT_NE(texto.find("</procNFe><procEventoNFe "
                         "versao=\"4.00\"><procEventoNFe versao=\"1.00\">"),
              std::string::npos);

    const fs::path evento =
        achar(raiz / "eventos", "110111" + chave + "01-procEventoNFe.xml");
    ASSERT_FALSE(evento.empty());
    const std::string doEvento = testsupport::readFile(evento);
    // One file name serves both cancellations, so the later event must be the one that remains on
    // disk.
    EXPECT_NE(doEvento.find("<nProt>" + caso.protocolos.back() + "</nProt>"),
              std::string::npos);
    EXPECT_NE(doEvento.find("<procEventoNFe versao=\"4.00\" "
                            "xmlns=\"http://www.portalfiscal.inf.br/nfe\">"),
              std::string::npos);
  }
}

TEST_F(ConsultaProtocolo, EventsOfAKeyQueriedWithNoNoteLoadedAreFiledOneByOne) {
  NotaAssinada();
  // Just the key is needed from the note. With the list empty there is no note to update, and the
  // run has to succeed on the events alone.
  nfe.NotasFiscais().Clear();
  fs::remove_all(raiz / "notas");
  const std::string outroId = "ID110110" + chave + "01";
  // The events differ in type, so their names differ and two files are due. The line break between
  // them checks that white space between events does not upset the extraction.
  sefaz.script("/ws",
               {Resposta(RetConsSit(
                   101, "Cancelamento de NF-e homologado", true,
                   Evento(outroId, "135240000000555", "110110") + "\r\n" +
                       Evento(IdCancelamento(), "135240000000777")))});
  EXPECT_TRUE(Consultar(true));
  const auto escritos = arquivos(raiz / "eventos");
  // An exact count also rules out a third file, such as one that joins both events.
  ASSERT_EQ(escritos.size(), 2u);
  EXPECT_FALSE(
      achar(raiz / "eventos", "110110" + chave + "01-procEventoNFe.xml")
          .empty());
  EXPECT_FALSE(
      achar(raiz / "eventos", "110111" + chave + "01-procEventoNFe.xml")
          .empty());
  EXPECT_TRUE(arquivos(raiz / "notas").empty());
}

TEST_F(ConsultaProtocolo, AnEventIdThatIsNotDigitsNeverNamesAFile) {
  NotaAssinada();
  nfe.NotasFiscais().Clear();
  // The Id would climb out of the events folder if it were used as a path. The expected name is
  // built from a date and time instead, 20260102030405.
  const std::string hostil = "ID/../../../../../../../../../../../../../../../"
                             "../../../../../../../../x";
  sefaz.script("/ws",
               {Resposta(RetConsSit(101, "Cancelamento de NF-e homologado",
                                    true, Evento(hostil, "135240000000777")))});
  EXPECT_TRUE(Consultar(true));
  // The walk starts at the fixture's root and not at the events folder, so files written to
  // neighbouring folders are examined too.
  const auto escritos = arquivos(raiz.path());
  EXPECT_FALSE(
      achar(raiz / "eventos", "20260102030405-procEventoNFe.xml").empty());
  for (const auto &p : escritos)
    EXPECT_EQ(p.string().find(".."), std::string::npos) << p;
}

TEST_F(ConsultaProtocolo, ANoteNotFoundTouchesNoNoteAndWritesNoDocument) {
  NotaFiscal &n = NotaAssinada();
  const std::string assinada = n.XMLOriginal();
  // Signing may already have written the note, so the folder is removed to make the later check
  // for no files speak of the query alone.
  fs::remove_all(raiz / "notas");
  sefaz.script(
      "/ws",
      {Resposta(RetConsSit(
          217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ", false))});
  // Event extraction is asked for, yet a reply without protocol or events gives it nothing to
  // write. The note keeps status 0 and its signed text; only the service takes the 217.
  EXPECT_FALSE(Consultar(true));
  auto &s = ws().Consulta();
  EXPECT_TRUE(s.Protocolo().empty());
  EXPECT_EQ(s.cStat(), 217);
  EXPECT_EQ(n.cStat(), 0);
  EXPECT_EQ(n.XMLOriginal(), assinada);
  EXPECT_TRUE(arquivos(raiz / "notas").empty());
  EXPECT_TRUE(arquivos(raiz / "eventos").empty());
  // The raw reply is saved even when the query is refused, so the exchange can still be examined
  // afterwards.
  EXPECT_TRUE(fs::exists(raiz / "salvar" / (chave + "-sit.xml")));
}

TEST_F(ConsultaProtocolo, AKeyThatFailsItsCheckIsRefusedBeforeAnyRun) {
  auto &s = ws().Consulta();
  // The second key has the right length, 44 digits, but a wrong check digit: the modulo 11 sum is
  // 508, which leaves 2 and calls for 9, while the key ends in 0. The others fail on length or on
  // having no digits.
  for (const std::string texto :
       {"123", "35240511222333000181550010000012341123456780", "chave"}) {
    try {
      s.SetNFeChave(texto);
      // This line is reached only if the setter accepted the key, so a missing exception counts as
      // a failure.
      ADD_FAILURE() << texto;
    } catch (const EFyxoNFeException &e) {
      EXPECT_EQ(std::string(e.what()), "Chave \"" + texto + "\" inválida.");
    }
  }
  // A refused key is not stored, so a later run cannot pick it up.
  EXPECT_TRUE(s.NFeChave().empty());
  EXPECT_TRUE(sefaz.requests().empty());
  NotaAssinada();
  // Blanks and separators are kept out of the stored key.
  s.SetNFeChave(chave.substr(0, 4) + " " + chave.substr(4, 20) + "." +
                chave.substr(24));
  EXPECT_EQ(s.NFeChave(), chave);
}

TEST_F(ConsultaProtocolo, ADigestOtherThanTheNotesLeavesTheNoteAsItWas) {
  nfe.Configuracoes().Geral().setValidarDigest(true);
  NotaFiscal &n = NotaAssinada();
  const std::string assinada = n.XMLOriginal();
  // The reply is a full authorisation, status 100 with a protocol, and only the digest disagrees
  // with the note. The comparison therefore has to come before anything is written into the note.
  sefaz.script("/ws",
               {Resposta(RetConsSit(100, "Autorizado o uso da NF-e", true, {},
                                    "AAAAAAAAAAAAAAAAAAAAAAAAAAA="))});
  try {
    Consultar();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception &e) {
    // Part of the message is matched, which leaves room for text around it.
    EXPECT_NE(std::string(e.what()).find("DigestValue do documento " + chave +
                                         " não confere."),
              std::string::npos);
  }
  EXPECT_EQ(n.cStat(), 0);
  EXPECT_EQ(n.XMLOriginal(), assinada);
}

TEST_F(ConsultaProtocolo, AMalformedReplyReadsAsEmptyFieldsAndStatusZero) {
  NotaFiscal &n = NotaAssinada();
  // The texts fail in different ways: one is cut short, one is well formed with a word where the
  // status number belongs, and one has unrelated tags that are never closed. Each must end in
  // false with status 0, not in an exception.
  for (const char *texto :
       {"<retConsSitNFe><cStat>100",
        "<retConsSitNFe><cStat>cem</cStat></retConsSitNFe>", "<a><b><c><d>"}) {
    SCOPED_TRACE(texto);
    sefaz.script("/ws", {Resposta(texto)});
    EXPECT_FALSE(Consultar());
    EXPECT_EQ(ws().Consulta().cStat(), 0);
    EXPECT_TRUE(ws().Consulta().Protocolo().empty());
    EXPECT_EQ(n.cStat(), 0);
  }
}

TEST(ConsSitNFeRequest, WritesTheQueryOnOneLine) {
  ConsSitNFe c;
  c.tpAmb = taHomologacao;
  // This key does not pass the check in SetNFeChave, yet the request accepts it: the request class
  // writes the key it is given, and checking is the service's part.
  c.chNFe = "35240511222333000181550010000012341123456780";
  c.Versao = "4.00";
  EXPECT_EQ(c.GerarXML(),
            "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
            "versao=\"4.00\"><tpAmb>2</tpAmb>"
            "<xServ>CONSULTAR</"
            "xServ><chNFe>35240511222333000181550010000012341123456780</"
            "chNFe></consSitNFe>");
  // The file name begins with the key itself, so saving a second query of the same key would use
  // the same name.
  EXPECT_EQ(c.ObterNomeArquivo(),
            "35240511222333000181550010000012341123456780-ped-sit.xml");
}

} // namespace
} // namespace fiscal::webservices::testes
