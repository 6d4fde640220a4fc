#pragma once
// The accountant export of the NFC-e browser ("Contábil"): the previous month's authorised NFC-e
// become the browser's list, the NF-e list report of them as "<root>/PDF/Rel_NFC-e_MMYYYY.pdf",
// their XML files in "<root>/ZIP/NFC-e_mmyyyy.zip", and both files e-mailed to the issuing
// company's own address through the SMTP account of the fiscal settings file ([Email]). Nothing
// goes to any other address. The steps done stay done: a refused e-mail leaves both files written.
// A month without any XML file sends nothing: the PDF is written and the operator told why. The
// documents come from the shop's archive in the database (any station's sales), else this
// station's copies; the notes found in neither are named before the e-mail goes.

#include <filesystem>
#include <string>
#include <vector>

class DmNFE;
class Ui;
namespace platform {
class Clock;
}
namespace platform::report {
class FontTable;
}
struct FiscalContext;
namespace frontend {
struct ConfiguracaoFiscal;
}

namespace frontend {

// The export's month as its list and its report select it, nfe_dados as `nd`: the authorised NFC-e
// issued between the two `?` (the month's first and last day), by date and number.
extern const std::string kCondicaoContabil;

// The issuing company's e-mail address (issuer 1).
std::string GetEmail(DmNFE& dmNFE);

struct ResultadoContabil {
  std::filesystem::path pdf;
  std::filesystem::path zip;
  int entradasZip = 0;
  std::string email;
  // The notes left out of the archive, one line each (see arquivos_xml::ResultadoArquivo).
  std::vector<std::string> deFora;
  // What the export said of the archive ("Arquivo gravado: …").
  std::string mensagem;
};

struct ContextoContabil {
  DmNFE& dmNFE;
  Ui& ui;
  const platform::Clock& clock;
  const platform::report::FontTable& fontes;
  const ConfiguracaoFiscal& configuracao;  // the [Email] section: host, port, user, password, SSL
  std::string caption;                     // the sender's name: the application caption
  std::string arquivoCA;                   // extra CA file for the SMTP server; empty: the system's
};

// Runs the export; throws with the database's, the report's, the archive's or the e-mail
// component's message. The success message is shown only after the e-mail went.
ResultadoContabil processoContabil(const ContextoContabil& c);
// As the NFC-e browser's "Contábil" runs it: the settings file its components read, the program's
// report fonts and caption.
ResultadoContabil processoContabil(FiscalContext& fctx, Ui& ui);

}  // namespace frontend
