#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"

#include "fiscal/vocabulary/chave_acesso.h"
#include "platform/text.h"

namespace fiscal::printing {

std::string nomeDaFonte(TNomeFonte nome) {
  switch (nome) {
    case nfCourierNew: return "Courier New";
    case nfArial: return "Arial";
    case nfTimesNewRoman: break;
  }
  return "Times New Roman";
}

InformacaoPDF AdicionaInformacaoPDF(const nfe::NFe& nfe, bool formatarNumeroDocumento) {
  const std::string n = std::to_string(nfe.Ide.nNF);
  const std::string numero = formatarNumeroDocumento ? FormatarNumeroDocumentoFiscal(n) : n;
  InformacaoPDF info;
  info.titulo = "DANFE - Nota fiscal nº " + numero;
  info.palavrasChave = "Número:" + numero + "; Data de emissão: " +
                       platform::formatDateTime("dd/mm/yyyy", nfe.Ide.dEmi) +
                       "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF +
                       "; Valor total: " + textoMonetario(nfe.Total.ICMSTot.vNF);
  return info;
}

void FyxoNFeDANFeRL::SetTipoDANFE(TpcnTipoImpressao value) {
  FyxoNFeDANFEClass::SetTipoDANFE(value);
  if (TipoDANFE() == tiRetrato) exibeEAN_ = false;
}

void FyxoNFeDANFeRL::SetExibeEAN(bool value) { exibeEAN_ = TipoDANFE() == tiRetrato ? false : value; }

LayoutDANFe FyxoNFeDANFeRL::LayoutEscolhido() const {
  switch (TipoDANFE()) {
    case tiPaisagem: return LayoutDANFe::Paisagem;
    case tiSimplificado: return LayoutDANFe::Simplificado;
    default: return LayoutDANFe::Retrato;
  }
}

}  // namespace fiscal::printing
