/*
 * Exercises the component's service calls (sending, events, cancellation, queries, distribution,
 * event e-mail) against recording doubles instead of real web services. A test loads notes or
 * fills the event batch, calls a method of nfe, and then compares either the exception text or the
 * recorded calls, whose order is part of what is checked. The doubles hang off fabrica, and their
 * settable results, messages and protocols steer a call into success or failure. Errors surface as
 * exceptions until tratarLog() is called; after that they land in log and the call goes on or
 * returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "tests/fiscal/component/componente_teste.h"
#include "tests/fiscal/component/mail/mime_reader.h"
#include "tests/support/smtp_sink.h"

namespace fiscal::teste {
namespace {

using Chamadas = std::vector<std::string>;

template <class F>
std::string mensagemDe(F&& f) {
  // Another exception type is not caught here and fails the test by itself. The fixed text at the
  // end makes a missing exception show up as a readable mismatch.
  try {
    f();
  } catch (const EFyxoDFeException& e) {
    return e.what();
  }
  return "(no exception)";
}

int contar(const Chamadas& c, const std::string& inicio) {
  // rfind with position 0 matches at the start of the text and nowhere else, so this counts by
  // prefix. The trailing space in "Envia " matters: it counts "Envia 123 1 0" but leaves out
  // "Enviar.Clear".
  return static_cast<int>(std::count_if(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(inicio, 0) == 0; }));
}

class ServicosTest : public ComponenteTeste {
 protected:
  ContainerGravador& ws() { return *fabrica.container; }
  LoteFicticio& lote() { return *fabrica.lote; }

  // A note whose key is known: generated, with the issuer's CNPJ given.
  NotaFiscal& notaGerada(int nNF, const std::string& cnpj = nfetest::kCNPJEmitente) {
    // The CNPJ has to be in place before GerarXML, because the access key read later through
    // NumID() includes it. Tests keep the returned reference while adding further notes, so they
    // rely on a note staying where it is.
    NotaFiscal& n = notaValida(nNF);
    n.NFe().Emit.CNPJCPF = cnpj;
    n.GerarXML();
    return n;
  }

  // Sets just the type and the key. The sequence number, CNPJ and protocol keep their defaults, so
  // a test can tell what the component filled in later.
  static DadosEventoNFe evento(TpcnTpEvento tp, const std::string& chave = {}) {
    DadosEventoNFe e;
    e.tpEvento = tp;
    e.chNFe = chave;
    return e;
  }
};

// ---- sending ----

TEST_F(ServicosTest, EnviarRefusesAnEmptyBatchAndOneOfMoreThan50NotesBeforeSigning) {
  // Both ends of the allowed range are tried: no note at all, then 51, one above the limit of 50.
  EXPECT_EQ(mensagemDe([&] { nfe.Enviar("1"); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
  for (int i = 1; i <= 51; ++i) notaValida(i);
  EXPECT_EQ(mensagemDe([&] { nfe.Enviar("1"); }),
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
  // Zero signatures and zero sends show that the count is checked before any note is touched.
  EXPECT_EQ(contar(fabrica.facade->chamadas, "Assinar"), 0);
  EXPECT_EQ(contar(ws().chamadas, "Envia "), 0);

  tratarLog();
  // The 51 notes must go first, or the handled error would be the one about the limit instead of
  // the one about the empty batch.
  nfe.NotasFiscais().Clear();
  nfe.Enviar("2");
  EXPECT_EQ(log.at(0), "ERRO: ERRO: Nenhuma NF-e adicionada ao Lote");  // the prefix twice, as logged
}

TEST_F(ServicosTest, EnviarSignsValidatesAndSendsABatchOf50) {
  for (int i = 1; i <= 50; ++i) notaValida(i);
  // A batch of exactly 50 is still accepted. The third and fourth arguments reach the service as
  // the 1 and 0 of "Envia 123 1 0"; the second asks for printing and is not part of that record.
  EXPECT_TRUE(nfe.Enviar(int64_t{123}, false, true, false));
  EXPECT_EQ(contar(fabrica.facade->chamadas, "Assinar"), 50);
  EXPECT_EQ(contar(fabrica.facade->chamadas, "Validar /"), 50);
  EXPECT_EQ(ws().chamadas, (Chamadas{"Enviar.Clear", "Retorno.Clear", "Envia 123 1 0"}));
}

TEST_F(ServicosTest, EnviarPrintsOnlyTheConfirmedNotes) {
  notaValida(1);
  notaValida(2);
  notaValida(3);
  // Plays the part of the service's reply by writing a status into each note during the send. 204
  // is not a confirmed status while 100 and 150 are, so notes 2 and 3 are the ones expected at the
  // printer.
  ws().aoEnviar = [](FyxoNFe& c) {
    c.NotasFiscais().Items(0).NFe().procNFe.cStat = 204;
    c.NotasFiscais().Items(1).NFe().procNFe.cStat = 100;
    c.NotasFiscais().Items(2).NFe().procNFe.cStat = 150;
  };
  EXPECT_TRUE(nfe.Enviar("9", true));  // without a printer nothing is printed and nothing said

  nfe.SetDANFE(&impressora);
  EXPECT_TRUE(nfe.Enviar("9", true));
  EXPECT_EQ(impressora.chamadas, (Chamadas{"ImprimirDANFE 2", "ImprimirDANFE 3"}));

  impressora.chamadas.clear();
  // A failed send comes back as false without an exception. Printing is not requested here either,
  // so the emptied printer record must stay empty.
  ws().enviaResultado = false;
  EXPECT_FALSE(nfe.Enviar("9", false));
  EXPECT_TRUE(impressora.chamadas.empty());
  // nfe was given the printer's address, so it is detached before the test ends.
  nfe.SetDANFE(nullptr);
}

TEST_F(ServicosTest, AnInvalidNoteStopsTheBatchBeforeItIsSent) {
  notaValida(1);
  // Without the issuer's name the second note fails validation. The first note is valid, yet it is
  // held back too: validation covers the batch before anything is sent.
  notaValida(2).NFe().Emit.xNome.clear();
  EXPECT_NE(mensagemDe([&] { nfe.Enviar("1"); }).find("Falha na validação dos dados da nota: 2"), std::string::npos);
  EXPECT_EQ(contar(ws().chamadas, "Envia "), 0);
}

// ---- events ----

TEST_F(ServicosTest, EnviarEventoAccepts20EventsAndRefuses21BeforeChangingAny) {
  // The key "x" belongs to no note, but with no notes loaded there is nothing to match it against,
  // so the count is the only obstacle.
  for (int i = 0; i < 21; ++i) lote().Adicionar(evento(teCCe, "x"));
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(7); }),
            "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
  // The sequence number is still 0 and nothing was recorded, so the limit is checked before events
  // are filled in and before the batch number reaches the service.
  EXPECT_EQ(lote().eventos[0].nSeqEvento, 0);
  EXPECT_TRUE(ws().chamadas.empty());

  // Dropping one event leaves 20, the largest batch accepted. Sending then turns the unset
  // sequence 0 into 1 and copies the environment from the settings into the events.
  lote().eventos.pop_back();
  nfe.Configuracoes().WebServices().setAmbiente(taHomologacao);
  EXPECT_TRUE(nfe.EnviarEvento(7));
  EXPECT_EQ(ws().chamadas, (Chamadas{"EnvEvento.idLote 7", "EnvEvento.Executar"}));
  for (const auto& e : lote().eventos) {
    EXPECT_EQ(e.nSeqEvento, 1);
    EXPECT_EQ(e.tpAmb, taHomologacao);
    EXPECT_EQ(e.chNFe, "x");  // no notes: sent as filled
  }

  lote().Clear();
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(7); }), "ERRO: Nenhum Evento adicionado ao Lote");
}

TEST_F(ServicosTest, AnEventTakesTheMatchingNotesDataOrTheFirstNotesWhenItHasNoKey) {
  // The two notes carry different CNPJs, so the CNPJ found in an event tells which note it was
  // taken from.
  NotaFiscal& primeira = notaGerada(1, nfetest::kCNPJEmitente);
  NotaFiscal& segunda = notaGerada(2, nfetest::kCNPJDestinatario);
  // The key is written with an "NFe " prefix and the CNPJ is blanks: the match must ignore the
  // prefix, and blanks must count as not filled. The sequence 3 is already set and has to survive.
  DadosEventoNFe comChave = evento(teCCe, "NFe " + segunda.NumID());
  comChave.CNPJ = "   ";
  comChave.nSeqEvento = 3;
  lote().Adicionar(comChave);
  lote().Adicionar(evento(teCCe));
  // This event names the second note but brings its own CNPJ, which must win over the note's.
  DadosEventoNFe proprio = evento(teCCe, segunda.NumID());
  proprio.CNPJ = "12345678000195";
  lote().Adicionar(proprio);

  EXPECT_TRUE(nfe.EnviarEvento(1));
  EXPECT_EQ(lote().eventos[0].CNPJ, nfetest::kCNPJDestinatario);
  EXPECT_EQ(lote().eventos[0].nSeqEvento, 3);
  EXPECT_EQ(lote().eventos[1].CNPJ, nfetest::kCNPJEmitente);
  EXPECT_EQ(lote().eventos[1].chNFe, primeira.NumID());
  EXPECT_EQ(lote().eventos[2].CNPJ, "12345678000195");
}

TEST_F(ServicosTest, AnEventKeyOfNoLoadedNoteIsRefusedOrSentAsFilledWhenHandled) {
  notaGerada(1);
  // A key that differs from the loaded note's. With at least one note loaded, an unknown key is an
  // error, unlike in the test where no notes exist.
  const std::string outra = "35261211222333000181550010000009991123456780";
  lote().Adicionar(evento(teCCe, outra));
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(1); }), "Não existe NFe com a chave [" + outra + "] carregada");
  // Counts the execution and not all calls, because the batch number is handed to the service
  // before the events are matched with notes.
  EXPECT_EQ(contar(ws().chamadas, "EnvEvento.Executar"), 0);

  // Once the error is handled the event is not dropped: it goes out with its own key and an empty
  // CNPJ, since no note could supply one.
  tratarLog();
  EXPECT_TRUE(nfe.EnviarEvento(1));
  EXPECT_EQ(lote().eventos[0].CNPJ, "");
  EXPECT_EQ(lote().eventos[0].chNFe, outra);
  EXPECT_EQ(contar(ws().chamadas, "EnvEvento.Executar"), 1);
}

TEST_F(ServicosTest, ACancellationTakesTheNotesProtocolOrQueriesItWhenTheNoteHasNone) {
  // Three sources of the protocol are set up: the note's own, one already in the event ("111"),
  // which is kept, and none at all, which forces a query.
  NotaFiscal& autorizada = notaGerada(1);
  autorizada.NFe().procNFe.nProt = "135260000000001";
  NotaFiscal& semProtocolo = notaGerada(2);
  lote().Adicionar(evento(teCancelamento, autorizada.NumID()));
  DadosEventoNFe dado = evento(teCancelamento, autorizada.NumID());
  dado.nProt = "111";
  lote().Adicionar(dado);
  lote().Adicionar(evento(teCancelamento, semProtocolo.NumID()));
  ws().consultaProtocolo = "135260000000002";

  EXPECT_TRUE(nfe.EnviarEvento(5));
  EXPECT_EQ(lote().eventos[0].nProt, "135260000000001");
  EXPECT_EQ(lote().eventos[1].nProt, "111");
  EXPECT_EQ(lote().eventos[2].nProt, "135260000000002");
  // One query is expected for three cancellations, placed between setting the batch number and
  // executing the service.
  EXPECT_EQ(ws().chamadas, (Chamadas{"EnvEvento.idLote 5", "Consulta.NFeChave " + semProtocolo.NumID(),
                                     "Consulta.Executar", "EnvEvento.Executar"}));

  ws().chamadas.clear();
  ws().consultaResultado = false;
  ws().consultaMsg = "Rejeição: NF-e inexistente";
  // The first run stored the queried protocol in the event. Unless it is cleared, no query would
  // take place and the failing query result would go unnoticed.
  lote().eventos[2].nProt.clear();
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(5); }), "Rejeição: NF-e inexistente");
}

TEST_F(ServicosTest, AFailedEventServiceReportsItsMessage) {
  // With no notes loaded the key "1" is sent as it stands, so the exception can come only from the
  // service's false result, carrying its message.
  lote().Adicionar(evento(teCCe, "1"));
  ws().eventoResultado = false;
  ws().eventoMsg = "Rejeição: Duplicidade de Evento";
  EXPECT_EQ(mensagemDe([&] { nfe.EnviarEvento(1); }), "Rejeição: Duplicidade de Evento");
}

TEST_F(ServicosTest, CancelamentoSendsOneCancellationPerNoteWithTheQueriedProtocol) {
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Erro de digitacao", 3); }),
            "ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
  NotaFiscal& n = notaGerada(1);
  // The generated note has no protocol, so the cancellation has to obtain this one by query.
  ws().consultaProtocolo = "135260000000077";
  EXPECT_TRUE(nfe.Cancelamento("Erro de digitacao", 3));
  ASSERT_EQ(lote().eventos.size(), 1u);
  const DadosEventoNFe& e = lote().eventos[0];
  EXPECT_EQ(e.tpEvento, teCancelamento);
  EXPECT_EQ(e.chNFe, n.NumID());
  EXPECT_EQ(e.CNPJ, nfetest::kCNPJEmitente);
  EXPECT_EQ(e.cOrgao, 35);
  EXPECT_EQ(e.nProt, "135260000000077");
  EXPECT_EQ(e.xJust, "Erro de digitacao");
  EXPECT_FALSE(e.dhEvento.isNull());
  // Here the query comes before the batch number, the reverse of calling EnviarEvento directly:
  // the protocol is in the event before the batch is handed on, so it is not queried a second
  // time.
  EXPECT_EQ(ws().chamadas, (Chamadas{"Consulta.NFeChave " + n.NumID(), "Consulta.Executar", "EnvEvento.idLote 3",
                                     "EnvEvento.Executar"}));
}

TEST_F(ServicosTest, ACancellationFailureReportsTheReplysReasonOrElseTheFailureItself) {
  notaGerada(1);
  // The service fails without having received a reason, so the failure's own text is reported.
  // With a reason set as well, the second call must prefer it.
  ws().eventoFalha = "Erro ao Transmitir: conexão recusada";
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Erro de digitacao"); }), "Erro ao Transmitir: conexão recusada");
  ws().eventoXMotivo = "Rejeição: Prazo de cancelamento superior ao previsto";
  EXPECT_EQ(mensagemDe([&] { nfe.Cancelamento("Erro de digitacao"); }),
            "Rejeição: Prazo de cancelamento superior ao previsto");
}

TEST_F(ServicosTest, EnviarCartaCorrecaoCopiesTheLettersIntoTheBatch) {
  // An event left over from earlier work. The single event expected at the end shows that the
  // batch is emptied before the letters are copied in.
  lote().Adicionar(evento(teCancelamento, "velho"));
  // The letter arrives with an unmapped type, and the copy in the batch must still be teCCe: the
  // type is assigned by the call, while the other checked fields are copied.
  DadosEventoNFe c = evento(teNaoMapeado, "35261211222333000181550010000000011123456786");
  c.CNPJ = nfetest::kCNPJEmitente;
  c.nSeqEvento = 2;
  c.xCorrecao = "Corrigir o endereco do destinatario";
  c.xCondUso = "condicoes";
  c.versaoEvento = "1.00";
  fabrica.carta->cce.Adicionar(c);
  EXPECT_TRUE(nfe.EnviarCartaCorrecao(4));
  ASSERT_EQ(lote().eventos.size(), 1u);
  const DadosEventoNFe& e = lote().eventos[0];
  EXPECT_EQ(e.tpEvento, teCCe);
  EXPECT_EQ(e.chNFe, c.chNFe);
  EXPECT_EQ(e.nSeqEvento, 2);
  EXPECT_EQ(e.xCorrecao, c.xCorrecao);
  EXPECT_EQ(e.xCondUso, "condicoes");
  EXPECT_EQ(e.versaoEvento, "1.00");
}

TEST_F(ServicosTest, GravarStreamWritesTheBatchIntoAnEmptiedStream) {
  lote().Adicionar(evento(teCCe, "35261211222333000181550010000000011123456786"));
  // The stream starts with text in it, because writing over or after old content would leave
  // remains around the XML.
  std::stringstream s("restos de outro documento");
  EXPECT_TRUE(nfe.GravarStream(s));
  // The Id is "ID", the event code 110110, the 44-digit key and a two-digit sequence. The sequence
  // ends in 00 because writing to a stream does not apply the default of 1 that sending does.
  EXPECT_EQ(s.str(), "<envEvento><evento><infEvento Id=\"ID11011035261211222333000181550010000000011123456786"
                     "00\"><chNFe>35261211222333000181550010000000011123456786</chNFe></infEvento></evento>"
                     "</envEvento>");
}

// ---- queries, voiding, security code, distribution ----

TEST_F(ServicosTest, ConsultarWithAKeyEmptiesTheNotesAndWithoutOneQueriesEachNote) {
  EXPECT_EQ(mensagemDe([&] { nfe.Consultar(); }), "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  NotaFiscal& a = notaGerada(1);
  NotaFiscal& b = notaGerada(2);
  // The keys are copied out now because querying by key later empties the list, after which a and
  // b no longer refer to live notes.
  const std::string ka = a.NumID(), kb = b.NumID();
  EXPECT_TRUE(nfe.Consultar());
  EXPECT_EQ(ws().chamadas, (Chamadas{"Consulta.NFeChave " + ka, "Consulta.ExtrairEventos 0", "Consulta.Executar",
                                     "Consulta.NFeChave " + kb, "Consulta.ExtrairEventos 0", "Consulta.Executar"}));
  ws().chamadas.clear();
  ws().consultaResultado = false;  // its result is not looked at
  EXPECT_TRUE(nfe.Consultar(ka, true));
  EXPECT_EQ(nfe.NotasFiscais().Count(), 0);
  EXPECT_EQ(ws().chamadas, (Chamadas{"Consulta.NFeChave " + ka, "Consulta.ExtrairEventos 1", "Consulta.Executar"}));
}

TEST_F(ServicosTest, InutilizarPassesTheModelOfTheSettings) {
  // Inutilizar takes no model argument. The 65 in the record comes from moNFCe in the settings,
  // and the punctuated CNPJ is passed on unchanged.
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  EXPECT_TRUE(nfe.Inutilizar("11.222.333/0001-81", "Numeracao pulada por falha", 26, 1, 10, 12));
  EXPECT_EQ(ws().chamadas, (Chamadas{"Inutiliza 11.222.333/0001-81|Numeracao pulada por falha|26|65|1|10|12"}));
}

TEST_F(ServicosTest, AdministrarCSCAndTheDistributionFormsFillTheirServiceAndReportItsMessage) {
  EXPECT_TRUE(nfe.AdministrarCSC("11222333", ioNovoCSC, 2, "ABC"));
  EXPECT_TRUE(nfe.DistribuicaoDFe(35, "11222333000181", "1", "2", "3"));
  EXPECT_TRUE(nfe.DistribuicaoDFePorUltNSU(35, "11222333000181", "10"));
  EXPECT_TRUE(nfe.DistribuicaoDFePorNSU(35, "11222333000181", "11"));
  EXPECT_TRUE(nfe.DistribuicaoDFePorChaveNFe(35, "11222333000181", "k"));
  // The three narrower distribution forms share one service and differ in the slot they fill:
  // "10||" for the last NSU, "|11|" for one NSU and "||k" for a key. The unused slots must be
  // empty.
  EXPECT_EQ(ws().chamadas,
            (Chamadas{"AdministrarCSCNFCe 11222333|1|2|ABC", "AdministrarCSCNFCe.Executar",
                      "DistribuicaoDFe 35|11222333000181|1|2|3", "DistribuicaoDFe.Executar",
                      "DistribuicaoDFe 35|11222333000181|10||", "DistribuicaoDFe.Executar",
                      "DistribuicaoDFe 35|11222333000181||11|", "DistribuicaoDFe.Executar",
                      "DistribuicaoDFe 35|11222333000181|||k", "DistribuicaoDFe.Executar"}));

  ws().cscResultado = false;
  ws().cscMsg = "Rejeição: CSC já existe";
  EXPECT_EQ(mensagemDe([&] { nfe.AdministrarCSC("11222333", ioNovoCSC, 2, "ABC"); }), "Rejeição: CSC já existe");
  ws().distResultado = false;
  ws().distMsg = "Nenhum documento localizado";
  EXPECT_EQ(mensagemDe([&] { nfe.DistribuicaoDFePorNSU(35, "1", "1"); }), "Nenhum documento localizado");
  // The same failing call now returns false instead of throwing, so the caller can still tell that
  // it failed.
  tratarLog();
  EXPECT_FALSE(nfe.DistribuicaoDFePorNSU(35, "1", "1"));
}

TEST_F(ServicosTest, AComponentWithoutTheWebServiceSideSaysTheServicesAreMissing) {
  // Built directly, without the fixture's factory, so it has neither services nor an event batch.
  FyxoNFe sem;
  // A note is needed to get Consultar past its check for an empty list and on to the missing
  // service.
  sem.NotasFiscais().Add();
  EXPECT_EQ(mensagemDe([&] { sem.Consultar(); }), "Serviços da NF-e não disponíveis neste componente");
  EXPECT_EQ(mensagemDe([&] { sem.EnviarEvento(1); }), "Lote de eventos da NF-e não disponível neste componente");
}

// ---- event printing and e-mail ----

TEST_F(ServicosTest, EventPrintingNeedsThePrinter) {
  EXPECT_EQ(mensagemDe([&] { nfe.ImprimirEvento(); }), "Componente DANFE não associado.");
  EXPECT_EQ(mensagemDe([&] { nfe.ImprimirInutilizacaoPDF(); }), "Componente DANFE não associado.");
  nfe.SetDANFE(&impressora);
  nfe.ImprimirEvento();
  nfe.ImprimirEventoPDF();
  nfe.ImprimirInutilizacao();
  nfe.ImprimirInutilizacaoPDF();
  EXPECT_EQ(impressora.chamadas, (Chamadas{"ImprimirEVENTO *", "ImprimirEVENTOPDF *", "ImprimirINUTILIZACAO *",
                                           "ImprimirINUTILIZACAOPDF *"}));
  nfe.SetDANFE(nullptr);
}

TEST_F(ServicosTest, EnviarEmailEventoAttachesTheBatchUnderTheFirstEventsIdAndItsPDF) {
  // A local SMTP server that keeps what it receives, so the real mail path runs and the
  // attachments can be looked for in the message text.
  testsupport::SmtpSink sink;
  fiscal::mail::FyxoMail mail;
  mail.setHost(sink.host());
  mail.setPort(std::to_string(sink.port()));
  mail.From = "loja@exemplo.com.br";
  nfe.SetMAIL(&mail);
  const std::string chave = "35261211222333000181550010000000011123456786";
  DadosEventoNFe e = evento(teCancelamento, chave);
  // The sequence becomes the two digits "01" after the key in the attachment's name.
  e.nSeqEvento = 1;
  lote().Adicionar(e);

  nfe.SetDANFE(&impressora);
  nfe.EnviarEmailEvento("cliente@exemplo.com.br", "Cancelamento");
  // With the missing printer marked handled, the event goes without its PDF.
  nfe.SetDANFE(nullptr);
  // Called after the first mail, so that an error there would still throw. In the second mail the
  // missing printer is logged and sending continues.
  tratarLog();
  nfe.EnviarEmailEvento("cliente@exemplo.com.br", "Cancelamento");

  const auto conns = sink.connections();
  ASSERT_EQ(conns.size(), 2u);
  const std::string nome = "110111" + chave + "01-procEventoNFe.xml";
  // Both mails must carry the XML. The PDF is expected in the first alone, and a single log entry
  // shows that the missing printer was reported once.
  for (const auto& c : conns) EXPECT_NE(c.data.find(nome), std::string::npos);
  EXPECT_NE(conns[0].data.find("ImprimirEVENTOPDF.pdf"), std::string::npos);
  EXPECT_EQ(conns[1].data.find(".pdf"), std::string::npos);
  EXPECT_EQ(log, (Chamadas{"ERRO: Componente DANFE não associado."}));
}

}  // namespace
}  // namespace fiscal::teste
