#pragma once
// What the NF-e and NFC-e browsers share: the list's select and order texts, the reply shown from
// "temp.xml", the strict reading of a typed batch or sequence number, the service-status lines,
// the event results that mean a cancellation took effect, and the open-file dialog of a note.

#include <QDate>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"

class FrmVisMod;

namespace fiscal {
class FyxoNFe;
}
namespace fiscal::webservices {
class WebServices;
class NFeStatusServico;
}  // namespace fiscal::webservices

namespace frontend::vis {

// The list's columns (the note, its recipient's NOME as nomecadastro and CPF_CNPJ, its issuer's
// CPF_CNPJ as CPF_CNPJ_1) and its order (newest issue date first, then the highest number).
extern const char* const kComandoCampos;
extern const char* const kComandoOrder;
// "where nfe.TIPOIMPRESSAO = <tipo>": every row of that kind, whatever its status.
std::string condicaoTipo(int tipoImpressao);

// The note file dialog of the cancellation and the reprints.
inline constexpr const char* kTituloNFe = "Selecione a NFE";
inline constexpr const char* kFiltroNFe =
    "Arquivos NFE (*-nfe.XML);;Arquivos XML (*.XML);;Todos os Arquivos (*.*)";

// Writes the reply as "temp.xml" in the program's folder (a UTF-8 declaration put in front when the
// text has none), replacing the earlier one whole; returns the text written.
std::string gravarResposta(const std::string& resposta);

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

// The list a browser opens with: every note of its kind (`TIPOIMPRESSAO`) whatever its status, newest
// first, the grid coming back to a row by its id; the search period proposed is the current month.
void prepararLista(FrmVisMod& lista, int tipoImpressao, platform::Date& dataini, platform::Date& datafim);

// "Imprimir": the grid's rows in the NF-e list report, previewed.
void imprimirLista(FrmVisMod& lista);

// A date as the list's filters bind it.
inline QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

}  // namespace frontend::vis
