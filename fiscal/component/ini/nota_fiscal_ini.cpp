// The notes' and the collection's side of the NF-e INI text.

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/ini/nfe_ini_secoes.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace fiscal {

// Failure shows only as an exception, since the result is true whenever the call returns. The XML
// is generated last, once every reader has put its part into FNFe.
bool NotaFiscal::LerArqIni(const std::string& AIniString) {
  platform::IniText ini;
  ini::LerIniArquivoOuString(AIniString, ini);

  const ConfiguracoesNFe& cfg = conf();
  // The configured environment, emission form and version go, as text, to the header reader alone.
  const ini::PadroesLeitura padroes{TpAmbToStr(cfg.WebServices().Ambiente()),
                                    std::to_string(cfg.Geral().FormaEmissaoCodigo()),
                                    VersaoDFToStr(cfg.Geral().VersaoDF())};
  ini::LerCabecalho(ini, FNFe, padroes);
  ini::LerAutXML(ini, FNFe);
  ini::LerItens(ini, FNFe);
  ini::LerTotaisTransporteCobrancaPagamentos(ini, FNFe);
  ini::LerFecho(ini, FNFe);

  GerarXML();
  return true;
}

std::string NotaFiscal::GerarNFeIni() const {
  // The key is checked before the writer exists, so a note with an invalid key gives an exception
  // and no partial text.
  if (!ValidarChave(FNFe.infNFe.ID))
    throw EFyxoNFeException(ModeloDFToPrefixo(conf().Geral().ModeloDF()) +
                            " Inconsistente para gerar INI. Chave Inválida.");
  ini::EscritorIni w;
  ini::EscreverCabecalho(w, FNFe);
  ini::EscreverItens(w, FNFe);
  ini::EscreverTotaisETransporte(w, FNFe);
  ini::EscreverAutXML(w, FNFe);
  ini::EscreverVolumesCobrancaPagamentos(w, FNFe);
  ini::EscreverFecho(w, FNFe);
  return w.extrair();
}

// LerArqIni reports bad input by exception, so its result is not looked at here.
bool NotasFiscais::LoadFromIni(const std::string& AIniString) {
  Add().LerArqIni(AIniString);
  return Count() > 0;
}

// Only the first note is written; an empty collection gives empty text, not an exception.
std::string NotasFiscais::GerarIni() const {
  if (FItens.empty()) return {};
  return FItens.front()->GerarNFeIni();
}

}  // namespace fiscal
