// Events, queries, voiding, the NFC-e security code and document distribution: the component
// checks the input, fills the service of its container, runs it and reports a failure through its
// one error path.

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// The most events one batch carries, by the authority's rule.
constexpr int kMaximoEventosLote = 20;

// The first two digits of a key as the authority code; 0 when they are not digits.
int orgaoDaChave(const std::string& chave) {
  // The cast matters because isdigit is undefined for negative char values. A key starting "35"
  // gives 3 * 10 + 5 = 35.
  if (chave.size() < 2 || !std::isdigit(static_cast<unsigned char>(chave[0])) ||
      !std::isdigit(static_cast<unsigned char>(chave[1])))
    return 0;
  return (chave[0] - '0') * 10 + (chave[1] - '0');
}

}  // namespace

// ---- events ----

bool FyxoNFe::EnviarEvento(int64_t idLote) {
  // GerarException may return when the error is handled, and the run then goes on from that point;
  // a send that failed still returns false. A batch of 20 events passes and one of 21 is reported.
  EventoNFeLote& eventos = lote();
  const int quantidade = eventos.Count();
  if (quantidade <= 0) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
  if (quantidade > kMaximoEventosLote)
    GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                   std::to_string(quantidade));

  WebServicesNFe& ws = servicos();
  ws.SetEnvEventoIdLote(idLote);
  // Each event is completed before the send, and an error here that is not handled stops the whole
  // batch before anything goes out.
  for (int i = 0; i < quantidade; ++i) completarEvento(i);

  const bool resultado = ws.EnvEventoExecutar();
  if (!resultado) GerarException(ws.EnvEventoMsg());
  return resultado;
}

// Works on a copy that is written back only at the end, so an exception halfway leaves the batch's
// event untouched.
void FyxoNFe::completarEvento(int i) {
  EventoNFeLote& eventos = lote();
  DadosEventoNFe e = eventos.Evento(i);
  if (e.nSeqEvento == 0) e.nSeqEvento = 1;
  e.tpAmb = Configuracoes().WebServices().Ambiente();

  fiscal::NotasFiscais& notas = NotasFiscais();
  // With no notes loaded the event keeps what the caller gave, apart from the sequence and
  // environment set above.
  if (notas.Count() > 0) {
    // Punctuation and spaces in the event's key are dropped before it is compared with NumID. An
    // event without a key takes the first note, so several such events in one batch would all
    // refer to that note.
    const std::string chave = platform::onlyDigits(e.chNFe);
    NotaFiscal* nota = nullptr;
    if (chave.empty()) {
      nota = &notas.Items(0);
    } else {
      for (int n = 0; n < notas.Count() && !nota; ++n)
        if (notas.Items(n).NumID() == chave) nota = &notas.Items(n);
      // Handled, the event goes as the caller filled it: there is no note to take data from.
      if (!nota) GerarException("Não existe NFe com a chave [" + chave + "] carregada");
    }
    if (nota) {
      // Only blank fields are filled, so a CNPJ given by the caller stays. The key must be set
      // before the protocol step, which may query by it.
      if (platform::trim(e.CNPJ).empty()) e.CNPJ = nota->NFe().Emit.CNPJCPF;
      if (chave.empty()) e.chNFe = nota->NumID();
      // A cancellation needs a protocol: the event's own comes first, then the one stored in the
      // note, and only when both are blank is the service queried.
      if (e.tpEvento == teCancelamento && platform::trim(e.nProt).empty()) {
        e.nProt = nota->NFe().procNFe.nProt;
        if (platform::trim(e.nProt).empty()) {
          WebServicesNFe& ws = servicos();
          ws.SetConsultaNFeChave(e.chNFe);
          if (!ws.ConsultaExecutar()) GerarException(ws.ConsultaMsg());
          e.nProt = ws.ConsultaProtocolo();
        }
      }
    }
  }
  eventos.SetEvento(i, e);
}

// Handles the notes one by one: query, one-event batch, send, check. The shared event batch is
// emptied for each note, so events the caller had put there are lost. An error on the third note
// stops the loop with the first two already sent.
bool FyxoNFe::Cancelamento(const std::string& AJustificativa, int64_t ALote) {
  fiscal::NotasFiscais& notas = NotasFiscais();
  if (notas.Count() <= 0) GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");

  for (int n = 0; n < notas.Count(); ++n) {
    const NotaFiscal& nota = notas.Items(n);
    const std::string chave = nota.NumID();
    WebServicesNFe& ws = servicos();
    ws.SetConsultaNFeChave(chave);
    if (!ws.ConsultaExecutar()) GerarException(ws.ConsultaMsg());

    EventoNFeLote& eventos = lote();
    eventos.Clear();
    DadosEventoNFe e;
    e.CNPJ = nota.NFe().Emit.CNPJCPF;
    e.cOrgao = orgaoDaChave(chave);
    e.dhEvento = Configuracoes().Clock().now();
    e.tpEvento = teCancelamento;
    e.chNFe = chave;
    // Taken from the query just run, so completarEvento has no need to look for a protocol unless
    // this one is blank.
    e.nProt = ws.ConsultaProtocolo();
    e.xJust = AJustificativa;
    eventos.Adicionar(e);

    // Kept in a string so that the error is raised once, after the try block, with the clearest
    // text found.
    std::string falha;
    try {
      EnviarEvento(ALote);
    } catch (const std::exception& ex) {
      // The authority's reason tells the operator most; without a reply (a transport failure,
      // say) it is empty, and the failure's own message is all there is.
      const std::string motivo = ws.EnvEventoRetornoXMotivo();
      falha = motivo.empty() ? ex.what() : motivo;
    }
    if (!falha.empty()) GerarException(falha);
    // A processed batch may still refuse the event inside it (a duplicate, a note past its
    // deadline): only a registered cancellation counts, whatever the batch status said.
    const DadosEventoNFe resultado = eventos.Evento(0);
    // A nonzero status outside these three is an error. For example, 573 without a reason text
    // gives "Cancelamento não registrado: 573".
    const bool registrado = resultado.retcStat == 135 || resultado.retcStat == 136 || resultado.retcStat == 155;
    if (resultado.retcStat != 0 && !registrado)
      GerarException(resultado.retxMotivo.empty() ? "Cancelamento não registrado: " + std::to_string(resultado.retcStat)
                                                  : resultado.retxMotivo);
  }
  return true;
}

// Rebuilds the shared event batch from the correction letters, replacing what it held, and sends
// it through EnviarEvento. The letters themselves are left unchanged, and having none ends in that
// method's empty-batch error.
bool FyxoNFe::EnviarCartaCorrecao(int64_t idLote) {
  if (!cartaCorrecao_) throw EFyxoNFeException("Carta de correção da NF-e não disponível neste componente");
  EventoNFeLote& cartas = cartaCorrecao_->CCe();
  EventoNFeLote& eventos = lote();
  eventos.Clear();
  for (int i = 0; i < cartas.Count(); ++i) {
    const DadosEventoNFe c = cartas.Evento(i);
    // Copied field by field, so a new field the letters need must be added here too. The
    // environment is overwritten later by completarEvento, which also turns a sequence of 0 into
    // 1.
    DadosEventoNFe e;
    e.id = c.id;
    e.cOrgao = c.cOrgao;
    e.tpAmb = c.tpAmb;
    e.CNPJ = c.CNPJ;
    e.chNFe = c.chNFe;
    e.dhEvento = c.dhEvento;
    e.nSeqEvento = c.nSeqEvento;
    e.versaoEvento = c.versaoEvento;
    e.versao = c.versao;
    e.descEvento = c.descEvento;
    e.xCondUso = c.xCondUso;
    e.xCorrecao = c.xCorrecao;
    // Set whatever type the letter carried, so this path sends only correction events.
    e.tpEvento = teCCe;
    eventos.Adicionar(e);
  }
  return EnviarEvento(idLote);
}

// ---- queries, voiding, security code, distribution ----

bool FyxoNFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
  fiscal::NotasFiscais& notas = NotasFiscais();
  if (notas.Count() <= 0 && AChave.empty()) GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");

  // A given key takes precedence over loaded notes and clears them. The services are fetched
  // first, so a missing container raises before any note is lost.
  if (!AChave.empty()) {
    WebServicesNFe& ws = servicos();
    notas.Clear();
    ws.SetConsultaNFeChave(AChave);
    ws.SetConsultaExtrairEventos(AExtrairEventos);
    ws.ConsultaExecutar();
  } else {
    for (int n = 0; n < notas.Count(); ++n) {
      WebServicesNFe& ws = servicos();
      ws.SetConsultaNFeChave(notas.Items(n).NumID());
      ws.SetConsultaExtrairEventos(AExtrairEventos);
      ws.ConsultaExecutar();
    }
  }
  // True means the queries were run; their outcome has to be read from the services container.
  return true;
}

bool FyxoNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                         int ANumInicial, int ANumFinal) {
  // The model comes from the general settings, not from the caller, so ModeloDF must be right
  // before the call.
  servicos().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                       ANumFinal);
  return true;
}

bool FyxoNFe::AdministrarCSC(const std::string& ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                             const std::string& ACodigoCSC) {
  WebServicesNFe& ws = servicos();
  ws.SetAdministrarCSCNFCe(ARaizCNPJ, AIndOP, AIdCSC, ACodigoCSC);
  const bool resultado = ws.AdministrarCSCNFCeExecutar();
  if (!resultado) GerarException(ws.AdministrarCSCNFCeMsg());
  return resultado;
}

// Shared by the four public forms. The last three arguments are all strings, so swapping them
// would still compile and ask for the wrong thing.
bool FyxoNFe::distribuicao(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                           const std::string& ANSU, const std::string& AchNFe) {
  WebServicesNFe& ws = servicos();
  ws.SetDistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, ANSU, AchNFe);
  const bool resultado = ws.DistribuicaoDFeExecutar();
  if (!resultado) GerarException(ws.DistribuicaoDFeMsg());
  return resultado;
}

bool FyxoNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                              const std::string& ANSU, const std::string& AchNFe) {
  return distribuicao(AcUFAutor, ACNPJCPF, AultNSU, ANSU, AchNFe);
}

bool FyxoNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU) {
  return distribuicao(AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool FyxoNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU) {
  return distribuicao(AcUFAutor, ACNPJCPF, {}, ANSU, {});
}

bool FyxoNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe) {
  return distribuicao(AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

// ---- event printing and e-mail ----

void FyxoNFe::ImprimirEvento() {
  // Returning here keeps a handled error from going on to use the null printer.
  if (!DANFE()) return GerarException("Componente DANFE não associado.");
  DANFE()->ImprimirEVENTO(nullptr);
}

void FyxoNFe::ImprimirEventoPDF() {
  if (!DANFE()) return GerarException("Componente DANFE não associado.");
  DANFE()->ImprimirEVENTOPDF(nullptr);
}

void FyxoNFe::ImprimirInutilizacao() {
  if (!DANFE()) return GerarException("Componente DANFE não associado.");
  DANFE()->ImprimirINUTILIZACAO(nullptr);
}

void FyxoNFe::ImprimirInutilizacaoPDF() {
  if (!DANFE()) return GerarException("Componente DANFE não associado.");
  DANFE()->ImprimirINUTILIZACAOPDF(nullptr);
}

void FyxoNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                                const std::vector<std::string>* Anexos, const std::vector<std::string>* sReplyTo) {
  // A copy, so the PDF added below does not reach the caller's list.
  std::vector<std::string> anexos = Anexos ? *Anexos : std::vector<std::string>{};
  std::stringstream xml;
  GravarStream(xml);
  // With the missing-printer error handled, the event goes without its PDF.
  ImprimirEventoPDF();
  // Tested again because a handled error lets the code arrive here without a printer. ArquivoPDF
  // names the last PDF written, so it is read right after the event is printed.
  if (DANFE()) anexos.push_back(DANFE()->ArquivoPDF());
  EventoNFeLote& eventos = lote();
  // Only the digits of the first event's id go into the file name: "ID1101" would give
  // "1101-procEventoNFe.xml".
  const std::string id = eventos.Count() > 0 ? platform::onlyDigits(eventos.Evento(0).id) : std::string();
  EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, id + "-procEventoNFe.xml", sReplyTo, nullptr);
}

}  // namespace fiscal
