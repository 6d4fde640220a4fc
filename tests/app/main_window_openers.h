#pragma once
// The main window's openers as the program defines them, typed here rather than taken from the
// code under test: each button or menu item, its caption (none where it shows only a picture),
// the window it opens and the public fields set before showing it.

#include <ostream>
#include <vector>

#include "app/window_args.h"

// Fields as a failing check shows them: {name=value, ...}.
inline void PrintTo(const WindowArgs& a, std::ostream* os) {
  *os << "{";
  const char* sep = "";
  for (const auto& [nome, valor] : a.values()) {
    *os << sep << nome << "=" << valor;
    sep = ", ";
  }
  *os << "}";
}

struct AberturaEsperada {
  const char* controle;
  const char* legenda;  // nullptr: no caption
  const char* janela;
  WindowArgs campos;
};

inline const std::vector<AberturaEsperada>& aberturasDaJanelaPrincipal() {
  static const std::vector<AberturaEsperada> lista = {
      // Speed bar.
      {"btnUser", "Usuários", "FrmVisUsuario", {}},
      {"btnCadastro", "Cadastro", "FrmVisCadastro", {}},
      {"btnProdutos", "Produtos", "FrmVisProduto", {}},
      {"btnFinanceiro", "Financeiro", "FrmVisFinanceiro", {}},
      {"btnEstoque", "Estoque", "FrmVisEstoque", {}},
      {"BtnNotas", "Notas", "FrmVisNotaCompra", {{"tiponota", "-1"}}},
      {"btnNfce", "NFC-e", "FrmVisNFCe", {}},
      {"SpeedItem2", "NF-e", "FrmVisNFe", {}},
      {"btnXmlImport", "XML import", "FrmCadImportNota", {}},
      // Window surface.
      {"btnCadCadastro", nullptr, "FrmCadCadastro", {{"idcadastro", "0"}, {"tipoCadastro", "0"}}},
      {"btnCadNfce", "Emitir Cupom Fiscal", "FrmCadNFCeDados", {{"modoNovo", "True"}, {"emit_nfce_id", "1"}}},
      {"btnCadProduto", "Cadastrar Produto", "FrmCadProduto", {{"idproduto", "0"}}},
      {"btnCadnotaSaida", "Emitir Nota de Saida", "FrmCadNotaSaida", {{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}}},
      {"btnCadNfe", nullptr, "FrmCadNfeDados", {{"novo", "0"}}},
      // Bottom panel.
      {"btnAjustes", nullptr, "FrmConfigParametros", {}},
      {"btnAlterarSenha", "Alterar minha senha", "FrmAlterarSenha", {}},
      // Menu of the application label.
      {"T1", "Tipo de Pagamento", "FrmVisTipoPag", {}},
      {"E1", "Etiquetas", "FrmEtiqueta", {}},
      {"N3", "jogos", "FrmMegaSena", {}},
      {"C1", "Cheque", "FrmCadCheque", {}},
      {"N6", "_", "FrmConsulta", {}},
      // Menu of the picture.
      {"N5", "Nova", "FrmCadNotaSaida",
       {{"novo", "1"}, {"gera", "0"}, {"tiponota", "1"}, {"RxSpeedButton1.Visible", "False"}}},
      {"V2", "Visualizar", "FrmVisNotaCompra", {{"tiponota", "1"}}},
      {"N4", "Novo", "FrmCadNotaSaida",
       {{"novo", "1"}, {"tiponota", "0"}, {"gera", "0"}, {"RxSpeedButton1.Visible", "False"}}},
      {"V1", "Visualizar", "FrmVisNotaCompra", {{"tiponota", "0"}}},
      {"T2", "Tipo de Pagamento", "FrmVisTipoPag", {}},
      {"ComandasAbertas1", "Comandas abertas", "FrmVisComanda", {{"lblCaptionForm", "Comandas Abertas"}}},
      {"AlterarSenha1", "Alterar minha senha", "FrmAlterarSenha", {}},
  };
  return lista;
}
