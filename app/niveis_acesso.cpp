#include "app/niveis_acesso.h"

#include <climits>

#include "app/app_context.h"
#include "app/janelas.h"
#include "app/ui.h"
#include "app/window_args.h"
#include "platform/text.h"

namespace niveis_acesso {

const std::vector<Regra>& regras() {
  static const std::vector<Regra> tabela = {
      // Secrets (the certificate and its password, the shop's settings, every password in a
      // backup) and acts the tax authority cannot take back.
      {janela::FrmConfigNfe, "Configurações da NF-e", 1},
      {janela::FrmConfigParametros, "Parametros", 1},
      {janela::FrmCadEmitente, "Emitente", 1},
      {janela::FrmConsulta, "Consulta ao banco de dados", 1},
      {acao::Backup, "Backup", 1},
      {acao::EstacaoBackupSaida, "Backup de saída", 1},
      {acao::Excluir, "Excluir", 1},
      {acao::SenhaProvisoria, "Usuários", 1},
      {acao::CancelarNFe, "Cancelar Nota", 1},
      {acao::CartaCorrecaoNFe, "Carta de Correção", 1},
      {acao::CancelarNFCe, "Cancelar NFC-e", 1},
      {acao::InutilizarNFCe, "Inutilizar Numeração", 1},
      {acao::InutilizarNFe, "Inutilizar Numeração", 1},
      // The numbering and defaults of new notes, the states' rates every interstate note reads,
      // and a rescued note recorded as authorised.
      {janela::FrmVisNfeInfo, "Informações Emissor", 1},
      {janela::FrmCadNfeInfo, "Informações Emissor", 1},
      {janela::FrmVisAliquotaUF, "Alíquotas por UF", 1},
      {janela::FrmCadAliquotaUF, "Alíquotas por UF", 1},
      {janela::FrmCadImportXmlDB, "Resgatar xml", 1},
      {janela::FrmNotasARecuperar, "Notas a recuperar", 1},
      {acao::NotasARecuperar, "Notas a recuperar", 1},
      // Who corrects the shop's tax records sees which break the rule.
      {acao::ConferirCadastrosFiscais, "Conferir cadastros fiscais", 1},
      // The users and the payment types: the full and the partial levels.
      {janela::FrmVisUsuario, "Usuários", 2},
      {janela::FrmVisTipoPag, "Tipo de Pagamento", 2},
      // A product's price and tax codes reach every note and receipt: the point of sale (level 3)
      // edits the other fields of an existing product only.
      {acao::NovoProduto, "Novo produto", 2},
      {acao::PrecoTributacaoProduto, "Preço e tributação do produto", 2},
  };
  return tabela;
}

int nivel(const std::string& permissao) {
  const auto n = platform::parseInt(platform::trim(permissao));
  if (!n || *n > INT_MAX) return INT_MAX;
  return *n < INT_MIN ? INT_MIN : static_cast<int>(*n);
}

std::optional<std::string> recusa(const std::string& chave, const std::string& permissao) {
  for (const auto& r : regras()) {
    if (chave != r.chave) continue;
    if (nivel(permissao) <= r.nivelMaximo) return std::nullopt;
    return std::string(r.nome) + ": acesso permitido somente ao nível " + std::to_string(r.nivelMaximo) + ".";
  }
  return std::nullopt;
}

bool permitir(Ui& ui, const UsuarioLogado& usuario, const std::string& chave) {
  const auto r = recusa(chave, usuario.sPermiID);
  if (!r) return true;
  ui.message(*r, Ui::Icon::Warning);
  return false;
}

void exigir(const UsuarioLogado& usuario, const std::string& chave) {
  if (const auto r = recusa(chave, usuario.sPermiID)) throw AcessoRecusado(*r);
}

bool campoDePrecoOuTributacao(const std::string& coluna) {
  const std::string c = platform::upper(platform::trim(coluna));
  // CEST and the GTINs are checked by the authority against its own tables (rejections 806, 611,
  // 882 and 885): codes of the fiscal record, as NCM and CFOP are.
  if (c == "PRECO" || c == "NCM" || c == "CFOP" || c == "CEST" || c == "CEAN" || c == "CEANTRIB") return true;
  // ICMS_* (origin ICMS_orig included), IPI_* and IPITrib_*, PIS_* and PISAliq_*, COFINS_*,
  // COFINSNT_* and COFINSAliq_*.
  for (const char* grupo : {"ICMS", "IPI", "PIS", "COFINS"})
    if (c.rfind(grupo, 0) == 0) return true;
  return false;
}

std::function<std::optional<std::string>(const std::string&, const WindowArgs&)> regraDasJanelas(
    const UsuarioLogado& usuario) {
  // The user is read at each opening: the main window fills it only after the login.
  return [&usuario](const std::string& janela, const WindowArgs& args) {
    if (janela == janela::FrmCadProduto && args.integer("idproduto") <= 0)
      return recusa(acao::NovoProduto, usuario.sPermiID);
    return recusa(janela, usuario.sPermiID);
  };
}

}  // namespace niveis_acesso
