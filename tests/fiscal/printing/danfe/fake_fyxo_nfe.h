/*
 * Stands in for the fiscal component that a printer asks for notes, addresses and folders. Tests
 * fill `notas` and set the public switches, then link a printer through SetDANFE, which keeps both
 * sides pointing at each other. The addresses are built from the arguments received, so a test can
 * read in the text what the printer passed. GetPath is the exception to plain answers: it creates
 * the folder on disk.
 */
#pragma once
// A fiscal component for the printers' tests: holds notes, links a printer both ways and answers
// the addresses and folders with recognisable texts.

#include "fiscal/printing/danfe/fyxo_dfe_danfe_report.h"
#include "fiscal/printing/danfe/fyxo_nfe_link.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class FakeFyxoNFe final : public fiscal::printing::FyxoNFeLink {
 public:
  // Tells the linked printer that this object is going away, so it can let go of its pointer.
  ~FakeFyxoNFe() override {
    if (danfe_) danfe_->Notification(this);
  }

  fiscal::printing::FyxoDFeDANFeReport* DANFE() const override { return danfe_; }
  void SetDANFE(fiscal::printing::FyxoDFeDANFeReport* value) override {
    // Ends the recursion when the printer sets the link back from its own side. For that, danfe_
    // must already hold the new value before SetFyxoNFE is called below.
    if (value == danfe_) return;
    fiscal::printing::FyxoDFeDANFeReport* old = danfe_;
    danfe_ = value;
    if (old && old->FyxoNFe() == this) old->SetFyxoNFE(nullptr);
    if (value) value->SetFyxoNFE(this);
  }

  int NotasFiscaisCount() const override { return static_cast<int>(notas.size()); }
  const fiscal::nfe::NFe& NotaFiscal(int index) const override { return notas.at(static_cast<size_t>(index)); }
  std::string QuebradeLinha() const override { return quebra; }
  std::string GetNomeModeloDFe() const override { return "NFCe"; }
  std::string GetURLQRCode(int cUF, fiscal::TpcnTipoAmbiente tpAmb, const std::string& chave,
                           const std::string& destinatario, const platform::DateTime&, platform::Currency,
                           platform::Currency, const std::string&, double) override {
    return "https://qr.example/" + std::to_string(cUF) + "/" + std::to_string(static_cast<int>(tpAmb)) + "?p=" +
           chave + "|" + destinatario;
  }
  std::string GetURLConsultaNFCe(int cUF, fiscal::TpcnTipoAmbiente tpAmb, double) override {
    return "https://consulta.example/" + std::to_string(cUF) + "/" + std::to_string(static_cast<int>(tpAmb));
  }
  bool EmissaoPathNFe() const override { return emissaoPath; }
  bool AdicionarLiteral() const override { return literal; }
  std::string GetPath(const std::string& pasta, const std::string& lit, const std::string& cnpj, const std::string& ie,
                      const platform::DateTime&, const std::string& modelo) override {
    // `pasta` is used as it comes, so it must bring its own trailing separator.
    std::string out = pasta + cnpj + "/" + (lit.empty() ? "" : lit + "/") + modelo + "-" + ie;
    std::filesystem::create_directories(out);
    return out;
  }

  std::vector<fiscal::nfe::NFe> notas;
  std::string quebra = "|";
  bool emissaoPath = true;
  bool literal = false;

 private:
  fiscal::printing::FyxoDFeDANFeReport* danfe_ = nullptr;
};

}  // namespace testsupport
