#pragma once
// The supplier NF-e import window: reads a note's XML file, stores the whole note in the import
// tables, lists its items with a tick each and names the supplier, known or not. "Salvar" turns
// the ticked items into products with their stock entries, and the supplier and its instalments,
// when asked, into a person and payables: one transaction, whole or not at all.

#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "frontend/importacao/linha_importada.h"

class DmImportNFe;
class Ui;

class FrmCadImportNota : public FrmCadMod {
 public:
  static constexpr const char* kNenhumMarcado =
      "Nenhum item está marcado na coluna \"Importar\": nenhum produto nem estoque será lançado. Gravar assim "
      "mesmo?";
  FrmCadImportNota(AppContext& contexto, DmImportNFe& modulo, Ui& operador)
      : FrmCadMod(contexto), dm(modulo), ui(operador) {}

  DmImportNFe& dm;
  Ui& ui;

  // The loaded note's key, its issuer's document, and the supplier's person id once known.
  std::string chavenfe, cnpjEmitente, idcadastro;

  enum class Cor { Preta, AzulMarinho, Vermelha };
  std::string lblFornecedor;  // after "Emitente da Nfe: "
  Cor lblFornecedorCor = Cor::Preta;
  bool cbCadastroChecked = true, cbCadastroVisible = true;  // "Cadastrar"
  bool cbDuplicataChecked = true;                           // "Cadastrar no financeiro"
  std::string tabProdutos = "Produtos da NF-e";             // the items page's caption

  // The grid: the items shown, each as its `import_nfe_det` row; the tick ("S"/"N") in
  // `selecionado`, the short name in `RESUMIDO`, the sale price in `VALORVENDA`.
  std::vector<importacao::Linha> produtos;
  bool produtosAbertos = false;  // a note was loaded
  // The grid's columns, in the order shown: the caption and the column each shows.
  struct ColunaGrade {
    std::string titulo, campo;
  };
  std::vector<ColunaGrade> colunasGrade() const;

  void FormCreate() override;
  void butnAbrirXMLClick();  // "Abrir arquivo"
  void BtnGravarClick() override;  // "Salvar"

  // The grid's edits of a row.
  void marcar(int linha, bool marcado);
  void setResumido(int linha, const std::string& texto);
  void setValorVenda(int linha, double valor);

  // Steps of loading and of "Salvar".
  void carregarXML();
  bool notaImportada();
  void montaGridProdutos();
  void opcaoEmitente();
  void GravaProdutoMovimento();
  void gravarCadastro();
  void gravarFinanceiro();

 private:
  // The ticks as the grid showed them when the note was loaded (or last saved): only the items
  // ticked since are posted.
  std::vector<bool> marcadoAoAbrir_;
  // What the last "Salvar" posted, for its closing message.
  struct Postados {
    int produtos = 0, movimentos = 0, financeiro = 0;
  } postados_;
  std::string nomeEmitente_;
};
