/*
 * Works out the folders the settings point to and composes, level by level, the folder a document
 * is saved in. The getters apply a default to an empty value and store the result, so reading a
 * setting can change the object. GetPath is the centre: the download functions prepare a base
 * folder and a literal for it, and the event variant adds one more level to its result. Assign,
 * GravarIni and LerIni carry the same state between objects and the INI file, and keep the rule
 * that separation by day implies separation by month.
 */
#include "fiscal/component/settings/arquivos_conf.h"

#include <filesystem>
#include <system_error>

#include "fiscal/component/settings/configuracoes.h"
#include "fiscal/component/settings/ini_conf.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Matches generic_string(), which gives forward slashes on every platform.
constexpr char Delimitador = '/';

// An empty folder stays empty instead of turning into "/", the root. " /dados " becomes "/dados/".
std::string comDelimitador(const std::string& pasta) {
  std::string t = platform::trim(pasta);
  if (!t.empty() && t.back() != Delimitador) t += Delimitador;
  return t;
}

// Adds the delimiter only where it is missing and leaves none after the new level: "/docs/" plus
// "123" gives "/docs/123", and adding "2024" then gives "/docs/123/2024".
void acrescentar(std::string& pasta, const std::string& nivel) {
  if (pasta.empty() || pasta.back() != Delimitador) pasta += Delimitador;
  pasta += nivel;
}

// The install folder with its delimiter: the application folder of the settings' defaults.
std::string pastaAplicacao() { return comDelimitador(platform::paths::installFolder().generic_string()); }

// Keeps ASCII letters and digits only, so spaces, punctuation and the bytes of accented letters
// drop out: "Loja 1 & Cia" becomes "Loja1Cia".
std::string somenteLetrasEDigitos(const std::string& texto) {
  std::string saida;
  for (char c : texto)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) saida += c;
  return saida;
}

std::string doisDigitos(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Pads with zeros on the left, 987 to "0987"; a longer number passes through uncut.
std::string quatroDigitos(int n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}

// A folder that cannot be created is not an error here: the file written into it reports it.
void criarPasta(const std::string& pasta) {
  // Reached when there is no owner to supply a default, no base folder was given and no level was
  // added.
  if (pasta.empty()) throw EFyxoException("Não foi possível criar a pasta: nome vazio");
  std::error_code ec;
  // The overload with an error code reports a failure through ec, which is dropped here, instead
  // of throwing.
  std::filesystem::create_directories(pasta, ec);
}

}  // namespace

// The default is returned as it is, so subpasta must already end with the delimiter. Being const,
// this also serves Assign, which may not change its source.
std::string ArquivosConf::pastaPadrao(const std::string& campo, const char* subpasta) const {
  if (campo.empty() && configuracoes_.Owner()) return pastaAplicacao() + subpasta;
  return comDelimitador(campo);
}

// This is a file's path, so it gets no trimming and no closing delimiter.
std::string ArquivosConf::iniServicosPadrao() const {
  if (iniServicos_.empty() && configuracoes_.Owner())
    return pastaAplicacao() + configuracoes_.WebServices().ResourceName() + ".ini";
  return iniServicos_;
}

// The default is stored on the first read and counts from then on as a set value. The reference is
// to the member, so a later set or read can change what the caller sees through it.
const std::string& ArquivosConf::PathSalvar() {
  pathSalvar_ = pastaPadrao(pathSalvar_, "Docs/");
  return pathSalvar_;
}

const std::string& ArquivosConf::PathSchemas() {
  pathSchemas_ = pastaPadrao(pathSchemas_, "Schemas/");
  return pathSchemas_;
}

std::string PastaSchemasDoPrograma() {
  std::filesystem::path dados = platform::paths::programDataFolder();
  // Without a data folder, the place an installation keeps it (<prefix>/share/vondrel beside
  // <prefix>/bin): the schema search then names the folder the program looked for.
  if (dados.empty()) dados = (platform::paths::executableFolder() / ".." / "share" / "vondrel").lexically_normal();
  // Returned without a closing delimiter; PastaSchemasEfetiva adds it.
  return (dados / "schemas" / "nfe").generic_string();
}

std::string ArquivosConf::PastaSchemasEfetiva() {
  const std::string& pasta = PathSchemas();
  // PathSchemas() has already stored the default, so an empty setting can no longer be recognised;
  // comparing with the default does that instead. A folder set explicitly to that same path is
  // therefore treated as not set.
  if (!configuracoes_.Owner() || pasta != pastaPadrao({}, "Schemas/")) return pasta;
  std::error_code ec;
  // One .xsd file directly in the folder is enough. A missing or unreadable folder sets ec and
  // ends the loop, which leads to the bundled schemas.
  for (std::filesystem::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
    if (platform::equalsIgnoreCase(it->path().extension().string(), ".xsd")) return pasta;
  return comDelimitador(PastaSchemasDoPrograma());
}

const std::string& ArquivosConf::IniServicos() {
  iniServicos_ = iniServicosPadrao();
  return iniServicos_;
}

// Day without month must not occur, because GetPath writes the day level only inside the month
// level.
void ArquivosConf::setSepararPorMes(bool valor) {
  separarPorMes_ = valor;
  if (!valor) separarPorDia_ = false;
}

void ArquivosConf::setSepararPorDia(bool valor) {
  separarPorDia_ = valor;
  if (valor) separarPorMes_ = true;
}

// Levels are appended in the order of ordenacaoPath_, and the folder is created once, after the
// last of them. An empty APath also makes PathSalvar store its default.
std::string ArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral,
                                  const std::string& CNPJ, const std::string& IE,
                                  const platform::DateTime& Data, const std::string& ModeloDescr) {
  std::string pasta = APath.empty() ? PathSalvar() : APath;

  // Fills the order from the switches only while the list is empty. The result is kept, so later
  // calls take their levels from the list. Year, month and day share one entry, and their switches
  // are read again on each call.
  if (ordenacaoPath_.Count() == 0) {
    if (separarPorCNPJ_) ordenacaoPath_.Add(opCNPJ);
    if (separarPorIE_) ordenacaoPath_.Add(opIE);
    if (separarPorModelo_) ordenacaoPath_.Add(opModelo);
    if (separarPorAno_ || separarPorMes_ || separarPorDia_) ordenacaoPath_.Add(opData);
    if (adicionarLiteral_) ordenacaoPath_.Add(opLiteral);
  }

  for (const auto& item : ordenacaoPath_) {
    switch (item.Item) {
      case opCNPJ: {
        std::string digitos = platform::onlyDigits(CNPJ);
        // Without a certificate source there is no certificate CNPJ to ask for: the level is left
        // out. A configured certificate that fails to load still reports why.
        if (digitos.empty() && configuracoes_.Owner() && configuracoes_.Certificados().TemFonteCertificado())
          digitos = platform::onlyDigits(configuracoes_.SSL()->CertCNPJ());
        // Without digits the level is left out, so no empty level enters the path.
        if (!digitos.empty()) acrescentar(pasta, digitos);
        break;
      }
      // A registration without digits, such as "ISENTO", adds no level.
      case opIE: {
        const std::string digitos = platform::onlyDigits(IE);
        if (!digitos.empty()) acrescentar(pasta, digitos);
        break;
      }
      case opModelo: {
        std::string modelo = ModeloDescr;
        if (modelo.empty() && configuracoes_.Owner()) modelo = configuracoes_.Owner()->GetNomeModeloDFe();
        acrescentar(pasta, modelo);
        break;
      }
      case opData: {
        const platform::DateTime d = Data.isNull() ? configuracoes_.Clock().now() : Data;
        const std::string ano = quatroDigitos(d.date.year);
        const std::string mes = doisDigitos(d.date.month);
        if (separarPorAno_) acrescentar(pasta, ano);
        if (separarPorMes_) {
          // For 5 March 2024, year and month give "2024/03", while month alone gives "202403",
          // which keeps the same month of different years apart. With day on, "05" follows as a
          // further level.
          acrescentar(pasta, separarPorAno_ ? mes : ano + mes);
          if (separarPorDia_) acrescentar(pasta, doisDigitos(d.date.day));
        }
        break;
      }
      // Skipped when the path already ends in this text, so a base folder ending in the literal
      // does not get it twice. The comparison is on plain characters, not on whole levels.
      case opLiteral:
        if (!ALiteral.empty() &&
            !(pasta.size() >= ALiteral.size() && pasta.compare(pasta.size() - ALiteral.size(), ALiteral.size(), ALiteral) == 0))
          acrescentar(pasta, ALiteral);
        break;
      case opNenhum:
        break;
    }
  }

  criarPasta(pasta);
  return pasta;
}

// GetPath created only the parent folder, so the added level needs a creation of its own. With the
// literal switched off, the folder comes back unchanged.
std::string ArquivosConf::comNivelEvento(std::string pasta, TpcnTpEvento tipoEvento) {
  if (adicionarLiteral_) {
    acrescentar(pasta, TpEventoToDescStr(tipoEvento));
    criarPasta(pasta);
  }
  return pasta;
}

std::string ArquivosConf::baseDownload(const std::string& xNome) {
  // The download folder is fixed here on first use; a later change to PathSalvar no longer moves
  // it.
  if (downloadDFe_.PathDownload.empty()) downloadDFe_.PathDownload = PathSalvar();
  std::string base = downloadDFe_.PathDownload;
  if (downloadDFe_.SepararPorNome && !xNome.empty()) acrescentar(base, somenteLetrasEDigitos(xNome));
  return base;
}

std::string ArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ,
                                          const std::string& IE, const platform::DateTime& Data) {
  // "Down" is only the literal, so it shows up in the path only when the order includes the
  // literal level.
  return GetPath(baseDownload(xNome), "Down", CNPJ, IE, Data);
}

std::string ArquivosConf::GetPathDownloadEvento(TpcnTpEvento tipoEvento, const std::string& xNome,
                                                const std::string& CNPJ, const std::string& IE,
                                                const platform::DateTime& Data) {
  // With the literal level in use, the event type's description becomes a folder below "Evento".
  return comNivelEvento(GetPath(baseDownload(xNome), "Evento", CNPJ, IE, Data), tipoEvento);
}

void ArquivosConf::Assign(const ArquivosConf& de) {
  // The other group's folders as it reads them, defaults applied.
  pathSalvar_ = de.pastaPadrao(de.pathSalvar_, "Docs/");
  pathSchemas_ = de.pastaPadrao(de.pathSchemas_, "Schemas/");
  iniServicos_ = de.iniServicosPadrao();
  salvar_ = de.salvar_;
  adicionarLiteral_ = de.adicionarLiteral_;
  separarPorCNPJ_ = de.separarPorCNPJ_;
  separarPorIE_ = de.separarPorIE_;
  separarPorModelo_ = de.separarPorModelo_;
  separarPorAno_ = de.separarPorAno_;
  setSepararPorMes(de.separarPorMes_);
  setSepararPorDia(de.separarPorDia_);
  downloadDFe_.Assign(de.downloadDFe_);
  // Cleared first, so the source's levels replace the present ones instead of following them.
  ordenacaoPath_.Clear();
  for (const auto& item : de.ordenacaoPath_) ordenacaoPath_.Add().Assign(item);
}

// An empty section name means nothing is written. The three paths go through their getters, so the
// file receives the defaults in place of empty values, and this object keeps them too.
void ArquivosConf::GravarIni(platform::IniFile& ini) {
  const std::string& s = configuracoes_.SessaoIni();
  if (s.empty()) return;
  ini.writeString(s, "PathSalvar", PathSalvar());
  ini.writeString(s, "PathSchemas", PathSchemas());
  ini.writeString(s, "IniServicos", IniServicos());
  ini.writeBool(s, "SalvarArq", salvar_);
  ini.writeBool(s, "AdicionarLiteral", adicionarLiteral_);
  ini.writeBool(s, "SepararPorCNPJ", separarPorCNPJ_);
  ini.writeBool(s, "SepararPorIE", separarPorIE_);
  ini.writeBool(s, "SepararPorModelo", separarPorModelo_);
  ini.writeBool(s, "SepararPorAno", separarPorAno_);
  ini.writeBool(s, "SepararPorMes", separarPorMes_);
  ini.writeBool(s, "SepararPorDia", separarPorDia_);
  ini.writeString(s, "Download.PathDownload", downloadDFe_.PathDownload);
  ini.writeBool(s, "Download.SepararPorNome", downloadDFe_.SepararPorNome);
}

// Each current value serves as the default of its read, so a key absent from the file leaves the
// setting as it was.
void ArquivosConf::LerIni(platform::IniFile& ini) {
  const std::string& s = configuracoes_.SessaoIni();
  if (s.empty()) return;
  pathSalvar_ = ini.readString(s, "PathSalvar", PathSalvar());
  pathSchemas_ = ini.readString(s, "PathSchemas", PathSchemas());
  iniServicos_ = ini.readString(s, "IniServicos", IniServicos());
  salvar_ = ini.readBool(s, "SalvarArq", salvar_);
  adicionarLiteral_ = ini.readBool(s, "AdicionarLiteral", adicionarLiteral_);
  separarPorCNPJ_ = ini.readBool(s, "SepararPorCNPJ", separarPorCNPJ_);
  separarPorIE_ = ini.readBool(s, "SepararPorIE", separarPorIE_);
  separarPorModelo_ = ini.readBool(s, "SepararPorModelo", separarPorModelo_);
  setSepararPorAno(ini.readBool(s, "SepararPorAno", separarPorAno_));
  setSepararPorMes(ini.readBool(s, "SepararPorMes", separarPorMes_));
  // Read after the month, so the day has the last word: a file with month 0 and day 1 ends with
  // both on. If the day's key is absent, month 0 has already turned the day off and it stays off.
  setSepararPorDia(ini.readBool(s, "SepararPorDia", separarPorDia_));
  downloadDFe_.PathDownload = ini.readString(s, "Download.PathDownload", downloadDFe_.PathDownload);
  downloadDFe_.SepararPorNome = ini.readBool(s, "Download.SepararPorNome", downloadDFe_.SepararPorNome);
}

}  // namespace fiscal
