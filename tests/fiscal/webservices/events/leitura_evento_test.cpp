// The batch loaders: event files and texts through the reply reader, and whole batches as INI.

#include <gtest/gtest.h>

#include "fiscal/vocabulary/fyxo_exception.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "tests/support/temp_dir.h"

namespace fiscal::webservices {
namespace {

// The first two digits, 35, are the state code that reappears as cOrgao in the texts below.
const std::string kChave = "35240511222333000181550010000000011123456786";

// A cancellation as it is filed: the signed evento followed by the authority's retEvento. The two
// nProt values differ on purpose, 135240000000001 in the request's detail and 135240000000011 in
// the result, so a reader that mixed up the blocks would be caught. The fiscal namespace is
// declared on the root alone, and evento and retEvento inherit it.
const std::string kProcessado =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
    "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
    "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave + "</chNFe><dhEvento>"
    "2024-05-17T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00"
    "</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt>"
    "<xJust>Devolução total da mercadoria</xJust></detEvento></infEvento><Signature "
    "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#ID110111" + kChave + "01\">"
    "<DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue><KeyInfo>"
    "<X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature></evento>"
    "<retEvento versao=\"1.00\"><infEvento Id=\"ID135240000000011\"><tpAmb>2</tpAmb><verAplic>SP_1</verAplic>"
    "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" + kChave +
    "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
    "<dhRegEvento>2024-05-17T10:31:02-03:00</dhRegEvento><nProt>135240000000011</nProt></infEvento></retEvento>"
    "</procEventoNFe>";

// Goes through a real file, so it covers the decoding of bytes as well as the parsing. One load
// must fill three places of the same entry: the event, the result and the raw text.
TEST(EventoNFeLerXML, LoadsASavedProcessedEventWithItsSignatureAndResult) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "evento.xml", kProcessado);
  EventoNFe lote;
  ASSERT_TRUE(lote.LerXML((dir / "evento.xml").string()));
  ASSERT_EQ(lote.Evento.Count(), 1);
  const InfEventoCollectionItem& e = lote.Evento.Items(0);
  EXPECT_EQ(e.InfEvento.id, "ID110111" + kChave + "01");
  EXPECT_EQ(e.InfEvento.chNFe, kChave);
  EXPECT_EQ(e.InfEvento.tpEvento, teCancelamento);
  EXPECT_EQ(e.InfEvento.nSeqEvento, 1);
  EXPECT_EQ(e.InfEvento.detEvento.nProt, "135240000000001");
  // A file without byte-order mark is read as its declaration says: UTF-8.
  EXPECT_EQ(e.InfEvento.detEvento.xJust, "Devolução total da mercadoria");
  // The reader takes a signature only from a lone evento; the processed event's stays in its XML.
  EXPECT_TRUE(e.signature.URI.empty());
  EXPECT_NE(e.XML.find("<X509Certificate>Y2VydA==</X509Certificate>"), std::string::npos);
  // These come from retEvento; the protocol ending in 011 shows that the detail's own nProt was
  // not taken instead.
  EXPECT_EQ(e.RetInfEvento.cStat, 135);
  EXPECT_EQ(e.RetInfEvento.nProt, "135240000000011");
  // The expected value is the clock time as written before the -03:00 offset.
  EXPECT_EQ(e.RetInfEvento.dhRegEvento, platform::DateTime(2024, 5, 17, 10, 31, 2));
  // The whole document is kept unchanged, declaration included, and not just the evento part.
  EXPECT_EQ(e.XML, kProcessado);

  // Loading appends and does not replace: the same file read again makes a second entry. A caller
  // who wants a fresh batch has to clear the list first.
  ASSERT_TRUE(lote.LerXML((dir / "evento.xml").string()));
  EXPECT_EQ(lote.Evento.Count(), 2);
}

TEST(EventoNFeLerXML, TakesTheSignatureOfALoneEvent) {
  const size_t de = kProcessado.find("<evento ");
  // 9 is the length of "</evento>", so the cut ends after the closing tag and leaves retEvento
  // out.
  const size_t ate = kProcessado.find("</evento>") + 9;
  std::string lone = kProcessado.substr(de, ate - de);
  // Position 7 is right after "<evento". The cut lost the namespace declared on procEventoNFe, so
  // it is put back on the element itself.
  lone.insert(7, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
  EventoNFe lote;
  ASSERT_TRUE(lote.LerXMLFromString(lone));
  const auto& e = lote.Evento.Items(0);
  EXPECT_EQ(e.signature.URI, "#ID110111" + kChave + "01");
  EXPECT_EQ(e.signature.DigestValue, "ZGln");
  EXPECT_EQ(e.signature.X509Certificate, "Y2VydA==");
  // Without a retEvento the result keeps its initial zero.
  EXPECT_EQ(e.RetInfEvento.cStat, 0);
  // The text is a cancellation and has no xCondUso, yet after reading the correction letter's
  // conditions are there, whereas a new DetEvento starts with an empty text.
  EXPECT_EQ(e.InfEvento.detEvento.xCondUso(), DetEvento::kCondUsoCCe);
}

TEST(EventoNFeLerXML, ReadsAFileDeclaredInLatin1ByItsDeclaration) {
  testsupport::TempDir dir;
  std::string latin1 = platform::replaceAll(kProcessado, "encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
  // The bytes have to change along with the declaration: in ISO-8859-1 ç is E7 and ã is E3, one
  // byte each. The hex escape ends before the o because o is not a hex digit. The value read is
  // then expected in UTF-8.
  latin1 = platform::replaceAll(latin1, "Devolução", "Devolu\xE7\xE3o");
  testsupport::writeFile(dir / "evento.xml", latin1);
  EventoNFe lote;
  ASSERT_TRUE(lote.LerXML((dir / "evento.xml").string()));
  EXPECT_EQ(lote.Evento.Items(0).InfEvento.detEvento.xJust, "Devolução total da mercadoria");
}

// Two kinds of failure: a text that cannot be parsed returns false but still leaves an entry
// holding it, while a file that does not exist raises. Count therefore does not tell how many
// events were understood.
TEST(EventoNFeLerXML, KeepsAnEntryHoldingATextItCannotRead) {
  EventoNFe lote;
  EXPECT_FALSE(lote.LerXMLFromString("isto não é XML"));
  ASSERT_EQ(lote.Evento.Count(), 1);
  EXPECT_EQ(lote.Evento.Items(0).XML, "isto não é XML");
  EXPECT_TRUE(lote.Evento.Items(0).InfEvento.chNFe.empty());
  EXPECT_THROW(lote.LerXML("/nao/existe/evento.xml"), EFyxoException);
}

// Names no tpEvento, version or conditions of use, so the test shows what the loader supplies for
// them. The correction contains a colon and a comma, which must survive as part of the value.
const std::string kCartaCorrecao =
    "[EVENTO]\nidLote=1\n\n[EVENTO001]\nchNFe=" + kChave +
    "\ncOrgao=35\nCNPJ=11222333000181\ndhEvento=17/05/2024 10:30:00\nnSeqEvento=1\n"
    "xCorrecao=Endereco de entrega: Rua das Flores, 100\n";

TEST(EventoNFeLerFromIni, LoadsTheCorrectionLetterExample) {
  EventoNFe lote;
  // This entry must be gone after the load: reading an INI replaces the list, unlike LerXML, which
  // adds to it.
  lote.Evento.New();
  // With true as second argument the event comes out as teCCe although the text gives no type.
  ASSERT_TRUE(lote.LerFromIni(kCartaCorrecao, true));
  EXPECT_EQ(lote.idLote, 1);
  ASSERT_EQ(lote.Evento.Count(), 1);
  const InfEvento& e = lote.Evento.Items(0).InfEvento;
  EXPECT_EQ(e.tpEvento, teCCe);
  EXPECT_EQ(e.chNFe, kChave);
  EXPECT_EQ(e.cOrgao(), 35);
  EXPECT_EQ(e.CNPJ, "11222333000181");
  EXPECT_EQ(e.dhEvento, platform::DateTime(2024, 5, 17, 10, 30, 0));
  EXPECT_EQ(e.nSeqEvento, 1);
  // Neither the layout version nor verAplic is in the text; both are defaults of the loader.
  EXPECT_EQ(e.versaoEvento, "1.00");
  EXPECT_EQ(e.detEvento.verAplic, "1.0");
  EXPECT_EQ(e.detEvento.xCorrecao, "Endereco de entrega: Rua das Flores, 100");
  EXPECT_EQ(e.detEvento.xCondUso(), DetEvento::kCondUsoCCe);
}

// Sections are looked up by a rising number, and the first gap, missing key or end mark stops the
// search without an error.
TEST(EventoNFeLerFromIni, EndsTheListAtTheFirstMissingSectionOrKey) {
  struct Caso {
    const char* nome;
    std::string ini;
    int eventos;
    int64_t lote;
  };
  const std::string evento = "chNFe=" + kChave + "\ntpEvento=110111\n";
  // In the first case EVENTO002 is missing, so EVENTO003 is never reached and one event is read.
  // In the third, FIM in place of a key ends the list at zero, and the batch number 3 comes from
  // [CCE] because there is no [EVENTO]. In the last, idLote=abc gives 0 instead of raising.
  const Caso casos[] = {
      {"EVENTO001 and EVENTO003 without EVENTO002",
       "[EVENTO]\nidLote=9\n[EVENTO001]\n" + evento + "[EVENTO003]\n" + evento, 1, 9},
      {"EVENTO001 without chNFe", "[EVENTO]\nidLote=4\n[EVENTO001]\ntpEvento=110111\n", 0, 4},
      {"chNFe FIM", "[EVENTO001]\nchNFe=FIM\n[CCE]\nidLote=3\n", 0, 3},
      {"a batch number that is not a number", "[EVENTO]\nidLote=abc\n[EVENTO001]\n" + evento, 1, 0},
  };
  for (const auto& c : casos) {
    EventoNFe lote;
    // The result is true even when no event was read, so a caller has to look at Count as well.
    ASSERT_TRUE(lote.LerFromIni(c.ini)) << c.nome;
    EXPECT_EQ(lote.Evento.Count(), c.eventos) << c.nome;
    EXPECT_EQ(lote.idLote, c.lote) << c.nome;
  }
}

TEST(EventoNFeLerFromIni, ReadsEachTypesKeysListsAndDefaults) {
  // List sections such as itemPedido001 follow the event they belong to and carry their own
  // numbering. Numbers use a decimal comma and may have dots between thousands, so 1.234,75 is
  // 1234.75. The dates try three separators, and 17.05.2024 09:00 leaves out the seconds.
  const std::string ini =
      "[EVENTO]\nidLote=12\n"
      "[EVENTO001]\nchNFe=" + kChave + "\ntpEvento=111500\nnProt=135240000000001\n"
      "[itemPedido001]\nnumItem=3\nqtdeItem=2,5\n[itemPedido002]\nnumItem=4\nqtdeItem=1.234,75\n"
      "[EVENTO002]\nchNFe=" + kChave + "\ntpEvento=110192\ndhTentativaEntrega=17-05-2024 08:00:00\n"
      "latGPS=-23,550520\nUF=SP\n"
      "[EVENTO003]\nchNFe=" + kChave + "\ntpEvento=110140\ndhEmi=17.05.2024 09:00\nIE=110042490114\n"
      "vNF=150,50\nvICMS=27,09\n[DEST]\nDestUF=SP\nDestCNPJCPF=11444777000161\n"
      "[EVENTO004]\nchNFe=" + kChave + "\ntpEvento=110150\ntpAutorizacao=1\n[autXML01]\nCNPJCPF=11.444.777/0001-61\n"
      "[EVENTO005]\nchNFe=" + kChave + "\ntpEvento=110750\n[dePag001]\ntPag=17\nvPag=99,90\ndPag=16/05/2024\n"
      "[EVENTO006]\nchNFe=" + kChave + "\ntpEvento=110193\ncOrgaoAutor=35\nnProtEvento=135240000000002\n";
  EventoNFe lote;
  ASSERT_TRUE(lote.LerFromIni(ini));
  ASSERT_EQ(lote.Evento.Count(), 6);
  // Zero-based: det(0) is the detail of EVENTO001.
  auto det = [&](int i) -> const DetEvento& { return lote.Evento.Items(i).InfEvento.detEvento; };

  ASSERT_EQ(det(0).itemPedido.Count(), 2);
  EXPECT_EQ(det(0).itemPedido.Items(0).numItem, 3);
  EXPECT_EQ(det(0).itemPedido.Items(0).qtdeItem, platform::Currency::fromDouble(2.5));
  EXPECT_EQ(det(0).itemPedido.Items(1).qtdeItem, platform::Currency::fromDouble(1234.75));
  EXPECT_EQ(det(0).nProt, "135240000000001");

  // EVENTO002 gives none of these three, so 92, attempt 1 and the first reason are defaults.
  EXPECT_EQ(det(1).cOrgaoAutor, 92);
  EXPECT_EQ(det(1).nTentativa, 1);
  EXPECT_EQ(det(1).tpMotivo, tmNaoEncontrado);  // code "1"
  EXPECT_EQ(det(1).dhTentativaEntrega, platform::DateTime(2024, 5, 17, 8, 0, 0));
  EXPECT_DOUBLE_EQ(det(1).latGPS, -23.55052);
  EXPECT_EQ(det(1).UF, "SP");

  EXPECT_EQ(det(2).dhEmi, platform::DateTime(2024, 5, 17, 9, 0, 0));
  // tpNF is not in the text: the loader chooses tnSaida for an EPEC, while a new DetEvento starts
  // at tnEntrada.
  EXPECT_EQ(det(2).tpNF, tnSaida);
  EXPECT_EQ(det(2).tpAutor, taEmpresaEmitente);
  EXPECT_EQ(det(2).dest.UF, "SP");
  EXPECT_EQ(det(2).dest.CNPJCPF, "11444777000161");
  EXPECT_EQ(det(2).vNF, platform::Currency::fromDouble(150.5));
  EXPECT_EQ(det(2).vICMS, platform::Currency::fromDouble(27.09));

  EXPECT_EQ(det(3).tpAutorizacao, taPermite);
  ASSERT_EQ(det(3).autXML.Count(), 1);
  // The text has 11.444.777/0001-61; the punctuation is stripped on reading.
  EXPECT_EQ(det(3).autXML.Items(0).CNPJCPF, "11444777000161");

  ASSERT_EQ(det(4).detPag.Count(), 1);
  EXPECT_EQ(det(4).detPag.Items(0).tPag, fpPagamentoInstantaneo);
  EXPECT_EQ(det(4).detPag.Items(0).vPag, platform::Currency::fromDouble(99.9));
  EXPECT_EQ(det(4).detPag.Items(0).dPag, platform::Date(2024, 5, 16));

  // Here the author is given, so the value from the text is used.
  EXPECT_EQ(det(5).cOrgaoAutor, 35);
  EXPECT_EQ(det(5).nProtEvento, "135240000000002");
}

// The same method takes either INI text or a path and tells them apart by the content of the
// string.
TEST(EventoNFeLerFromIni, ReadsTheBatchFromAFileNamed) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "lote.ini", kCartaCorrecao);
  EventoNFe lote;
  ASSERT_TRUE(lote.LerFromIni((dir / "lote.ini").string(), true));
  EXPECT_EQ(lote.Evento.Count(), 1);
}

TEST(EventoNFeLerFromIni, RefusesWhatIsNeitherININorAFileAndDatesThatAreNoDates) {
  struct Caso {
    std::string entrada;
    std::string mensagem;
  };
  // The first three inputs are rejected as INI text, the long run of letters among them, while a
  // path that does not exist gets a message naming it. The last two are valid INI with a bad
  // value: 31 February is not a date and 2x5 is not a number, and the message quotes the offending
  // text.
  const Caso casos[] = {
      {"", "String INI informada não é válida."},
      {"<evento/>", "String INI informada não é válida."},
      {std::string(300, 'a'), "String INI informada não é válida."},
      {"/nao/existe/lote.ini", "Arquivo: /nao/existe/lote.ini não encontrado."},
      {"[EVENTO001]\nchNFe=" + kChave + "\ndhEvento=31/02/2024 10:00:00\n", "'31/02/2024 10:00:00' não é uma data e hora válida"},
      {"[EVENTO001]\nchNFe=" + kChave + "\ntpEvento=111500\n[itemPedido001]\nqtdeItem=2x5\n", "'2x5' não é um valor decimal válido"},
  };
  for (const auto& c : casos) {
    EventoNFe lote;
    try {
      lote.LerFromIni(c.entrada);
      // Without this a call that raised nothing would pass unnoticed.
      ADD_FAILURE() << "nothing raised for " << c.entrada;
    } catch (const EFyxoException& e) {
      EXPECT_EQ(e.what(), c.mensagem);
    }
  }
}

}  // namespace
}  // namespace fiscal::webservices
