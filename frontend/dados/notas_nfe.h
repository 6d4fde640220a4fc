#pragma once
// The note the NF-e window edits: its rows read into the window's edit sets and items, saved again
// in one transaction with its stock movements, freight, invoice and instalments, and the look-ups
// the window makes while the note is typed. A part of the fiscal data module (DmNFE::notas()); it
// owns no connection and runs every query on the database module's.

#include <QSqlRecord>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_dataset.h"
#include "frontend/dados/item_nota.h"
#include "platform/datetime.h"

class DmDb;
class NumeracaoNfe;

class NotasNfe {
 public:
  NotasNfe(DmDb& dmDb, NumeracaoNfe& numeracao);
  NotasNfe(const NotasNfe&) = delete;
  NotasNfe& operator=(const NotasNfe&) = delete;

  // The edit sets of a note held by the NF-e window: its header (nfe_dados), freight (nfe_frete)
  // and invoice (nfe_fatura) rows; empty until a note is opened or begun.
  struct ConjuntosNota {
    EditDataset nota, frete, fatura;
  };
  ConjuntosNota conjuntosNota();
  // Opens saved note `idnfe` into the window's sets and its items into `itens`, in the order they
  // were written. A note the authority has issued (authorised, cancelled or voided) is opened
  // only to be seen; any other is opened for editing, a missing freight or invoice row begun as
  // the note's own.
  enum class CargaNota { NaoExiste, Editavel, SomenteLeitura };
  CargaNota carregarNota(int idnfe, ConjuntosNota& c, std::vector<ItemNota>& itens);
  // The destination state's share (ICMS, FCP) each item row of note `idnfe` declared, by row id;
  // rows without the group are absent.
  std::map<int, std::pair<double, double>> partilhaDeclarada(int idnfe);
  // After a save the window edits the rows it wrote.
  void reabrirNota(int idnfe, ConjuntosNota& c);
  // The items of recorded note `origem` as they were recorded (description, codes, quantity, unit
  // price, discount); none when it has none.
  std::vector<ItemNota> carregarRedirecionada(int origem);
  // Whether the row says the authority issued it (EMITIDA 'S', 'C', 'I' or CANCELADA 'S').
  static bool emitidaPelaSefaz(const std::string& emitida, const std::string& cancelada);
  bool notaEmitida(int idnfe);
  // The key stored on a note not yet authorised; empty when there is none or it is no valid key.
  std::string chaveNaoAutorizada(int idnfe);

  // One save of the window's note. Runs inside the caller's transaction (which it begins, as every
  // saving transaction does, with the issuer's numbering lock): a new note takes its number and
  // its id, an existing one keeps its number unless another row holds it. The items are written
  // (their ids set in `itens`), the stock moved by what changed since the last save (a removed
  // item gives its goods back), the freight row written, and the invoice with its instalments
  // when `comDuplicatas` (an invoice the note already had is kept up to date). A saved note keeps
  // its instalments unless `comDuplicatas` asks for others (another count, due date or value, as
  // after a change of the note's value): then they are written again.
  struct Duplicata {
    platform::Date vencimento;
    double valor = 0;
  };
  // The instalments stored for invoice `fatura`, in the order they were written.
  std::vector<Duplicata> duplicatasGuardadas(long long fatura);
  struct GravacaoNota {
    bool nova = true;              // the note has no row yet
    int idnfe = 0;                 // set by the save of a new note
    bool comDuplicatas = false;
    // The instalments, from the invoice's net value as it will be written.
    std::function<std::vector<Duplicata>(double valorLiquido)> duplicatas;
    platform::Date dia;            // the stock movements' date
    long long numeroTomado = 0;    // a new note's number
    // A draft renumbered because another row holds its number: {old, new}.
    std::optional<std::pair<long long, long long>> renumeracao;
  };
  void gravarNota(GravacaoNota& g, ConjuntosNota& c, std::vector<ItemNota>& itens);

  // The look-ups of the NF-e window.
  std::optional<QSqlRecord> emitenteDaNota(int emitente);
  // The issuer's NF-e defaults (NFE_INFO of kind 1) with its name.
  std::optional<QSqlRecord> padroesNfe(int emitente);
  // TIPO_PESSOA, INSCEST, RG, NOME and UF_SIGLA (empty without a city) of a person.
  std::optional<QSqlRecord> destinatarioDaNota(const QVariant& cadastroId);
  // INFO_COMP and TIPO_PESSOA of a person.
  std::optional<QSqlRecord> informacoesDaPessoa(const QVariant& cadastroId);
  // The product's whole row; the columns "Inserir" reads.
  std::optional<QSqlRecord> produtoDaNota(int produtoId);
  // The rows of these products (produto_id → its row) in one read; an id of no row is left out.
  std::map<int, QSqlRecord> produtosDaNota(const std::vector<int>& produtoIds);
  std::optional<QSqlRecord> produtoAInserir(int produtoId);
  // The rate an item was saved with (column PIS_ALIQUOTA or COFINS_ALIQUOTA); none when unsaved,
  // empty or zero.
  std::optional<double> aliquotaGravada(int itemId, const char* coluna);
  // VEI_PLACA, VEI_UF, VEI_RNTC of a transporter.
  std::optional<QSqlRecord> veiculoDaTransportadora(int transportadora);

 private:
  DmDb& dmDb_;
  NumeracaoNfe& numeracao_;
};
