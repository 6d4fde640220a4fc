#pragma once
// The five windows that read the fiscal settings file into their own fiscal component, each with
// its own defaults and its own linked DANFE printer.

#include <optional>
#include <string_view>

namespace frontend {

enum class JanelaFiscal {
  CadNfe,     // NF-e issuing window
  CadNFSe,    // NFC-e point of sale
  VisNFe,     // NF-e browser
  VisNFCe,    // NFC-e browser
  ConfigNfe,  // fiscal settings window
};

// "nfe", "nfce", "vis-nfe", "vis-nfce", "config".
std::optional<JanelaFiscal> janelaFiscalDeNome(std::string_view nome);

}  // namespace frontend
