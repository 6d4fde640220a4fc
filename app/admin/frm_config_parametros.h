#pragma once
// The parameters dialog: the one row of `parametros`. "Salvar" stores the row; "Cancelar", Escape
// or the close box ask kPerguntaGravar when a control changed ("Sim", the default, stores it, as
// closing always did) and close without a question otherwise. After any closing the database module
// reads its flags again (the 80 mm receipt then has the width code 290).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/backup_saida.h"
#include "app/edit_dataset.h"
#include "app/form_controller.h"

class Ui;

class FrmConfigParametros : public FormController {
 public:
  FrmConfigParametros(AppContext& ctx, Ui& ui);
  AppContext& ctx;
  Ui& ui;

  std::string caption = "Parametros";

  // The database module's query of the parameters row.
  EditDataset qryConfigParams;

  // The controls, each holding its column's stored text: the check boxes 'S'/'N' (umnota
  // "1"/"0"), the lists their values ("0", "1"), empty where the row holds nothing.
  std::string impressora;           // "Nome da Impressora"
  std::string idemitente;           // "Emitente"
  std::string leitorcodigobarra;    // "Leitor Codigo Barra"
  std::string umnota;               // "Um Item na Nota"
  std::string pesquisapreferencia;  // "Código de Barras" 0, "Descrição" 1
  std::string imprimilogo;          // "Imprimir Logomarca"
  std::string imprimiCnpj;          // "Imprimir Razão e CNPJ"
  std::string confirmapagamento;    // "Confirma Pagamento"
  std::string confirmacpfnota;      // "Confirma CPF na Nota"
  std::string tipoimpressora;       // "Texto 80mm" 0, "Texto 58mm" 1
  std::string foco;
  // "Backup de saída: estação <nome>, pasta <pasta>": the station that makes the shop's exit backup
  // (app/backup_saida.h) and the folder it writes them into, and the button "esta estação" that
  // names this one (level 1 only): it asks kPerguntaNomeEstacao (the name given before, or the
  // computer's, proposed) and changes the dialog's values only; "Salvar" names the station with the
  // other controls and keeps the name in the station's estacao.id (nome=).
  std::string lblBackupSaida;
  bool btnBackupSaidaEnabled = false;
  void backupSaidaNestaEstacao();
  static constexpr const char* kPerguntaNomeEstacao = "Nome desta estação:";
  // This station as the exit backup names it; tests set another.
  std::string estacaoId, estacaoNome;

  // A list control: its items' texts and stored values.
  struct Item {
    const char* texto;
    const char* valor;
  };
  static const std::vector<Item>& listaPesquisaPreferencia();
  static const std::vector<Item>& listaTipoImpressora();

  // Opens the row and starts editing it (the dialog's first activation).
  void FormActivate();
  // "Salvar" (BtnGravar) and "Cancelar" (BtnCancelar).
  void salvar();
  void cancelar();
  static constexpr const char* kPerguntaGravar = "Gravar as alterações dos parâmetros?";
  // Decides whether the closing stores the row (asking when it was not "Salvar" and a control
  // changed); "Emitente" must then be a whole number (or empty).
  bool FormCloseQuery() override;
  // A closing that stores (a row the table lacked is always created) writes the controls and the
  // station in one transaction; a refusal (the row changed at another terminal since the dialog
  // opened, the server's refusal) is shown and keeps the dialog open with the typed values. FormClose closes the query and has the database module read the flags again.
  void FormClose(ModalResult& result) override;
  // The columns bound to the controls, in the dialog's order.
  static std::vector<std::string> colunas();
  // Gives the control bound to `coluna` (any case) the stored text; false when none is bound to it.
  bool definir(const std::string& coluna, const std::string& texto);
  // Whether a control holds other than what the row held when the dialog opened.
  bool alterado() const;
  void atualizaDm();

 private:
  struct Ligacao {
    const char* coluna;
    std::string FrmConfigParametros::*controle;
    bool numerico;
  };
  static const std::vector<Ligacao>& ligacoes();
  std::vector<std::string> lidos_;  // the controls' texts as the row held them, in ligacoes()'s order
  bool novaLinha_ = false;          // the table had no row: closing creates it
  bool gravar_ = false;             // the closing stores the row
  std::optional<backup_saida::Estacao> estacaoNomeada_;  // "esta estação" pressed: stored by "Salvar"
};
