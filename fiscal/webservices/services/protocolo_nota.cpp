/*
 * Applies the authority's answer to a note the component already holds. The steps are separate
 * calls with an order: the digest check can throw before anything changes, the build replaces the
 * note's original XML with the processed document, and the save then writes that XML over the file
 * the note came from, so saving first would store the text without its protocol. A failed build is
 * logged and does not reach the caller as an error.
 */
#include "fiscal/webservices/services/protocolo_nota.h"

#include <filesystem>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "fiscal/webservices/services/dfe_web_service.h"
#include "platform/text.h"

namespace fiscal::webservices::protocolo {

void AjustarOpcoes(FyxoNFe &componente, nfe::GeradorOpcoes &opcoes) {
  auto &conf = componente.Configuracoes();
  opcoes.FormatoAlerta = conf.Geral().FormatoAlerta();
  opcoes.RetirarAcentos = conf.Geral().RetirarAcentos();
  opcoes.RetirarEspacos = conf.Geral().RetirarEspacos();
  opcoes.IdentarXML = conf.Geral().IdentarXML();
  opcoes.QuebraLinha = conf.WebServices().QuebradeLinha();
  // Unlike the lines above, this changes state outside `opcoes`: the global time zone settings
  // take this component's values, so the last component to pass here decides them for all users of
  // the global.
  TimeZoneConfGlobal().Assign(conf.WebServices().TimeZoneConf());
}

void VerificarDigest(FyxoNFe &componente, const NotaFiscal &nota,
                     const std::string &digVal, const std::string &chave,
                     bool maiusculas) {
  if (!componente.Configuracoes().Geral().ValidarDigest() || digVal.empty())
    return;
  const std::string &daNota = nota.NFe().signature.DigestValue;
  // Only the upper-cased comparison lets a note without a digest pass; in the exact one an empty
  // note digest differs from the non-empty digVal and raises.
  if (maiusculas && daNota.empty())
    return;
  const bool igual = maiusculas
                         ? platform::upper(digVal) == platform::upper(daNota)
                         : digVal == daNota;
  if (!igual)
    throw EFyxoNFeException("DigestValue do documento " + chave +
                            " não confere.");
}

void MontarNFeProc(FyxoNFe &componente, NotaFiscal &nota,
                   const std::string &xmlNota, const std::string &xmlProtocolo,
                   const std::string &versao) {
  nfe::ProcNFe proc;
  // An XML declaration may stand only at the start of a document, and here the note goes inside
  // the group element.
  proc.XML_NFe = DFeWebService::SemDeclaracaoXml(xmlNota);
  proc.XML_prot = xmlProtocolo;
  proc.Versao = versao;
  AjustarOpcoes(componente, proc.Gerador.Opcoes);
  if (proc.GerarXML()) {
    nota.SetXMLOriginal(proc.Gerador.ArquivoFormatoXML);
    return;
  }
  bool tratado = false;
  std::string alertas;
  for (const std::string &a : proc.Gerador.ListaDeAlertas)
    alertas += a + "\r\n";
  componente.FazerLog("Documento processado da nota " + nota.NumID() +
                          " não montado:\r\n" + alertas,
                      tratado);
}

void SalvarNotaProcessada(FyxoNFe &componente, NotaFiscal &nota) {
  const auto &arquivos = componente.Configuracoes().Arquivos();
  if (!arquivos.Salvar())
    return;
  if (arquivos.SalvarApenasNFeProcessadas() && !nota.Processada())
    return;
  // With an error code the test does not throw: a path that cannot be examined counts as no file,
  // and the note goes to its standard name.
  std::error_code ec;
  const bool doArquivo = !nota.NomeArq().empty() &&
                         std::filesystem::is_regular_file(nota.NomeArq(), ec);
  // A failed overwrite ends the save here; the standard-name copy is not tried.
  if (doArquivo &&
      !componente.Gravar(nota.NomeArq(), nota.XMLOriginal(), {}, true))
    return;
  if (!doArquivo || nota.NomeArq() != nota.CalcularNomeArquivoCompleto())
    nota.GravarXML();
}

NotaFiscal *NotaDaChave(NotasFiscais &notas, const std::string &chave) {
  const std::string digitos = platform::onlyDigits(chave);
  for (int i = 0; i < notas.Count(); ++i)
    if (notas.Items(i).NumID() == digitos)
      return &notas.Items(i);
  return nullptr;
}

} // namespace fiscal::webservices::protocolo
