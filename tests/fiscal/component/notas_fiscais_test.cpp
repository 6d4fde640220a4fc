/*
 * Loads, writes, checks and prints notes through a component's collection and compares the results
 * with exact texts, bytes and counts. The fixture supplies the component, a scratch folder and
 * factories for valid notes; each test feeds them in and reads the collection back through its
 * items. Loads add to what the collection already holds, so tests that load repeatedly clear it
 * first. The later tests take whole batches, where one bad note keeps the entire text out, and
 * authorised notes whose key must survive being rewritten.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "fiscal/component/xml_utf8.h"
#include "platform/codepage.h"
#include "tests/fiscal/component/componente_teste.h"
#include "tests/support/case_name.h"

namespace fiscal::teste {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Expected originals are built as this declaration followed by the document, because the
// collection puts it before each note whether or not the input had one.
const std::string Decl(kDeclaracaoUTF8);

using NotasFiscaisTest = ComponenteTeste;

// Turns a throw into a comparable text. A call that does not throw yields "(no exception)", so a
// missing error shows up as a plain mismatch; anything not derived from std::exception passes
// through to the test runner.
template <class F>
std::string mensagemDe(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// How a text reaches the collection.
enum Via { viaTexto, viaArquivo, viaStream };
const char* nomeVia(Via v) { return v == viaTexto ? "string" : v == viaArquivo ? "file" : "stream"; }

struct CasoCarga {
  const char* nome;
  std::vector<int> cStat;  // one document per entry, numbered from 1; 0: a bare NFe, else processed
  // Parallel to cStat and read with the same index, so both lists need the same length. In the
  // cases below 100 and 150 count as confirmed and a bare NFe does not.
  std::vector<bool> confirmada;
};

class Carga : public ComponenteTeste, public testing::WithParamInterface<CasoCarga> {
 protected:
  // Returns what the load itself returned. The file route first writes the text to arquivo; the
  // other two ignore that argument.
  bool carregar(Via via, const std::string& texto, const std::string& arquivo) {
    auto& notas = nfe.NotasFiscais();
    switch (via) {
      case viaTexto: return notas.LoadFromString(texto);
      case viaArquivo:
        writeFile(arquivo, texto);
        return notas.LoadFromFile(arquivo);
      case viaStream: {
        std::istringstream in(texto);
        return notas.LoadFromStream(in);
      }
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return false;
  }
};

TEST_P(Carga, SplitsTheTextIntoItsNotesWhicheverWayItArrives) {
  const auto& c = GetParam();
  std::vector<std::string> documentos;
  std::string texto;
  for (size_t i = 0; i < c.cStat.size(); ++i) {
    // Numbering by position lets the nNF check below notice swapped or lost notes, not just a
    // wrong count.
    documentos.push_back(xmlNota(static_cast<int>(i) + 1, c.cStat[i]));
    // The line break and blanks go between documents, not before the first, and must not turn up
    // in any note's original text.
    texto += (texto.empty() ? "" : "\r\n  ") + documentos.back();
  }
  for (Via via : {viaTexto, viaArquivo, viaStream}) {
    SCOPED_TRACE(nomeVia(via));
    // The component is shared by the three rounds. Without this, two notes would be counted as 2,
    // then 4, then 6.
    nfe.NotasFiscais().Clear();
    const std::string arquivo = (raiz / "entrada.xml").string();
    // The empty case expects false from all three routes, and an empty file is not an error.
    EXPECT_EQ(carregar(via, texto, arquivo), !c.cStat.empty());
    auto& notas = nfe.NotasFiscais();
    // Fatal on purpose: with more notes than expected, the loop would index past the end of the
    // case's lists.
    ASSERT_EQ(notas.Count(), static_cast<int>(c.cStat.size()));
    for (int i = 0; i < notas.Count(); ++i) {
      const NotaFiscal& n = notas.Items(i);
      EXPECT_EQ(n.cStat(), c.cStat[i]) << i;
      EXPECT_EQ(n.Confirmada(), c.confirmada[i]) << i;
      EXPECT_EQ(n.NFe().Ide.nNF, i + 1) << i;
      // Only a load from a file leaves its path in the note; the string and stream routes leave
      // the name empty.
      EXPECT_EQ(n.NomeArq(), via == viaArquivo ? arquivo : "") << i;
      EXPECT_EQ(n.XMLOriginal(), Decl + documentos[i]) << i;  // each piece exactly its document
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Carga,
    testing::Values(CasoCarga{"one NFe without declaration", {0}, {false}},
                    CasoCarga{"two NFe one after the other", {0, 0}, {false, false}},
                    CasoCarga{"a processed note with status 100", {100}, {true}},
                    CasoCarga{"a bare NFe then a processed note", {0, 150}, {false, true}},
                    CasoCarga{"a processed note then a bare NFe", {100, 0}, {true, false}},
                    CasoCarga{"an empty text", {}, {}}),
    testsupport::nomeDoCaso<CasoCarga>);

// The document with every element under the prefix "nfe:", as some issuing programs write it.
std::string comPrefixo(const std::string& documento) {
  // Opening and closing tags are both caught: "<NFe" becomes "<nfe:NFe" and "</NFe>" becomes
  // "</nfe:NFe>". A declaration is left alone because "?" is not a letter.
  std::string s = std::regex_replace(documento, std::regex("<(/?)([A-Za-z])"), "<$1nfe:$2");
  // The default namespace has to be bound to the prefix as well, or the renamed elements would
  // carry an undeclared prefix.
  return std::regex_replace(s, std::regex(" xmlns=\""), " xmlns:nfe=\"");
}

TEST_F(NotasFiscaisTest, NotesWhoseElementsCarryAPrefixAreSplitLikeBareOnes) {
  struct Caso {
    const char* nome;
    std::vector<int> cStat;
    const char* separador;
  } casos[] = {
      {"a bare NFe", {0}, ""},
      {"a processed note", {100}, ""},
      {"a processed note then a bare NFe", {100, 0}, "\r\n"},
      {"a bare NFe then a processed note", {0, 150}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> documentos;
    std::string texto;
    for (size_t i = 0; i < c.cStat.size(); ++i) {
      documentos.push_back(comPrefixo(xmlNota(static_cast<int>(i) + 1, c.cStat[i])));
      texto += (texto.empty() ? "" : c.separador) + documentos.back();
    }
    // These two checks guard the helper: if the text still held bare end tags, the test would pass
    // without trying the prefixed form.
    ASSERT_NE(texto.find("</nfe:NFe>"), std::string::npos);
    ASSERT_EQ(texto.find("</NFe>"), std::string::npos);
    const std::string arquivo = (raiz / "prefixada.xml").string();
    // One declaration stands before the whole text, yet each note is expected to come back with
    // its own.
    writeFile(arquivo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto);
    auto& notas = nfe.NotasFiscais();
    notas.Clear();
    ASSERT_TRUE(notas.LoadFromFile(arquivo));
    ASSERT_EQ(notas.Count(), static_cast<int>(c.cStat.size()));
    for (int i = 0; i < notas.Count(); ++i) {
      const NotaFiscal& n = notas.Items(i);
      EXPECT_EQ(n.NFe().Ide.nNF, i + 1) << i;
      EXPECT_EQ(n.cStat(), c.cStat[i]) << i;
      // Finding the notes is not enough; the items must also have been read into the tree from
      // prefixed elements.
      EXPECT_FALSE(n.NFe().Det.empty()) << i;
      EXPECT_EQ(n.XMLOriginal(), Decl + documentos[i]) << i;
    }
  }
}

TEST_F(NotasFiscaisTest, NamesThatOnlyEndInNFeAreNoNote) {
  auto& notas = nfe.NotasFiscais();
  // Near misses around the tag name: a longer name ending in it, the same behind a prefix, a
  // longer name starting with it, and an empty prefix before the colon.
  for (const char* texto : {"<enviNFe><x/></enviNFe>", "<nfe:infNFe Id=\"NFe1\"></nfe:infNFe>", "<a:NFeX></a:NFeX>",
                            "<:NFe></:NFe>"}) {
    SCOPED_TRACE(texto);
    notas.Clear();
    EXPECT_FALSE(notas.LoadFromString(texto));
  }
}

// The result of a load says whether the collection holds notes afterwards, not whether this text
// brought any.
TEST_F(NotasFiscaisTest, ATextWithoutNotesAddsNoneAndTellsWhetherNotesWereHeld) {
  auto& notas = nfe.NotasFiscais();
  EXPECT_FALSE(notas.LoadFromString(""));
  EXPECT_FALSE(notas.LoadFromString("<nfeProc><protNFe/></nfeProc>"));
  notaValida();
  // The empty text adds nothing, but the note held from before makes the answer true.
  EXPECT_TRUE(notas.LoadFromString(""));
  EXPECT_EQ(notas.Count(), 1);
}

TEST_F(NotasFiscaisTest, ADeclaredTextLosesItsDeclarationAndGetsTheUTF8One) {
  auto& notas = nfe.NotasFiscais();
  const std::string nota = xmlNota(1);
  // The lower-case encoding name and the line break after the declaration both disappear; what
  // follows the new declaration starts directly at the note.
  ASSERT_TRUE(notas.LoadFromString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + nota));
  EXPECT_EQ(notas.Items(0).XMLOriginal(), Decl + nota);
}

TEST_F(NotasFiscaisTest, AStreamThatIsNotUTF8IsReadAsWindows1252) {
  std::string xml = xmlNota(1);
  const std::string produto = "<xProd>CANETA ESFEROGRAFICA AZUL</xProd>";
  // The product must be present in the factory's note: otherwise find gives npos and replace
  // throws.
  xml.replace(xml.find(produto), produto.size(), "<xProd>MAÇÃ</xProd>");
  // In Windows-1252 the name ends in the bytes C7 C3. C7 opens a two-byte UTF-8 sequence and C3
  // cannot continue one, so the stream is not valid UTF-8.
  std::istringstream in(platform::utf8ToCp1252(xml));
  ASSERT_TRUE(nfe.NotasFiscais().LoadFromStream(in));
  EXPECT_EQ(nfe.NotasFiscais().Items(0).NFe().Det[0].Prod.xProd, "MAÇÃ");

  // The same note, now as UTF-8, must not be converted a second time. It is added after the first,
  // hence Items(1).
  std::istringstream utf8(xml);
  ASSERT_TRUE(nfe.NotasFiscais().LoadFromStream(utf8));
  EXPECT_EQ(nfe.NotasFiscais().Items(1).NFe().Det[0].Prod.xProd, "MAÇÃ");
}

TEST_F(NotasFiscaisTest, ANoteCutShortRaisesAndLeavesNoNoteOfItsText) {
  auto& notas = nfe.NotasFiscais();
  notaValida();
  // This note is properly closed but its infNFe has no Id and no content. It follows a good note,
  // which must be dropped too, leaving just the one held before the load.
  const std::string semId = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"></infNFe></NFe>";
  EXPECT_THROW(notas.LoadFromString(xmlNota(1) + semId), std::exception);
  EXPECT_EQ(notas.Count(), 1);
}

TEST_F(NotasFiscaisTest, ATextOfTooManyNotesIsRefusedWhole) {
  const std::string minima =
      "<NFe><infNFe versao=\"4.00\" Id=\"NFe35240511222333000181550010000000011100000014\"></infNFe></NFe>";
  std::string texto;
  // One note more than the 10000 the message allows. The refusal keeps none of them, not the first
  // 10000.
  for (int i = 0; i < 10001; ++i) texto += minima;
  EXPECT_EQ(mensagemDe([&] { nfe.NotasFiscais().LoadFromString(texto); }),
            "Texto com mais de 10000 notas: carregue-o em partes");
  EXPECT_EQ(nfe.NotasFiscais().Count(), 0);
  // Cutting at three times the length ends exactly on a note's end. The three copies share one key
  // and are all kept, so loading does not reject duplicates.
  EXPECT_TRUE(nfe.NotasFiscais().LoadFromString(texto.substr(0, minima.size() * 3)));
  EXPECT_EQ(nfe.NotasFiscais().Count(), 3);
}

TEST_F(NotasFiscaisTest, AnUnreadableFileRaisesWithItsName) {
  const std::string arquivo = (raiz / "nao-existe.xml").string();
  EXPECT_EQ(mensagemDe([&] { nfe.NotasFiscais().LoadFromFile(arquivo); }),
            "Não foi possível ler o arquivo: " + arquivo);
  // A directory is a separate case because on Linux it may open as a stream and fail only when
  // read; the message must be the same.
  EXPECT_EQ(mensagemDe([&] { nfe.NotasFiscais().LoadFromFile(raiz.path().string()); }),
            "Não foi possível ler o arquivo: " + raiz.path().string());
}

TEST_F(NotasFiscaisTest, LoadingWithGerarRewritesTheXMLFromTheTree) {
  auto& notas = nfe.NotasFiscais();
  const std::string nota = xmlNota(1);
  // The same note pretty-printed comes back as the writer writes it.
  const std::string indentada = platform::replaceAll(nota, "><", ">\r\n   <");
  // The second argument asks for the text to be rewritten from the tree, which drops the
  // indentation. Other tests load without it and get the text back as it came.
  ASSERT_TRUE(notas.LoadFromString(indentada, true));
  EXPECT_EQ(notas.Items(0).XMLOriginal(), Decl + nota);
}

TEST_F(NotasFiscaisTest, GravarTXTWritesTheHeaderAndEveryNoteInWindows1252) {
  auto& notas = nfe.NotasFiscais();
  // With no notes there is nothing to write and the answer is false, without an exception.
  EXPECT_FALSE(notas.GravarTXT());
  notaValida(1).NFe().Emit.xNome = "PAPELARIA AÇÃO";
  notaValida(2);
  // Accents must stay in the output here, or the byte check at the end would find no accented
  // letters.
  nfe.Configuracoes().Geral().setRetirarAcentos(false);
  ASSERT_TRUE(notas.GravarTXT());

  // The 2 is the number of notes in the collection.
  std::string esperado = "NOTA FISCAL|2\r\n";
  for (int i = 0; i < 2; ++i) {
    std::string txt = notas.Items(i).GerarTXT();
    while (!txt.empty() && (txt.back() == '\r' || txt.back() == '\n')) txt.pop_back();
    // Each note's text ends in exactly one CRLF in the file, however many line ends GerarTXT
    // leaves, so they are stripped before one is added.
    esperado += txt + "\r\n";
  }
  const std::string escrito = readFile(raiz / "salvar" / "NFe.TXT");
  EXPECT_EQ(escrito, platform::utf8ToCp1252(esperado));
  // Checks the bytes literally, independent of the converter used for the expected text. The
  // escape stops before the O because O is not a hex digit.
  EXPECT_NE(escrito.find("PAPELARIA A\xC7\xC3O"), std::string::npos);
}

TEST_F(NotasFiscaisTest, GravarXMLWritesEachNoteUnderItsKeyOrAllUnderOneName) {
  auto& notas = nfe.NotasFiscais();
  notaValida(1);
  notaValida(2);
  ASSERT_TRUE(notas.GravarXML());
  // Saving without a name gives each note its own path, which the note then remembers in NomeArq.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(readFile(notas.Items(i).NomeArq()), notas.Items(i).XMLOriginal());
  EXPECT_NE(notas.Items(0).NomeArq(), notas.Items(1).NomeArq());

  const std::string um = (raiz / "um" / "todas.xml").string();
  ASSERT_TRUE(notas.GravarXML(um));
  // Under a single name each note replaces the one before, so the file ends up holding the last
  // note alone.
  EXPECT_EQ(readFile(um), notas.Items(1).XMLOriginal());
}

TEST_F(NotasFiscaisTest, VerificarAssinaturaOfAnEmptyCollectionNamesTheModel) {
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  // Starts with old text to show that the call replaces the message instead of adding to it.
  std::string erros = "antigo";
  EXPECT_FALSE(nfe.NotasFiscais().VerificarAssinatura(erros));
  EXPECT_EQ(erros, "Nenhuma NFCe carregada");

  NotaFiscal& boa = notaValida(1);
  boa.Assinar();
  NotaFiscal& sem = notaValida(2);
  // Swaps the note's XML for one without an NFe element. The signed note before it adds no line,
  // so the message names just the failing one.
  sem.SetXMLOriginal("<x/>");
  EXPECT_FALSE(nfe.NotasFiscais().VerificarAssinatura(erros));
  EXPECT_EQ(erros, "Falha na validação da assinatura da nota: 2\r\nNFe não encontrada no XML\r\n");
}

TEST_F(NotasFiscaisTest, TheCollectionPrintsEveryNoteThroughThePrinterAndIsWhatThePrinterReads) {
  auto& notas = nfe.NotasFiscais();
  EXPECT_EQ(mensagemDe([&] { notas.Imprimir(); }), "Componente DANFE não associado.");
  // The printer's view of the collection is null while it is empty and the collection itself once
  // a note is held.
  EXPECT_EQ(nfe.Notas(), nullptr);
  notaValida(4);
  EXPECT_EQ(nfe.Notas(), &notas);
  nfe.SetDANFE(&impressora);
  notas.Imprimir();
  notas.ImprimirCancelado();
  notas.ImprimirResumidoPDF();
  std::stringstream s;
  notas.ImprimirPDF(s);
  EXPECT_EQ(impressora.chamadas, (std::vector<std::string>{"ImprimirDANFE *", "ImprimirDANFECancelado *",
                                                           "ImprimirDANFEResumidoPDF *",
                                                           "ImprimirDANFEPDF(stream) *"}));
  // Detaches the printer so the component keeps no pointer to it while the fixture is torn down.
  nfe.SetDANFE(nullptr);
}

TEST_F(NotasFiscaisTest, InsertPlacesANewPresetNoteAtItsPosition) {
  auto& notas = nfe.NotasFiscais();
  notaValida(1);
  notaValida(2);
  // Notes 1 and 2 become 1, new, 2: the old second note moves to index 2 and the returned
  // reference is the stored note itself.
  NotaFiscal& meio = notas.Insert(1);
  EXPECT_EQ(&notas.Items(1), &meio);
  EXPECT_EQ(meio.NFe().Ide.verProc, "FyxoNFe");
  EXPECT_EQ(notas.Items(2).NFe().Ide.nNF, 2);
  // Three notes are held, so index 3 is the first invalid one.
  EXPECT_THROW(notas.Items(3), std::out_of_range);
  EXPECT_THROW(notas.Insert(5), std::out_of_range);
}

namespace lote {

// Takes the 44 digits after the first Id="NFe, or gives an empty text when there is no such Id.
std::string chaveDe(const std::string& documento) {
  std::smatch m;
  return std::regex_search(documento, m, std::regex("Id=\"NFe(\\d{44})\"")) ? m[1].str() : std::string();
}

// Changes the first occurrence only and returns the document unchanged when de is absent.
std::string trocar(const std::string& documento, const std::string& de, const std::string& para) {
  const size_t p = documento.find(de);
  return p == std::string::npos ? documento : documento.substr(0, p) + para + documento.substr(p + de.size());
}

// The processed note numbered nNF whose protocol carries the note's own key.
std::string processada(int nNF) {
  nfe::NFe n = nfetest::NotaValida();
  n.Ide.nNF = nNF;
  n.procNFe.tpAmb = n.Ide.tpAmb;
  n.procNFe.verAplic = "SP_NFE_PL_009_V4";
  n.procNFe.nProt = "135200000000123";
  n.procNFe.cStat = 100;
  n.procNFe.xMotivo = "Autorizado o uso da NF-e";
  n.procNFe.dhRecbto = platform::DateTime(2026, 12, 1, 10, 0, 0);
  n.procNFe.Versao = "4.00";
  // The note is written twice: the first text supplies the key computed from its fields, the
  // second carries it in the protocol. The number must be set before the first.
  n.procNFe.chNFe = chaveDe(nfetest::Escrever(n).xml);
  return nfetest::Escrever(n).xml;
}

}  // namespace lote

TEST_F(NotasFiscaisTest, EveryBadNoteOfABatchIsNamedAndNoNoteOfTheFileIsKept) {
  std::vector<std::string> notas;
  for (int i = 1; i <= 5; ++i) notas.push_back(xmlNota(i));
  // Positions count from 1 as in the messages, and the key comes from the intact note, not the
  // damaged copy.
  auto chave = [&](int posicao) { return lote::chaveDe(notas[static_cast<size_t>(posicao) - 1]); };
  auto comNota = [&](int posicao, const std::string& de, const std::string& para) {
    std::vector<std::string> v = notas;
    v[static_cast<size_t>(posicao) - 1] = lote::trocar(v[static_cast<size_t>(posicao) - 1], de, para);
    return v;
  };
  // Month 13, day 45 and hour 99 are each out of range.
  const std::string dataHora = "2024-13-45T99:00:00-03:00";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(notas[1], m, std::regex("<dhEmi>([^<]*)</dhEmi>")));
  const std::string dhEmi = m[1].str();
  ASSERT_TRUE(std::regex_search(notas[1], m, std::regex("<vNF>([^<]*)</vNF>")));
  const std::string vNF = m[1].str();

  std::vector<std::string> duasRuins = comNota(2, dhEmi, dataHora);
  // The tag is part of the search because the same amount may stand in other fields. In "1x" a
  // digit comes first, so a parser that stops at the letter would accept it.
  duasRuins[3] = lote::trocar(duasRuins[3], "<vNF>" + vNF, "<vNF>1x");

  // A note cut in the middle of the batch is detected by the next one starting, the last note by
  // the text ending, hence two messages. Neither gives a key, while errors in complete notes do.
  // Several errors are joined by CRLF with none at the end.
  struct Caso {
    const char* nome;
    std::vector<std::string> documentos;
    std::string erro;
  } casos[] = {
      {"a note cut before its end, the next one read on its own", comNota(2, "</NFe>", ""),
       "Nota 2: incompleta (começa outra nota antes de </NFe>)"},
      {"the last note without its end", comNota(5, "</NFe>", ""), "Nota 5: incompleta (sem </NFe>)"},
      {"an impossible issue date", comNota(2, dhEmi, dataHora),
       "Nota 2 (chave " + chave(2) + "): dhEmi '" + dataHora + "' não é uma data-hora válida"},
      {"letters in a total", comNota(4, "<vNF>" + vNF, "<vNF>abc"),
       "Nota 4 (chave " + chave(4) + "): vNF 'abc' não é um número válido"},
      {"two bad notes", duasRuins,
       "Nota 2 (chave " + chave(2) + "): dhEmi '" + dataHora + "' não é uma data-hora válida\r\n" +
           "Nota 4 (chave " + chave(4) + "): vNF '1x' não é um número válido"},
  };
  const std::string arquivo = (raiz / "lote.xml").string();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string texto;
    for (const std::string& d : c.documentos) texto += d + "\r\n";
    writeFile(arquivo, texto);
    auto& colecao = nfe.NotasFiscais();
    colecao.Clear();
    EXPECT_EQ(mensagemDe([&] { colecao.LoadFromFile(arquivo); }), c.erro);
    EXPECT_EQ(colecao.Count(), 0);
    // A refused load leaves the file on disk byte for byte as it was.
    EXPECT_EQ(readFile(arquivo), texto);
  }
}

TEST_F(NotasFiscaisTest, RegeneratingAnAuthorisedNoteKeepsItsKeyOrRefusesTheNote) {
  auto& notas = nfe.NotasFiscais();
  const std::string autorizada = lote::processada(7);
  const std::string chave = lote::chaveDe(autorizada);
  ASSERT_TRUE(notas.LoadFromString(autorizada, true));
  EXPECT_EQ(notas.Items(0).NumID(), chave);
  EXPECT_TRUE(notas.Items(0).Confirmada());

  // The note's number no longer matches its key: regenerated, it would be another note under the
  // same protocol.
  notas.Clear();
  // Only the number changes; the Id and the protocol still carry the key made for number 7.
  const std::string alterada = lote::trocar(autorizada, "<nNF>7</nNF>", "<nNF>8</nNF>");
  const std::string erro = mensagemDe([&] { notas.LoadFromString(alterada, true); });
  std::smatch m;
  // Fatal on mismatch, since the two captured keys are read right after.
  ASSERT_TRUE(std::regex_match(erro, m, std::regex("Nota 1: a chave gerada (\\d{44}) difere da chave autorizada (\\d{44})")))
      << erro;
  EXPECT_NE(m[1].str(), chave);
  EXPECT_EQ(m[2].str(), chave);
  EXPECT_EQ(notas.Count(), 0);
  // Read as it is, without regenerating, the note keeps what it says.
  ASSERT_TRUE(notas.LoadFromString(alterada));
  // The key comes from the Id as read, so it still belongs to number 7 although the tree now says
  // 8.
  EXPECT_EQ(notas.Items(0).NumID(), chave);
}

}  // namespace
}  // namespace fiscal::teste
