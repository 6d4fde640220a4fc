/*
 * Builds the table of cheque field positions by bank and answers lookups in it. Load resets the
 * object, takes either the file on disk or the text carried here as its source, has lerTabela turn
 * the numbered sections into entries, and then makes sure that BancoPadrao names an existing
 * entry. FindPosCheque loads on first use, guarded by carregado_, which SetFileName clears to
 * force another reading. The pointers it hands out point into itens_, so a later Load invalidates
 * them.
 */
#include "fiscal/printing/posprinter/fyxo_pos_cheques.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "platform/ini_file.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fiscal::printing {

namespace {

// The text goes through the same lerTabela as a file on disk, so its section and key names must
// match the ones read there. Its BancoPadrao, 341, has a section of its own, so Load keeps it as
// the default.
constexpr std::string_view kTextoPadrao =
    "; Posições de impressão de cheques por banco, para impressoras com estação de cheques.\r\n"
    "; Seção [Cheque]: Dimensao = largura,altura do cheque em milímetros;\r\n"
    ";                 BancoPadrao = banco cujo leiaute serve aos bancos sem leiaute próprio.\r\n"
    "; Uma seção por banco, com o código do banco como nome, e as chaves:\r\n"
    ";   Nome        = nome do banco\r\n"
    ";   Valor       = X,Y do valor em algarismos\r\n"
    ";   Extenso     = X,Y do valor por extenso\r\n"
    ";   Favorecido  = X,Y do nome do favorecido\r\n"
    ";   Cidade      = X,Y da cidade\r\n"
    ";   Dia, Mes, Ano = X,Y do dia, do nome do mês e do ano com quatro dígitos\r\n"
    ";   Complemento = X,Y da observação\r\n"
    "; X e Y em milímetros, medidos a partir do canto inferior direito do cheque.\r\n"
    "\r\n"
    "[Cheque]\r\nDimensao=154,93\r\nBancoPadrao=341\r\n\r\n"
    "[001]\r\nNome=BANCO DO BRASIL\r\nValor=43,63\r\nExtenso=145,60\r\nFavorecido=165,45\r\nCidade=100,38\r\n"
    "Dia=70,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,10\r\n\r\n"
    "[033]\r\nNome=SANTANDER\r\nDimensao=165,93\r\nValor=50,65\r\nExtenso=145,58\r\nFavorecido=165,47\r\n"
    "Cidade=95,40\r\nDia=60,40\r\nMes=45,40\r\nAno=14,40\r\nComplemento=165,12\r\n\r\n"
    "[104]\r\nNome=CAIXA\r\nDimensao=165,93\r\nValor=45,68\r\nExtenso=148,60\r\nFavorecido=165,48\r\n"
    "Cidade=103,38\r\nDia=67,38\r\nMes=53,38\r\nAno=14,38\r\nComplemento=165,12\r\n\r\n"
    "[237]\r\nNome=BRADESCO\r\nDimensao=165,93\r\nValor=46,67\r\nExtenso=150,58\r\nFavorecido=165,45\r\n"
    "Cidade=105,38\r\nDia=67,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,14\r\n\r\n"
    "[341]\r\nNome=ITAU UNIBANCO\r\nDimensao=165,93\r\nValor=45,67\r\nExtenso=150,60\r\nFavorecido=165,47\r\n"
    "Cidade=95,40\r\nDia=60,40\r\nMes=50,40\r\nAno=18,40\r\nComplemento=165,10\r\n\r\n"
    "[389]\r\nNome=MERCANTIL\r\nDimensao=165,93\r\nValor=45,65\r\nExtenso=150,60\r\nFavorecido=165,45\r\n"
    "Cidade=113,38\r\nDia=56,38\r\nMes=45,38\r\nAno=13,38\r\nComplemento=165,12\r\n\r\n"
    "[399]\r\nNome=HSBC\r\nDimensao=165,93\r\nValor=45,68\r\nExtenso=145,60\r\nFavorecido=165,47\r\n"
    "Cidade=90,40\r\nDia=60,40\r\nMes=50,40\r\nAno=17,40\r\nComplemento=165,10\r\n\r\n"
    "[748]\r\nNome=SICREDI\r\nDimensao=165,93\r\nValor=45,67\r\nExtenso=155,60\r\nFavorecido=165,48\r\n"
    "Cidade=100,41\r\nDia=70,41\r\nMes=57,41\r\nAno=20,41\r\nComplemento=165,13\r\n\r\n"
    "[756]\r\nNome=SICOOB\r\nDimensao=165,93\r\nValor=43,65\r\nExtenso=145,60\r\nFavorecido=165,50\r\n"
    "Cidade=105,42\r\nDia=67,42\r\nMes=55,42\r\nAno=23,42\r\nComplemento=165,15\r\n";

// Text that is not a number and a number outside the int range both give 0, so the cast cannot
// truncate.
int inteiroOuZero(std::string_view s) {
  const auto v = platform::parseInt(s);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
  return static_cast<int>(*v);
}

// A positive bank code, or 0 for a section that is not one.
int codigoDaSecao(std::string_view nome) {
  const auto v = platform::parseInt(nome);
  return (v && *v > 0 && *v <= INT32_MAX) ? static_cast<int>(*v) : 0;
}

// Reads the table from either form of INI text (the file, or the text carried inside).
template <typename Ini>
void lerTabela(const Ini& ini, FyxoPosCheques& tabela, std::vector<FyxoPosCheque>& itens) {
  tabela.Dimensao = LerPontoCheque(ini.readString("Cheque", "Dimensao", "154,93"));
  // The fallback 0 matches no bank section, because codigoDaSecao yields positive codes for those;
  // Load then replaces it with the first bank.
  tabela.BancoPadrao = inteiroOuZero(ini.readString("Cheque", "BancoPadrao", "0"));
  for (const std::string& secao : ini.sections()) {
    const int codigo = codigoDaSecao(secao);
    // Skips [Cheque] and other sections whose name is not a positive number, while [341] becomes
    // bank 341.
    if (codigo == 0) continue;
    FyxoPosCheque c;
    c.CodBanco = codigo;
    c.Nome = ini.readString(secao, "Nome", "");
    const auto ponto = [&](const char* chave) { return LerPontoCheque(ini.readString(secao, chave, "")); };
    c.Valor = ponto("Valor");
    c.Extenso = ponto("Extenso");
    c.Favorecido = ponto("Favorecido");
    c.Cidade = ponto("Cidade");
    c.Dia = ponto("Dia");
    c.Mes = ponto("Mes");
    c.Ano = ponto("Ano");
    c.Complemento = ponto("Complemento");
    // Sections are kept in the order the reader lists them, without a check for duplicates; if two
    // names read as the same number, FindPosCheque returns the earlier one.
    itens.push_back(std::move(c));
  }
}

}  // namespace

FyxoPosPonto LerPontoCheque(std::string_view texto) {
  const auto virgula = texto.find(',');
  // "165" gives X 165 and Y 0, while "43,63" gives 43 and 63.
  if (virgula == std::string_view::npos) return {inteiroOuZero(texto), 0};
  return {inteiroOuZero(texto.substr(0, virgula)), inteiroOuZero(texto.substr(virgula + 1))};
}

std::string_view FyxoPosCheques::TextoPadrao() { return kTextoPadrao; }

// The default file is not required to exist, unlike a name given to SetFileName; Load falls back
// to the built-in table.
FyxoPosCheques::FyxoPosCheques(const std::filesystem::path& pastaPrograma)
    : fileName_(((pastaPrograma.empty() ? platform::paths::installFolder() : pastaPrograma) / "FyxoPosCheque.ini")
                    .string()) {}

void FyxoPosCheques::limpar() {
  itens_.clear();
  Dimensao = {154, 93};
  BancoPadrao = 0;
  carregado_ = false;
}

void FyxoPosCheques::Load() {
  // Resetting first means that a second Load does not append to the entries of the previous one.
  limpar();
  std::error_code ec;
  const std::filesystem::path arquivo =
      fileName_.empty() ? std::filesystem::path() : platform::paths::findAnyCase(fileName_);
  if (!arquivo.empty() && std::filesystem::exists(arquivo, ec)) {
    // A file that exists but cannot be opened is an error; it does not fall back to the built-in
    // table.
    if (!std::ifstream(arquivo)) throw std::runtime_error("Erro ao carregar Posições de Cheques");
    try {
      const platform::IniFile ini(arquivo, false);
      lerTabela(ini, *this, itens_);
    } catch (const std::exception&) {
      // The failure may come halfway through the sections, so the partial table is dropped.
      // carregado_ stays false and the next lookup tries the file again.
      limpar();
      throw std::runtime_error("Erro ao carregar Posições de Cheques");
    }
  } else {
    lerTabela(platform::IniText(kTextoPadrao), *this, itens_);
  }
  carregado_ = true;

  // A default that has a layout needs no repair, which ends the load here.
  for (const auto& c : itens_)
    if (c.CodBanco == BancoPadrao) return;
  if (!itens_.empty()) {
    BancoPadrao = itens_.front().CodBanco;
    return;
  }
  // Reached when the source had no bank section. Code 0 is given to both the default and the new
  // entry, so a lookup with useDefault still finds a layout.
  BancoPadrao = 0;
  FyxoPosCheque padrao;
  padrao.Nome = "PADRAO";
  padrao.Valor = {43, 63};
  padrao.Extenso = {145, 60};
  padrao.Favorecido = {165, 45};
  padrao.Cidade = {100, 38};
  padrao.Dia = {70, 38};
  padrao.Mes = {55, 38};
  padrao.Ano = {17, 38};
  padrao.Complemento = {165, 10};
  itens_.insert(itens_.begin(), std::move(padrao));
}

const FyxoPosCheque* FyxoPosCheques::FindPosCheque(int codBanco, bool useDefault) {
  if (!carregado_) Load();
  for (const auto& c : itens_)
    if (c.CodBanco == codBanco) return &c;
  // The second pass runs after the whole table was searched, so the bank's own layout wins over
  // the default wherever it stands.
  if (useDefault)
    for (const auto& c : itens_)
      if (c.CodBanco == BancoPadrao) return &c;
  return nullptr;
}

void FyxoPosCheques::SetFileName(const std::string& nome) {
  // Setting the same name again keeps the loaded table, even if the file's contents changed;
  // calling Load rereads it.
  if (nome == fileName_) return;
  std::error_code ec;
  // An empty name is accepted and makes Load use the built-in table.
  if (!nome.empty() && !std::filesystem::exists(platform::paths::findAnyCase(nome), ec))
    throw std::runtime_error("Arquivo: " + nome + " não encontrado");
  fileName_ = nome;
  carregado_ = false;
}

}  // namespace fiscal::printing
