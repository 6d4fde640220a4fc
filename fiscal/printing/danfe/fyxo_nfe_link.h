#pragma once
// The fiscal-document component as its printers see it. The component fills this interface; the
// printers never reach the component's own classes, and the component reaches a printer only
// through the printing operations of FyxoDFeDANFeReport.

#include "fiscal/nfe/nfe.h"

#include <string>

namespace fiscal::printing {

class FyxoDFeDANFeReport;

class FyxoNFeLink {
 public:
  virtual ~FyxoNFeLink() = default;

  // The printer the component holds. SetDANFE does nothing for the printer already held; otherwise
  // the previous printer is told to drop its link (SetFyxoNFE(nullptr)) and the new one is linked
  // back (SetFyxoNFE(this)).
  virtual FyxoDFeDANFeReport* DANFE() const = 0;
  virtual void SetDANFE(FyxoDFeDANFeReport* value) = 0;

  // The loaded notes.
  virtual int NotasFiscaisCount() const = 0;
  virtual const nfe::NFe& NotaFiscal(int index) const = 0;

  // Configuracoes.WebServices.QuebradeLinha: the line-break mark inside XML texts.
  virtual std::string QuebradeLinha() const = 0;
  // "NFe" or "NFCe" for the configured model.
  virtual std::string GetNomeModeloDFe() const = 0;

  virtual std::string GetURLQRCode(int cUF, TpcnTipoAmbiente tpAmb, const std::string& chave,
                                   const std::string& destinatario, const platform::DateTime& dEmi,
                                   platform::Currency vNF, platform::Currency vICMS,
                                   const std::string& digestValue, double versao) = 0;
  virtual std::string GetURLConsultaNFCe(int cUF, TpcnTipoAmbiente tpAmb, double versao) = 0;

  // Configuracoes.Arquivos: the switches the document sub-folder rule reads, and GetPath, which
  // composes the sub-folder and creates it.
  virtual bool EmissaoPathNFe() const = 0;
  virtual bool AdicionarLiteral() const = 0;
  virtual std::string GetPath(const std::string& pasta, const std::string& literal, const std::string& cnpj,
                              const std::string& ie, const platform::DateTime& data,
                              const std::string& modelo) = 0;
};

}  // namespace fiscal::printing
