// The point of sale's NFC-e: built from the recorded sale, marked, sent synchronously, recorded
// and printed; the reply shown; the e-mail of the note.

#include <chrono>
#include <future>
#include <stdexcept>
#include <system_error>

#include "app/dm_db.h"
#include "app/erros_banco.h"
#include "app/escolhas_operador.h"
#include "app/ui.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfce_fortes.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/webservices/services/nfe_recepcao.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/numeracao_nfe.h"
#include "frontend/fiscal_context.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"

#include "frontend/importacao/documento_autorizado.h"
#include "frontend/nfe/documento_do_banco.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace {

// Adds `destino` the milliseconds the scope took, also when it ends by an exception.
class Cronometro {
 public:
  explicit Cronometro(double& destino) : destino_(destino), inicio_(std::chrono::steady_clock::now()) {}
  ~Cronometro() {
    destino_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio_).count();
  }
  Cronometro(const Cronometro&) = delete;
  Cronometro& operator=(const Cronometro&) = delete;

 private:
  double& destino_;
  std::chrono::steady_clock::time_point inicio_;
};

// A status text shown through the progress of the operator's port, taken away with the scope.
class ProgressoNaTela {
 public:
  explicit ProgressoNaTela(Ui& ui) : ui_(ui) {}
  ~ProgressoNaTela() {
    if (mostrado_) ui_.progressEnd();
  }
  ProgressoNaTela(const ProgressoNaTela&) = delete;
  ProgressoNaTela& operator=(const ProgressoNaTela&) = delete;
  void mostrar(const std::string& texto, int passo) {
    mostrado_ = true;
    ui_.progress(texto, passo, 0);
  }

 private:
  Ui& ui_;
  bool mostrado_ = false;
};

// The receipt's pages laid out on a thread of their own while the authorisation is recorded, and
// printed from there once it is: the receipt is still printed only after the recording, and its
// layout no longer waits for it. A layout that fails there, or no thread to be had, leaves the
// receipt to be made whole at its printing, as before. Nothing else may use the receipt or change
// the note until the pages are back: the owner waits for them before it does.
class ReciboAdiantado {
 public:
  ReciboAdiantado() = default;
  ~ReciboAdiantado() { esperar(); }
  ReciboAdiantado(const ReciboAdiantado&) = delete;
  ReciboAdiantado& operator=(const ReciboAdiantado&) = delete;

  void comecar(fiscal::printing::FyxoDFeDANFeReport* impressora, const fiscal::nfe::NFe& nota) {
    esperar();
    auto* recibo = dynamic_cast<fiscal::printing::FyxoNFeDANFCeFortes*>(impressora);
    if (!recibo || recibo->MostraPreview) return;
    try {
      paginas_ = std::async(std::launch::async, [recibo, &nota] { return recibo->PrepararDANFE(&nota); });
      recibo_ = recibo;
    } catch (const std::system_error&) {
      recibo_ = nullptr;
    }
  }
  // Prints the pages made apart; false when there are none, and the caller prints the receipt.
  bool imprimir() {
    if (!paginas_.valid()) return false;
    fiscal::printing::FyxoNFeDANFCeFortes::ReciboPreparado paginas;
    try {
      paginas = paginas_.get();
    } catch (...) {
      return false;
    }
    recibo_->ImprimirPreparado(paginas);
    return true;
  }
  void esperar() noexcept {
    if (paginas_.valid()) paginas_.wait();
  }

 private:
  fiscal::printing::FyxoNFeDANFCeFortes* recibo_ = nullptr;
  std::future<fiscal::printing::FyxoNFeDANFCeFortes::ReciboPreparado> paginas_;
};

// A memo's text as lines, each ended by a line break; a text set whole may lack the last one.
void adicionarLinha(std::string& memo, const std::string& linha) {
  if (!memo.empty() && memo.back() != '\n') memo += '\n';
  memo += linha + "\n";
}

// The first line of a message: the clerk's sentence, without the details that follow it.
std::string primeiraLinha(const std::string& mensagem) {
  const size_t fim = mensagem.find_first_of("\r\n");
  return fim == std::string::npos ? mensagem : mensagem.substr(0, fim);
}

}  // namespace

frontend::ComponenteFiscal& FrmCadNFCeDados::componente() {
  if (!componente_) {
    componente_.emplace(fctx.componentes.criar(frontend::JanelaFiscal::CadNFSe));
    if (!componente_->erro.empty()) ui_.error(componente_->erro);
    componente_->componente->Configuracoes().WebServices().setSalvar(true);
  }
  return *componente_->componente;
}

const frontend::ConfiguracaoFiscal& FrmCadNFCeDados::configuracao() const {
  static const frontend::ConfiguracaoFiscal vazia;
  return componente_ ? componente_->controles : vazia;
}

void FrmCadNFCeDados::GerarNFCe() {
  frontend::OpcoesMontagem opcoes;
  montagem_ = opcoes.agora = fctx.app.clock.now();
  opcoes.modelo = frontend::kModeloNFCe;
  if (pagamentosGravados_.first == idnfe && idnfe != 0)
    for (const auto& [tipo, valor] : pagamentosGravados_.second) opcoes.pagamentos.push_back({tipo, valor});
  try {
    // The access key comes from the identification and the issuer as the XML is generated. The
    // rows take the taxes the document declares unless they were inserted with them.
    const frontend::LinhasDoDocumento l =
        frontend::lerLinhasDoDocumento(dm_, idnfe, opcoes.modelo, opcoes.pagamentos.empty());
    if (l.linhas.empty()) throw frontend::EdicaoNaoIniciada();
    fiscal::NotasFiscais& notas = componente().NFe().NotasFiscais();
    fiscal::NotaFiscal& nf = notas.Add();
    frontend::montarDoDocumento(l, nf.NFe(), opcoes);
    if (!tributosGravados_ || tributosGravados_->first != idnfe ||
        !(frontend::tributosDeclarados(nf.NFe()) == tributosGravados_->second))
      frontend::gravarTributosDeclarados(dm_.dmDb(), idnfe, l.linhas, nf.NFe());
    notas.GerarNFe();
  } catch (const frontend::EdicaoNaoIniciada& e) {
    ui_.error(e.what());
    throw;
  }
}

void FrmCadNFCeDados::gerarParaEnvio() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  nfe.NotasFiscais().Clear();
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFCe);
  nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
  GerarNFCe();
}

void FrmCadNFCeDados::marcarEnviada(const std::string& chave) {
  DmDb& db = fctx.app.dmDb;
  prepararAssinatura();
  // The key, the number and the signed note together: from here on the number is used whatever
  // the outcome, and an older sale never takes the issuer's last number back. The issuer's row is
  // locked first, as by every transaction that takes a number.
  db.gravarEmTransacao([&] {
    assinadaGuardada_.clear();
    dm_.numeracao().elevarNumero(emit_nfce_id, 4, num_nfe);
    assinarEGuardar();
    dm_.vendas().gravarChaveVenda(idnfe, chave);
    marcarVendaIncerta(chave);
  });
}

std::string FrmCadNFCeDados::mensagemNumeroOcupado(long long numero, int encontrados) {
  return "Número " + std::to_string(numero) + " já usado na SEFAZ; tentando o próximo… (" +
         std::to_string(encontrados) + ")";
}

std::string FrmCadNFCeDados::mensagemNumeracaoAtrasada(int serie, long long numero, const std::string& chave) {
  return "A numeração da série " + std::to_string(serie) + " está atrás da SEFAZ (a nota nº " + std::to_string(numero) +
         " já foi autorizada com a chave " + chave +
         "). Recupere as notas emitidas depois do último backup em NFC-e → Notas a recuperar e tente de novo.";
}

std::optional<std::string> FrmCadNFCeDados::chaveQueOcupaONumero(const frontend::ResultadoEnvio& resultado) {
  if (resultado.desfecho != frontend::DesfechoEnvio::Recusada || resultado.cStat != 539) return std::nullopt;
  // The authority names the key that holds the number: "[chNFe:<44 digits>]".
  const std::string marca = "[chNFe:";
  const size_t inicio = resultado.xMotivo.find(marca);
  if (inicio == std::string::npos) return std::nullopt;
  const std::string chave = resultado.xMotivo.substr(inicio + marca.size(), 44);
  if (chave.size() != 44 || chave == resultado.chave || !fiscal::ValidarChave(chave)) return std::nullopt;
  // Only the same issuer, model, series and number: anything else is no lag of this till's numbers.
  if (resultado.chave.size() != 44 || chave.compare(6, 28, resultado.chave, 6, 28) != 0) return std::nullopt;
  fiscal::FyxoNFe& nfe = componente().NFe();
  // The query by the key alone, the refused note put aside meanwhile: the component would join the
  // answer to a note it holds.
  fiscal::NotasFiscais& notas = nfe.NotasFiscais();
  std::vector<std::string> guardadas;
  for (int i = 0; i < notas.Count(); ++i) guardadas.push_back(notas.Items(i).XMLOriginal());
  bool autorizada = false;
  try {
    const auto r = frontend::documento_autorizado::consultarPelaChave(nfe, chave);
    autorizada = (r.cStat == 100 || r.cStat == 150) && r.chNFe == chave;
  } catch (const std::exception&) {
    autorizada = false;
  }
  if (autorizada) return chave;
  notas.Clear();
  for (const std::string& x : guardadas) notas.LoadFromString(x);
  return std::nullopt;
}

void FrmCadNFCeDados::registrarNumeroOcupado(long long numero, const std::string& chave) {
  const platform::DateTime agora = fctx.app.clock.now();
  const int serie = NumeracaoNfe::serieDaNota(campoNota("SERIE").toInt());
  fctx.app.dmDb.InsArquivoLog(kAcaoNumeroOcupado,
                              "Número " + std::to_string(numero) + " da série " + std::to_string(serie) +
                                  " autorizado na SEFAZ com a chave " + chave,
                              chave, QString::fromStdString(fctx.app.usuario.sUserID).toInt(), idnfe,
                              static_cast<double>(numero), 0, agora, agora);
}

void FrmCadNFCeDados::tomarProximoNumero(const std::string& chaveOcupada) {
  DmDb& db = fctx.app.dmDb;
  const long long ocupado = num_nfe;
  const auto desfazer = [&] {
    num_nfe = static_cast<int>(ocupado);
    setCampoNota("NUMERO", num_nfe);
  };
  try {
    db.gravarEmTransacao(
        [&] {
          desfazer();
          assinadaGuardada_.clear();
          // The number held at the authority is the issuer's last at least, as if this till had sent
          // it; the next one is taken under the same lock, skipping rows that hold numbers already.
          dm_.numeracao().elevarNumero(emit_nfce_id, 4, ocupado);
          registrarNumeroOcupado(ocupado, chaveOcupada);
          const long long novo = dm_.numeracao().tomarNumero(emit_nfce_id, 4, campoNota("MODELO").toInt(),
                                                             campoNota("SERIE").toInt(), idnfe);
          dm_.vendas().renumerarVenda(idnfe, novo);
          num_nfe = static_cast<int>(novo);
          setCampoNota("NUMERO", num_nfe);
          // The note of the rows again under the new number, with its own key, checked, signed and
          // stored as F9 does it; its key, 'N' and the mark land with the number.
          const std::string chave = montarDocumento();
          dm_.vendas().gravarChaveVenda(idnfe, chave);
          dm_.vendasIncertas().desmarcarVendaIncerta(idnfe);
          marcarVendaIncerta(chave);
        },
        desfazer);
  } catch (...) {
    // Nothing of the attempt stayed: the sale keeps the number its row holds.
    desfazer();
    throw;
  }
  lblNumNota = std::to_string(num_nfe);
}

std::string FrmCadNFCeDados::linhaAutorizada(long long numero, platform::Currency troco) {
  std::string linha = "NFC-e nº " + std::to_string(numero) + " autorizada.";
  if (troco > platform::Currency()) linha += " Troco R$ " + platform::formatFloat("#,##0.00", troco.toDouble());
  return linha;
}

void FrmCadNFCeDados::LoadXML(const std::string& resposta) {
  arquivoResposta = frontend::gravarRespostaTemp(resposta).string();
  const fiscal::NotasFiscais& notas = componente().NFe().NotasFiscais();
  if (notas.Count() > 0) adicionarLinha(MemoResp, "Empresa: " + notas.Items(0).NFe().Emit.xNome);
}

void FrmCadNFCeDados::CriarEnviarNFCe() {
  if (!notaGerada_) tempos.gerar = 0;
  tempos.enviar = tempos.imprimir = 0;
  fiscal::FyxoNFe* nfe = nullptr;
  ReciboAdiantado recibo;
  try {
    nfe = &componente().NFe();
    if (notaGerada_) {
      // F9 built and marked the note in its recording's transaction.
      notaGerada_ = false;
    } else {
      Cronometro c(tempos.gerar);
      gerarParaEnvio();
      marcarEnviada(platform::onlyDigits(nfe->NotasFiscais().Items(0).NFe().infNFe.ID));
    }
    frontend::ResultadoEnvio resultado;
    bool desmarcada = false;
    ProgressoNaTela progresso(ui_);
    for (int ocupados = 0;; ++ocupados) {
      {
        Cronometro c(tempos.enviar);
        // An NFC-e always goes synchronously; the receipt is printed only once the outcome is
        // recorded, so a printer that fails cannot turn an authorised sale into a failed one.
        frontend::OpcoesEnvio opcoes;
        opcoes.sincrono = true;
        // The signed version this window stored with the sale's key, committed: not asked for again.
        opcoes.assinadaGuardada = assinadaGuardada_;
        // Its number was taken, or raised, in the transaction that stored it.
        opcoes.numeroJaContado = true;
        // The sale's mark goes with its authorisation, in the transaction that records it: a settled
        // sale needs it no more, and no commit of its own is waited for.
        opcoes.comAutorizacao = [this, &desmarcada](const fiscal::NotaFiscal&) {
          dm_.vendasIncertas().desmarcarVendaIncerta(idnfe);
          desmarcada = true;
        };
        opcoes.antesDeRegistrar = [this, &recibo](const fiscal::NotaFiscal& nf) {
          recibo.comecar(componente().DANFE(), nf.NFe());
        };
        resultado = frontend::enviarEApurar(fctx.app.dmDb, dm_, *nfe, {idnfe, emit_nfce_id, 4, num_nfe}, opcoes);
      }
      // A number the authority already holds under another key (a restored backup behind the notes
      // issued since): it counts as taken, and the sale goes on with the next one.
      const std::optional<std::string> ocupante = chaveQueOcupaONumero(resultado);
      if (!ocupante) break;
      if (num_nfe >= NumeracaoNfe::kNumeroMaximo) {
        // The series' last number is held too: nothing is left to take in this series. The number
        // is logged like the others, so no note the authority holds goes unlisted.
        const long long numero = num_nfe;
        fctx.app.dmDb.gravarEmTransacao([&] {
          dm_.numeracao().elevarNumero(emit_nfce_id, 4, numero);
          registrarNumeroOcupado(numero, *ocupante);
        });
        resultado.mensagem =
            mensagemNumeracaoAtrasada(NumeracaoNfe::serieDaNota(campoNota("SERIE").toInt()), numero, *ocupante);
        break;
      }
      progresso.mostrar(mensagemNumeroOcupado(num_nfe, ocupados + 1), ocupados + 1);
      Cronometro c(tempos.gerar);
      tomarProximoNumero(*ocupante);
      notaGerada_ = false;
    }
    // A sale settled here needs its mark no more (an authorised one mostly lost it with its
    // recording): only the unsettled stay in the log F9 reads.
    if ((resultado.autorizada() && !desmarcada) || resultado.desfecho == frontend::DesfechoEnvio::Recusada)
      desmarcarVendaIncerta();
    if (!resultado.autorizada()) {
      recibo.esperar();
      const bool incerta = resultado.desfecho == frontend::DesfechoEnvio::Incerta;
      lblResultado = primeiraLinha(resultado.mensagem);
      // A refusal or a failure closes the window with its message; an unknown outcome is told here.
      if (incerta) ui_.error(resultado.mensagem);
      // The note was not authorised (or nobody knows): a receipt only when the operator says so, an
      // Enter by habit answers "Não".
      if (confirmarPadraoNao(ui_, kPerguntaImprimir)) {
        try {
          Cronometro c(tempos.imprimir);
          nfe->NotasFiscais().Imprimir();
        } catch (const std::exception& e) {
          ui_.error(e.what());
        }
      }
      nfe->NotasFiscais().Clear();
      if (incerta) {
        // The sale may be authorised: the till goes on, and the next sale asks before a new note
        // is issued for what may be the same customer's goods: the sale was marked with its key.
        return;
      }
      modalResult = ModalResult::Cancel;
      throw std::runtime_error(resultado.mensagem);
    }
    if (resultado.desfecho == frontend::DesfechoEnvio::AutorizadaSemArquivo)
      ui_.message(resultado.mensagem, Ui::Icon::Warning);
  } catch (const std::exception& e) {
    if (modalResult == ModalResult::Cancel) throw;
    recibo.esperar();
    if (nfe) nfe->NotasFiscais().Clear();
    modalResult = ModalResult::Cancel;
    const std::string texto = kMsgErroComunicacao + erros_banco::paraOperador(e.what());
    lblResultado = primeiraLinha(texto);
    throw std::runtime_error(texto);
  }

  // Authorised and recorded: what is left only informs the operator or files copies, and none of
  // it may undo the sale.
  lblResultado = linhaAutorizada(
      num_nfe, nfe->NotasFiscais().Count() > 0 ? nfe->NotasFiscais().Items(0).NFe().pag.vTroco : platform::Currency());
  const auto mostrarErro = [&](const auto& passo) {
    try {
      passo();
    } catch (const std::exception& e) {
      ui_.error(e.what());
    }
  };
  if (auto* ws = dynamic_cast<fiscal::webservices::WebServices*>(nfe->WebServices())) {
    const fiscal::webservices::NFeRecepcao& r = ws->Enviar();
    MemoResp = r.RetWS;
    MemoRespWS = r.RetornoWS;
    mostrarErro([&] { LoadXML(r.RetWS); });
    adicionarLinha(MemoDados, "");
    adicionarLinha(MemoDados, "Envio NFCe");
    adicionarLinha(MemoDados, std::string("tpAmb: ") + (r.TpAmb() == fiscal::taProducao ? "1" : "2"));
    adicionarLinha(MemoDados, "verAplic: " + r.verAplic());
    adicionarLinha(MemoDados, "cStat: " + std::to_string(r.cStat()));
    adicionarLinha(MemoDados, "cUF: " + std::to_string(r.cUF()));
    adicionarLinha(MemoDados, "xMotivo: " + r.xMotivo());
    adicionarLinha(MemoDados, "Recibo: " + r.Recibo());
  }
  mostrarErro([&] {
    Cronometro c(tempos.imprimir);
    if (!recibo.imprimir()) nfe->NotasFiscais().Items(0).Imprimir();
  });
  nfe->NotasFiscais().Clear();
  changed();
}

void FrmCadNFCeDados::ConfigurarEmailEnviar(const std::string& Para) {
  fiscal::FyxoNFe& nfe = componente().NFe();
  if (nfe.NotasFiscais().Count() == 0) throw std::runtime_error("Nenhuma NF-e carregada para envio");
  const frontend::ConfiguracaoFiscal& c = configuracao();
  fiscal::NotaFiscal& carregada = nfe.NotasFiscais().Items(0);
  if (!mail_) {
    // The window's mail component with its design values; the settings' Email section overrides
    // the server and account.
    mail_ = std::make_unique<fiscal::mail::FyxoMail>(fctx.app.clock);
    mail_->setHost("127.0.0.1");
    mail_->setPort("25");
    mail_->setSetSSL(false);
    mail_->setSetTLS(false);
    mail_->setAttempts(3);
    mail_->DefaultCharset = fiscal::mail::UTF_8;
    mail_->IDECharset = fiscal::mail::CP1252;
  }
  mail_->setHost(c.SmtpHost);
  mail_->setPort(c.SmtpPort);
  mail_->setUsername(c.SmtpUser);
  mail_->setPassword(c.SmtpPass);
  mail_->From = c.SmtpUser;
  mail_->setSetSSL(c.EmailSSL);
  mail_->setSetTLS(c.EmailSSL);
  mail_->ReadingConfirmation = false;
  mail_->UseThread = false;
  mail_->FromName = "Nota Fiscal " + carregada.NFe().Emit.xFant;
  nfe.SetMAIL(mail_.get());
  carregada.EnviarEmail(Para, c.EmailAssunto, &c.EmailMsg, true);
}
