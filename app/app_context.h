#pragma once
// What every window reaches: the database module, the logged-in user (fields of the main window),
// the clock, and the window factory through which windows open other windows. main() builds one
// for the whole run and passes it in; nothing reaches these through globals.

#include <functional>
#include <string>

class DmDb;
class DmEmitente;
class DmFinanceiro;
class DmUsuario;
class DmCadastro;
class DmProduto;
class ConsultaCEP;
class DmNota;
class ServicoReciboNota;
class ImpressosVendas;
class WindowFactory;
class QSqlQueryModel;
namespace platform {
class Clock;
}
namespace platform::report {
class FontTable;
class PreviewPort;
}  // namespace platform::report

// The logged-in user, as the main window keeps it after the login. No password, typed or stored:
// nothing after the login needs one, and the user dialogs check "Senha Atual" against the database.
struct UsuarioLogado {
  std::string sUserLogin;  // LOGIN_USER
  std::string sUserID;     // USUARIO_ID, decimal text
  std::string sPermiID;    // PERMISSAO: "1" full, "2" partial, "3" point of sale
};

struct AppContext {
  DmDb& dmDb;
  const UsuarioLogado& usuario;
  const platform::Clock& clock;
  WindowFactory& janelas;
  // The main window's internet connection check (the NFC-e sale asks it before sending).
  std::function<bool()> CheckConect = [] { return false; };
  // The data modules of the users, the payment types and the issuer (main() creates them).
  DmUsuario* dmUsuario = nullptr;
  DmFinanceiro* dmFinanceiro = nullptr;
  DmEmitente* dmEmitente = nullptr;
  // The people's and products' data modules and the postal-code look-up, which main() creates.
  DmCadastro* dmCadastro = nullptr;
  DmProduto* dmProduto = nullptr;
  ConsultaCEP* consultaCEP = nullptr;
  // The state registration check the NF-e applies (main() gives the fiscal vocabulary's, so the
  // records windows do not depend on the fiscal libraries): "" when `ie` is valid for the state
  // `uf` (or "ISENTO"), else the validator's text.
  std::function<std::string(const std::string& ie, const std::string& uf)> validarIE = nullptr;
  // The bar-code check of the authority's rules (check digit: 611/612; GS1 prefix: 882/884), given
  // by main() from the fiscal vocabulary as validarIE is: "" when `gtin` passes both, else
  // "dígito verificador" or "prefixo", the one it fails first.
  std::function<std::string(const std::string& gtin)> conferirGTIN = nullptr;
  // The notes' data module, and the service that prints a saved note's receipt (none: nothing is
  // printed).
  DmNota* dmNota = nullptr;
  ServicoReciboNota* reciboNota = nullptr;
  // The receipt printouts of the notes browse and the finance, and the reports' fonts and preview
  // (none: nothing is printed or previewed).
  ImpressosVendas* impressosVendas = nullptr;
  const platform::report::FontTable* fontesRelatorio = nullptr;
  platform::report::PreviewPort* previewRelatorio = nullptr;
  // The fiscal data module's list of payment types, opened afresh, which the payment dialog shows
  // (the fiscal side sets it when it registers its windows); none: the dialog opens its own.
  std::function<QSqlQueryModel&()> lookFormaPag = nullptr;
};
