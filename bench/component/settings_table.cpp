/*
 * Turns the NF-e settings into a flat table of dotted names, so that they can be printed as text
 * and set from text. ajustes builds the table once; a row pairs a name with a function that reads
 * the setting from a given root and one that writes it, or null where writing is refused. aplicar
 * splits a Group.Setting=VALUE text, finds the row and calls its writer, which runs numbers,
 * booleans, Base64 and lists through the small parsers at the top. Text those parsers or aplicar
 * reject leaves as std::invalid_argument, which settingsMode turns into exit status 2. No settings
 * are kept here: the root is passed in on each call.
 */
#include "settings_table.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "fiscal/vocabulary/base64_dfe.h"
#include "platform/text.h"

namespace bench {

namespace {

using Cfg = fiscal::ConfiguracoesNFe;

// Both limits are inclusive, and the work is done in long long so that one function covers int32_t
// and uint32_t settings as well as enumeration ordinals. Callers narrow the result with a
// static_cast, which loses nothing only because the limits they pass fit the target type.
long long numero(const std::string& v, long long minimo, long long maximo) {
  const auto n = platform::parseInt(v);
  // The empty result is tested before it is dereferenced, so text that does not parse and a number
  // out of range end in the same message. With limits 0 and 3, the text 7 gives "'7' is not a
  // number from 0 to 3".
  if (!n || *n < minimo || *n > maximo)
    throw std::invalid_argument("'" + v + "' is not a number from " + std::to_string(minimo) + " to " +
                                std::to_string(maximo));
  return *n;
}

// The match is exact and case-sensitive: TRUE, yes and an empty value all throw. The table's
// readers print 1 or 0, so a setting written as true is shown as 1.
bool booleano(const std::string& v) {
  if (v == "1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  throw std::invalid_argument("'" + v + "' is not 0 or 1");
}

// Lets binary content travel through a command-line argument. The result is a std::string used as
// a byte buffer, so it may hold zero bytes and must not be handled as a C string.
std::string base64(const std::string& v) {
  auto bytes = fiscal::DecodeBase64(v);
  if (!bytes) throw std::invalid_argument("'" + v + "' is not Base64");
  return *bytes;
}

// Inverse of lerOrdem: the items keep their order, and ordinals 0 and 1 come out as 0,1. An empty
// list gives an empty text, which lerOrdem reads back as an empty list.
std::string ordemTexto(const fiscal::OrdenacaoPath& ordem) {
  std::string s;
  // The separator goes in front of an item and is left out while s is still empty, so there is no
  // comma at either end.
  for (const auto& item : ordem) s += (s.empty() ? "" : ",") + std::to_string(static_cast<int>(item.Item));
  return s;
}

// Edits the list it is given in place, which is why the OrdenacaoPath row passes the settings' own
// list instead of calling a setter. Order matters and repeated ordinals are kept as separate
// items.
void lerOrdem(fiscal::OrdenacaoPath& ordem, const std::string& v) {
  // The new text replaces the old order; without this the items would be added behind those
  // already there.
  ordem.Clear();
  size_t inicio = 0;
  // For the text 0,1 the first pass finds the comma at 1 and cuts "0", then inicio becomes 2; the
  // second finds no comma, takes fim as 3 and cuts "1", and inicio becomes 4, which ends the loop.
  // An empty text never enters it, and a comma at the very end adds no item.
  while (inicio < v.size()) {
    size_t fim = v.find(',', inicio);
    // The last item has no comma after it, so the end of the text closes it. This also keeps npos
    // out of the step below, where adding 1 would wrap to 0 and start the list again.
    if (fim == std::string::npos) fim = v.size();
    // opIE is the highest ordinal let through. The check comes before the cast, so a number
    // outside the range never becomes an enumeration value.
    ordem.Add(
        static_cast<fiscal::TTagOrdenacaoPath>(numero(v.substr(inicio, fim - inicio), 0, fiscal::opIE)));
    inicio = fim + 1;
  }
}

}  // namespace

// One table serves every settings root, because the functions capture nothing and receive the root
// as an argument. Row order is the order in which settings show prints, and a new row is enough to
// make a setting both visible there and open to --set. Names must be unique, since aplicar stops
// at the first match.
const std::vector<Ajuste>& ajustes() {
  // Built on the first call and kept until the program ends, so the returned reference and the
  // rows stay valid for callers. The language makes this first initialisation happen once even
  // when threads race for it.
  static const std::vector<Ajuste> tabela = {
      {"Geral.SSLLib", [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().SSLLib())); },
       [](Cfg& c, const std::string& v) {
         // The pattern for enumerations: decltype takes the type from the getter, so the row need
         // not name it, and the last enumerator accepted is the upper limit. If the enumeration
         // grows past that enumerator, the limit here must move too or the new values are refused.
         c.Geral().setSSLLib(static_cast<decltype(c.Geral().SSLLib())>(numero(v, 0, fiscal::libCustom)));
       }},
      {"Geral.SSLCryptLib", [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().SSLCryptLib())); },
       [](Cfg& c, const std::string& v) {
         c.Geral().setSSLCryptLib(
             static_cast<decltype(c.Geral().SSLCryptLib())>(numero(v, 0, fiscal::cryWinCrypt)));
       }},
      {"Geral.SSLHttpLib", [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().SSLHttpLib())); },
       [](Cfg& c, const std::string& v) {
         c.Geral().setSSLHttpLib(
             static_cast<decltype(c.Geral().SSLHttpLib())>(numero(v, 0, fiscal::httpIndy)));
       }},
      {"Geral.SSLXmlSignLib",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().SSLXmlSignLib())); },
       [](Cfg& c, const std::string& v) {
         c.Geral().setSSLXmlSignLib(
             static_cast<decltype(c.Geral().SSLXmlSignLib())>(numero(v, 0, fiscal::xsLibXml2)));
       }},
      {"Geral.FormaEmissao",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().FormaEmissao())); },
       [](Cfg& c, const std::string& v) {
         // Takes the ordinal. The matching code is a row of its own with a null writer, so it can
         // be shown but not assigned.
         c.Geral().setFormaEmissao(
             static_cast<decltype(c.Geral().FormaEmissao())>(numero(v, 0, fiscal::teOffLine)));
       }},
      {"Geral.FormaEmissaoCodigo", [](Cfg& c) { return std::to_string(c.Geral().FormaEmissaoCodigo()); },
       nullptr},
      {"Geral.Salvar", [](Cfg& c) { return std::string(c.Geral().Salvar() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setSalvar(booleano(v)); }},
      {"Geral.ExibirErroSchema", [](Cfg& c) { return std::string(c.Geral().ExibirErroSchema() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setExibirErroSchema(booleano(v)); }},
      {"Geral.FormatoAlerta", [](Cfg& c) { return std::string(c.Geral().FormatoAlerta()); },
       [](Cfg& c, const std::string& v) { c.Geral().setFormatoAlerta(v); }},
      {"Geral.RetirarAcentos", [](Cfg& c) { return std::string(c.Geral().RetirarAcentos() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setRetirarAcentos(booleano(v)); }},
      {"Geral.RetirarEspacos", [](Cfg& c) { return std::string(c.Geral().RetirarEspacos() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setRetirarEspacos(booleano(v)); }},
      {"Geral.IdentarXML", [](Cfg& c) { return std::string(c.Geral().IdentarXML() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setIdentarXML(booleano(v)); }},
      {"Geral.ValidarDigest", [](Cfg& c) { return std::string(c.Geral().ValidarDigest() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setValidarDigest(booleano(v)); }},
      {"Geral.ModeloDF", [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().ModeloDF())); },
       [](Cfg& c, const std::string& v) {
         // The model is chosen by ordinal here; ModeloDFCodigo has no writer, so giving the code
         // through --set ends in the read-only error.
         c.Geral().setModeloDF(static_cast<decltype(c.Geral().ModeloDF())>(numero(v, 0, fiscal::moNFCe)));
       }},
      {"Geral.ModeloDFCodigo", [](Cfg& c) { return std::to_string(c.Geral().ModeloDFCodigo()); }, nullptr},
      {"Geral.VersaoDF", [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().VersaoDF())); },
       [](Cfg& c, const std::string& v) {
         c.Geral().setVersaoDF(static_cast<decltype(c.Geral().VersaoDF())>(numero(v, 0, fiscal::ve400)));
       }},
      {"Geral.AtualizarXMLCancelado",
       [](Cfg& c) { return std::string(c.Geral().AtualizarXMLCancelado() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setAtualizarXMLCancelado(booleano(v)); }},
      {"Geral.IdCSC", [](Cfg& c) { return std::string(c.Geral().IdCSC()); },
       [](Cfg& c, const std::string& v) { c.Geral().setIdCSC(v); }},
      {"Geral.CSC", [](Cfg& c) { return std::string(c.Geral().CSC()); },
       [](Cfg& c, const std::string& v) { c.Geral().setCSC(v); }},
      {"Geral.VersaoQRCode",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().VersaoQRCode())); },
       [](Cfg& c, const std::string& v) {
         c.Geral().setVersaoQRCode(
             static_cast<decltype(c.Geral().VersaoQRCode())>(numero(v, 0, fiscal::veqr200)));
       }},
      {"Geral.CamposFatObrigatorios",
       [](Cfg& c) { return std::string(c.Geral().CamposFatObrigatorios() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Geral().setCamposFatObrigatorios(booleano(v)); }},
      {"Geral.ForcarGerarTagRejeicao938",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().ForcarGerarTagRejeicao938())); },
       [](Cfg& c, const std::string& v) {
         // This row and the one for 906 share the limit fgtSempre, so a change to that enumeration
         // touches both.
         c.Geral().setForcarGerarTagRejeicao938(
             static_cast<decltype(c.Geral().ForcarGerarTagRejeicao938())>(numero(v, 0, fiscal::fgtSempre)));
       }},
      {"Geral.ForcarGerarTagRejeicao906",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.Geral().ForcarGerarTagRejeicao906())); },
       [](Cfg& c, const std::string& v) {
         c.Geral().setForcarGerarTagRejeicao906(
             static_cast<decltype(c.Geral().ForcarGerarTagRejeicao906())>(numero(v, 0, fiscal::fgtSempre)));
       }},
      {"WebServices.Visualizar", [](Cfg& c) { return std::string(c.WebServices().Visualizar() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.WebServices().setVisualizar(booleano(v)); }},
      {"WebServices.UF", [](Cfg& c) { return std::string(c.WebServices().UF()); },
       [](Cfg& c, const std::string& v) { c.WebServices().setUF(v); }},
      {"WebServices.UFCodigo", [](Cfg& c) { return std::to_string(c.WebServices().UFCodigo()); }, nullptr},
      {"WebServices.Ambiente",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.WebServices().Ambiente())); },
       [](Cfg& c, const std::string& v) {
         // Set by ordinal, with the environment's code readable through the separate
         // AmbienteCodigo row.
         c.WebServices().setAmbiente(
             static_cast<decltype(c.WebServices().Ambiente())>(numero(v, 0, fiscal::taHomologacao)));
       }},
      {"WebServices.AmbienteCodigo", [](Cfg& c) { return std::to_string(c.WebServices().AmbienteCodigo()); },
       nullptr},
      {"WebServices.ProxyHost", [](Cfg& c) { return std::string(c.WebServices().ProxyHost()); },
       [](Cfg& c, const std::string& v) { c.WebServices().setProxyHost(v); }},
      {"WebServices.ProxyPort", [](Cfg& c) { return std::string(c.WebServices().ProxyPort()); },
       [](Cfg& c, const std::string& v) { c.WebServices().setProxyPort(v); }},
      {"WebServices.ProxyUser", [](Cfg& c) { return std::string(c.WebServices().ProxyUser()); },
       [](Cfg& c, const std::string& v) { c.WebServices().setProxyUser(v); }},
      {"WebServices.ProxyPass", [](Cfg& c) { return std::string(c.WebServices().ProxyPass()); },
       [](Cfg& c, const std::string& v) { c.WebServices().setProxyPass(v); }},
      {"WebServices.AguardarConsultaRet",
       [](Cfg& c) { return std::to_string(c.WebServices().AguardarConsultaRet()); },
       [](Cfg& c, const std::string& v) {
         // The limits are those of uint32_t, 0 to 4294967295. A text such as -1 is therefore
         // refused instead of wrapping to a huge wait in the cast.
         c.WebServices().setAguardarConsultaRet(static_cast<uint32_t>(numero(v, 0, UINT32_MAX)));
       }},
      {"WebServices.Tentativas", [](Cfg& c) { return std::to_string(c.WebServices().Tentativas()); },
       [](Cfg& c, const std::string& v) {
         // The full int32_t range is let through, negative numbers included; the only purpose of
         // the limits is that the cast keeps the value.
         c.WebServices().setTentativas(static_cast<int32_t>(numero(v, INT32_MIN, INT32_MAX)));
       }},
      {"WebServices.IntervaloTentativas",
       [](Cfg& c) { return std::to_string(c.WebServices().IntervaloTentativas()); },
       [](Cfg& c, const std::string& v) {
         c.WebServices().setIntervaloTentativas(static_cast<uint32_t>(numero(v, 0, UINT32_MAX)));
       }},
      {"WebServices.AjustaAguardaConsultaRet",
       [](Cfg& c) { return std::string(c.WebServices().AjustaAguardaConsultaRet() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.WebServices().setAjustaAguardaConsultaRet(booleano(v)); }},
      {"WebServices.Salvar", [](Cfg& c) { return std::string(c.WebServices().Salvar() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.WebServices().setSalvar(booleano(v)); }},
      {"WebServices.TimeOut", [](Cfg& c) { return std::to_string(c.WebServices().TimeOut()); },
       [](Cfg& c, const std::string& v) {
         c.WebServices().setTimeOut(static_cast<int32_t>(numero(v, INT32_MIN, INT32_MAX)));
       }},
      {"WebServices.TimeOutPorThread",
       [](Cfg& c) { return std::string(c.WebServices().TimeOutPorThread() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.WebServices().setTimeOutPorThread(booleano(v)); }},
      {"WebServices.QuebradeLinha", [](Cfg& c) { return std::string(c.WebServices().QuebradeLinha()); },
       [](Cfg& c, const std::string& v) { c.WebServices().setQuebradeLinha(v); }},
      {"WebServices.TimeZoneConf.ModoDeteccao",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.WebServices().TimeZoneConf().ModoDeteccao())); },
       [](Cfg& c, const std::string& v) {
         // Reaches one level deeper than the group: the dotted name has three parts, but aplicar
         // compares it as one whole text, so the nesting exists only in these calls.
         c.WebServices().TimeZoneConf().setModoDeteccao(
             static_cast<decltype(c.WebServices().TimeZoneConf().ModoDeteccao())>(
                 numero(v, 0, fiscal::tzManual)));
       }},
      {"WebServices.TimeZoneConf.TimeZoneStr",
       [](Cfg& c) { return std::string(c.WebServices().TimeZoneConf().TimeZoneStr()); },
       [](Cfg& c, const std::string& v) { c.WebServices().TimeZoneConf().setTimeZoneStr(v); }},
      {"WebServices.SSLType",
       [](Cfg& c) { return std::to_string(static_cast<int>(c.WebServices().SSLType())); },
       [](Cfg& c, const std::string& v) {
         // Takes an ordinal, unlike the --ssl-type option of bench_dfe, which takes the
         // enumerator's name.
         c.WebServices().setSSLType(
             static_cast<decltype(c.WebServices().SSLType())>(numero(v, 0, fiscal::LT_SSHv2)));
       }},
      {"Certificados.URLPFX", [](Cfg& c) { return std::string(c.Certificados().URLPFX()); },
       [](Cfg& c, const std::string& v) { c.Certificados().setURLPFX(v); }},
      {"Certificados.ArquivoPFX", [](Cfg& c) { return std::string(c.Certificados().ArquivoPFX()); },
       [](Cfg& c, const std::string& v) { c.Certificados().setArquivoPFX(v); }},
      {"Certificados.DadosPFX", [](Cfg& c) { return fiscal::EncodeBase64(c.Certificados().DadosPFX()); },
       [](Cfg& c, const std::string& v) { c.Certificados().setDadosPFX(base64(v)); }},
      {"Certificados.NumeroSerie", [](Cfg& c) { return std::string(c.Certificados().NumeroSerie()); },
       [](Cfg& c, const std::string& v) { c.Certificados().setNumeroSerie(v); }},
      {"Certificados.Senha", [](Cfg& c) { return std::string(c.Certificados().Senha()); },
       [](Cfg& c, const std::string& v) { c.Certificados().setSenha(v); }},
      {"Certificados.VerificarValidade",
       [](Cfg& c) { return std::string(c.Certificados().VerificarValidade() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Certificados().setVerificarValidade(booleano(v)); }},
      {"Arquivos.PathSalvar", [](Cfg& c) { return std::string(c.Arquivos().PathSalvar()); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setPathSalvar(v); }},
      {"Arquivos.PathSchemas", [](Cfg& c) { return std::string(c.Arquivos().PathSchemas()); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setPathSchemas(v); }},
      {"Arquivos.IniServicos", [](Cfg& c) { return std::string(c.Arquivos().IniServicos()); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setIniServicos(v); }},
      {"Arquivos.Salvar", [](Cfg& c) { return std::string(c.Arquivos().Salvar() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSalvar(booleano(v)); }},
      {"Arquivos.AdicionarLiteral",
       [](Cfg& c) { return std::string(c.Arquivos().AdicionarLiteral() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setAdicionarLiteral(booleano(v)); }},
      {"Arquivos.SepararPorCNPJ",
       [](Cfg& c) { return std::string(c.Arquivos().SepararPorCNPJ() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSepararPorCNPJ(booleano(v)); }},
      {"Arquivos.SepararPorIE", [](Cfg& c) { return std::string(c.Arquivos().SepararPorIE() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSepararPorIE(booleano(v)); }},
      {"Arquivos.SepararPorModelo",
       [](Cfg& c) { return std::string(c.Arquivos().SepararPorModelo() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSepararPorModelo(booleano(v)); }},
      {"Arquivos.OrdenacaoPath", [](Cfg& c) { return ordemTexto(c.Arquivos().OrdenacaoPath()); },
       [](Cfg& c, const std::string& v) { lerOrdem(c.Arquivos().OrdenacaoPath(), v); }},
      {"Arquivos.SepararPorAno", [](Cfg& c) { return std::string(c.Arquivos().SepararPorAno() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSepararPorAno(booleano(v)); }},
      {"Arquivos.SepararPorMes", [](Cfg& c) { return std::string(c.Arquivos().SepararPorMes() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSepararPorMes(booleano(v)); }},
      {"Arquivos.SepararPorDia", [](Cfg& c) { return std::string(c.Arquivos().SepararPorDia() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSepararPorDia(booleano(v)); }},
      {"Arquivos.DownloadDFe.PathDownload", [](Cfg& c) { return c.Arquivos().DownloadDFe().PathDownload; },
       [](Cfg& c, const std::string& v) { c.Arquivos().DownloadDFe().PathDownload = v; }},
      {"Arquivos.DownloadDFe.SepararPorNome",
       [](Cfg& c) { return std::string(c.Arquivos().DownloadDFe().SepararPorNome ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().DownloadDFe().SepararPorNome = booleano(v); }},
      {"Arquivos.EmissaoPathNFe",
       [](Cfg& c) { return std::string(c.Arquivos().EmissaoPathNFe() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setEmissaoPathNFe(booleano(v)); }},
      {"Arquivos.SalvarEvento", [](Cfg& c) { return std::string(c.Arquivos().SalvarEvento() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSalvarEvento(booleano(v)); }},
      {"Arquivos.SalvarApenasNFeProcessadas",
       [](Cfg& c) { return std::string(c.Arquivos().SalvarApenasNFeProcessadas() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setSalvarApenasNFeProcessadas(booleano(v)); }},
      {"Arquivos.NormatizarMunicipios",
       [](Cfg& c) { return std::string(c.Arquivos().NormatizarMunicipios() ? "1" : "0"); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setNormatizarMunicipios(booleano(v)); }},
      {"Arquivos.PathNFe", [](Cfg& c) { return std::string(c.Arquivos().PathNFe()); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setPathNFe(v); }},
      {"Arquivos.PathInu", [](Cfg& c) { return std::string(c.Arquivos().PathInu()); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setPathInu(v); }},
      {"Arquivos.PathEvento", [](Cfg& c) { return std::string(c.Arquivos().PathEvento()); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setPathEvento(v); }},
      {"Arquivos.PathArquivoMunicipios",
       [](Cfg& c) { return std::string(c.Arquivos().PathArquivoMunicipios()); },
       [](Cfg& c, const std::string& v) { c.Arquivos().setPathArquivoMunicipios(v); }},
      {"RespTec.IdCSRT", [](Cfg& c) { return std::to_string(c.RespTec().IdCSRT()); },
       [](Cfg& c, const std::string& v) {
         c.RespTec().setIdCSRT(static_cast<int32_t>(numero(v, INT32_MIN, INT32_MAX)));
       }},
      {"RespTec.CSRT", [](Cfg& c) { return std::string(c.RespTec().CSRT()); },
       [](Cfg& c, const std::string& v) { c.RespTec().setCSRT(v); }},
  };
  // Returned by reference, so the std::function objects are not copied on each lookup.
  return tabela;
}

// Nothing is written until the text has been split, the row found and its writer known to exist.
// settingsMode calls this before GravarIni, so an assignment refused here ends the run before the
// settings are written to the INI file.
void aplicar(fiscal::ConfiguracoesNFe& configuracoes, const std::string& atribuicao) {
  // Only the first equals sign separates, so the value may contain more of them, as Base64 padding
  // does. In Certificados.DadosPFX=QUI= the sign is found at 21, the name is the 21 characters
  // before it and the value is QUI=, which decodes to the two bytes AB.
  const size_t igual = atribuicao.find('=');
  if (igual == std::string::npos)
    throw std::invalid_argument("--set wants Group.Setting=VALUE: " + atribuicao);
  const std::string nome = atribuicao.substr(0, igual);
  for (const auto& a : ajustes()) {
    // Compares the characters, not the pointers, because nome is a std::string. Case counts, and
    // an empty name matches no row.
    if (nome != a.nome) continue;
    // A row built with nullptr holds an empty std::function; calling it would throw
    // std::bad_function_call, which settingsMode would report with status 1 instead of the
    // bad-argument status 2.
    if (!a.escrever) throw std::invalid_argument(nome + " is read-only");
    // When the equals sign is the last character, substr starts exactly at the end and yields an
    // empty value. A text setting is then handed an empty string, while booleano throws.
    a.escrever(configuracoes, atribuicao.substr(igual + 1));
    // Without this return a successful write would run on through the remaining rows and end in
    // the unknown-setting error below.
    return;
  }
  throw std::invalid_argument("unknown setting: " + nome);
}

}  // namespace bench
