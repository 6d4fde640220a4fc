/*
 * Moves the fiscal settings between the record, the ini file and typed values through one table
 * that ties each section and key to a member of the record. Reading, writing and definirControle
 * all walk that table, so an ordinary new setting needs a member and a row. The e-mail message is
 * the exception: it has several lines, is kept as hexadecimal and is handled apart in each of the
 * three. Defaults are layered, with the record's initial values first, then the window's, then
 * whatever the file holds. Writing does not check the numeric texts, so numeroRecusado has to be
 * called beforehand.
 */
#include "frontend/config/configuracao_fiscal.h"

#include <array>

#include "fiscal/component/settings/arquivos_conf.h"
#include "frontend/dados/pastas_fiscais.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cstdint>
#include <stdexcept>

namespace frontend {

namespace {

// One file key: where it lives in the record and how it is written. The table's order is the
// file's order.
struct Chave {
  const char* secao;
  const char* nome;
  // Tells which of the three member pointers below is set. The other two stay null, so code must
  // switch on it before dereferencing one.
  enum Tipo { Texto, Inteiro, Booleano } tipo;
  std::string ConfiguracaoFiscal::*texto = nullptr;
  int ConfiguracaoFiscal::*inteiro = nullptr;
  bool ConfiguracaoFiscal::*booleano = nullptr;
};

Chave T(const char* s, const char* n, std::string ConfiguracaoFiscal::*m) { return {s, n, Chave::Texto, m}; }
// Values go in by position: the nullptr fills the text slot so that the member lands in the
// integer one. Reordering the fields of Chave would break these helpers.
Chave I(const char* s, const char* n, int ConfiguracaoFiscal::*m) {
  return {s, n, Chave::Inteiro, nullptr, m};
}
Chave B(const char* s, const char* n, bool ConfiguracaoFiscal::*m) {
  return {s, n, Chave::Booleano, nullptr, nullptr, m};
}

using C = ConfiguracaoFiscal;

// Built once, on the first call, and shared afterwards. Row order decides the order of keys in the
// written file, and the DANFE "Tipo" row also marks the point where the message is written.
const std::vector<Chave>& chaves() {
  static const std::vector<Chave> tabela = {
      I("Certificado", "SSLLib", &C::SSLLib),
      I("Certificado", "CryptLib", &C::CryptLib),
      I("Certificado", "HttpLib", &C::HttpLib),
      I("Certificado", "XmlSignLib", &C::XmlSignLib),
      T("Certificado", "Caminho", &C::Caminho),
      T("Certificado", "Senha", &C::Senha),
      T("Certificado", "NumSerie", &C::NumSerie),
      T("Certificado", "ArquivoCAServidor", &C::ArquivoCAServidor),
      B("Geral", "AtualizarXML", &C::AtualizarXML),
      B("Geral", "ExibirErroSchema", &C::ExibirErroSchema),
      T("Geral", "FormatoAlerta", &C::FormatoAlerta),
      I("Geral", "FormaEmissao", &C::FormaEmissao),
      I("Geral", "ModeloDF", &C::ModeloDF),
      I("Geral", "VersaoDF", &C::VersaoDF),
      T("Geral", "IdToken", &C::IdToken),
      T("Geral", "Token", &C::Token),
      B("Geral", "Salvar", &C::Salvar),
      B("Geral", "RetirarAcentos", &C::RetirarAcentos),
      T("Geral", "PathSalvar", &C::PathSalvar),
      T("Geral", "PathSchemas", &C::PathSchemas),
      T("WebService", "UF", &C::UF),
      I("WebService", "Ambiente", &C::Ambiente),
      B("WebService", "Visualizar", &C::Visualizar),
      B("WebService", "SalvarSOAP", &C::SalvarSOAP),
      B("WebService", "AjustarAut", &C::AjustarAut),
      T("WebService", "Aguardar", &C::Aguardar),
      T("WebService", "Tentativas", &C::Tentativas),
      T("WebService", "Intervalo", &C::Intervalo),
      I("WebService", "TimeOut", &C::TimeOut),
      I("WebService", "SSLType", &C::SSLType),
      T("Proxy", "Host", &C::ProxyHost),
      T("Proxy", "Porta", &C::ProxyPorta),
      T("Proxy", "User", &C::ProxyUser),
      T("Proxy", "Pass", &C::ProxyPass),
      B("Arquivos", "Salvar", &C::ArqSalvar),
      B("Arquivos", "PastaMensal", &C::PastaMensal),
      B("Arquivos", "AddLiteral", &C::AddLiteral),
      B("Arquivos", "EmissaoPathNFe", &C::EmissaoPathNFe),
      B("Arquivos", "SalvarPathEvento", &C::SalvarPathEvento),
      B("Arquivos", "SepararPorCNPJ", &C::SepararPorCNPJ),
      B("Arquivos", "SepararPorModelo", &C::SepararPorModelo),
      T("Arquivos", "PathNFe", &C::PathNFe),
      T("Arquivos", "PathCan", &C::PathCan),
      T("Arquivos", "PathInu", &C::PathInu),
      T("Arquivos", "PathDPEC", &C::PathDPEC),
      T("Arquivos", "PathCCe", &C::PathCCe),
      T("Arquivos", "PathEvento", &C::PathEvento),
      T("Emitente", "CNPJ", &C::EmitCNPJ),
      T("Emitente", "IE", &C::EmitIE),
      T("Emitente", "RazaoSocial", &C::EmitRazao),
      T("Emitente", "Fantasia", &C::EmitFantasia),
      T("Emitente", "Fone", &C::EmitFone),
      T("Emitente", "CEP", &C::EmitCEP),
      T("Emitente", "Logradouro", &C::EmitLogradouro),
      T("Emitente", "Numero", &C::EmitNumero),
      T("Emitente", "Complemento", &C::EmitComp),
      T("Emitente", "Bairro", &C::EmitBairro),
      T("Emitente", "CodCidade", &C::EmitCodCidade),
      T("Emitente", "Cidade", &C::EmitCidade),
      T("Emitente", "UF", &C::EmitUF),
      T("Email", "Host", &C::SmtpHost),
      T("Email", "Port", &C::SmtpPort),
      T("Email", "User", &C::SmtpUser),
      T("Email", "Pass", &C::SmtpPass),
      T("Email", "Assunto", &C::EmailAssunto),
      B("Email", "SSL", &C::EmailSSL),
      // Email.Mensagem follows, written apart (a byte stream).
      I("DANFE", "Tipo", &C::TipoDanfe),
      T("DANFE", "LogoMarca", &C::LogoMarca),
  };
  return tabela;
}

// Returns -1 for a character that is not a hexadecimal digit, which mensagemDeHex takes as a
// reason to drop the whole message.
int digitoHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void escreverChave(platform::IniFile& ini, const Chave& k, const ConfiguracaoFiscal& cfg) {
  switch (k.tipo) {
    case Chave::Texto: ini.writeString(k.secao, k.nome, cfg.*k.texto); break;
    case Chave::Inteiro: ini.writeInteger(k.secao, k.nome, cfg.*k.inteiro); break;
    case Chave::Booleano: ini.writeBool(k.secao, k.nome, cfg.*k.booleano); break;
  }
}

}  // namespace

std::filesystem::path arquivoConfiguracaoFiscal() { return pastas::pastaDoPrograma() / "vondrel.ini"; }

// The single line "Olá" becomes the bytes 4F 6C E1 0D 0A and so "4F6CE10D0A". No lines at all give
// an empty string.
std::string mensagemParaHex(const std::vector<std::string>& linhas) {
  std::string texto;
  for (const auto& l : linhas) texto += l + "\r\n";
  const std::string bytes = platform::utf8ToCp1252(texto);
  static const char kDigitos[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // The byte must be unsigned: as a signed char, E1 would be negative and b >> 4 would index
  // before the start of the digit table.
  for (unsigned char b : bytes) {
    hex += kDigitos[b >> 4];
    hex += kDigitos[b & 0xF];
  }
  return hex;
}

std::vector<std::string> mensagemDeHex(const std::string& hex) {
  // An odd length cannot be split into pairs, so the message is given up before any decoding.
  if (hex.size() % 2 != 0) return {};
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int alto = digitoHex(hex[i]), baixo = digitoHex(hex[i + 1]);
    if (alto < 0 || baixo < 0) return {};
    // "4F" gives 4 * 16 + 15 = 79, the letter O.
    bytes += static_cast<char>(alto * 16 + baixo);
  }
  const std::string texto = platform::utf8OrCp1252ToUtf8(bytes);
  // Lines end at CR LF, a lone LF or a lone CR, as a memo reads them; a final break adds no line.
  std::vector<std::string> linhas;
  std::string linha;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\r' || c == '\n') {
      // A moved-from string has an unspecified value, so it is cleared before the next line is
      // collected in it.
      linhas.push_back(std::move(linha));
      linha.clear();
      // Skips the LF of a CR LF pair, which would otherwise end a second, empty line. "a", CR LF,
      // CR LF, "b" thus reads as three lines: "a", an empty one and "b".
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      linha += c;
    }
  }
  // Keeps a last line that has no break after it. Text from mensagemParaHex ends in CR LF, so
  // nothing is left over here and the line count survives a round trip.
  if (!linha.empty()) linhas.push_back(std::move(linha));
  return linhas;
}

ConfiguracaoFiscal lerArquivoConfiguracao(const std::filesystem::path& arquivo, JanelaFiscal janela) {
  ConfiguracaoFiscal cfg;
  cfg.FormatoAlerta = kFormatoAlertaPadrao;
  // The window's own defaults must be set before the table is read, because each read passes the
  // member's current value as the fallback. A file without "Tentativas" therefore gives "10" in
  // this window and "5" in the others.
  if (janela == JanelaFiscal::CadNFSe) {
    cfg.Tentativas = "10";
    cfg.TimeOut = 20000;
  }
  const platform::IniFile ini(arquivo, false);
  for (const Chave& k : chaves()) {
    switch (k.tipo) {
      case Chave::Texto: cfg.*k.texto = ini.readString(k.secao, k.nome, cfg.*k.texto); break;
      case Chave::Inteiro: {
        // A number past the 32-bit range reads as the default, as a number that is not one does.
        const long long n = ini.readInteger(k.secao, k.nome, cfg.*k.inteiro);
        if (n >= INT32_MIN && n <= INT32_MAX) cfg.*k.inteiro = static_cast<int>(n);
        break;
      }
      case Chave::Booleano: cfg.*k.booleano = ini.readBool(k.secao, k.nome, cfg.*k.booleano); break;
    }
  }
  cfg.EmailMsg = mensagemDeHex(ini.readString("Email", "Mensagem"));
  if (janela == JanelaFiscal::ConfigNfe) {
    // The settings window shows where its logs and schemas go when the file names no folder.
    const std::string base = pastas::pastaDoPrograma().string() + "/";
    // Tests for the key and not for an empty value, so a folder deliberately left blank stays
    // blank. Since saving writes every key, these two defaults no longer apply once the file has
    // been saved.
    if (!ini.valueExists("Geral", "PathSalvar")) cfg.PathSalvar = base + "Logs";
    // The schemas that come with the program: a folder named after a layout version that no
    // installation has would leave every note unvalidated.
    if (!ini.valueExists("Geral", "PathSchemas")) cfg.PathSchemas = fiscal::PastaSchemasDoPrograma();
  }
  return cfg;
}

void gravarArquivoConfiguracao(const std::filesystem::path& arquivo, const ConfiguracaoFiscal& cfg) {
  platform::IniFile ini(arquivo, false);
  // The mode is set before updateFile, so the passwords are not written out under wider
  // permissions first.
  ini.setFileMode(0600);
  // Rewriting the program's sections from scratch keeps their keys in the file's order; sections
  // of others stay as they are.
  for (const char* secao : {"Certificado", "Geral", "WebService", "Proxy", "Arquivos", "Emitente", "Email", "DANFE"})
    ini.eraseSection(secao);
  for (const Chave& k : chaves()) {
    // Places the message after the other Email keys and before the DANFE section. The write hangs
    // on this row: if it were renamed or removed, the message would be lost on saving, because its
    // section has already been erased.
    if (std::string_view(k.secao) == "DANFE" && std::string_view(k.nome) == "Tipo")
      ini.writeString("Email", "Mensagem", mensagemParaHex(cfg.EmailMsg));
    escreverChave(ini, k, cfg);
  }
  ini.updateFile();
}

// Checks run in a fixed order, the three waits, then the time-out, then the proxy port, and stop
// at the first refusal. The result carries the control's name along with the message.
std::optional<NumeroRecusado> numeroRecusado(const ConfiguracaoFiscal& cfg) {
  const auto recusa = [](const char* caption, const std::string& texto, const char* controle) {
    return NumeroRecusado{std::string(caption) + ": valor inválido: '" + texto + "'", controle};
  };
  // Text that is not a whole number makes the strict parser throw, which counts as refused just
  // like a value outside 0 to maximo. For the port, "65535" passes while "65536" and "-1" do not.
  const auto inteiro = [](const std::string& texto, long long maximo) {
    try {
      const long long n = platform::parseIntStrict(texto);
      return n >= 0 && n <= maximo;
    } catch (const std::exception&) {
      return false;
    }
  };
  // The texts are held by reference to cfg, so the rows are valid only while this call runs.
  const struct {
    const char* caption;
    const std::string& texto;
    const char* controle;
    long long maximo;
  } textos[] = {{"Aguardar", cfg.Aguardar, "edtAguardar", INT32_MAX},
                {"Tentativas", cfg.Tentativas, "edtTentativas", INT32_MAX},
                {"Intervalo", cfg.Intervalo, "edtIntervalo", INT32_MAX}};
  // Trimming is only for the emptiness test, so a field of blanks passes as empty, while any other
  // text goes to the parser as typed.
  for (const auto& t : textos)
    if (!platform::trim(t.texto).empty() && !inteiro(t.texto, t.maximo)) return recusa(t.caption, t.texto, t.controle);
  // Already an integer in the record, so a negative value is all that can be wrong with it.
  if (cfg.TimeOut < 0) return recusa("TimeOut", std::to_string(cfg.TimeOut), "seTimeOut");
  if (!platform::trim(cfg.ProxyPorta).empty() && !inteiro(cfg.ProxyPorta, 65535))
    return recusa("Porta", cfg.ProxyPorta, "edtProxyPorta");
  return std::nullopt;
}

// Values are validated before they are assigned, so a call that throws leaves cfg unchanged.
void definirControle(ConfiguracaoFiscal& cfg, const std::string& secao, const std::string& chave,
                     const std::string& valor) {
  const std::string s = platform::lower(secao), k = platform::lower(chave);
  if (s == "email" && k == "mensagem") {
    std::vector<std::string> linhas;
    size_t inicio = 0;
    while (true) {
      // The separator is the two typed characters backslash and n, not a line feed, hence the step
      // of 2 past each match. With a\nb the match is at 1, "a" is stored, and the search resumes
      // at 3 to store "b". A trailing separator leaves an empty last line.
      const size_t fim = valor.find("\\n", inicio);
      linhas.push_back(valor.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
      if (fim == std::string::npos) break;
      inicio = fim + 2;
    }
    // The loop stores one empty line even for empty input; dropping it makes an empty value mean a
    // message with no lines.
    if (valor.empty()) linhas.clear();
    cfg.EmailMsg = std::move(linhas);
    return;
  }
  for (const Chave& c : chaves()) {
    if (platform::lower(c.secao) != s || platform::lower(c.nome) != k) continue;
    switch (c.tipo) {
      case Chave::Texto: cfg.*c.texto = valor; return;
      case Chave::Inteiro: {
        const auto n = platform::parseInt(valor);
        // Stricter than reading the file: a number beyond 32 bits is refused here, whereas
        // lerArquivoConfiguracao falls back to the default.
        if (!n || *n < INT32_MIN || *n > INT32_MAX)
          throw std::invalid_argument(secao + "." + chave + ": '" + valor + "' is not an item index");
        cfg.*c.inteiro = static_cast<int>(*n);
        return;
      }
      case Chave::Booleano:
        // Only these two spellings are taken; "true" or an empty value throws.
        if (valor != "0" && valor != "1") throw std::invalid_argument(secao + "." + chave + ": '" + valor + "' is not 0 or 1");
        cfg.*c.booleano = valor == "1";
        return;
    }
  }
  throw std::invalid_argument("unknown settings key: " + secao + "." + chave);
}

// The match is exact and case-sensitive, unlike the keys of definirControle. An unknown name gives
// nullopt, leaving the response to the caller.
std::optional<JanelaFiscal> janelaFiscalDeNome(std::string_view nome) {
  static constexpr std::array<std::pair<std::string_view, JanelaFiscal>, 5> kNomes{{
      {"nfe", JanelaFiscal::CadNfe},
      {"nfce", JanelaFiscal::CadNFSe},
      {"vis-nfe", JanelaFiscal::VisNFe},
      {"vis-nfce", JanelaFiscal::VisNFCe},
      {"config", JanelaFiscal::ConfigNfe},
  }};
  for (const auto& [n, j] : kNomes)
    if (n == nome) return j;
  return std::nullopt;
}

}  // namespace frontend
