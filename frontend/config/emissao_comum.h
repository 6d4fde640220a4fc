#pragma once
// What the issuing windows (NF-e and NFC-e) share around their documents: the certificate's
// expiry warning as they open, the last reply of the authority written where the window's
// browser shows it, and the authorised note filed where the browsers look for it.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/datetime.h"

class DmDb;
class Ui;
namespace fiscal {
class NotaFiscal;
}
namespace platform {
class Clock;
}

namespace frontend {

inline constexpr char kMsgCertificadoVence[] = "O Certificado digital vence em: ";

// Shows "O Certificado digital vence em: dd/mm/yyyy" when the certificate (its expiry read by
// `vencimento`, from the window's component) expires within the days of the parameter
// "certificadodia". A certificate that cannot be read, or a period that is no whole number, is
// reported instead: neither keeps the window from opening.
void avisarVencimentoCertificado(const std::function<platform::DateTime()>& vencimento, DmDb& dmDb,
                                 const platform::Clock& relogio, Ui& ui);

// Whether the station with the settings file `arquivoIni` can sign (estacao_fiscal.h); when not,
// its problem is shown as an error first. A send checks it before asking or building anything.
bool estacaoPronta(const std::filesystem::path& arquivoIni, Ui& ui);

// Writes the reply, replacing the last one, as "temp.xml" in the program's folder (whole or not
// at all); returns the file. Best effort: where it cannot be written the last one is removed
// instead (the window then shows no reply, never an older one), and nothing is raised.
std::filesystem::path gravarRespostaTemp(const std::string& xml);

// A file a window shows (the last reply), written whole or not at all; false, raising nothing,
// when it could not be: such a file never stops the work whose outcome it shows.
bool gravarArquivoDeTela(const std::filesystem::path& arquivo, const std::string& bytes);

// What filing does with a copy of the note already in the documents folder (found in any letter
// case): the issuing windows keep the one the component wrote; the browsers replace it, since
// after a resend the folder must hold the note the authority authorised, with its protocol,
// instead of the one first written before sending.
enum class CopiaEmDocs { manter, substituir };

// The browsers and exports read an authorised note from the fixed documents folder whatever the
// settings' folders: the processed note is filed there as "<key>-nfe.xml" too, whole or not at
// all, as a copy of the component (a failure is told by it and raises nothing).
void arquivarProcessadaEmDocs(const fiscal::NotaFiscal& nota, CopiaEmDocs existente = CopiaEmDocs::manter);

}  // namespace frontend
