/*
 * Backs the browser of issued notes: it builds the list's query, reloads and prints the list, asks
 * the operator for texts and numbers, sends fiscal events and words the authority's replies. The
 * where text and its bound values travel as a pair from prepararLista to the grid and on to
 * fatiasDaLista at printing, so placeholders and values must keep the same order. Event outcomes
 * flow from enviarEventos as a ResultadoEvento, which mensagemRecusa and mensagemCancelamento turn
 * into words. The note an event concerns is loaded into the same component beforehand, and
 * carregarNotaDaLinha leaves it there only if its key is the selected row's.
 */
#include "frontend/vis/vis_notas.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/app_context.h"
#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/indices_sql.h"
#include "app/frm_vis_mod.h"
#include "app/ui.h"
#include "app/escolhas_operador.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/webservices/events/ret_evento_nfe.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "platform/clock.h"
#include "platform/conversion_error.h"
#include "platform/db/db_session.h"
#include "platform/report/font_table.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "frontend/dados/situacao_nota.h"

namespace frontend::vis {

// Left joins keep a note in the list even when its recipient, issuer or payment type has no row.
// fatiasDaLista replaces the opening words "from nfe_dados nfe" by their length, so the text must
// go on starting with exactly those.
const std::string kOrigemLista =
    "from nfe_dados nfe "
    "left join cadastro cad on (cad.CADASTRO_ID = nfe.CADASTRO_ID) "
    "left join emitente emi on (emi.NFE_EMITENTE_ID = nfe.NFE_EMITENTE_ID) "
    "left join tipopag tp on (nfe.IND_PAG = tp.TIPOPAG_ID)";
// Must stay defined after kOrigemLista: strings at namespace scope are initialised in the order of
// the file, and this one appends the other.
const std::string kComandoCampos =
    "select nfe.DATA_EMI, nfe.NATOP, nfe.CHAVENFE, nfe.EMITIDA, nfe.IND_PAG, nfe.NUMERO, nfe.TIPOIMPRESSAO, "
    "nfe.VALOR_NF, nfe.VALOR_PRODUTOS, cad.NOME as nomecadastro, cad.CPF_CNPJ, nfe.NFE_DADOS_ID, nfe.MODELO, "
    "nfe.SERIE, emi.CPF_CNPJ as CPF_CNPJ_1, " +
    // The status in words for the grid; EMITIDA keeps the stored code the actions and filters use.
    ::sqlNomeDaSituacao("nfe.EMITIDA") + " as SITUACAO " + kOrigemLista;
// imprimirLista compares a list's order with this text to choose the sliced reading. fatiasDaLista
// writes the same order out by hand, so a change here has to be made there too.
const char* const kComandoOrder = "order by nfe.DATA_EMI desc, nfe.NUMERO desc";

std::string condicaoTipo(int tipoImpressao) { return "where nfe.TIPOIMPRESSAO = " + std::to_string(tipoImpressao); }

// Leaves two placeholders, first day and then last, both inclusive. A note without an issue date
// matches no period, since "between" is not true for null.
std::string condicaoPeriodo(int tipoImpressao) {
  return condicaoTipo(tipoImpressao) + " and nfe.DATA_EMI between ? and ?";
}

std::string gravarResposta(const std::string& resposta) {
  std::string texto = resposta;
  // A UTF-8 byte order mark takes the first three bytes, so the declaration is looked for after
  // it. A reply that already has one stays as it came, because XML admits a single declaration.
  size_t inicio = texto.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (texto.compare(inicio, 5, "<?xml") != 0) texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto;
  // The window shows the text returned; the file is best effort and never an older reply.
  const std::filesystem::path arquivo = pastas::tempXml();
  if (!gravarArquivoDeTela(arquivo, texto)) {
    // The error_code overload keeps a failed removal from throwing, so the caller still gets the
    // text.
    std::error_code ec;
    std::filesystem::remove(arquivo, ec);
  }
  return texto;
}

// Collects two sets of status fields, one inside the first infProt, infEvento or infInut and one
// for the rest of the reply, and joins them. An outer 128 "Lote processado" with an inner 135
// "Registrado" and protocol 123 gives "SEFAZ: 128 - Lote processado; 135 - Registrado (protocolo
// 123)".
std::string linhaDaResposta(const std::string& resposta) {
  struct Situacao {
    std::string cStat, xMotivo, nProt;
  };
  Situacao daResposta, doDocumento;
  bool temDocumento = false;
  int dentroDoDocumento = 0;  // depth inside infProt/infEvento/infInut
  QXmlStreamReader xml(QByteArray::fromStdString(resposta));
  while (!xml.atEnd()) {
    xml.readNext();
    // The depth is 1 at the document element, rises with each nested start and falls with each
    // end, so it returns to 0 exactly when that element closes.
    if (xml.isEndElement() && dentroDoDocumento > 0) --dentroDoDocumento;
    if (!xml.isStartElement()) continue;
    const QString nome = xml.name().toString();
    if (dentroDoDocumento > 0) {
      ++dentroDoDocumento;
    } else if (!temDocumento && (nome == "infProt" || nome == "infEvento" || nome == "infInut")) {
      temDocumento = true;
      dentroDoDocumento = 1;
      continue;
    }
    if (nome != "cStat" && nome != "xMotivo" && nome != "nProt") continue;
    Situacao& s = dentroDoDocumento > 0 ? doDocumento : daResposta;
    std::string& campo = nome == "cStat" ? s.cStat : nome == "xMotivo" ? s.xMotivo : s.nProt;
    const std::string valor = xml.readElementText().trimmed().toStdString();
    if (dentroDoDocumento > 0) --dentroDoDocumento;  // readElementText consumed the end
    // The first non-empty value wins; later repetitions of the tag in the same set are ignored.
    if (campo.empty()) campo = valor;
  }
  const auto situacao = [](const Situacao& s) { return s.cStat + (s.xMotivo.empty() ? "" : " - " + s.xMotivo); };
  if (daResposta.cStat.empty() && doDocumento.cStat.empty()) return "SEFAZ: resposta sem situação (cStat); veja o XML.";
  std::string linha = "SEFAZ: " + situacao(daResposta.cStat.empty() ? doDocumento : daResposta);
  // The document's status is added only if its code differs, so a reply carrying the same code at
  // both levels is not told twice.
  if (!daResposta.cStat.empty() && !doDocumento.cStat.empty() && doDocumento.cStat != daResposta.cStat)
    linha += "; " + situacao(doDocumento);
  // The protocol found inside the document has precedence over one found elsewhere in the reply.
  const std::string& protocolo = doDocumento.nProt.empty() ? daResposta.nProt : doDocumento.nProt;
  if (!protocolo.empty()) linha += " (protocolo " + protocolo + ")";
  return linha;
}

// Throws on text that is not an integer, where pedirNumero asks again instead.
int64_t inteiroDigitado(const std::string& texto) {
  const auto n = platform::parseInt(texto);
  if (!n) throw platform::ConversionError("'" + texto + "' não é um valor inteiro válido");
  return *n;
}

// 135 is an event registered and linked to its note, 136 one registered without the link, and 155
// a cancellation accepted after the deadline. All three count as registered, so 155 must not be
// reported as a refusal.
bool eventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// The cast yields null both for another implementation and for a null pointer, and either case
// throws here rather than failing at the first use.
fiscal::webservices::WebServices& servicos(fiscal::FyxoNFe& nfe) {
  auto* ws = dynamic_cast<fiscal::webservices::WebServices*>(nfe.WebServices());
  if (!ws) throw std::runtime_error("Serviços da NF-e não disponíveis neste componente");
  return *ws;
}

namespace {
// A null date becomes empty text, so the label is shown with nothing after it.
std::string dataHora(const platform::DateTime& d) {
  return d.isNull() ? std::string() : platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d);
}
}  // namespace

std::vector<std::string> linhasStatusServico(const fiscal::webservices::NFeStatusServico& s) {
  return {"",
          "Status Serviço",
          "tpAmb: " + fiscal::TpAmbToStr(s.tpAmb),
          "verAplic: " + s.verAplic,
          "cStat: " + std::to_string(s.cStat),
          "xMotivo: " + s.xMotivo,
          "cUF: " + std::to_string(s.cUF),
          "dhRecbto: " + dataHora(s.dhRecbto),
          "tMed: " + std::to_string(s.TMed),
          "dhRetorno: " + dataHora(s.dhRetorno),
          "xObs: " + s.xObs};
}

// Every line gets its CR LF, the last one included; an empty list gives empty text.
std::string textoMemo(const std::vector<std::string>& linhas) {
  std::string t;
  for (const std::string& l : linhas) t += l + "\r\n";
  return t;
}

// The second member is a column name in the result of kComandoCampos: nomecadastro and SITUACAO
// exist only as aliases there. CPF_CNPJ is the recipient's; the issuer's comes out as CPF_CNPJ_1.
std::vector<ColunaGrade> colunasDaLista() {
  return {{"Emissão", "DATA_EMI"},
          {"Número", "NUMERO"},
          {"Destinatário", "nomecadastro"},
          {"CPF/CNPJ", "CPF_CNPJ"},
          {"Valor", "VALOR_NF", false, "#,##0.00"},
          {"Status", "SITUACAO"},
          {"Chave de Acesso", "CHAVENFE"},
          {"Natureza da Operação", "NATOP"}};
}

// Sets the list up for the current month without running the query, and hands both days back
// through the references. On 15 February 2024 they are 1 and 29 February. valoresWhere follows the
// placeholders of condicaoPeriodo, so whoever changes the period must replace both values in that
// order.
void prepararLista(FrmVisMod& lista, int tipoImpressao, platform::Date& dataini, platform::Date& datafim) {
  const platform::Date hoje = lista.ctx.clock.today();
  dataini = platform::Date(hoje.year, hoje.month, 1);
  datafim = platform::Date(hoje.year, hoje.month, platform::daysInMonth(hoje.year, hoje.month));
  lista.locate = "NFE_DADOS_ID";
  lista.locat = 0;
  lista.comandoCampos = kComandoCampos;
  lista.comandowhere = condicaoPeriodo(tipoImpressao);
  lista.comandoorder = kComandoOrder;
  lista.valoresWhere = {qdata(dataini), qdata(datafim)};
  lista.limiteLinhas = kPaginaLista;
}

// Clears the wanted row first, so that the list opens at its first page instead of reading on
// towards a row.
void abrirPagina(FrmVisMod& lista) {
  lista.locat = 0;
  lista.abrirLista();
}

// Reloads as many rows as the grid holds and then goes back to the same note by its id, since its
// position may have changed.
void recarregarLista(FrmVisMod& lista) {
  // Read before the reload, which replaces the model's rows; it stays null when no valid row is
  // current.
  const QVariant id =
      lista.linhaAtual >= 0 && lista.linhaAtual < lista.DtsModelo.rowCount() ? lista.campo(lista.locate) : QVariant();
  // The rows held, not the base's paging on until the row turns up: a row the reload no longer
  // finds (deleted, or out of the filter now) must not cost the whole period.
  const int pagina = lista.limiteLinhas;
  // With a limit of 100 and 300 rows already paged in, 300 are read again, so the operator does
  // not lose the pages loaded so far.
  lista.limiteLinhas = std::max(pagina, lista.DtsModelo.rowCount());
  lista.locat = 0;
  try {
    lista.abrirLista();
  } catch (...) {
    // The limit is put back on failure as well; otherwise each later opening would read the
    // widened number of rows.
    lista.limiteLinhas = pagina;
    throw;
  }
  lista.limiteLinhas = pagina;
  if (id.isNull()) return;
  // If the note is gone, the current row stays where the reload left it. The change is announced
  // only when the selection really moves.
  const int linha = consulta_grade::localizar(lista.DtsModelo, lista.locate, id);
  if (linha >= 0 && linha != lista.linhaAtual) {
    lista.linhaAtual = linha;
    lista.changed();
  }
}

// The protocol's key comes first; a file without a protocol falls back to the Id of infNFe, whose
// letters are dropped by keeping only the digits.
std::string chaveDoArquivo(const fiscal::nfe::NFe& nota) {
  const std::string doProtocolo = platform::onlyDigits(nota.procNFe.chNFe);
  if (!doProtocolo.empty()) return doProtocolo;
  return platform::onlyDigits(nota.infNFe.ID);
}

std::string arquivoDeOutraNota(const std::string& chaveArquivo, const std::string& chaveLinha) {
  return "O arquivo escolhido é da NF-e " + chaveArquivo + ", não da nota selecionada (" + chaveLinha +
         "). Nada foi enviado.";
}

// Loads the station's own file without asking, or else the file the operator picks, provided its
// key equals chaveLinha. The comparison is exact and the file's key is digits only, so chaveLinha
// must come without punctuation. False means the dialog was cancelled or the file was of another
// note; doDialogo is set in either case.
bool carregarNotaDaLinha(fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chaveLinha, const std::string& pastaDialogo,
                         bool& doDialogo) {
  // The authority cancels whatever key it is sent: the note is the row's own, never a file that
  // merely happens to be picked.
  const std::filesystem::path proprio = frontend::documento_da_nota::arquivoDaEstacao(chaveLinha);
  // With the error_code a path that cannot be examined counts as absent and leads to the dialog,
  // not to an exception.
  std::error_code ec;
  doDialogo = !std::filesystem::is_regular_file(proprio, ec);
  if (!doDialogo) {
    frontend::carregarNota(nfe, proprio.string());
    return true;
  }
  const auto escolhido = ui.pickOpenFile(kTituloNFe, kFiltroNFe, pastaDialogo);
  if (!escolhido) return false;
  const fiscal::nfe::NFe& nota = frontend::carregarNota(nfe, *escolhido);
  // A copy of the key, taken before Clear drops the notes `nota` may refer to; the warning still
  // needs it.
  const std::string chaveArquivo = chaveDoArquivo(nota);
  if (chaveArquivo != chaveLinha) {
    // The wrong note is already in the component by now, and left there it could go into a later
    // send.
    nfe.NotasFiscais().Clear();
    ui.message(arquivoDeOutraNota(chaveArquivo, chaveLinha), Ui::Icon::Warning);
    return false;
  }
  return true;
}

namespace {

// The first character of a free text outside the blank..'ÿ' range the events' texts allow, as the
// clerk would name it. A line break is no such character: the event's writer turns it into ";".
std::optional<std::string> caractereRecusado(const std::string& texto) {
  // Checked by whole code points, not bytes: 'ç' (U+00E7) passes, while '€' (U+20AC) lies above
  // 0xFF and is returned in quotes.
  const QString t = QString::fromStdString(texto);
  for (const char32_t c : t.toUcs4()) {
    if ((c >= 0x20 && c <= 0xFF && c != 0x7F) || c == '\n' || c == '\r') continue;
    // Tabs and control characters are named in words because quoting them would show the operator
    // nothing.
    if (c == '\t') return std::string("tabulação");
    if (c < 0x20 || c == 0x7F) return std::string("caractere de controle");
    return "'" + QString::fromUcs4(&c, 1).toStdString() + "'";
  }
  return std::nullopt;
}

}  // namespace

// Asks until the text is acceptable; nullopt means only that the operator cancelled. The limits
// are inclusive and count characters after trimming, not bytes: "Correção" is 8 although it takes
// 10 bytes in UTF-8.
std::optional<std::string> pedirTexto(Ui& ui, const std::string& caption, const std::string& prompt,
                                      const std::string& proposta, size_t minimo, size_t maximo,
                                      const std::string& inicioMensagem, bool varias) {
  std::string valor = proposta;
  for (;;) {
    const auto digitado = varias ? pedirTextoLongo(ui, caption, prompt, valor) : ui.inputBox(caption, prompt, valor);
    if (!digitado) return std::nullopt;
    const std::string texto = platform::trim(*digitado);
    const size_t n = platform::utf8Length(texto);
    // What was typed becomes the next proposal, so a refused text is corrected rather than written
    // again.
    valor = *digitado;
    if (n < minimo || n > maximo) {
      ui.message(inicioMensagem + " deve ter de " + std::to_string(minimo) + " a " + std::to_string(maximo) +
                     " caracteres (digitados: " + std::to_string(n) + ").",
                 Ui::Icon::Warning);
      continue;
    }
    // The authority's schema takes the characters from the blank to 'ÿ' only: anything else would
    // come back as the validator's English text once the event is built.
    if (const auto recusado = caractereRecusado(texto)) {
      ui.message(inicioMensagem + " tem um caractere que a SEFAZ não aceita: " + *recusado + ".", Ui::Icon::Warning);
      continue;
    }
    return texto;
  }
}

// Asks until the number lies between minimo and maximo, both included; nullopt means cancelled. A
// null foraDaFaixa makes the general message serve for numbers out of range too.
std::optional<int64_t> pedirNumero(Ui& ui, const std::string& caption, const std::string& prompt,
                                   const std::string& proposta, int64_t minimo, int64_t maximo,
                                   const char* foraDaFaixa) {
  std::string valor = proposta;
  for (;;) {
    const auto digitado = ui.inputBox(caption, prompt, valor);
    if (!digitado) return std::nullopt;
    valor = *digitado;
    const auto n = platform::parseInt(platform::trim(*digitado));
    if (!n) {
      ui.message(kInformeNumero, Ui::Icon::Warning);
      continue;
    }
    if (*n < minimo || *n > maximo) {
      ui.message(foraDaFaixa ? foraDaFaixa : kInformeNumero, Ui::Icon::Warning);
      continue;
    }
    return *n;
  }
}

// Translates a schema validator's message by the fragments it quotes. "Element '{ns}xJust': ...
// has a length of '5' ... minimum length of '15'" becomes "Justificativa: o texto tem 5
// caracteres; o mínimo é 15". Without a quoted element it returns nullopt, and enviarEventos lets
// the original error through.
std::optional<std::string> mensagemDoEsquema(const std::string& texto) {
  const size_t elemento = texto.find("Element '");
  if (elemento == std::string::npos) return std::nullopt;
  const size_t inicio = elemento + 9;
  const size_t fim = texto.find('\'', inicio);
  if (fim == std::string::npos) return std::nullopt;
  std::string tag = texto.substr(inicio, fim - inicio);
  // Drops the namespace that the validator puts in braces before the tag; kLegendas holds bare
  // names.
  if (const size_t ns = tag.rfind('}'); ns != std::string::npos) tag.erase(0, ns + 1);
  // The boxes of the event dialogs, by the element each fills.
  static const std::pair<const char*, const char*> kLegendas[] = {
      {"xJust", "Justificativa"},      {"xCorrecao", "Correção"},   {"CNPJ", "CNPJ ou CPF do autor"},
      {"CPF", "CNPJ ou CPF do autor"}, {"nSeqEvento", "Sequência"}, {"chNFe", "Chave"}};
  std::string legenda = tag;
  for (const auto& [elementoDoEvento, caixa] : kLegendas)
    if (tag == elementoDoEvento) legenda = caixa;
  // The numbers and the value the validator quotes after the element.
  const auto aspas = [&](const std::string& antes) -> std::optional<std::string> {
    // The search starts at the quote closing the element's name, not after it, because the pattern
    // "': '" used below begins with that very quote.
    const size_t a = texto.find(antes, fim);
    if (a == std::string::npos) return std::nullopt;
    const size_t b = a + antes.size();
    const size_t c = texto.find('\'', b);
    if (c == std::string::npos) return std::nullopt;
    return texto.substr(b, c - b);
  };
  // Lengths are tried before values: a length complaint can quote the value as well, and would
  // then be reported merely as an invalid value.
  const auto tamanho = aspas("has a length of '");
  if (const auto minimo = aspas("minimum length of '"); tamanho && minimo)
    return legenda + ": o texto tem " + *tamanho + " caracteres; o mínimo é " + *minimo;
  if (const auto maximo = aspas("maximum length of '"); tamanho && maximo)
    return legenda + ": o texto tem " + *tamanho + " caracteres; o máximo é " + *maximo;
  if (const auto valor = aspas("The value '")) return platform::invalidValueMessage(legenda, *valor);
  if (const auto valor = aspas("': '")) return platform::invalidValueMessage(legenda, *valor);
  return legenda + ": valor recusado pelo esquema da SEFAZ";
}

// Sends the events held by the component and classifies the outcome from the reply. It throws only
// when no reply text arrived; a refusal or an unreadable reply comes back as a result. Only the
// first event is judged, so a batch should carry one.
ResultadoEvento enviarEventos(fiscal::FyxoNFe& nfe, int64_t idLote) {
  auto& envio = servicos(nfe).EnvEvento();
  // A reply of an earlier send of this window must not stand for this one.
  envio.RetWS.clear();
  envio.RetornoWS.clear();
  ResultadoEvento r;
  // An exception raised after a reply arrived is dropped on purpose: the authority may already
  // have registered the event, so the reply decides below.
  try {
    nfe.EnviarEvento(idLote);
  } catch (const std::exception& e) {
    // No reply at all (no connection, the certificate, a check before sending): the error says it,
    // the schema's check in the clerk's words, naming the box.
    if (envio.RetornoWS.empty()) {
      if (const auto traduzida = mensagemDoEsquema(e.what())) throw std::runtime_error(*traduzida);
      throw;
    }
  }
  // The batch's status read afresh from the reply itself.
  fiscal::webservices::RetEventoNFe lote;
  lote.XmlRetorno = envio.RetWS;
  if (envio.RetWS.empty() || !lote.LerXml() || lote.cStat == 0) {
    r.tipo = ResultadoEvento::Tipo::Ilegivel;
    return r;
  }
  // 128 says that the batch was processed. Under another code there is no result per event to look
  // for, and the batch's own status is returned.
  if (lote.cStat != 128) {
    r.tipo = ResultadoEvento::Tipo::LoteNaoProcessado;
    r.cStat = lote.cStat;
    r.xMotivo = lote.xMotivo;
    return r;
  }
  fiscal::EventoNFeLote* eventos = nfe.EventoNFe();
  if (!eventos || eventos->Count() == 0) {
    r.tipo = ResultadoEvento::Tipo::Ilegivel;
    return r;
  }
  const fiscal::DadosEventoNFe e = eventos->Evento(0);
  if (e.retcStat == 0) {
    // A processed batch without this event's result.
    r.tipo = ResultadoEvento::Tipo::Ilegivel;
    return r;
  }
  r.cStat = e.retcStat;
  r.xMotivo = e.retxMotivo;
  // The protocol of this event's own result in the reply.
  for (int i = 0; i < lote.retEvento.Count(); ++i) {
    const auto& ret = lote.retEvento.Items(i).RetInfEvento;
    if (platform::onlyDigits(ret.chNFe) == platform::onlyDigits(e.chNFe) && ret.cStat == e.retcStat) {
      r.nProt = ret.nProt;
      break;
    }
  }
  r.tipo = eventoRegistrado(e.retcStat) ? ResultadoEvento::Tipo::Registrado : ResultadoEvento::Tipo::Recusado;
  return r;
}

// The default branch also catches Registrado, so callers must rule that type out first, as
// mensagemCancelamento does.
std::string mensagemRecusa(const ResultadoEvento& r, const std::string& naoHomologado) {
  switch (r.tipo) {
    case ResultadoEvento::Tipo::Recusado:
      return naoHomologado + ": " + std::to_string(r.cStat) + " - " + r.xMotivo;
    case ResultadoEvento::Tipo::LoteNaoProcessado:
      return "Lote de evento não processado: " + std::to_string(r.cStat) + " - " + r.xMotivo;
    default:
      return kRespostaIlegivel;
  }
}

std::string mensagemCancelamento(const ResultadoEvento& r) {
  if (r.tipo != ResultadoEvento::Tipo::Registrado) return mensagemRecusa(r, "Cancelamento não homologado");
  if (r.cStat == 155) return "Cancelamento homologado fora de prazo, protocolo " + r.nProt;
  return "Cancelamento homologado, protocolo " + r.nProt;
}

// Finds the highest sequence among files named "110110", key, two digits and "-procEventoNFe.xml",
// and adds one: with 01 and 03 on disk the answer is 4, with none it is 1. Only these folders are
// consulted, so a letter filed elsewhere is not counted.
int proximaSequenciaCCe(const std::vector<std::string>& pastas, const std::string& chave) {
  const std::string inicio = "110110" + chave;
  const std::string fim = "-procEventoNFe.xml";
  int maior = 0;
  for (const std::string& pasta : pastas) {
    if (pasta.empty()) continue;
    // A folder that is missing or cannot be read sets the error and ends its own walk; the others
    // are still searched.
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(pasta, std::filesystem::directory_options::skip_permission_denied,
                                                     ec),
        acabou;
    // The folders of the events are a few levels deep at most (issuer, month, event type).
    for (; !ec && it != acabou; it.increment(ec)) {
      // Depth is 0 for the folder's own entries, so those at depth 5 are still examined but not
      // entered.
      if (it.depth() > 4) it.disable_recursion_pending();
      const std::string nome = it->path().filename().string();
      // The length is tested first, which guarantees that the later comparison positions and the
      // two sequence characters exist.
      if (nome.size() != inicio.size() + 2 + fim.size() || nome.compare(0, inicio.size(), inicio) != 0 ||
          nome.compare(inicio.size() + 2, fim.size(), fim) != 0)
        continue;
      const std::string nn = nome.substr(inicio.size(), 2);
      // Non-digits are turned away here because std::stoi would throw on them.
      if (platform::onlyDigits(nn) != nn) continue;
      maior = std::max(maior, std::stoi(nn));
    }
  }
  return maior + 1;
}

std::string valorReais(double valor) { return platform::formatFloat("#,##0.00", valor); }

namespace {

// `condicao` ("where …", or empty) without its word "where".
std::string semWhere(const std::string& condicao) {
  // "where nfe.MODELO = 55" becomes "nfe.MODELO = 55". The word must end the text or be followed
  // by a space, so a name that merely begins with it is kept whole.
  const std::string c = platform::trim(condicao);
  if (c.size() >= 5 && platform::upper(c.substr(0, 5)) == "WHERE" &&
      (c.size() == 5 || std::isspace(static_cast<unsigned char>(c[5]))))
    return platform::trim(c.substr(5));
  return c;
}

}  // namespace

// Returns a source whose every call starts a new reader at the first note. Each reader fetches up
// to `fatia` rows and resumes after the last one read, by its values and not by an offset. The
// condition and its values are copied, but the session is held by reference and must outlive the
// source and its readers.
FrmRelNfe::Fonte fatiasDaLista(platform::db::DbSession& sessao, const std::string& comandowhere,
                               std::vector<QVariant> valores, int fatia) {
  const std::string condicao = semWhere(comandowhere);
  // A limit of 0 would bring no rows and be taken for the end of the list.
  fatia = std::max(fatia, 1);
  return [&sessao, condicao, valores, fatia]() -> FrmRelNfe::Leitor {
    struct Estado {
      std::vector<FrmRelNfe::Linha> fatia;
      size_t proxima = 0;
      bool primeira = true, acabou = false;
      QVariant data, numero, id;  // the last row read: where the next slice starts
    };
    // Shared, so that copies of one reader continue from the same position.
    auto e = std::make_shared<Estado>();
    return [&sessao, condicao, valores, fatia, e]() -> std::optional<FrmRelNfe::Linha> {
      if (e->proxima >= e->fatia.size()) {
        if (e->acabou) return std::nullopt;
        // Along the browser's key by name: left to itself the server reads the type's rows from the
        // newest down to where the slice starts, so each slice cost more than the one before.
        std::string origem = kOrigemLista;
        origem.replace(0, std::string("from nfe_dados nfe").size(),
                       "from nfe_dados nfe " + indices_sql::forcar(indices_sql::kNfeDadosTipoDataNumero));
        std::string sql =
            "select nfe.DATA_EMI, nfe.NUMERO, nfe.CHAVENFE, nfe.VALOR_NF, nfe.NATOP, nfe.NFE_DADOS_ID " + origem;
        // The filter's values come first because its placeholders do; those of the starting point
        // are appended after them.
        std::vector<QVariant> v = valores;
        std::vector<std::string> partes;
        // The parentheses keep an "or" inside the filter from escaping the conditions joined to
        // it.
        if (!condicao.empty()) partes.push_back("(" + condicao + ")");
        if (!e->primeira) {
          // After (data, número, id) in the order "data desc, número desc, id desc"; a note without
          // date comes after every dated one.
          const std::string depoisDoNumero = "(nfe.NUMERO < ? or (nfe.NUMERO = ? and nfe.NFE_DADOS_ID < ?))";
          if (e->data.isNull()) {
            partes.push_back("nfe.DATA_EMI is null and " + depoisDoNumero);
          } else {
            // After note 7, id 90, of 10 May, this takes earlier dates, undated notes, and on 10
            // May numbers below 7 or number 7 with an id below 90. The date is therefore bound
            // twice, then the number twice, then the id.
            partes.push_back("(nfe.DATA_EMI < ? or nfe.DATA_EMI is null or (nfe.DATA_EMI = ? and " + depoisDoNumero +
                             "))");
            v.push_back(e->data);
            v.push_back(e->data);
          }
          v.push_back(e->numero);
          v.push_back(e->numero);
          v.push_back(e->id);
        }
        if (!partes.empty()) sql += " where ";
        for (size_t i = 0; i < partes.size(); ++i) sql += (i ? " and " : "") + partes[i];
        // The id makes the order total: without it, notes equal in date and number could be
        // repeated or skipped where two slices meet.
        sql += " order by nfe.DATA_EMI desc, nfe.NUMERO desc, nfe.NFE_DADOS_ID desc limit " + std::to_string(fatia);
        e->fatia.clear();
        e->proxima = 0;
        e->primeira = false;
        {
          QSqlQuery q(sessao.database());
          q.setForwardOnly(true);
          bool feita = q.prepare(QString::fromStdString(sql));
          for (size_t i = 0; feita && i < v.size(); ++i) q.bindValue(static_cast<int>(i), v[i]);
          if (!feita || !q.exec())
            throw std::runtime_error("Erro ao ler as notas do relatório: " + q.lastError().text().toStdString());
          while (q.next()) {
            const QDate d = q.value(0).toDate();
            const auto texto = [&q](int c) {
              const QVariant x = q.value(c);
              return x.isNull() ? std::string() : x.toString().toStdString();
            };
            e->fatia.push_back(
                FrmRelNfe::Linha{d.isValid() ? platform::Date(d.year(), d.month(), d.day()) : platform::Date(),
                                 texto(1), texto(2), q.value(3).toDouble(), texto(4)});
            // Kept as the raw values so that a null date stays null, which selects the undated
            // branch for the next slice.
            e->data = q.value(0);
            e->numero = q.value(1);
            e->id = q.value(5);
          }
          // next() returns false on an error as well as at the end; without this test a broken
          // read would print as a complete, shorter report.
          if (q.lastError().isValid())
            throw std::runtime_error("Erro ao ler as notas do relatório: " + q.lastError().text().toStdString());
        }
        // A short slice is the last one. With 200 notes in slices of 100 the second is still full,
        // so a third query comes back empty and ends the reading.
        if (e->fatia.size() < static_cast<size_t>(fatia)) e->acabou = true;
        if (e->fatia.empty()) return std::nullopt;
      }
      return e->fatia[e->proxima++];
    };
  };
}

void imprimirLista(FrmVisMod& lista) {
  AppContext& ctx = lista.ctx;
  if (!ctx.previewRelatorio) throw std::runtime_error("Visualização não disponível");
  std::unique_ptr<platform::report::FontTable> propria;
  // Built only when the context has no font table, and owned by this function so that it lasts
  // until visualizar returns.
  if (!ctx.fontesRelatorio) propria = std::make_unique<platform::report::FontTable>();
  // The browser's whole selection in its order, read by statements of its own: the grid holds a
  // page of it, which must neither stand for the list nor move. Only the report's five columns are
  // read, a slice at a time (fatiasDaLista); a list in another order is read by one statement.
  FrmRelNfe rel(lista.comandoorder == kComandoOrder
                    ? fatiasDaLista(ctx.dmDb.session(), lista.comandowhere, lista.valoresWhere)
                    : FrmRelNfe::consulta(ctx.dmDb.session(),
                                          "select nfe.DATA_EMI, nfe.NUMERO, nfe.CHAVENFE, nfe.VALOR_NF, nfe.NATOP " +
                                              kOrigemLista + " " + lista.comandowhere + " " + lista.comandoorder,
                                          lista.valoresWhere));
  rel.lbltextRelatorio = "Relatório de NF-e";
  rel.lblPeriodo.clear();
  rel.visualizar(*ctx.previewRelatorio, ctx.fontesRelatorio ? *ctx.fontesRelatorio : *propria, ctx.clock, {});
}

}  // namespace frontend::vis
