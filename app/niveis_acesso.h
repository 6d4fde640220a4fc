#pragma once
// Who may open what: the one table of the windows and acts reserved to the upper access levels
// (1 full, 2 partial, 3 point of sale; a lower number is a wider access). Each window is checked
// where the window factory opens it, so every button, menu and list that opens it meets the same
// rule; each act (a backup, a cancellation at the tax authority…) at the entry of its handler.
// A level that is not a number counts as the most restricted one.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class Ui;
class WindowArgs;
struct UsuarioLogado;

namespace niveis_acesso {

// The acts that are not windows. Windows are named as the factory knows them (app/janelas.h).
namespace acao {
inline constexpr char Backup[] = "backup";                      // the main window's manual backup
// The parameters window's "esta estação": the station that makes the shop's exit backup.
inline constexpr char EstacaoBackupSaida[] = "estação do backup de saída";
inline constexpr char Excluir[] = "excluir";                    // "Excluir" of every list
// The users list's "Senha provisória": a password the user must change at the next login.
inline constexpr char SenhaProvisoria[] = "senha provisória";
inline constexpr char CancelarNFe[] = "cancelar NF-e";          // the NF-e browser's "Cancelar Nota"
inline constexpr char CartaCorrecaoNFe[] = "carta de correção NF-e";  // its "Carta de Correção"
inline constexpr char InutilizarNFe[] = "inutilizar NF-e";      // its "Inutilizar Numeração"
inline constexpr char CancelarNFCe[] = "cancelar NFC-e";        // the NFC-e browser's "Cancelar NFC-e"
inline constexpr char InutilizarNFCe[] = "inutilizar NFC-e";    // its "Inutilizar Numeração"
inline constexpr char NotasARecuperar[] = "notas a recuperar";  // its "Notas a recuperar"
inline constexpr char NovoProduto[] = "novo produto";           // the product editor on a new product
// The product editor's price and tax boxes (see camposDePrecoETributacao): read-only above the
// rule's level, and a save that changes one of them refused.
inline constexpr char PrecoTributacaoProduto[] = "preço e tributação do produto";
// The product list's "Conferir cadastros fiscais": every product's tax record read at once.
inline constexpr char ConferirCadastrosFiscais[] = "conferir cadastros fiscais";
}  // namespace acao

struct Regra {
  const char* chave;  // a window's name or an act of `acao`
  const char* nome;   // what the refusal calls it
  int nivelMaximo;    // the highest level number allowed
};
const std::vector<Regra>& regras();

// The level of a PERMISSAO value: its number, or a level above every rule's when it is not one.
int nivel(const std::string& permissao);

// "<nome>: acesso permitido somente ao nível <n>." when `permissao` may not open or run `chave`;
// nothing when it may, or when no rule names `chave`.
std::optional<std::string> recusa(const std::string& chave, const std::string& permissao);

// The check at the entry of an act: false, the refusal shown to the operator, when the logged-in
// user may not run it.
bool permitir(Ui& ui, const UsuarioLogado& usuario, const std::string& chave);

// The same check as an exception carrying the refusal, for an entry that cannot return early.
class AcessoRecusado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
void exigir(const UsuarioLogado& usuario, const std::string& chave);

// Whether a column of `produto` is one of the price and tax fields the product editor keeps for
// the partial level: the sale price, NCM, CFOP, CEST, the GTINs (cEAN, cEANTrib), the ICMS
// (origin included), IPI, PIS and COFINS columns.
bool campoDePrecoOuTributacao(const std::string& coluna);

// The window factory's rule for the logged-in user (see WindowFactory::definirRegra). The product
// editor opened on a new product (idproduto 0 or less) is the act "Novo" of the products.
std::function<std::optional<std::string>(const std::string& janela, const WindowArgs& args)> regraDasJanelas(
    const UsuarioLogado& usuario);

}  // namespace niveis_acesso
