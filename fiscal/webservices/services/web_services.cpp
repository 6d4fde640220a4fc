/*
 * Sends the component's notes as one batch and works out what became of each, and hands parameters
 * to the voiding, security-code and distribution services. Envia keeps one NotaDoLote per note and
 * drives the rest: enviarLote turns the answer to the sending into situations, pollarRecibo does
 * so for a batch answered with a receipt, and consultar asks about a note whose fate is open. They
 * share the FEnviar, FRetorno and FConsulta services, whose state after a run, even one that
 * threw, is what gets judged. FPollou tells Envia whether the last sending reached the polling.
 */
#include "fiscal/webservices/services/web_services.h"

#include <algorithm>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_envio_incerto.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "fiscal/webservices/services/leitura_resposta.h"
#include "platform/text.h"

namespace fiscal::webservices {

WebServices::WebServices(FyxoNFe& AOwner)
    : FFyxoNFe(AOwner),
      FStatusServico(std::make_unique<NFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<NFeRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRetorno(std::make_unique<NFeRetRecepcao>(AOwner, AOwner.NotasFiscais())),
      FRecibo(std::make_unique<NFeRecibo>(AOwner, AOwner.NotasFiscais())),
      FConsulta(std::make_unique<NFeConsulta>(AOwner, AOwner.NotasFiscais())),
      FInutilizacao(std::make_unique<NFeInutilizacao>(AOwner)),
      FConsultaCadastro(std::make_unique<NFeConsultaCadastro>(AOwner)),
      FAdministrarCSCNFCe(std::make_unique<fiscal::webservices::AdministrarCSCNFCe>(AOwner)),
      FDistribuicaoDFe(std::make_unique<fiscal::webservices::DistribuicaoDFe>(AOwner)),
      FEnvioWebService(std::make_unique<NFeEnvioWebService>(AOwner)) {
  // NFeEnvEvento takes its event batch by reference, so the batch must exist first: the
  // component's own when the cast succeeds, otherwise one kept in FEventoProprio. That member is
  // declared before FEnvEvento and so is destroyed after it.
  auto* lote = dynamic_cast<EventoNFeComponente*>(AOwner.EventoNFe());
  EventoNFe* evento = lote ? &lote->Modelo() : (FEventoProprio = std::make_unique<EventoNFe>()).get();
  FEnvEvento = std::make_unique<NFeEnvEvento>(AOwner, *evento);
}

namespace {

// A message of the error path on one line: the component joins its parts with line breaks.
std::string umaLinha(const std::string& texto) {
  // Only CR LF pairs become spaces, so "a\r\nb\r\n" ends as "a b" once the trailing space is
  // trimmed; a lone line feed inside the text stays.
  std::string r = platform::replaceAll(texto, "\r\n", " ");
  return std::string(platform::trimmed(r));
}

// The authority's status and reason written on each note of a batch it refused as a whole.
void recusarNotas(std::vector<NotaFiscal*> notas, int cStat, const std::string& xMotivo) {
  // Writes to every note it is given, so callers pass only the pending ones; a note settled by an
  // earlier sending must keep its own protocol data.
  for (NotaFiscal* nota : notas) {
    nota->NFe().procNFe.cStat = cStat;
    nota->NFe().procNFe.xMotivo = xMotivo;
  }
}

}  // namespace

void WebServices::enviarLote(const std::string& ALote, bool ASincrono, bool AZipado, bool reenvio,
                             std::vector<NotaDoLote>& notas, std::string& recusa) {
  using Entrega = DFeWebService::Entrega;
  FEnviar->Clear();
  FRetorno->Clear();
  FEnviar->SetLote(ALote);
  FEnviar->Sincrono = ASincrono;
  FEnviar->Zipado = AZipado;
  // Reset at each sending, so the list of unconfirmed notes in Envia depends on the last sending
  // alone.
  FPollou = false;
  // Notes already settled are passed over, which lets a second sending of the whole batch leave
  // the first one's outcomes alone.
  auto pendentes = [&](Situacao s, const std::string& motivo) {
    for (auto& n : notas)
      if (n.situacao == Situacao::Pendente) {
        n.situacao = s;
        n.motivo = motivo;
      }
  };
  bool aceito = false;
  std::string erro;
  try {
    aceito = FEnviar->Executar();
  } catch (const std::exception& e) {
    // Nothing reached the authority: a plain failure, as it always was; but a note sent again
    // may have been authorised by its first sending.
    if (FEnviar->EntregaDoPedido() == Entrega::NaoEnviada && !reenvio) throw;
    erro = umaLinha(e.what());
  }
  // A second sending that never left proves nothing about the first, so the notes go to doubt
  // instead of refusal. Envia then queries them once more, and a 217 at that point makes them
  // Incerta.
  if (reenvio && FEnviar->EntregaDoPedido() == Entrega::NaoEnviada) {
    pendentes(Situacao::Duvida, erro.empty() ? FEnviar->Msg : erro);
    return;
  }
  switch (FEnviar->EntregaDoPedido()) {
    case Entrega::NaoEnviada:
      // Only here when the log marked the failure handled.
      recusa = FEnviar->Msg.empty() ? std::string("Erro ao Transmitir") : FEnviar->Msg;
      pendentes(Situacao::Recusada, recusa);
      return;
    case Entrega::Perdida:
      pendentes(Situacao::Duvida, FEnviar->FalhaDaEntrega());
      return;
    case Entrega::Respondida:
      break;
  }
  // An answer came but cannot be read, so the authority may have processed the batch: the notes
  // are in doubt, not refused.
  if (!FEnviar->RespostaLegivel()) {
    pendentes(Situacao::Duvida, resposta::Ilegivel(FEnviar->RetornoWS));
    return;
  }
  std::vector<NotaFiscal*> aRecusar;
  for (auto& n : notas)
    if (n.situacao == Situacao::Pendente) aRecusar.push_back(n.nota);
  // The fallback carries the code: an empty Msg with cStat 225 gives "Lote recusado pela SEFAZ
  // (225)".
  const std::string motivoDoLote =
      FEnviar->Msg.empty() ? "Lote recusado pela SEFAZ (" + std::to_string(FEnviar->cStat()) + ")" : FEnviar->Msg;
  if (FEnviar->leituraSincrona()) {
    // The batch status chooses the path before any protocol is looked at: 103 with a receipt
    // number falls through to the polling, and 104 means the protocol is in this same answer.
    const int32_t lote = FEnviar->cStatDoLoteSincrono();
    const bool recebido = lote == 103 && !FEnviar->Recibo().empty();
    if (!recebido && lote != 104) {
      recusarNotas(aRecusar, FEnviar->cStat(), FEnviar->xMotivo());
      pendentes(Situacao::Recusada, recusa = motivoDoLote);
      return;
    }
    if (lote == 104) {
      // The protocol counts only for the note whose key it names.
      NotaDoLote* dona = nullptr;
      for (auto& n : notas)
        if (!FEnviar->ChaveDoProtocolo().empty() && n.nota->NumID() == FEnviar->ChaveDoProtocolo()) dona = &n;
      // Without an owner no note may take this result. A missing key is reported as an unreadable
      // answer, a foreign key by naming it; both leave the pending notes to the query.
      if (!dona) {
        pendentes(Situacao::Duvida, FEnviar->ChaveDoProtocolo().empty()
                                        ? resposta::Ilegivel(FEnviar->RetornoWS)
                                        : "A resposta da SEFAZ traz o protocolo de outra nota (chave " +
                                              FEnviar->ChaveDoProtocolo() + ")");
        return;
      }
      // The owner was settled by the first sending and keeps that outcome. Other notes still
      // pending are turned to doubt by Envia.
      if (dona->situacao != Situacao::Pendente) return;
      // 204 and 539 are not final here: both are handed to the protocol query, which decides
      // whether this key is authorised.
      const int32_t cStat = FEnviar->cStat();
      dona->motivo = FEnviar->xMotivo();
      if (aceito) dona->situacao = Situacao::Autorizada;
      else if (cStat == 204) dona->situacao = Situacao::Duplicada;
      else if (cStat == 539) dona->situacao = Situacao::OutraChave;
      else if (FFyxoNFe.CstatProcessado(cStat)) {
        // Authorised, but the protocol could not be applied (a digest that does not match).
        dona->situacao = Situacao::Duvida;
        dona->motivo = erro.empty() ? FEnviar->xMotivo() : erro;
      } else {
        dona->situacao = Situacao::Recusada;
        recusa = motivoDoLote;
      }
      return;
    }
  } else if (FEnviar->cStat() != 103) {
    recusarNotas(aRecusar, FEnviar->cStat(), FEnviar->xMotivo());
    pendentes(Situacao::Recusada, recusa = motivoDoLote);
    return;
  }
  pollarRecibo(notas, recusa);
}

// Asks for the result of the received batch and settles each pending note. A failure of the run is
// kept as text and not thrown, because the notes may already be authorised and Envia still has to
// query them.
void WebServices::pollarRecibo(std::vector<NotaDoLote>& notas, std::string& recusa) {
  using Entrega = DFeWebService::Entrega;
  FRetorno->SetRecibo(FEnviar->Recibo());
  FPollou = true;
  std::string erro;
  try {
    FRetorno->Executar();
  } catch (const std::exception& e) {
    erro = umaLinha(e.what());
  }
  const RetConsReciDFe& resposta = FRetorno->NFeRetorno();
  // The batch was received: whatever goes wrong from here leaves its notes' fate open.
  std::string duvida;
  bool reenviar = true;
  if (resposta.cStat == 104) {
    // With the batch at 104, each note is judged by its own status, not the batch's.
    for (auto& n : notas) {
      if (n.situacao != Situacao::Pendente) continue;
      const int32_t cStat = n.nota->cStat();
      n.motivo = n.nota->Msg();
      if (n.nota->Confirmada()) n.situacao = Situacao::Autorizada;
      else if (cStat == 204) n.situacao = Situacao::Duplicada;
      else if (cStat == 539) n.situacao = Situacao::OutraChave;
      else if (cStat == 0 || FFyxoNFe.CstatProcessado(cStat)) {
        // Either the note has no status (0), or its status counts as processed while the note is
        // not confirmed. Neither proves a refusal, so the query decides.
        n.situacao = Situacao::Duvida;
        n.motivo = erro.empty() ? "O lote " + FRetorno->Recibo() + " processado não traz o protocolo da nota" : erro;
      } else {
        n.situacao = Situacao::Recusada;
        recusa = FRetorno->Msg;
      }
    }
    return;
  }
  // The branches run from the most specific cause to the least, so the bare "não enviada" text is
  // left for a run with no status and no error. A status such as 217 gives "217 - " and its
  // reason.
  if (resposta.cStat == 105) {
    duvida = "Lote " + FRetorno->Recibo() + " ainda em processamento após " + std::to_string(FRetorno->Consultas()) +
             " consultas";
    // The authority still has this batch in hand, so a 217 from the query must not trigger another
    // sending; the note ends as Incerta.
    reenviar = false;
  } else if (FRetorno->EntregaDoPedido() == Entrega::Perdida) {
    duvida = FRetorno->FalhaDaEntrega();
  } else if (FRetorno->EntregaDoPedido() == Entrega::Respondida && resposta.cStat == 0) {
    duvida = resposta::Ilegivel(FRetorno->RetornoWS);
  } else if (resposta.cStat != 0) {
    duvida = std::to_string(resposta.cStat) + " - " + resposta.xMotivo;
  } else {
    duvida = erro.empty() ? "Consulta do recibo " + FRetorno->Recibo() + " não enviada" : erro;
  }
  for (auto& n : notas)
    if (n.situacao == Situacao::Pendente) {
      n.situacao = Situacao::Duvida;
      n.motivo = duvida;
      n.podeReenviar = reenviar;
    }
}

// Runs the protocol query for one note and reduces it to three results; motivo is written only for
// Falhou. An exception is not passed on: its text becomes the reason when the service state gives
// no better one.
WebServices::RespostaConsulta WebServices::consultar(NotaFiscal& nota, std::string& motivo) {
  using Entrega = DFeWebService::Entrega;
  NFeConsulta& c = *FConsulta;
  std::string erro;
  bool achou = false;
  try {
    c.SetNFeChave(nota.NumID());
    achou = c.Executar();
  } catch (const std::exception& e) {
    erro = umaLinha(e.what());
  }
  // A true run is not enough: the note must also be confirmed and hold a protocol number,
  // otherwise the result falls to the checks below.
  if (achou && nota.Confirmada() && !nota.NFe().procNFe.nProt.empty()) return RespostaConsulta::Autorizada;
  // 217 counts only when an answer really arrived, since NaoConsta can lead to a second sending or
  // a refusal.
  if (c.EntregaDoPedido() == Entrega::Respondida && c.cStat() == 217) return RespostaConsulta::NaoConsta;
  if (c.EntregaDoPedido() == Entrega::Perdida) motivo = c.FalhaDaEntrega();
  else if (c.EntregaDoPedido() == Entrega::Respondida && c.cStat() == 0) motivo = resposta::Ilegivel(c.RetornoWS);
  else if (!erro.empty()) motivo = erro;
  else motivo = std::to_string(c.cStat()) + " - " + c.XMotivo();
  return RespostaConsulta::Falhou;
}

bool WebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
  // While the batch is settled, a query never files a processed note made of another version of
  // the key.
  struct Ajustes {
    // The destructor also runs when Envia throws, so the digest check is switched off again on
    // every way out.
    WebServices& ws;
    explicit Ajustes(WebServices& w) : ws(w) { ws.FConsulta->ConferirDigest = true; }
    ~Ajustes() { ws.FConsulta->ConferirDigest = false; }
  } ajustes(*this);

  NotasFiscais& colecao = FFyxoNFe.NotasFiscais();
  std::vector<NotaDoLote> notas;
  // The entries point at the collection's notes, so the collection must not change while the batch
  // is being settled.
  for (int i = 0; i < colecao.Count(); ++i) notas.push_back({&colecao.Items(i), Situacao::Pendente, {}, true});
  std::string recusa;
  bool assentou = false;
  // Runs at most twice: assentou is cleared only while envio is 0. Example: a lost answer followed
  // by a 217 puts the note back to Pendente and sends again; if that repeats, the note becomes
  // Incerta.
  for (int envio = 0; !assentou; ++envio) {
    // A batch sent again must not take from the notes it already settled what its answers say
    // of them now (a 204 for an authorised note).
    std::vector<std::pair<NotaFiscal*, nfe::ProcNFe>> assentadas;
    for (const auto& n : notas)
      if (n.situacao != Situacao::Pendente) assentadas.emplace_back(n.nota, n.nota->NFe().procNFe);
    enviarLote(ALote, ASincrono, AZipado, envio > 0, notas, recusa);
    // Put back before the queries and the final lists, which read procNFe.
    for (auto& [nota, proc] : assentadas) nota->NFe().procNFe = proc;
    // Happens when a synchronous answer names one note of several: with two notes and a protocol
    // for the first, the second is still pending here.
    for (auto& n : notas)
      if (n.situacao == Situacao::Pendente) {
        n.situacao = Situacao::Duvida;
        n.motivo = "A resposta da SEFAZ não traz o protocolo da nota";
      }

    assentou = true;
    for (auto& n : notas) {
      // The situation before the query is kept because n.situacao changes below while the cases
      // still depend on where the note came from.
      const Situacao s = n.situacao;
      if (s != Situacao::Duvida && s != Situacao::Duplicada && s != Situacao::OutraChave) continue;
      std::string falha;
      RespostaConsulta resposta = consultar(*n.nota, falha);
      // A 204 says the authority holds the key: a query that does not find it lags, and is
      // asked once more.
      if (resposta == RespostaConsulta::NaoConsta && s == Situacao::Duplicada) resposta = consultar(*n.nota, falha);
      switch (resposta) {
        case RespostaConsulta::Autorizada:
          n.situacao = Situacao::Autorizada;
          break;
        case RespostaConsulta::NaoConsta:
          if (s == Situacao::OutraChave) {
            // The number is held by the key the 539 names; this key was never authorised.
            n.situacao = Situacao::Recusada;
            // The 539 is written again so that the note shows the refusal and not what the query
            // may have left in procNFe.
            n.nota->NFe().procNFe.cStat = 539;
            n.nota->NFe().procNFe.xMotivo = n.motivo;
            recusa = n.motivo;
          } else if (s == Situacao::Duvida && n.podeReenviar && envio == 0) {
            n.situacao = Situacao::Pendente;
            assentou = false;
          } else {
            // Reached by a 204 not found twice, a batch that was still in process, or a note
            // already sent a second time.
            n.situacao = Situacao::Incerta;
            if (s == Situacao::Duplicada)
              n.motivo = "A SEFAZ respondeu " + n.motivo + ", mas a consulta do protocolo não encontra a nota";
          }
          break;
        case RespostaConsulta::Falhou:
          n.situacao = Situacao::Incerta;
          // The original doubt stays first and the query's failure is added to it, so the message
          // tells both.
          n.motivo += "; consulta do protocolo: " + falha;
          break;
      }
    }
    // pollarRecibo reads the stored answer even when its run throws, so one left from the first
    // sending could be taken for the second's.
    if (!assentou) FRetorno->EsquecerResposta();
  }

  std::vector<std::string> incertas;
  std::string motivoIncerto;
  for (const auto& n : notas)
    if (n.situacao == Situacao::Incerta) {
      incertas.push_back(n.nota->NumID());
      if (motivoIncerto.empty()) motivoIncerto = n.motivo;
    }
  // One uncertain note outweighs the authorised and refused ones of the batch. The exception lists
  // every uncertain key but carries the first reason only, and tratado does not hold it back.
  if (!incertas.empty()) {
    bool tratado = false;
    FFyxoNFe.FazerLog("ERRO: " + motivoIncerto, tratado);
    throw EFyxoNFeEnvioIncerto(motivoIncerto, incertas);
  }

  bool algumaAutorizada = false, todasAutorizadas = true;
  for (const auto& n : notas) {
    algumaAutorizada = algumaAutorizada || n.situacao == Situacao::Autorizada;
    todasAutorizadas = todasAutorizadas && n.situacao == Situacao::Autorizada;
  }
  if (todasAutorizadas) return true;
  // A batch polled by its receipt lists the notes not confirmed, as the polling does.
  if (FPollou) {
    // Each line is number->status-message, so note 15 with status 539 starts "15->539-". The list
    // replaces any single refusal reason gathered before.
    std::string lista = "Nota(s) não confirmadas:\r\n";
    for (const auto& n : notas)
      if (n.situacao != Situacao::Autorizada)
        lista += std::to_string(n.nota->NFe().Ide.nNF) + "->" + std::to_string(n.nota->cStat()) + "-" +
                 n.nota->Msg() + "\r\n";
    FRetorno->Msg = recusa = lista;
  }
  // A partly authorised asynchronous batch is a success for the caller; after a polling, the notes
  // left out are listed in FRetorno->Msg.
  if (algumaAutorizada && !FEnviar->Sincrono) return true;
  FFyxoNFe.GerarException(recusa.empty() ? std::string("Lote recusado pela SEFAZ") : recusa);
  // Reached when GerarException returns without throwing; the refusal is then found in the notes'
  // procNFe, not in the result.
  return true;
}

bool WebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado) {
  return Envia(std::to_string(ALote), ASincrono, AZipado);
}

void WebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                            int Serie, int NumeroInicial, int NumeroFinal) {
  // Punctuation is dropped first, so "12.345.678/0001-95" is checked and sent as "12345678000195".
  // The check precedes the assignments, so an invalid number leaves the service's earlier
  // parameters untouched.
  const std::string CNPJ = platform::onlyDigits(ACNPJ);
  if (!ValidarCNPJouCPF(CNPJ)) throw EFyxoNFeException("CNPJ: " + CNPJ + ", inválido.");
  auto& servico = *FInutilizacao;
  servico.CNPJ = CNPJ;
  servico.Modelo = Modelo;
  servico.Serie = Serie;
  servico.Ano = Ano;
  servico.NumeroInicial = NumeroInicial;
  servico.NumeroFinal = NumeroFinal;
  servico.SetJustificativa(AJustificativa);
  if (!servico.Executar()) FFyxoNFe.GerarException(servico.Msg);
}

void WebServices::SetAdministrarCSCNFCe(const std::string& RaizCNPJ, TpcnIndOperacao indOp, int IdCSC,
                                        const std::string& CodigoCSC) {
  // Only stores the parameters; the request goes out with AdministrarCSCNFCeExecutar, which must
  // come after.
  auto& servico = *FAdministrarCSCNFCe;
  servico.RaizCNPJ = RaizCNPJ;
  servico.indOP = indOp;
  servico.idCsc = IdCSC;
  servico.codigoCsc = CodigoCSC;
}

void WebServices::SetDistribuicaoDFe(int cUFAutor, const std::string& CNPJCPF, const std::string& ultNSU,
                                     const std::string& NSU, const std::string& chNFe) {
  // All five parameters are overwritten, so an empty NSU or chNFe clears the one from an earlier
  // query. DistribuicaoDFeExecutar then runs with them.
  auto& servico = *FDistribuicaoDFe;
  servico.cUFAutor = cUFAutor;
  servico.CNPJCPF = CNPJCPF;
  servico.ultNSU = ultNSU;
  servico.NSU = NSU;
  servico.chNFe = chNFe;
}

}  // namespace fiscal::webservices
