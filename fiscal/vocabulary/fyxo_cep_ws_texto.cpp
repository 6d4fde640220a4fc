// Providers whose services answer in plain text: BuscarCEP (name=value pairs), CEP Livre (CSV)
// and ByJG ("|"-separated parts). A reply that is not in the expected form gives no address.

#include <map>
#include <vector>

#include "fiscal/vocabulary/fyxo_cep.h"
#include "fiscal/vocabulary/fyxo_cep_exception.h"
#include "fiscal/vocabulary/fyxo_cep_ws.h"
#include "platform/text.h"

namespace fiscal {

namespace {

// Splits at every separator and keeps empty pieces: "a||b" gives "a", "" and "b". The result has
// at least one piece, even for an empty text, and callers rely on that when they take element 0
// without a test.
std::vector<std::string> separar(std::string_view texto, char separador) {
  std::vector<std::string> out;
  size_t inicio = 0;
  while (true) {
    const size_t fim = texto.find(separador, inicio);
    out.emplace_back(texto.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
    if (fim == std::string_view::npos) break;
    inicio = fim + 1;
  }
  return out;
}

// A piece beyond the end reads as "", so a reply with fewer parts leaves the later address fields
// blank instead of indexing out of range.
std::string pedaco(const std::vector<std::string>& partes, size_t i) {
  return i < partes.size() ? platform::trim(partes[i]) : std::string();
}

// ---- BuscarCEP: "&cep=...&uf=...&resultado=1&..." one record per "&cep=" ----

std::vector<std::map<std::string, std::string>> registrosBuscarCEP(std::string texto) {
  // The scan below looks for "&cep=", so a reply that opens directly with "cep=" needs the "&" or
  // its first record would be missed.
  if (texto.rfind("cep=", 0) == 0) texto.insert(0, "&");
  std::vector<std::map<std::string, std::string>> out;
  for (size_t p = texto.find("&cep="); p != std::string::npos;) {
    const size_t proximo = texto.find("&cep=", p + 1);
    // Takes the record without its leading "&" and up to the next one. In "&cep=1&uf=SP&cep=2" the
    // second record starts at 12, so the first is 11 characters from 1: "cep=1&uf=SP".
    const std::string registro = texto.substr(p + 1, proximo == std::string::npos ? std::string::npos : proximo - p - 1);
    std::map<std::string, std::string> pares;
    for (const auto& par : separar(registro, '&')) {
      const size_t igual = par.find('=');
      // Only the first "=" splits, so a value may itself contain one. A piece without "=" is
      // skipped, and a repeated name keeps its last value.
      if (igual != std::string::npos) pares[par.substr(0, igual)] = par.substr(igual + 1);
    }
    out.push_back(std::move(pares));
    p = proximo;
  }
  return out;
}

// ---- CEP Livre: quoted CSV, records on lines or run together as ...""... ----

std::vector<std::string> registrosCSV(std::string_view texto) {
  std::vector<std::string> out;
  for (const auto& linha : separar(texto, '\n')) {
    std::string_view l = linha;
    // With CRLF line ends the "\r" would follow the closing quote, which semAspas would then not
    // find at the end of the field.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // Two quotes meeting between two records; an empty field ("" next to a comma) is no boundary.
    size_t inicio = 0;
    // In "a","b""c","d" the pair is at 6, between b and c. The record ends with the first quote of
    // the pair and the next record starts with the second, giving "a","b" and "c","d".
    for (size_t p = l.find("\"\""); p != std::string_view::npos; p = l.find("\"\"", p + 2)) {
      // A pair at either end of the line is an empty field too. Those two position tests come
      // before the character look-ups beside them and keep the indexes inside the line.
      const bool campoVazio = p == 0 || l[p - 1] == ',' || p + 2 >= l.size() || l[p + 2] == ',';
      if (campoVazio) continue;
      out.emplace_back(l.substr(inicio, p + 1 - inicio));
      inicio = p + 1;
    }
    // What follows the last boundary is a record as well. A blank line yields an empty one, which
    // ProcessaResposta drops for having too few fields.
    out.emplace_back(l.substr(inicio));
  }
  return out;
}

// Removes at most one quote from each end and trims afterwards, so blanks inside the quotes go
// too. The second emptiness test covers a field that was a single quote.
std::string semAspas(std::string campo) {
  if (!campo.empty() && campo.front() == '"') campo.erase(0, 1);
  if (!campo.empty() && campo.back() == '"') campo.pop_back();
  return platform::trim(campo);
}

// ---- ByJG: "Rua Fulano de Tal - até 100" gives type, street and complement ----

void logradouroByJG(std::string_view texto, FyxoCEPEndereco& e) {
  const std::string p = platform::trim(texto);
  const std::string tipo = separar(p, ' ')[0];
  const auto trechos = separar(p, '-');
  const std::string rua = trechos[0];
  e.Tipo_Logradouro = platform::trim(tipo);
  // The street is what follows the first word, up to the first hyphen: "Rua Fulano de Tal "
  // without "Rua" gives "Fulano de Tal". A one-word text has only a type, and the size test also
  // keeps substr from throwing when a hyphen inside the first word makes `rua` shorter than
  // `tipo`.
  e.Logradouro = platform::trim(rua.size() > tipo.size() ? rua.substr(tipo.size()) : std::string());
  e.Complemento = pedaco(trechos, 1);
}

}  // namespace

// ---- BuscarCEP ----

FyxoWSBuscarCEP::FyxoWSBuscarCEP(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsBuscarCep, "http://www.buscarcep.com.br", "/") {}

void FyxoWSBuscarCEP::BuscarPorCEP(const std::string& ACEP) {
  TestarChave();
  fOwner.HTTPGet(URL() + "?cep=" + ACEP + "&formato=string&chave=" + Par(fOwner.ChaveAcesso));
  ProcessaResposta();
}

void FyxoWSBuscarCEP::BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                                          const std::string& ALogradouro, const std::string& AUF,
                                          const std::string& ABairro) {
  TestarChave();
  const std::string cidade = Par(AMunicipio);
  const std::string rua = Par(ALogradouro);
  const std::string uf = Par(AUF);
  // City, street and state are required. They are tested in encoded form, the form that goes into
  // the address, and before anything is sent.
  if (cidade.empty() || rua.empty() || uf.empty()) FaltaLogradouro();
  std::string url = URL() + "?logradouro=" + rua + "&cidade=" + cidade + "&uf=" + uf;
  // Type and neighbourhood are optional: each joins the query only when its encoded value is not
  // empty.
  if (const std::string tipo = Par(ATipo_Logradouro); !tipo.empty()) url += "&tipo_logradouro=" + tipo;
  if (const std::string bairro = Par(ABairro); !bairro.empty()) url += "&bairro=" + bairro;
  url += "&formato=string";
  url += "&chave=" + Par(fOwner.ChaveAcesso);
  fOwner.HTTPGet(url);
  ProcessaResposta();
}

void FyxoWSBuscarCEP::ProcessaResposta() {
  for (auto& r : registrosBuscarCEP(Resposta())) {
    // Looking up a missing name with [] adds it as "", which is why `r` is not const. A record
    // without "resultado" is therefore skipped, and other missing names just leave their field
    // blank.
    if (r["resultado"] != "1") continue;
    FyxoCEPEndereco e;
    e.CEP = r["cep"];
    e.Tipo_Logradouro = r["tipo_logradouro"];
    e.Logradouro = r["logradouro"];
    e.Complemento = r["complemento"];
    e.Bairro = r["bairro"];
    e.Municipio = r["cidade"];
    e.UF = r["uf"];
    e.IBGE_Municipio = r["ibge_municipio_verificador"];
    Adicionar(e);
  }
  BuscaEfetuada();
}

// ---- CEP Livre ----

FyxoWSCEPLivre::FyxoWSCEPLivre(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsCepLivre, "http://ceplivre.com.br", "/consultar/") {}

void FyxoWSCEPLivre::BuscarPorCEP(const std::string& ACEP) {
  TestarChave();
  // The service's path takes the hyphenated form: "12345678" becomes "12345-678". The size test
  // avoids substr throwing on a text shorter than five characters.
  const std::string cep = ACEP.substr(0, 5) + "-" + (ACEP.size() > 5 ? ACEP.substr(5, 3) : std::string());
  fOwner.HTTPGet(URL() + "cep/" + Par(fOwner.ChaveAcesso) + "/" + cep + "/csv");
  ProcessaResposta();
}

// Only the street goes into this request; city, type, state and neighbourhood are ignored.
void FyxoWSCEPLivre::BuscarPorLogradouro(const std::string&, const std::string&, const std::string& ALogradouro,
                                         const std::string&, const std::string&) {
  TestarChave();
  const std::string rua = Par(ALogradouro);
  if (rua.empty()) FaltaLogradouro();
  fOwner.HTTPGet(URL() + "logradouro/" + Par(fOwner.ChaveAcesso) + "/" + rua + "/csv");
  ProcessaResposta();
}

void FyxoWSCEPLivre::ProcessaResposta() {
  for (const auto& registro : registrosCSV(Resposta())) {
    std::vector<std::string> campos;
    for (auto& c : separar(registro, ',')) campos.push_back(semAspas(c));
    // Index 8 is the highest one read below, so nine fields are the minimum.
    if (campos.size() < 9) continue;
    // Both tests are needed: "12345-678" has eight digits but nine characters, and "1234567a" has
    // eight characters but seven digits. Heading or message lines fall out here as well.
    if (campos[8].size() != 8 || platform::onlyDigits(campos[8]).size() != 8) continue;
    FyxoCEPEndereco e;
    e.Tipo_Logradouro = campos[0];
    e.Logradouro = campos[2];
    e.Bairro = campos[3];
    e.Municipio = campos[4];
    e.UF = campos[5];
    e.IBGE_Municipio = campos[7];
    e.CEP = campos[8];
    Adicionar(e);
  }
  BuscaEfetuada();
}

// ---- ByJG ----

FyxoWSByJG::FyxoWSByJG(FyxoCEP& AOwner)
    : FyxoCEPWSServico(AOwner, wsByJG, "http://www.byjg.com.br", "/site/webservice.php/ws/cep") {}

// Starts with "&", so it has to follow a query that already has a parameter.
std::string FyxoWSByJG::Credenciais() const {
  return "&usuario=" + Par(fOwner.Usuario) + "&senha=" + Par(fOwner.Senha);
}

void FyxoWSByJG::BuscarPorCEP(const std::string& ACEP) {
  TestarUsuario();
  // The reply is not read for a CEP: the one searched is kept to recognise the "não encontrado"
  // message and to fill the address.
  FCepBusca = ACEP;
  fOwner.HTTPGet(URL() + "?httpmethod=obterlogradouroauth&cep=" + ACEP + Credenciais());

  const auto partes = separar(Resposta(), '|');
  const std::string segunda = partes.size() > 1 ? platform::upper(platform::trim(partes[1])) : std::string();
  // The second part holds either the address or one of two messages. Both sides of each comparison
  // are put in upper case, so a difference in letter case does not turn a message into an address.
  const bool nada = partes.size() < 2 || segunda == platform::upper("Cep " + FCepBusca + " não encontrado") ||
                    segunda == platform::upper("CEP não está no formato 00000-000 ou 00000000");
  if (!nada) {
    const auto pedacos = separar(platform::replaceAll(partes[1], "'", ""), ',');
    FyxoCEPEndereco e;
    logradouroByJG(pedacos[0], e);
    e.Bairro = pedaco(pedacos, 1);
    e.Municipio = pedaco(pedacos, 2);
    e.UF = pedaco(pedacos, 3);
    e.IBGE_Municipio = pedaco(pedacos, 4);
    e.CEP = platform::trim(FCepBusca);
    Adicionar(e);
  }
  BuscaEfetuada();
}

void FyxoWSByJG::BuscarPorLogradouro(const std::string& AMunicipio, const std::string& ATipo_Logradouro,
                                     const std::string& ALogradouro, const std::string& AUF, const std::string&) {
  TestarUsuario();
  const std::string cidade = Par(AMunicipio);
  // Type and street travel as one parameter, joined before encoding so that the space between them
  // is encoded too.
  const std::string rua = Par(ATipo_Logradouro + " " + ALogradouro);
  const std::string uf = Par(AUF);
  if (cidade.empty() || rua.empty() || uf.empty()) FaltaLogradouro();
  fOwner.HTTPGet(URL() + "?httpmethod=obterCEPAuth&logradouro=" + rua + "&localidade=" + cidade + "&UF=" + uf +
                 Credenciais());

  const auto partes = separar(Resposta(), '|');
  if (pedaco(partes, 2) != "Logradouro não encontrado") {
    const auto total = platform::parseInt(pedaco(partes, 1)).value_or(0);
    // Part 1 is the announced number of records, and they start at part 2: a total of 2 reads
    // parts 2 and 3. A count that is not a number becomes 0, and a reply with fewer parts than
    // announced ends the loop early.
    for (size_t i = 2; i < partes.size() && static_cast<int64_t>(i - 2) < total; ++i) {
      const auto pedacos = separar(partes[i], ',');
      const std::string cep = pedaco(pedacos, 0);
      // A CEP of eight zeros ends the list, whatever the count says.
      if (cep == "00000000") break;
      FyxoCEPEndereco e;
      e.CEP = cep;
      // The CEP comes first in these records, so each address field sits one place further than in
      // the reply to BuscarPorCEP.
      logradouroByJG(pedaco(pedacos, 1), e);
      e.Bairro = pedaco(pedacos, 2);
      e.Municipio = pedaco(pedacos, 3);
      e.UF = pedaco(pedacos, 4);
      e.IBGE_Municipio = pedaco(pedacos, 5);
      Adicionar(e);
    }
  }
  BuscaEfetuada();
}

}  // namespace fiscal
