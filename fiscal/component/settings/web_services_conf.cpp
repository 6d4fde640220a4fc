/*
 * Keeps the web-service settings, passes transport changes on to the security facade and loads the
 * address table. The setters for proxy, time-out and TLS store a changed value and then hand it to
 * configuracoes_.SSL() if there is one. GravarIni and LerIni treat the shared DFe and Proxy
 * sections first and then the section named by SessaoIni, which they skip when the name is empty.
 * LerParams works apart from the INI file, taking its text from the external file or the embedded
 * resource.
 */
#include "fiscal/component/settings/web_services_conf.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/component/settings/ini_conf.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/str_crypt.h"
#include "platform/codepage.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Entry 25 of the state tables: São Paulo.
constexpr size_t UFPadrao = 24;

// The proxy password is scrambled with ChaveCryptINI, or with the proxy host when there is no key;
// both as the Windows-1252 bytes the program has always scrambled.
std::string chaveProxy(const std::string& chaveCryptINI, const std::string& host) {
  // The trim serves the test alone: a key of blanks counts as none, while any other key is used
  // with its blanks.
  if (!platform::trim(chaveCryptINI).empty()) return chaveCryptINI;
  return platform::utf8ToCp1252(host);
}

}  // namespace

WebServicesConf::WebServicesConf(Configuracoes& configuracoes)
    : configuracoes_(configuracoes), uf_(DFeUF[UFPadrao]), ufCodigo_(DFeUFCodigo[UFPadrao]) {}

void WebServicesConf::setUF(const std::string& valor) {
  for (size_t i = 0; i < DFeUF.size(); ++i) {
    if (DFeUF[i] == valor) {
      // DFeUF and DFeUFCodigo are parallel tables, so one index gives both values and the
      // abbreviation and code change together.
      uf_ = valor;
      ufCodigo_ = DFeUFCodigo[i];
      return;
    }
  }
}

int WebServicesConf::AmbienteCodigo() const {
  return static_cast<int>(platform::parseInt(TpAmbToStr(ambiente_)).value_or(0));
}

void WebServicesConf::setProxyHost(const std::string& valor) {
  // An unchanged value stops here, so the facade is not called again; the other forwarding setters
  // work the same way.
  if (valor == proxyHost_) return;
  proxyHost_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setProxyHost(valor);
}

void WebServicesConf::setProxyPort(const std::string& valor) {
  if (valor == proxyPort_) return;
  proxyPort_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setProxyPort(valor);
}

void WebServicesConf::setProxyUser(const std::string& valor) {
  if (valor == proxyUser_) return;
  proxyUser_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setProxyUser(valor);
}

void WebServicesConf::setProxyPass(const std::string& valor) {
  if (valor == proxyPass_) return;
  proxyPass_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setProxyPass(valor);
}

void WebServicesConf::setTentativas(int valor) { tentativas_ = valor <= 0 ? 5 : valor; }

void WebServicesConf::setIntervaloTentativas(uint32_t valor) {
  intervaloTentativas_ = valor < 1000 ? 1000 : valor;
}

void WebServicesConf::setTimeOut(int valor) {
  if (valor == timeOut_) return;
  timeOut_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setTimeOut(valor);
}

void WebServicesConf::setTimeOutPorThread(bool valor) {
  if (valor == timeOutPorThread_) return;
  timeOutPorThread_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setTimeOutPorThread(valor);
}

void WebServicesConf::setSSLType(TSSLType valor) {
  if (valor == sslType_) return;
  sslType_ = valor;
  if (auto* ssl = configuracoes_.SSL()) ssl->setSSLType(valor);
}

// Values the facade also holds are copied through their setters, so this object's own facade
// follows the copy. The reference to Configuracoes and the notice of the last reading stay as they
// are.
void WebServicesConf::Assign(const WebServicesConf& de) {
  resourceName_ = de.resourceName_;
  visualizar_ = de.visualizar_;
  setUF(de.uf_);
  ambiente_ = de.ambiente_;
  setProxyHost(de.proxyHost_);
  setProxyPort(de.proxyPort_);
  setProxyUser(de.proxyUser_);
  setProxyPass(de.proxyPass_);
  aguardarConsultaRet_ = de.aguardarConsultaRet_;
  setTentativas(de.tentativas_);
  setIntervaloTentativas(de.intervaloTentativas_);
  ajustaAguardaConsultaRet_ = de.ajustaAguardaConsultaRet_;
  salvar_ = de.salvar_;
  quebradeLinha_ = de.quebradeLinha_;
  setSSLType(de.sslType_);
  setTimeOut(de.timeOut_);
  setTimeOutPorThread(de.timeOutPorThread_);
  params_ = de.params_;
  timeZoneConf_.Assign(de.timeZoneConf_);
}

void WebServicesConf::GravarIni(platform::IniFile& ini) {
  using namespace ini_conf;
  ini.writeString(SecaoDFe, "UF", uf_);
  ini.writeInteger(SecaoDFe, "TimeZone.Modo", timeZoneConf_.ModoDeteccao());
  ini.writeString(SecaoDFe, "TimeZone.Str", timeZoneConf_.TimeZoneStr());
  ini.writeString(SecaoProxy, "Servidor", proxyHost_);
  ini.writeString(SecaoProxy, "Porta", proxyPort_);
  ini.writeString(SecaoProxy, "Usuario", proxyUser_);
  // Uses the host written above, since LerIni has to build the same key from the file. The
  // scrambled bytes go through Base64 because they need not be printable text.
  const std::string chave = chaveProxy(configuracoes_.ChaveCryptINI(), proxyHost_);
  ini.writeString(SecaoProxy, "Senha", EncodeBase64(StrCrypt(platform::utf8ToCp1252(proxyPass_), chave)));
  const std::string& s = configuracoes_.SessaoIni();
  // The shared sections are already written at this point; just the values below need a section
  // name.
  if (s.empty()) return;
  ini.writeInteger(s, "Ambiente", ambiente_);
  ini.writeBool(s, "SalvarWS", salvar_);
  ini.writeInteger(s, "Timeout", timeOut_);
  ini.writeBool(s, "TimeoutPorThread", timeOutPorThread_);
  ini.writeBool(s, "Visualizar", visualizar_);
  ini.writeBool(s, "AjustaAguardaConsultaRet", ajustaAguardaConsultaRet_);
  ini.writeInteger(s, "AguardarConsultaRet", aguardarConsultaRet_);
  ini.writeInteger(s, "IntervaloTentativas", intervaloTentativas_);
  ini.writeInteger(s, "Tentativas", tentativas_);
  ini.writeInteger(s, "SSLType", sslType_);
  ini.writeString(s, "QuebradeLinha", quebradeLinha_);
}

void WebServicesConf::LerIni(platform::IniFile& ini) {
  using namespace ini_conf;
  setUF(ini.readString(SecaoDFe, "UF", uf_));
  // Cleared on each reading, so an old notice does not outlive the file it was about.
  avisoLeitura_.clear();
  const auto modo = lerEnum(ini, SecaoDFe, "TimeZone.Modo", timeZoneConf_.ModoDeteccao(), tzManual);
  // A missing key yields the zone already held, so manual mode without the key still works when a
  // zone was set before.
  const std::string zona = ini.readString(SecaoDFe, "TimeZone.Str", timeZoneConf_.TimeZoneStr());
  if (modo == tzManual && platform::trim(zona).empty()) {
    // A manual zone left empty (an edited or half-written file) would make the whole file
    // unreadable; the system's zone is what such a station has been using.
    timeZoneConf_.setModoDeteccao(tzSistema);
    avisoLeitura_ = "TimeZone.Modo 2 sem TimeZone.Str: usado o fuso horário do sistema";
  } else {
    timeZoneConf_.setModoDeteccao(modo);
    timeZoneConf_.setTimeZoneStr(zona);
  }
  // The host must be set before the password is read: without ChaveCryptINI it is the key, and
  // another host would turn the stored bytes into a different text.
  setProxyHost(ini.readString(SecaoProxy, "Servidor", proxyHost_));
  setProxyPort(ini.readString(SecaoProxy, "Porta", proxyPort_));
  setProxyUser(ini.readString(SecaoProxy, "Usuario", proxyUser_));
  // A text that is not Base64 reads as the missing key does: no password.
  const std::string chave = chaveProxy(configuracoes_.ChaveCryptINI(), proxyHost_);
  const std::string bytes = DecodeBase64(ini.readString(SecaoProxy, "Senha")).value_or(std::string());
  // Undoes GravarIni in reverse order: Base64, then StrCrypt with the same key, then Windows-1252
  // back to UTF-8.
  setProxyPass(platform::cp1252ToUtf8(StrCrypt(bytes, chave)));
  const std::string& s = configuracoes_.SessaoIni();
  if (s.empty()) return;
  ambiente_ = lerEnum(ini, s, "Ambiente", ambiente_, taHomologacao);
  salvar_ = ini.readBool(s, "SalvarWS", salvar_);
  setTimeOut(lerInt32(ini, s, "Timeout", timeOut_));
  setTimeOutPorThread(ini.readBool(s, "TimeoutPorThread", timeOutPorThread_));
  visualizar_ = ini.readBool(s, "Visualizar", visualizar_);
  ajustaAguardaConsultaRet_ = ini.readBool(s, "AjustaAguardaConsultaRet", ajustaAguardaConsultaRet_);
  aguardarConsultaRet_ = lerUInt32(ini, s, "AguardarConsultaRet", aguardarConsultaRet_);
  // The setters apply their limits to file values too: an interval of 200 is held as 1000, and 0
  // attempts as 5.
  setIntervaloTentativas(lerUInt32(ini, s, "IntervaloTentativas", intervaloTentativas_));
  setTentativas(lerInt32(ini, s, "Tentativas", tentativas_));
  setSSLType(lerEnum(ini, s, "SSLType", sslType_, LT_SSHv2));
  quebradeLinha_ = ini.readString(s, "QuebradeLinha", quebradeLinha_);
}

std::string WebServicesConf::LerParamsIniServicos() {
  const std::string nome = platform::trim(configuracoes_.Arquivos().IniServicos());
  std::error_code ec;
  // With the error_code form, a path that cannot be examined counts as no file instead of raising.
  if (nome.empty() || !std::filesystem::is_regular_file(nome, ec)) return {};
  // The shipped table is under 100 kB; a file far past any real table is refused whole rather
  // than read into memory.
  constexpr std::uintmax_t TamanhoMaximo = 64u << 20;
  const auto tamanho = std::filesystem::file_size(nome, ec);
  // The limit is 67108864 bytes, and a file of exactly that size still passes. If the size cannot
  // be had, the opening below decides.
  if (!ec && tamanho > TamanhoMaximo)
    throw EFyxoDFeException("Arquivo de serviços grande demais (" + std::to_string(tamanho) + " bytes): " + nome);
  // Binary mode leaves the line breaks untouched for LerParams to split.
  std::ifstream in(nome, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string WebServicesConf::LerParamsInterno() { return std::string(platform::resource(resourceName_)); }

void WebServicesConf::LerParams() {
  std::string bytes = LerParamsIniServicos();
  // An empty external file counts as a missing one, so the resource takes over.
  if (bytes.empty()) bytes = LerParamsInterno();
  // The table is ASCII; a single-byte file edited by hand still reads as the code page it was
  // written in.
  const std::string texto = platform::utf8OrCp1252ToUtf8(bytes);
  std::vector<std::string> linhas;
  size_t pos = 0;
  // Splits at CR LF, a lone CR or a lone LF. "a\r\n\r\nb" gives "a", "" and "b": blank lines are
  // kept, but a break at the very end adds no empty line.
  while (pos < texto.size()) {
    size_t fim = texto.find_first_of("\r\n", pos);
    if (fim == std::string::npos) fim = texto.size();
    linhas.push_back(texto.substr(pos, fim - pos));
    pos = fim;
    if (pos < texto.size() && texto[pos] == '\r') ++pos;
    if (pos < texto.size() && texto[pos] == '\n') ++pos;
  }
  // Replaced last, so an exception while reading or splitting leaves the previous lines in place.
  params_ = std::move(linhas);
}

}  // namespace fiscal
