#pragma once
// Loading the fiscal settings file into a window's fiscal component, in the order and with the
// conversions every fiscal window uses, the per-window differences as parameters.

#include <filesystem>
#include <string>

#include "frontend/config/componente_fiscal.h"
#include "frontend/config/configuracao_fiscal.h"

namespace frontend {

// The database module's receipt printer, which some windows copy into their receipt report.
struct ImpressoraBanco {
  std::string nome;
  int largura = 180;
};

// Raised when `Aguardar`, `Tentativas` or `Intervalo` is not a whole number. The settings before
// it are applied; the window shows the message and opens all the same.
class ErroConversao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The official schemas shipped with the program (the project's schemas/nfe).
std::filesystem::path pastaSchemasDoPrograma();

// LerConfiguracao: reads `arquivo` into `controles` and applies it to `componente` as `janela`
// does. Empty `Aguardar`, `Tentativas`, `Intervalo` edits are given the component's values.
void LerConfiguracao(const std::filesystem::path& arquivo, JanelaFiscal janela, ComponenteFiscal& componente,
                     ConfiguracaoFiscal& controles, const ImpressoraBanco& impressoraBanco);

// Applies the values of controles already read (steps 1 to 11 of the reading) to the component.
void aplicarConfiguracao(JanelaFiscal janela, ComponenteFiscal& componente, ConfiguracaoFiscal& controles,
                         const ImpressoraBanco& impressoraBanco);

// AtualizaSSLLibsCombo: the four back-end combo indexes from the component, and whether the TLS
// version box is enabled (only for the WinHTTP and OpenSSL HTTP back-ends).
struct CombosSSL {
  int SSLLib, CryptLib, HttpLib, XmlSignLib;
  bool SSLTypeHabilitado;
};
CombosSSL AtualizaSSLLibsCombo(const ComponenteFiscal& componente);

}  // namespace frontend

namespace frontend {

// A window's component as its creation makes it: design values, the settings file read in the
// window's variant, `WebServices.Salvar` set on; the trusted CA file is `arquivoCA` when given, else
// the file's `[Certificado]` `ArquivoCAServidor`, as ComponenteFiscal takes it. A
// conversion error of the reader is returned in `erro` (the window shows it and opens with the
// settings applied up to it).
struct ComponenteDaJanela {
  std::unique_ptr<ComponenteFiscal> componente;
  ConfiguracaoFiscal controles;
  std::string erro;
};
ComponenteDaJanela abrirComponenteDaJanela(JanelaFiscal janela, const std::filesystem::path& arquivo,
                                           const ImpressoraBanco& impressoraBanco,
                                           const std::string& arquivoCA = {});

}  // namespace frontend
