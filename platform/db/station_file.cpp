#include "platform/db/station_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform::db {

namespace {

// A station file holds a dozen lines; anything near this is not one.
constexpr size_t kTamanhoMaximo = 64 * 1024;

std::string lerArquivo(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    throw StationFileError("Não foi possível ler o arquivo " + path.string() + ": " + std::strerror(errno) + ".");
  struct Fecha {
    int fd;
    ~Fecha() { ::close(fd); }
  } fecha{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw StationFileError("Não foi possível ler o arquivo " + path.string() + ": " + std::strerror(errno) + ".");
  if (!S_ISREG(st.st_mode)) throw StationFileError("O arquivo " + path.string() + " não é um arquivo comum.");
  if (st.st_mode & (S_IRGRP | S_IROTH)) throw StationFileError(StationFile::msgLegivelPorOutros(path));
  // Whoever may change the file may point the till at a server of their own, which then reads the
  // person's password at the login and every sale.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) throw StationFileError(StationFile::msgAlteravelPorOutros(path));
  if (static_cast<size_t>(st.st_size) > kTamanhoMaximo)
    throw StationFileError("O arquivo " + path.string() + " é grande demais para um arquivo de conexão.");
  std::string texto;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw StationFileError("Não foi possível ler o arquivo " + path.string() + ": " + std::strerror(errno) + ".");
    if (n == 0) break;
    texto.append(buf, static_cast<size_t>(n));
    if (texto.size() > kTamanhoMaximo)
      throw StationFileError("O arquivo " + path.string() + " é grande demais para um arquivo de conexão.");
  }
  return texto;
}

bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string aparar(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && espaco(s[a])) ++a;
  while (b > a && espaco(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The line up to a '#' outside quotes, as the client's reader cuts it; empty when a quote is
// left open.
std::optional<std::string> semComentario(const std::string& linha) {
  char aspa = 0;
  bool escape = false;
  for (size_t i = 0; i < linha.size(); ++i) {
    const char c = linha[i];
    if ((c == '\'' || c == '"') && !escape) {
      if (!aspa)
        aspa = c;
      else if (aspa == c)
        aspa = 0;
    }
    if (!aspa && c == '#') return linha.substr(0, i);
    escape = aspa && c == '\\' && !escape;
  }
  if (aspa) return std::nullopt;
  return linha;
}

// The value as the client takes it: quotes around it dropped, backslash escapes read.
std::string valorDe(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char c = v[++i];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 's': out += ' '; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\\': out += '\\'; break;
        default:
          out += '\\';
          out += c;
      }
    } else {
      out += v[i];
    }
  }
  return out;
}

bool chaveValida(const std::string& k) {
  if (k.empty()) return false;
  for (char c : k)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

std::string StationFile::msgLegivelPorOutros(const fs::path& path) {
  return "O arquivo " + path.string() +
         " indica o servidor do banco de dados e pode ser lido por outros usuários; use chmod 600.";
}

std::string StationFile::msgAlteravelPorOutros(const fs::path& path) {
  return "O arquivo " + path.string() +
         " indica o servidor do banco de dados e pode ser alterado por outros usuários; use chmod 600.";
}

std::string StationFile::msgHostLocal(const fs::path& path) {
  return "O arquivo " + path.string() +
         " diz host=localhost, que conecta pelo soquete local, sem TLS; use host=127.0.0.1 ou o nome do servidor.";
}

std::string StationFile::msgHostESoquete(const fs::path& path) {
  return "O arquivo " + path.string() +
         " indica host e socket; o de uma estação indica só o host, o do computador do servidor só o socket.";
}

fs::path StationFile::sslCaPath() const {
  if (sslCa.empty()) return {};
  fs::path ca(sslCa);
  if (ca.is_relative()) ca = path.parent_path() / ca;
  return ca.lexically_normal();
}

StationFile StationFile::read(const fs::path& path) {
  StationFile f;
  f.path = fs::absolute(path);
  const std::string texto = lerArquivo(path);
  auto erro = [&](size_t linha, const std::string& motivo) {
    return StationFileError("O arquivo " + path.string() + " não pôde ser lido: linha " + std::to_string(linha) +
                            ": " + motivo + ".");
  };
  std::string grupo;
  size_t numero = 0;
  size_t inicio = 0;
  while (inicio <= texto.size()) {
    size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    const std::string bruta = texto.substr(inicio, fim - inicio);
    inicio = fim + 1;
    ++numero;
    if (fim == texto.size() && bruta.empty()) break;
    if (bruta.find('\0') != std::string::npos) throw erro(numero, "caractere nulo");
    if (!platform::isValidUtf8(bruta)) throw erro(numero, "o texto não está em UTF-8");
    std::string linha = aparar(bruta);
    if (linha.empty() || linha[0] == '#' || linha[0] == ';') continue;
    if (linha[0] == '!') throw erro(numero, "diretivas !include e !includedir não são aceitas aqui");
    if (linha[0] == '[') {
      const auto fecha = linha.find(']');
      if (fecha == std::string::npos) throw erro(numero, "grupo sem ']'");
      const auto resto = semComentario(linha.substr(fecha + 1));
      if (!resto || !aparar(*resto).empty()) throw erro(numero, "texto depois do nome do grupo");
      grupo = platform::lower(aparar(linha.substr(1, fecha - 1)));
      if (grupo.empty()) throw erro(numero, "grupo sem nome");
      continue;
    }
    const auto semCom = semComentario(linha);
    if (!semCom) throw erro(numero, "aspas sem fechamento");
    linha = aparar(*semCom);
    if (linha.empty()) continue;
    if (grupo.empty()) throw erro(numero, "opção fora de um grupo ([client])");
    const auto igual = linha.find('=');
    std::string chave = platform::lower(aparar(linha.substr(0, igual)));
    for (char& c : chave)
      if (c == '_') c = '-';
    if (!chaveValida(chave)) throw erro(numero, "não é uma opção (nome=valor)");
    const bool temValor = igual != std::string::npos;
    const std::string valor = temValor ? valorDe(aparar(linha.substr(igual + 1))) : std::string();
    auto exigeValor = [&] {
      if (!temValor || valor.empty()) throw erro(numero, chave + " sem valor");
    };
    if (grupo == "client") {
      if (chave == "host") {
        exigeValor();
        f.host = valor;
      } else if (chave == "port") {
        exigeValor();
        const auto p = platform::parseInt(valor);
        if (!p || *p < 1 || *p > 65535) throw erro(numero, "port não é um número de porta: " + valor);
        f.port = static_cast<int>(*p);
      } else if (chave == "ssl-ca") {
        exigeValor();
        f.sslCa = valor;
      } else if (chave == "socket") {
        exigeValor();
        if (!fs::path(valor).is_absolute()) throw erro(numero, "socket não é um caminho absoluto: " + valor);
        f.socket = valor;
      }
      // user and password (a file of an earlier version), ssl-verify-server-cert,
      // default-character-set and the rest: each person logs in with their own account, and the
      // connection checks the server's certificate and speaks utf8mb4 whatever they say.
    } else if (grupo == "vondrel") {
      if (chave == "database") {
        exigeValor();
        f.database = valor;
      }
      // consulta-user and consulta-password (a file of an earlier version): the free query runs
      // as the person's own account.
    }
  }
  // The server's own computer: its file names the server's socket, and no host.
  if (!f.socket.empty()) {
    if (!f.host.empty()) throw StationFileError(msgHostESoquete(path));
    return f;
  }
  if (f.host.empty())
    throw StationFileError("O arquivo " + path.string() + " não indica o servidor (host no grupo [client]).");
  // The client library takes "localhost" for its Unix socket: no TLS and no certificate, and the
  // socket may be another server's.
  if (platform::lower(f.host) == "localhost") throw StationFileError(msgHostLocal(path));
  return f;
}

}  // namespace platform::db
