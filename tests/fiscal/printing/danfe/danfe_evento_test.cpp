// The event and number-voiding reports: the events and the voiding read by the web-service side's
// loaders from processed files, printed through the A4 printer, and read back from the prepared
// pages and from the PDFs it writes.

#include "tests/fiscal/printing/danfe/danfe_retrato_paginas.h"

#include "fiscal/printing/danfe/danfe_evento_layout.h"
#include "fiscal/printing/danfe/danfe_inutilizacao_layout.h"
#include "fiscal/printing/danfe/fonte_eventos_web_services.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/webservices/services/inut_nfe.h"
#include "fiscal/webservices/services/web_services.h"
#include "platform/report/report_painter.h"
#include "tests/support/qt_app_environment.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

namespace {

using namespace fiscal;
using namespace fiscal::printing;
using testsupport::Pagina;
namespace fs = std::filesystem;

// Returns the command's output and drops its exit status, so a tool that failed shows up here as
// missing text. The tests that check a text is absent therefore also look for a text that must be
// present in the same output.
std::string run(const std::string& command) { return testsupport::runCommand(command).output; }

// Number 000000123, series 001, model 55, January 2024.
const std::string kChave = "35240112345678000195550010000001231000001230";

// A processed event of that type with the detail's own elements and the authority's result.
std::string procEvento(const std::string& tipo, const std::string& det, int cStat = 135,
                       const std::string& dhReg = "2024-01-16T09:00:05-03:00", const std::string& chave = kChave) {
  // The id is "ID", the type, the key and a two-digit sequence that matches nSeqEvento 1 below.
  // The PDF tests expect this same string without its "ID" prefix as the file name, so a change
  // here changes the expected names too.
  const std::string id = "ID" + tipo + chave + "01";
  // The detail is spliced in unescaped, so callers must pass well-formed elements. The key and the
  // type go into both the event and the reply. An empty dhReg leaves the whole dhRegEvento element
  // out instead of writing an empty one.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\"><infEvento Id=\"" + id +
         "\"><cOrgao>35</cOrgao><tpAmb>1</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" + chave +
         "</chNFe><dhEvento>2024-01-16T08:59:00-03:00</dhEvento><tpEvento>" + tipo +
         "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" + det +
         "</detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><verAplic>SP_1"
         "</verAplic><cOrgao>35</cOrgao><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo +
         "</tpEvento><nSeqEvento>1</nSeqEvento>" + (dhReg.empty() ? "" : "<dhRegEvento>" + dhReg + "</dhRegEvento>") +
         "<nProt>135240000000777</nProt></infEvento></retEvento></procEventoNFe>";
}

// These constants must stay below kChave: procEvento reads it through its default argument, and
// namespace-scope strings in one source file are initialised in the order they are written. The
// "|" in xCorrecao is the line-break mark, while the conditions run on in one paragraph, so line
// breaks found there on the page were put in by the report.
const std::string kCCe = procEvento(
    "110110",
    "<descEvento>Carta de Correcao</descEvento><xCorrecao>Peso bruto correto: 12 kg|Volumes: 3</xCorrecao><xCondUso>A "
    "Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto; II - a correcao de dados "
    "cadastrais; III - a data de emissao ou de saida.</xCondUso>");
// The detail's nProt ends in 001 and the reply's in 777, so a test can tell which of the two
// protocols the report prints.
const std::string kCancelamento =
    procEvento("110111", "<descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt><xJust>Devolucao total "
                         "da mercadoria</xJust>");
const std::string kEPEC = procEvento(
    "110140",
    "<descEvento>EPEC</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>V1</verAplic><dhEmi>"
    "2024-01-16T08:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>123456789012</IE><dest><UF>SP</UF><CNPJ>98765432000110"
    "</CNPJ><vNF>1234567.89</vNF><vICMS>180.00</vICMS><vST>0.00</vST></dest>");

// Member order matters. The component takes the factory's address while it is being constructed,
// so the factory comes first. The report is declared last and is thus destroyed first, while the
// component, the notes and the clock handed to it still exist.
struct Cenario {
  fiscal::webservices::FabricaServicosNFe fabrica;
  testsupport::NotasEmMemoria notas;
  fiscal::FyxoNFe componente{&fabrica};
  // A fixed time makes the printed stamp predictable: the footers must read 01/02/2024 14:05:06.
  platform::FixedClock relogio{platform::DateTime(2024, 2, 1, 14, 5, 6)};
  FyxoNFeDANFeRL danfe;

  Cenario() {
    componente.SetNotas(&notas);
    danfe.SetFyxoNFE(&componente);
    danfe.setRelogio(relogio);
    danfe.setFonteEventos(std::make_shared<FonteEventosWebServices>());
    danfe.MostraPreview = false;
  }
  // The component hands out its event service through a base type, and the cast reaches the
  // concrete one to get at the model that reads XML. Because it casts to a reference, a factory
  // that supplied another type would end the test with std::bad_cast instead of giving a null
  // pointer.
  fiscal::webservices::EventoNFe& eventos() {
    return dynamic_cast<fiscal::webservices::EventoNFeComponente&>(*componente.EventoNFe()).Modelo();
  }
  fiscal::webservices::InutNFe& inutilizacao() { return dynamic_cast<fiscal::webservices::InutNFe&>(*componente.InutNFe()); }
  // Loading adds to the events already held, as the PDF test shows by loading two and getting two
  // files. The list is cleared first so that Items(0) is the event just read, even when one
  // scenario serves several cases.
  EventoImpressao carregar(const std::string& xml) {
    eventos().Evento.Clear();
    EXPECT_TRUE(eventos().LerXMLFromString(xml));
    return FonteEventosWebServices::converter(eventos().Evento.Items(0));
  }
  // Prepares the event and reads the page back. Google Test's fatal assertions need a function
  // returning void, so the page count is checked with EXPECT, and at(0) throws on an empty result
  // instead of reading past the end.
  Pagina evento(const std::string& xml, const nfe::NFe* nota = nullptr) {
    auto paginas = testsupport::ler(danfe.PrepararEvento(carregar(xml), nota));
    EXPECT_EQ(paginas.size(), 1u);
    return paginas.at(0);
  }
};

// The ID carries kChave after the "NFe" prefix, which ties this note to the events built on that
// key, and nNF repeats the number inside the key. The recipient and the issue date that the tests
// expect come from the base note.
nfe::NFe notaDaChave() {
  nfe::NFe n = testsupport::notaNFe();
  n.infNFe.ID = "NFe" + kChave;
  n.Ide.nNF = 123;
  n.Emit.xNome = "Loja Exemplo Ltda";
  n.Emit.EnderEmit.xLgr = "Rua das Flores";
  n.Emit.EnderEmit.nro = "100";
  n.Emit.EnderEmit.xCpl = "Sala 2";
  return n;
}

TEST(RelatorioEvento, NamesEachEventTypeAndPrintsTheBlocksItsTypeAsksFor) {
  // The three flags say which bands the type must print, whatever the detail holds.
  // Acknowledgement 210210 has no xJust and still gets the justification band, and 111500 gets all
  // three bands with just a protocol in its detail. EPEC uses the conditions band for its
  // description of the note.
  const struct {
    const char* xml_tipo;
    std::string xml;
    std::string nome;
    bool justificativa, condicoes, correcao;
  } casos[] = {
      {"CC-e", kCCe, "CARTA DE CORREÇÃO ELETRÔNICA", false, true, true},
      {"cancelamento", kCancelamento, "CANCELAMENTO DE NF-E", true, false, false},
      {"ciência", procEvento("210210", "<descEvento>Ciencia da Operacao</descEvento>"), "CIÊNCIA DA EMISSÃO/OPERAÇÃO",
       true, false, false},
      {"operação não realizada",
       procEvento("210240", "<descEvento>Operacao nao Realizada</descEvento><xJust>Mercadoria nao entregue</xJust>"),
       "OPERAÇÃO NÃO REALIZADA", true, false, false},
      {"EPEC", kEPEC, "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC", false, true, false},
      {"substituição",
       procEvento("110112", "<descEvento>Cancelamento por substituicao</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                            "<tpAutor>1</tpAutor><verAplic>V1</verAplic><nProt>135240000000001</nProt><xJust>Nota "
                            "emitida em duplicidade</xJust><chNFeRef>35240112345678000195550010000001241000001241"
                            "</chNFeRef>"),
       "CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO", true, true, true},
      {"insucesso de entrega",
       procEvento("110192", "<descEvento>Insucesso na Entrega da NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                            "<verAplic>V1</verAplic><dhTentativaEntrega>2024-01-16T08:00:00-03:00</dhTentativaEntrega>"
                            "<tpMotivo>4</tpMotivo><xJustMotivo>Endereco inexistente</xJustMotivo>"
                            "<hashTentativaEntrega>aGFzaA==</hashTentativaEntrega>"),
       "INSUCESSO DE ENTREGA DE NFE", true, false, false},
      {"prorrogação", procEvento("111500", "<descEvento>Pedido de Prorrogacao</descEvento><nProt>1</nProt>"),
       "EVENTO DE PEDIDO DE PRORROGAÇÃO", true, true, true},
  };
  Cenario c;
  for (const auto& caso : casos) {
    const Pagina p = c.evento(caso.xml);
    EXPECT_EQ(p["rllTituloEvento"], caso.nome) << caso.xml_tipo;
    EXPECT_EQ(p["rllTituloEventoBloco"], caso.nome) << caso.xml_tipo;
    EXPECT_EQ(p.bandas.count("rlbJustificativa"), caso.justificativa ? 1u : 0u) << caso.xml_tipo;
    EXPECT_EQ(p.bandas.count("rlbCondUso"), caso.condicoes ? 1u : 0u) << caso.xml_tipo;
    // The correction box and its caption never print where the type has nothing to correct.
    EXPECT_EQ(p.bandas.count("rlbCorrecao"), caso.correcao ? 1u : 0u) << caso.xml_tipo;
    EXPECT_EQ(p.textos.count("rllCorrecao"), caso.correcao ? 1u : 0u) << caso.xml_tipo;
    EXPECT_FALSE(p.bandas.count("rlbEmitente")) << caso.xml_tipo << ": no note, no issuer";
    EXPECT_FALSE(p.bandas.count("rlbDestinatario")) << caso.xml_tipo;
  }
  // An event type without a title of its own gets this placeholder, both straight from the naming
  // function and on a page built from a loaded 110750 file.
  EXPECT_EQ(nomeDoEvento(teConcFinanceira), "NOME DO EVENTO");
  EXPECT_EQ(c.evento(procEvento("110750", "<descEvento>ECONF</descEvento><verAplic>V1</verAplic>"))["rllTituloEvento"],
            "NOME DO EVENTO");
}

TEST(RelatorioEvento, TakesTheNoteIdentificationFromTheKeyAndTheResultFromTheReply) {
  Cenario c;
  const Pagina p = c.evento(kCancelamento);
  // These fields are slices of the 44-digit key: 35 (state), 2401 (year and month), 12345678000195
  // (CNPJ), 55 (model), 001 (series), 000000123 (number), then 1, 00000123 and the final digit 0.
  // The series keeps its zeros, the number is grouped in threes, and 2401 turns into 01/24.
  EXPECT_EQ(p["rllModelo"], "55");
  EXPECT_EQ(p["rllSerie"], "001");
  EXPECT_EQ(p["rllNumNFe"], "000.000.123");
  EXPECT_EQ(p["rllEmissao"], "01/24");
  EXPECT_EQ(p["rllChave"], "3524 0112 3456 7800 0195 5500 1000 0001 2310 0000 1230");
  EXPECT_TRUE(p.codigos.count(kChave));
  EXPECT_EQ(p["rllOrgao"], "35");
  EXPECT_EQ(p["rllTipoAmbiente"], "PRODUÇÃO");
  // The event's own time comes from dhEvento and the registration time further down from the
  // reply's dhRegEvento. Both print the clock time as written in the XML, with the -03:00 offset
  // neither shown nor applied.
  EXPECT_EQ(p["rllDataHoraEvento"], "16/01/2024 08:59:00");
  EXPECT_EQ(p["rllTipoEvento"], "110111");
  EXPECT_EQ(p["rllDescricaoEvento"], "Cancelamento");
  EXPECT_EQ(p["rllSequenciaEvento"], "1");
  EXPECT_EQ(p["rllVersaoEvento"], "1.00");
  EXPECT_EQ(p["rllStatus"], "135 - Evento registrado e vinculado a NF-e");
  // This is the protocol of the reply. The one in the cancellation's detail, ending in 001, must
  // not take its place.
  EXPECT_EQ(p["rllProtocolo"], "135240000000777");
  EXPECT_EQ(p["rllDataHoraRegistro"], "16/01/2024 09:00:05");
  EXPECT_EQ(p["rlmJustificativa"], "Devolucao total da mercadoria");
  EXPECT_EQ(p["rllMsg1"], "Não possui valor fiscal. Simples representação do evento indicado abaixo.");
  EXPECT_EQ(p["rllMsg2"], "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.");

  // cStat 0 hides the status; a registration before 1900 hides its date.
  const Pagina sem = c.evento(procEvento("110111", "<descEvento>Cancelamento</descEvento><xJust>Erro de digitacao "
                                                   "no pedido</xJust>", 0, ""));
  EXPECT_FALSE(sem.textos.count("rllStatus"));
  EXPECT_FALSE(sem.textos.count("rllDataHoraRegistro"));
  // Just the value disappears; its caption keeps its place on the form.
  EXPECT_EQ(sem["rllDataHoraRegistroTitulo"], "DATA / HORA DO REGISTRO");
}

TEST(RelatorioEvento, PrintsEachCorrectionConditionOnItsOwnLineAndTheCorrectionBrokenAtTheMark) {
  Cenario c;
  const Pagina p = c.evento(kCCe);
  EXPECT_EQ(p["rllTituloCondUso"], "CONDIÇÕES DE USO");
  const std::string cond = p["rlmCondUso"];
  EXPECT_NE(cond.find("relacionado com:"), std::string::npos) << cond;
  // Each numbered condition starts a line of its own.
  std::vector<std::string> linhas;
  // The page text joins an element's lines with spaces and so hides where they break. The report
  // is prepared a second time and its raw items are searched, in order to see how the printed
  // lines begin.
  for (const auto& pg : c.danfe.PrepararEvento(c.carregar(kCCe), nullptr).pages)
    for (const auto& it : pg.items)
      if (it.element == "rlmCondUso") linhas.push_back(it.text);
  int comecos = 0;
  // rfind with position 0 is a starts-with test. The numerals cannot be confused, since "II - "
  // does not start with "I - ", so a line is counted once at most, and 3 means that all three
  // conditions opened a line.
  for (const auto& l : linhas)
    if (l.rfind("I - ", 0) == 0 || l.rfind("II - ", 0) == 0 || l.rfind("III - ", 0) == 0) ++comecos;
  EXPECT_EQ(comecos, 3) << cond;
  // The "|" in the correction becomes a line break and is not printed: two lines on the page,
  // joined by one space in the page text checked next.
  EXPECT_EQ(p.linhas.at("rlmCorrecao").size(), 2u);
  EXPECT_EQ(p["rlmCorrecao"], "Peso bruto correto: 12 kg Volumes: 3");
}

TEST(RelatorioEvento, EpecDescribesTheNoteWithTheMoneyMask) {
  Cenario c;
  const Pagina p = c.evento(kEPEC);
  // EPEC borrows the conditions band under another caption. Its labels are padded to 16 characters
  // so that the colons line up, the amounts take the money mask, and the recipient's CNPJ prints
  // as bare digits.
  EXPECT_EQ(p["rllTituloCondUso"], "DESCRIÇÃO");
  EXPECT_EQ(p["rlmCondUso"],
            "Destinatário    : 98765432000110 Valor da Nota   : 1.234.567,89 Valor do ICMS   : 180,00 "
            "Valor do ICMS ST: 0,00");
}

TEST(RelatorioEvento, AddsIssuerAndRecipientOnlyWithTheNoteOfTheKey) {
  Cenario c;
  const nfe::NFe nota = notaDaChave();
  const Pagina p = c.evento(kCancelamento, &nota);
  // The same event printed without a note has neither band in the type test above; passing the
  // note is what brings them in.
  EXPECT_TRUE(p.bandas.count("rlbEmitente"));
  EXPECT_TRUE(p.bandas.count("rlbDestinatario"));
  EXPECT_EQ(p["rllEmitNome"], "Loja Exemplo Ltda");
  EXPECT_EQ(p["rllEmitCNPJ"], "12.345.678/0001-95");
  EXPECT_EQ(p["rllEmitEndereco"], "Rua das Flores, 100 Sala 2");
  EXPECT_EQ(p["rllDestNome"], "Cliente Exemplo");
  EXPECT_EQ(p["rllDestCNPJ"], "98.765.432/0001-10");
}

TEST(RelatorioEvento, FooterAndHeaderFollowTheSettings) {
  Cenario c;
  // With no system name set here and no user set yet, both footer labels are left off the page
  // rather than printed blank.
  c.danfe.Sistema = "";
  Pagina p = c.evento(kCancelamento);
  EXPECT_FALSE(p.textos.count("rllUsuario"));
  EXPECT_FALSE(p.textos.count("rllSistema"));
  EXPECT_EQ(p.posicoes.at("rllTituloEvento").width(), 730) << "no logo: the header texts take the width";
  // The settings change on the same report object, so this also checks that they are read anew at
  // the next preparation and not kept from the first.
  c.danfe.Usuario = "maria";
  c.danfe.Sistema = "Vondrel";
  c.danfe.Fonte.Nome = nfCourierNew;
  p = c.evento(kCancelamento);
  EXPECT_EQ(p["rllUsuario"], "DATA / HORA DA IMPRESSÃO: 01/02/2024 14:05:06 - maria");
  EXPECT_EQ(p["rllSistema"], "Vondrel");
  EXPECT_EQ(p.fontes.at("rllStatus").name, "Courier New");
}

TEST(RelatorioEvento, EventPdfsAreMatchedToTheirNotesAndNamedByTheEventId) {
  testsupport::TempDir dir;
  Cenario c;
  c.danfe.setPathPDF(dir.path().string());
  // Same issuer and series as kChave but number 999. No note with this key is loaded, which gives
  // the case of an event that finds no match.
  const std::string outra = "35240112345678000195550010000009991000009990";
  // The events are loaded without clearing between them, so both stay in the list and one print
  // call produces two files.
  ASSERT_TRUE(c.eventos().LerXMLFromString(kCancelamento));
  ASSERT_TRUE(c.eventos().LerXMLFromString(procEvento("110111", "<descEvento>Cancelamento</descEvento><xJust>Outra "
                                                                 "nota sem dados aqui</xJust>",
                                                      135, "2024-01-16T09:00:05-03:00", outra)));
  // One note for two events: it must be found by its key and used for the first event without
  // leaking into the second.
  c.notas.notas.push_back(notaDaChave());
  c.danfe.ImprimirEVENTOPDF();
  const std::string a = (dir.path() / ("110111" + kChave + "01-procEventoNFe.pdf")).string();
  const std::string b = (dir.path() / ("110111" + outra + "01-procEventoNFe.pdf")).string();
  // The paths of all the files written come back in one string, in the order of the events,
  // separated by a carriage return and line feed.
  EXPECT_EQ(c.danfe.ArquivoPDF(), a + "\r\n" + b);
  const std::string infoA = run("pdfinfo '" + a + "'");
  EXPECT_NE(infoA.find("Evento - Nota fiscal nº 000.000.123"), std::string::npos) << infoA;
  EXPECT_NE(infoA.find("Número:000.000.123; Data de emissão: 15/01/2024; Destinatário: Cliente Exemplo; CNPJ: "
                       "98765432000110; Valor total: "),
            std::string::npos)
      << infoA;
  EXPECT_NE(run("pdftotext '" + a + "' -").find("Loja Exemplo Ltda"), std::string::npos);
  const std::string textoB = run("pdftotext '" + b + "' -");
  EXPECT_EQ(textoB.find("EMITENTE"), std::string::npos) << "an event without its note has no issuer";
  EXPECT_NE(textoB.find("000.000.999"), std::string::npos);

  // The stream form with a note writes the event of its key; with no note loaded, the first event.
  std::stringstream s;
  const nfe::NFe nota = notaDaChave();
  c.danfe.ImprimirEVENTOPDF(s, &nota);
  EXPECT_EQ(s.str().rfind("%PDF", 0), 0u);
  c.notas.notas.clear();
  std::stringstream t;
  c.danfe.ImprimirEVENTOPDF(t);
  EXPECT_EQ(t.str().rfind("%PDF", 0), 0u);
}

TEST(RelatorioEvento, AnUnreadableEventFileIsRefusedByTheLoader) {
  Cenario c;
  EXPECT_FALSE(c.eventos().LerXMLFromString("<procEventoNFe><evento>"));
  // Half of a valid file opens elements that it never closes, so the loader has to reject a
  // document whose beginning looks right.
  const std::string meio = kCancelamento.substr(0, kCancelamento.size() / 2);
  EXPECT_FALSE(c.eventos().LerXMLFromString(meio));
}

// A processed voiding of numbers 15 to 20.
std::string procInut(int tpAmb, const std::string& xJust) {
  // The Id packs the voided range: 35 (state), 24 (year), the CNPJ, 55 (model), 001 (series),
  // 000000015 and 000000020. tpAmb is written into both the request and its reply so that the two
  // agree, and xJust goes in unescaped.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe versao=\"4.00\"><infInut "
         "Id=\"ID352412345678000195550010000000150000000020\"><tpAmb>" + std::to_string(tpAmb) +
         "</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1"
         "</serie><nNFIni>15</nNFIni><nNFFin>20</nNFFin><xJust>" + xJust + "</xJust></infInut></inutNFe><retInutNFe "
         "versao=\"4.00\"><infInut><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><verAplic>SP_1</verAplic><cStat>102"
         "</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>24</ano><CNPJ>12345678000195"
         "</CNPJ><mod>55</mod><serie>1</serie><nNFIni>15</nNFIni><nNFFin>20</nNFFin><dhRecbto>2024-01-20T11:12:13-03:00"
         "</dhRecbto><nProt>135240000000099</nProt></infInut></retInutNFe></ProcInutNFe>";
}

TEST(RelatorioInutilizacao, PrintsTheRangeTheProtocolAndTheJustificationLines) {
  Cenario c;
  // Both environments go through the same component, so the second pass also shows that a new load
  // replaces the voiding read before it. The two pairs must have the same type for the braced list
  // to compile; both deduce to an int and a const char pointer.
  for (const auto& [tpAmb, ambiente] : {std::pair{1, "PRODUÇÃO"}, std::pair{2, "HOMOLOGAÇÃO - SEM VALOR FISCAL"}}) {
    ASSERT_TRUE(c.inutilizacao().LerXMLFromString(procInut(tpAmb, "Falha no sistema|numeros pulados na serie")));
    const auto i = FonteEventosWebServices::converter(c.inutilizacao());
    const auto paginas = testsupport::ler(c.danfe.PrepararInutilizacao(i, nullptr));
    ASSERT_EQ(paginas.size(), 1u);
    const Pagina& p = paginas[0];
    EXPECT_EQ(p["rllTipoAmbiente"], ambiente);
    EXPECT_EQ(p["rllNumeracao"], "15 a 20");
    EXPECT_EQ(p["rllOrgao"], "35");
    EXPECT_EQ(p["rllModelo"], "55");
    // The series prints as the XML gives it, without padding, unlike the event report, where it is
    // cut from the key and reads 001.
    EXPECT_EQ(p["rllSerie"], "1");
    EXPECT_EQ(p["rllAno"], "24");
    EXPECT_EQ(p["rllStatus"], "102 - Inutilizacao de numero homologado");
    // One label holds the reply's protocol and its reception time, separated by a space.
    EXPECT_EQ(p["rllProtocolo"], "135240000000099 20/01/2024 11:12:13");
    EXPECT_EQ(p.linhas.at("rlmJustificativa").size(), 2u) << "the line-break mark starts a new line";
    EXPECT_EQ(p["rllTitulo"], "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E");
    EXPECT_EQ(p["rllDataHoraImpressao"], "DATA E HORA DA IMPRESSÃO: 01/02/2024 14:05:06");
    EXPECT_FALSE(p.bandas.count("rlb_02_Emitente"));
  }
}

TEST(RelatorioInutilizacao, FooterJoinsSystemAndUser) {
  // The rule under test: both names are trimmed, the " - " appears when both have text, one name
  // alone prints without it, and a fixed default text stands in when both are empty.
  const struct {
    const char *sistema, *usuario, *esperado;
  } casos[] = {{"Vondrel", "maria", "Vondrel - maria"},
               {"", "maria", "maria"},
               {"  Vondrel  ", "", "Vondrel"},
               {"", "", "Vondrel - emissão de documentos fiscais"}};
  for (const auto& c : casos) EXPECT_EQ(textoSistemaUsuario(c.sistema, c.usuario), c.esperado) << c.sistema << c.usuario;
}

TEST(RelatorioInutilizacao, PdfIsNamedByTheIdAndTitledWithTheGroupedNumber) {
  testsupport::TempDir dir;
  Cenario c;
  c.danfe.setPathPDF(dir.path().string());
  // Number formatting is turned off, yet the document title below must still show 000.000.123, so
  // the title does not follow this setting.
  c.danfe.FormatarNumeroDocumento = false;
  ASSERT_TRUE(c.inutilizacao().LerXMLFromString(procInut(2, "Falha no sistema de numeracao")));
  const nfe::NFe nota = notaDaChave();
  // The note supplies the document properties of the PDF, namely number, issue date and recipient.
  // It adds nothing about the issuer to the page itself.
  c.danfe.ImprimirINUTILIZACAOPDF(&nota);
  const std::string arquivo = (dir.path() / "352412345678000195550010000000150000000020-procInutNFe.pdf").string();
  EXPECT_EQ(c.danfe.ArquivoPDF(), arquivo);
  const std::string info = run("pdfinfo '" + arquivo + "'");
  EXPECT_NE(info.find("Inutilização - Nota fiscal nº 000.000.123"), std::string::npos) << info;
  EXPECT_NE(info.find("Número:000.000.123; Data de emissão: 15/01/2024; Destinatário: Cliente Exemplo; CNPJ: "
                      "98765432000110"),
            std::string::npos)
      << info;
  // The event PDF's properties include the total value of the note; those of a voiding must leave
  // it out.
  EXPECT_EQ(info.find("Valor total"), std::string::npos) << info;
  const std::string texto = run("pdftotext '" + arquivo + "' -");
  EXPECT_NE(texto.find("15 a 20"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("Loja Exemplo"), std::string::npos) << "the issuer band never prints";
}

TEST(RelatorioInutilizacao, WithoutAVoidingLoadedTheComponentSaysSo) {
  Cenario c;
  // Unlike the scenario's report, this one is given no event source, and its component is built
  // without a factory. Asking it for a voiding must end in the library's own exception type.
  FyxoNFeDANFeRL semFonte;
  fiscal::FyxoNFe componente;
  semFonte.SetFyxoNFE(&componente);
  EXPECT_THROW(semFonte.ImprimirINUTILIZACAOPDF(), EFyxoNFeException);
}

}  // namespace

namespace {

TEST(RelatorioEvento, AKeyTooShortPrintsWhatItHoldsWithoutABarCode) {
  Cenario c;
  EventoImpressao e;
  e.tpEvento = teCCe;
  // The event is filled in by hand, without the loader. Both id and key are set, because a report
  // whose event has no key is refused before any page is prepared.
  e.chNFe = "352401123";  // an odd count of digits: set C cannot hold it
  e.id = "ID110110" + e.chNFe + "01";
  const auto paginas = testsupport::ler(c.danfe.PrepararEvento(e, nullptr));
  ASSERT_EQ(paginas.size(), 1u);
  // The nine digits reach past the year and month, so 2401 still gives 01/24. The model would
  // start at the 21st digit and comes out empty, and the number becomes three empty groups joined
  // by their dots.
  EXPECT_EQ(paginas[0]["rllModelo"], "");
  EXPECT_EQ(paginas[0]["rllNumNFe"], "..");
  EXPECT_EQ(paginas[0]["rllEmissao"], "01/24");
  EXPECT_TRUE(paginas[0].codigos.empty());
  EXPECT_EQ(identificacaoDaChave("").numero, "..");
}

TEST(RelatorioEvento, PrintingSendsEachEventToThePrinterWithItsNote) {
  testsupport::TempDir dir;
  const std::string arquivo = (dir.path() / "laser.pdf").string();
  const std::string mapa = "Laser=" + arquivo;
  // The variable maps the printer name to an output file. It has to be set before fromEnvironment
  // reads it below, and Impressora must then use the same name, "Laser".
  testsupport::ScopedEnv env("CORVANEX_PRINTERS", mapa.c_str());
  Cenario c;
  c.danfe.setPrinters(platform::printers::Printers::fromEnvironment());
  c.danfe.Impressora = "Laser";
  ASSERT_TRUE(c.eventos().LerXMLFromString(kCCe));
  c.notas.notas.push_back(notaDaChave());
  c.danfe.ImprimirEVENTO();
  const std::string texto = run("pdftotext '" + arquivo + "' -");
  EXPECT_NE(texto.find("CARTA DE CORREÇÃO ELETRÔNICA"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Loja Exemplo Ltda"), std::string::npos) << "the note of the event's key";

  ASSERT_TRUE(c.inutilizacao().LerXMLFromString(procInut(1, "Falha no sistema de numeracao")));
  c.danfe.ImprimirINUTILIZACAO();
  // The voiding goes to the same printer and therefore to the same path, so the file is converted
  // again after the second print.
  EXPECT_NE(run("pdftotext '" + arquivo + "' -").find("15 a 20"), std::string::npos);
}

}  // namespace

namespace {

// Turns the outcome of a call into text that can be compared. A call that does not throw gives
// "(nenhuma)", so a missing refusal fails the comparison with a readable value.
std::string mensagem(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nenhuma)";
}

TEST(RelatorioEvento, AFileThatHeldNoEventIsRefusedWithoutAPdf) {
  // The copy starts at the root element because an XML declaration is allowed only at the very
  // start of a document and would make the envelope malformed.
  const std::string soap = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" +
                           kCancelamento.substr(kCancelamento.find("<procEventoNFe")) + "</soap:Body></soap:Envelope>";
  for (const std::string& xml : {std::string("<foo/>"), soap}) {
    testsupport::TempDir dir;
    Cenario c;
    c.danfe.setPathPDF(dir.path().string());
    // Two outcomes are accepted for a file without an event: the loader refuses it, or it loads
    // and printing then throws. What may not happen is a PDF without an identified event.
    if (!c.eventos().LerXMLFromString(xml)) continue;  // refused by the loader already
    EXPECT_EQ(mensagem([&] { c.danfe.ImprimirEVENTOPDF(); }), "Evento sem identificação") << xml;
    std::stringstream s;
    EXPECT_EQ(mensagem([&] { c.danfe.ImprimirEVENTOPDF(s); }), "Evento sem identificação") << xml;
    // The refusal must come before the first byte is written. The stream stays empty, the folder
    // has no file and the list of written paths is blank.
    EXPECT_TRUE(s.str().empty());
    EXPECT_TRUE(fs::is_empty(dir.path())) << xml;
    EXPECT_EQ(c.danfe.ArquivoPDF(), "");
  }
}

TEST(RelatorioInutilizacao, AFileThatHeldNoVoidingIsRefusedWithoutAPdf) {
  testsupport::TempDir dir;
  Cenario c;
  c.danfe.setPathPDF(dir.path().string());
  if (c.inutilizacao().LerXMLFromString("<foo/>")) {
    EXPECT_EQ(mensagem([&] { c.danfe.ImprimirINUTILIZACAOPDF(); }), "Inutilização sem identificação");
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  InutilizacaoImpressao vazia;
  EXPECT_EQ(mensagem([&] { c.danfe.PrepararInutilizacao(vazia, nullptr); }), "Inutilização sem identificação");
  // An id alone does not identify an event. With the key left empty the report is refused,
  // although the id contains that key.
  EventoImpressao semChave;
  semChave.id = "ID110111" + kChave + "01";
  EXPECT_EQ(mensagem([&] { c.danfe.PrepararEvento(semChave, nullptr); }), "Evento sem identificação");
}

TEST(RelatorioInutilizacao, AVoidingWithoutReplyLeavesTheProtocolDateAndTheStatusBlank) {
  Cenario c;
  std::string xml = procInut(1, "Falha no sistema de numeracao");
  // Cuts the document where the reply starts and closes the root again, so what remains is
  // well-formed and holds just the request.
  xml = xml.substr(0, xml.find("<retInutNFe")) + "</ProcInutNFe>";
  ASSERT_TRUE(c.inutilizacao().LerXMLFromString(xml));
  const auto i = FonteEventosWebServices::converter(c.inutilizacao());
  const auto p = testsupport::ler(c.danfe.PrepararInutilizacao(i, nullptr)).at(0);
  // A label that is absent and one that is printed empty are both accepted as blank.
  EXPECT_EQ(p.textos.count("rllStatus") ? p["rllStatus"] : "", "");
  const std::string protocolo = p.textos.count("rllProtocolo") ? p["rllProtocolo"] : "";
  // Neither form of an unset date may reach the page: all zeros, or 30/12/1899, which is day zero
  // in Delphi and OLE serial dates.
  EXPECT_EQ(protocolo.find("00/00/0000"), std::string::npos) << protocolo;
  EXPECT_EQ(protocolo.find("30/12/1899"), std::string::npos) << protocolo;
}

TEST(RelatorioEvento, TheStreamFormsHoldExactlyTheNewPdf) {
  Cenario c;
  ASSERT_TRUE(c.eventos().LerXMLFromString(kCancelamento));
  const nfe::NFe nota = notaDaChave();
  // A used stream over a string buffer: a long tail of an earlier document must not survive.
  std::stringbuf buffer(std::string(400000, 'x'));
  // A string buffer opened this way writes from position 0 over its existing 400000 characters.
  // Without being cut at the new end, it would keep the old characters after the PDF.
  std::ostream s(&buffer);
  c.danfe.ImprimirEVENTOPDF(s, &nota);
  const std::string pdf = buffer.str();
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
  // "%%EOF" has five characters and one newline follows it, so the document must end exactly six
  // positions after the start of its last marker. A surviving tail would keep the size at 400000,
  // far beyond that marker.
  EXPECT_EQ(pdf.size(), pdf.rfind("%%EOF") + 6);

  std::stringbuf danfe(std::string(400000, 'x'));
  std::ostream d(&danfe);
  // The invoice printed to a stream must keep the same rule as the event report: it starts at the
  // first byte and leaves nothing of the older contents.
  c.danfe.ImprimirDANFEPDF(d, &nota);
  const std::string bytes = danfe.str();
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  EXPECT_EQ(bytes.size(), bytes.rfind("%%EOF") + 6);
}

}  // namespace

namespace {

using platform::report::DrawItem;
using platform::report::PreparedPage;

// What keeps closer to the bars of a Code 128 than its quiet zone: a frame side, a line, a fill, a
// text or another code standing beside the bars at their height.
std::vector<std::string> invasoresDaZonaDeSilencio(const PreparedPage& page) {
  std::vector<std::string> out;
  for (const DrawItem& c : page.items) {
    // A module grid one row high is a linear bar code. Grids with more rows, and items that are
    // not codes, are passed over.
    if (c.kind != DrawItem::Kind::Modules || !c.modules || c.modules->height != 1) continue;
    const double q = platform::report::kCode128QuietModules;
    // The item's rectangle spans the bars and both quiet zones, so its width is shared among the
    // modules plus two zones. A 44-digit key in set C takes 11 for the start, 22 x 11 for the
    // digit pairs, 11 for the check and 13 for the stop: 277 modules, and the divisor is 277 + 2q.
    const double mw = c.rect.width() / (c.modules->width + 2 * q);
    // The bars and both quiet zones, a little lower than the bars so lines just above or below
    // them (the box's own edges above and under the code) do not count.
    const QRectF zona(c.rect.left(), c.rect.top() + 0.5, c.rect.width(), c.rect.height() - 1);
    // QRectF::intersects returns false for a rectangle of zero width, which is what the side of a
    // frame becomes when its pen width is 0. The second condition catches such a side by comparing
    // its position and height with the zone.
    const auto invade = [&](const QRectF& r, const std::string& o) {
      if (r.intersects(zona) || (r.width() == 0 && r.left() >= zona.left() && r.left() <= zona.right() &&
                                 r.top() < zona.bottom() && r.bottom() > zona.top()))
        out.push_back(c.element + " <- " + o);
    };
    for (const DrawItem& o : page.items) {
      // The code itself is recognised by address and not by content, so a second code with the
      // same text would still be checked. Band items are not treated as obstacles.
      if (&o == &c || o.kind == DrawItem::Kind::Band) continue;
      const double p = o.penWidth / 2;
      // A frame often surrounds the code, and its full rectangle would then overlap the zone
      // without touching it. It is tested as four thin strips, each as thick as the pen and
      // centred on its edge.
      if (o.kind == DrawItem::Kind::Frame) {
        const QRectF& r = o.rect;
        invade(QRectF(r.left() - p, r.top(), 2 * p, r.height()), o.element + " esquerda");
        invade(QRectF(r.right() - p, r.top(), 2 * p, r.height()), o.element + " direita");
        invade(QRectF(r.left(), r.top() - p, r.width(), 2 * p), o.element + " topo");
        invade(QRectF(r.left(), r.bottom() - p, r.width(), 2 * p), o.element + " base");
      } else if (o.kind == DrawItem::Kind::Line) {
        // A line can run leftwards or upwards and have a negative width or height, so it is
        // normalised first. Growing it by half the pen gives a flat line the area that the overlap
        // test needs.
        invade(o.rect.normalized().adjusted(-p, -p, p, p), o.element);
      } else if (o.kind == DrawItem::Kind::Text) {
        if (o.text.empty()) continue;
        // The text's rectangle may be wider than its letters, so the measured width is placed by
        // the alignment instead. For a rectangle at 100 with width 200 and a text 50 wide, the
        // letters start at 100 when left-aligned, at 250 when right-aligned and at 175 when
        // centred.
        double x = o.rect.left();
        if (o.align == platform::report::Align::Right) x = o.rect.right() - o.textWidth;
        if (o.align == platform::report::Align::Centre) x = o.rect.left() + (o.rect.width() - o.textWidth) / 2;
        invade(QRectF(x, o.rect.top(), o.textWidth, o.emSize), o.element + " '" + o.text + "'");
      } else if (o.kind != DrawItem::Kind::Fill) {
        invade(o.rect, o.element);
      }
    }
    EXPECT_GT(mw, 0);
  }
  return out;
}

// The Code 128 texts a strict reader finds on the page, painted at 300 dots per inch.
std::set<std::string> codigosLidos(const PreparedPage& page, const fs::path& pasta) {
  platform::report::FontTable fonts;
  // Converts page units into pixels at 300 dots per inch. With 100 units to the inch the factor
  // would be 3, and a page 800 units wide would give an image of 2400 pixels.
  const double escala = 300.0 / page.units.perInch();
  QImage img(static_cast<int>(page.width * escala), static_cast<int>(page.height * escala), QImage::Format_Grayscale8);
  // A new QImage holds undefined pixels, and the reader needs a white background around the bars.
  img.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved, so the file is written once
    // painting has finished.
    QPainter p(&img);
    platform::report::ReportPainter(fonts).paint(p, page, QRectF(0, 0, img.width(), img.height()), 300);
  }
  const fs::path png = pasta / "pagina.png";
  img.save(QString::fromStdString(png.string()));
  std::set<std::string> out;
  // The order of the options matters: the first -S turns every symbology off and the second turns
  // Code 128 back on, so other codes on the page do not appear in the result. With --raw the
  // output is the bare text, one code to a line.
  std::istringstream linhas(run("zbarimg --quiet --raw -Sdisable -Scode128.enable '" + png.string() + "'"));
  for (std::string l; std::getline(linhas, l);)
    if (!l.empty()) out.insert(l);
  return out;
}

// A case builds its page from a scenario passed to it, so the loop can give it a fresh one. The
// expected texts must be among those read; further codes on the page do not fail the test.
struct CasoCodigo {
  const char* nome;
  std::function<PreparedPage(Cenario&)> pagina;
  std::vector<std::string> esperados;
};

TEST(CodigosDeBarras, EveryCode128KeepsItsQuietZoneAndAStrictReaderDecodesIt) {
  const std::string chave = kChave;
  nfe::NFe fsda = notaDaChave();
  fsda.Ide.tpEmis = teFSDA;
  fsda.Ide.dhCont = platform::DateTime(2024, 1, 15, 9, 0, 0);
  fsda.Ide.xJust = "Falha de comunicacao com a SEFAZ";
  std::string contingencia;
  {
    // The contingency key is computed by the component from the note itself, so the expected
    // second code follows the note's data instead of being written out by hand.
    Cenario c;
    contingencia = c.componente.GerarChaveContingencia(fsda);
  }
  // Builds a page maker for one layout. The inner lambda copies the note, because it runs after
  // this call has returned and passes the address of its own copy to Preparar.
  const auto danfe = [](TpcnTipoImpressao tipo, nfe::NFe n, size_t pagina) {
    return [tipo, n, pagina](Cenario& c) {
      c.danfe.SetTipoDANFE(tipo);
      const auto r = c.danfe.Preparar({&n}, true);
      EXPECT_GT(r.pages.size(), pagina);
      // The page is returned as a copy, since the report it belongs to ends here. If the wanted
      // page is missing the last one is used, after the check above has recorded the failure. With
      // no pages, size() - 1 wraps to the largest size_t, min keeps the requested index and at()
      // throws.
      return r.pages.at(std::min(pagina, r.pages.size() - 1));
    };
  };
  nfe::NFe longa = notaDaChave();
  // Repeats the first item until the note has 60, so that the landscape layout runs on to the
  // second page that its case asks for.
  for (int i = longa.Det.Count(); i < 60; ++i) longa.Det.New() = longa.Det[0];
  const CasoCodigo casos[] = {
      {"retrato", danfe(tiRetrato, notaDaChave(), 0), {chave}},
      {"paisagem, página 2", danfe(tiPaisagem, longa, 1), {chave}},
      {"simplificado", danfe(tiSimplificado, notaDaChave(), 0), {chave}},
      {"FS-DA", danfe(tiRetrato, fsda, 0), {chave, contingencia}},
      {"relatório de evento",
       [](Cenario& c) {
         const nfe::NFe nota = notaDaChave();
         return c.danfe.PrepararEvento(c.carregar(kCancelamento), &nota).pages.at(0);
       },
       {chave}},
  };
  for (const CasoCodigo& caso : casos) {
    testsupport::TempDir dir;
    Cenario c;
    const PreparedPage page = caso.pagina(c);
    // The two checks complement each other: this one measures the clear space in the prepared
    // page, and the reader below proves that the painted bars decode to the expected text.
    EXPECT_TRUE(invasoresDaZonaDeSilencio(page).empty())
        << caso.nome << ": " << ::testing::PrintToString(invasoresDaZonaDeSilencio(page));
    const auto lidos = codigosLidos(page, dir.path());
    for (const std::string& e : caso.esperados) EXPECT_TRUE(lidos.count(e)) << caso.nome << ": " << e;
  }
}

}  // namespace
