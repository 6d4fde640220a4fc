#pragma once
// What the NF-e and NFC-e browsers share: the list's select and order texts, the reply shown from
// "temp.xml", the strict reading of a typed batch or sequence number, the service-status lines,
// the event results that mean a cancellation took effect, and the open-file dialog of a note.

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/consulta_grade.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "platform/datetime.h"

class FrmVisMod;
class Ui;
namespace platform::db {
class DbSession;
}

namespace fiscal {
class FyxoNFe;
namespace nfe {
class NFe;
}
}  // namespace fiscal
namespace fiscal::webservices {
class WebServices;
class NFeStatusServico;
}  // namespace fiscal::webservices

namespace frontend::vis {

// The list's columns (the note, its recipient's NOME as nomecadastro and CPF_CNPJ, its issuer's
// CPF_CNPJ as CPF_CNPJ_1) and its order (newest issue date first, then the highest number).
// kOrigemLista is the list's from clause, which its conditions may name (nfe, cad, emi, tp).
extern const std::string kOrigemLista;
extern const std::string kComandoCampos;
extern const char* const kComandoOrder;
// "where nfe.TIPOIMPRESSAO = <tipo>": every row of that kind, whatever its status.
std::string condicaoTipo(int tipoImpressao);
// The same kind issued in a period: two `?` marks, the first and the last day (both included).
// The key (TIPOIMPRESSAO, DATA_EMI) of nfe_dados serves it, so a month costs its own rows only.
std::string condicaoPeriodo(int tipoImpressao);

// Rows a browser asks for at a time; the grid asks for more (doubling) as it scrolls.
inline constexpr int kPaginaLista = 100;

// The note file dialog of the cancellation and the reprints.
inline constexpr const char* kTituloNFe = "Selecione a NFE";
inline constexpr const char* kFiltroNFe =
    "Arquivos NFE (*-nfe.XML);;Arquivos XML (*.XML);;Todos os Arquivos (*.*)";

// Writes the reply as "temp.xml" in the program's folder (a UTF-8 declaration put in front when the
// text has none), replacing the earlier one whole; returns the text written.
std::string gravarResposta(const std::string& resposta);
// A reply of the authority in one readable line: "SEFAZ: <cStat> - <xMotivo>", then, when the reply
// carries a document's result (infProt, infEvento, infInut) of another status, "; <cStat> -
// <xMotivo>", and " (protocolo <nProt>)" when it gives one. A reply with no status: "SEFAZ:
// resposta sem situação (cStat); veja o XML.".
std::string linhaDaResposta(const std::string& resposta);

// A typed batch or sequence number: an integer or the conversion error ("'x' não é um valor
// inteiro válido"), raised before anything is sent.
int64_t inteiroDigitado(const std::string& texto);

// Whether an event's own status says the authority registered it (135, 136, 155): only then does
// a cancellation mark a row.
bool eventoRegistrado(int cStat);

// The component's services container (raises when the component has none).
fiscal::webservices::WebServices& servicos(fiscal::FyxoNFe& nfe);

// The status reply's lines as the browsers show them after the raw reply: an empty line,
// "Status Serviço", then tpAmb, verAplic, cStat, xMotivo, cUF, dhRecbto, tMed, dhRetorno, xObs.
std::vector<std::string> linhasStatusServico(const fiscal::webservices::NFeStatusServico& s);

// A memo's lines as one text, each line ended by a line break.
std::string textoMemo(const std::vector<std::string>& linhas);

// The list a browser opens with: the notes of its kind (`TIPOIMPRESSAO`) issued in the current month
// (`dataini`..`datafim`, which the period dialog then proposes), whatever their status, newest first,
// a page at a time. Reading every note ever issued would cost a busy shop's whole table at each opening.
void prepararLista(FrmVisMod& lista, int tipoImpressao, platform::Date& dataini, platform::Date& datafim);

// The grid's columns of both browsers, by caption, in order: the note's emission date, number,
// recipient, its CPF/CNPJ, value, status in words (SITUACAO: 'S' Autorizada, 'C' Cancelada, 'N'
// Pendente, 'I' Inutilizada, 'E' Rejeitada, 'G' Gravada; EMITIDA keeps the stored code), access key and
// nature. The query's other columns
// (ids, codes, the issuer's CPF/CNPJ) serve the actions and stay hidden.
std::vector<ColunaGrade> colunasDaLista();

// Opens the list on its first page (a new filter: nothing to come back to).
void abrirPagina(FrmVisMod& lista);
// Reads the list again after a note changed: as many rows as the grid held (at least a page), the
// grid back on the row it stood on when that row is still among them, else on the first.
void recarregarLista(FrmVisMod& lista);

// "Imprimir": every note of the list's selection (its condition, values and order; not only the
// page the grid holds) in the NF-e list report, previewed. The grid is left as it stands.
void imprimirLista(FrmVisMod& lista);

// The rows the list print reads at a time. The database client holds a statement's whole result
// until it is let go: read whole, a year of a busy shop's NFC-e (hundreds of thousands of rows)
// would stay in memory while every page is prepared.
inline constexpr int kFatiaDaLista = 2000;
// The report's rows of the list's selection (`comandowhere`, "where …" or empty, its `?` bound to
// `valores`) in the list's order, the note's id last so that no two rows tie, read `fatia` rows a
// statement: each slice starts after the last row of the one before, along the key the browser
// reads, so each statement reads its slice and no more.
FrmRelNfe::Fonte fatiasDaLista(platform::db::DbSession& sessao, const std::string& comandowhere,
                               std::vector<QVariant> valores, int fatia = kFatiaDaLista);

// --- The events, made safe: the note of the selected row only, every typed value checked before
// anything is built, the result told in the shop's words.

inline constexpr const char* kSoAutorizada = "Só uma NF-e autorizada pode ser cancelada.";
inline constexpr const char* kInformeNumero = "Informe um número.";
inline constexpr const char* kSequenciaForaDaFaixa = "A sequência deve estar entre 1 e 20.";
inline constexpr const char* kRespostaIlegivel =
    "Resposta da SEFAZ ilegível: consulte a nota antes de tentar de novo.";

// The access key a note file is of: its protocol's chNFe, else the digits of the infNFe Id.
std::string chaveDoArquivo(const fiscal::nfe::NFe& nota);

// "O arquivo escolhido é da NF-e <chave do arquivo>, não da nota selecionada (<chave da linha>).
// Nada foi enviado."
std::string arquivoDeOutraNota(const std::string& chaveArquivo, const std::string& chaveLinha);

// Loads the note of the selected row into the component: the row's own processed file in the
// documents folder (<Docs>/<key>-nfe.xml); only when it is missing, the file the operator picks
// (starting in `pastaDialogo`), which must hold the row's key. False, with the reason shown, when
// nothing may be sent; `doDialogo` tells whether the picked file was used.
bool carregarNotaDaLinha(fiscal::FyxoNFe& nfe, Ui& ui, const std::string& chaveLinha, const std::string& pastaDialogo,
                         bool& doDialogo);

// The schema validator's text on a field of an event ("Element '{…}xJust': [facet 'minLength'] The
// value has a length of '3'; …") in the clerk's words, naming the dialog's box: "Justificativa: o
// texto tem 3 caracteres; o mínimo é 15", "CNPJ ou CPF do autor: valor inválido: 'abc'". Nothing
// when the text is no such message.
std::optional<std::string> mensagemDoEsquema(const std::string& texto);

// A typed free text checked before anything is built: from `minimo` to `maximo` characters once
// the blanks around it are gone, each between the blank and 'ÿ' (or a line break, which the event
// carries as ";"); else the message starting with `inicioMensagem` is shown and the box opens
// again with the text typed. The text trimmed, or nothing when the operator cancels. `varias`: the
// box of several lines.
std::optional<std::string> pedirTexto(Ui& ui, const std::string& caption, const std::string& prompt,
                                      const std::string& proposta, size_t minimo, size_t maximo,
                                      const std::string& inicioMensagem, bool varias);

// A typed whole number: a text that is no number shows "Informe um número." and the box opens
// again; outside [minimo, maximo] `foraDaFaixa` is shown (when given) and the box opens again.
// Nothing when the operator cancels.
std::optional<int64_t> pedirNumero(Ui& ui, const std::string& caption, const std::string& prompt,
                                   const std::string& proposta, int64_t minimo = INT64_MIN,
                                   int64_t maximo = INT64_MAX, const char* foraDaFaixa = nullptr);

// What the sending of an event batch ended in, for the operator.
struct ResultadoEvento {
  enum class Tipo { Registrado, Recusado, LoteNaoProcessado, Ilegivel } tipo = Tipo::Ilegivel;
  int cStat = 0;  // the event's own status (registered or refused), else the batch's
  std::string xMotivo;
  std::string nProt;
};

// Sends the component's event batch and reads what came back: the batch refused and a reply that
// cannot be read are results here, not errors (the raw reply is in the event service's
// RetornoWS); an error before any reply (no connection, the certificate) is raised.
ResultadoEvento enviarEventos(fiscal::FyxoNFe& nfe, int64_t idLote);
// The identifier of a batch of events sent without asking (the cancellation).
inline constexpr int64_t kLoteEvento = 1;

// "Cancelamento homologado, protocolo <nProt>" (135), "Cancelamento homologado fora de prazo,
// protocolo <nProt>" (155), "Cancelamento não homologado: <cStat> - <xMotivo>", "Lote de evento não
// processado: <cStat> - <xMotivo>", or the unreadable reply's message.
std::string mensagemCancelamento(const ResultadoEvento& r);
// The refusals of any event in the same words (`naoHomologado` names the event).
std::string mensagemRecusa(const ResultadoEvento& r, const std::string& naoHomologado);

// The next sequence of a correction letter for `chave`: one more than the highest sequence of that
// key's letters filed as processed events ("110110<key><nn>-procEventoNFe.xml") under `pastas`
// (their sub-folders included); 1 when none.
int proximaSequenciaCCe(const std::vector<std::string>& pastas, const std::string& chave);

// A value as the confirmation writes it: "1.234,56".
std::string valorReais(double valor);

// A date as the list's filters bind it.
inline QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

}  // namespace frontend::vis
