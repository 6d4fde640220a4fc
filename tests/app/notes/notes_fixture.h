#pragma once
// The note window's controller on the test database: the notes' data module in the window
// context, products with stock rows, the notes of earlier tests cleared, and a receipt service
// that records what it was handed.

#include <memory>
#include <string>
#include <vector>

#include "app/dm_db.h"
#include "app/notes/dm_nota.h"
#include "app/notes/frm_cad_nota_saida.h"
#include "app/notes/recibo_nota.h"
#include "platform/text.h"
#include "tests/app/records/records_fixture.h"

class ReciboGravado : public ServicoReciboNota {
 public:
  explicit ReciboGravado(DmDb& db) : db_(db) {}
  struct Chamada {
    DadosReciboNota dados;
    bool emTransacao = false;
    std::string notaGravada;  // the note's row as the database holds it at the call
  };
  std::vector<Chamada> chamadas;
  void imprimir(const DadosReciboNota& d) override {
    chamadas.push_back({d, db_.session().inTransaction(),
                        db_.getCampoTabela("select concat(NOTA_ID, ' ', TIPONOTA) from nota where NOTA_ID = " + d.numero)});
  }

 private:
  DmDb& db_;
};

class NotesFixture : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    dmNota = std::make_unique<DmNota>(*db);
    ctx->dmNota = dmNota.get();
    recibo = std::make_unique<ReciboGravado>(*db);
    ctx->reciboNota = recibo.get();
    for (const char* sql : {"delete from venda_temp", "delete from movimento", "delete from financeiro",
                            "delete from tipopag where TIPOPAG_ID >= 90", "drop trigger if exists recusa_parcela"})
      db->session().exec(sql);
    usuario.sUserID = "1";
    db->insereQuantidade = false;
    db->LeitorCB = true;
  }

  // An active product with its stock row.
  long long produto(const std::string& descricao, const std::string& ean, double preco, double custo) {
    const long long id = std::stoll(scalar("select coalesce(max(produto_id), 5) + 1 from produto"));
    db->session().execBound(
        "insert into produto (produto_id, nItem, cProd, cEAN, xProd, DESCRICAO, PRECO, VALORCUSTO, ativo) values "
        "(?, '0', ?, ?, ?, ?, ?, ?, 'S')",
        {id, QString::number(id), QString::fromStdString(ean), QString::fromStdString(descricao),
         QString::fromStdString(descricao), preco, custo});
    db->session().execBound(
        "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) values (?, curdate(), 0, "
        "'PRODUTO_NO', '0')",
        {id});
    return id;
  }

  // The window as its openers make it, shown.
  std::unique_ptr<FrmCadNotaSaida> janela(int tiponota, bool novo = true, long long idNota = 0, bool gera = false) {
    auto c = std::make_unique<FrmCadNotaSaida>(*ctx, ui);
    c->FormCreate();
    c->novo = novo;
    c->tiponota = tiponota;
    c->idNota = idNota;
    c->gera = gera;
    if (gera) c->btnGravarVisible = true;
    c->FormShow();
    return c;
  }
  // One item scanned with the quantity typed first.
  static void item(FrmCadNotaSaida& c, const std::string& ean, const std::string& qtd = "1") {
    c.edtqtd = qtd;
    c.lerCodigoDeBarras(ean);
  }
  // The line discount set through the item dialog on the grid's row `linha`.
  void descontoDaLinha(FrmCadNotaSaida& c, int linha, const std::string& desconto) {
    const auto& i = c.itens()[linha];
    ui.windowResults.push_back({true,
                                {{"edtQtd", platform::floatToStr(i.QUANTIDADE)},
                                 {"edtDesconto", desconto},
                                 {"edtValorUnit", platform::floatToStr(i.VALORUNIT)}}});
    c.linhaGrade = linha;
    c.alterarItem();
  }
  std::string linhas(const std::string& sql) { return scalar("select group_concat(x separator '; ') from (" + sql + ") t"); }
  std::string venda_temp(const std::string& numero) {
    return scalar("select count(*) from venda_temp where NOTA_ID = " + numero);
  }
  // Every row the note left: note, items, stock movements and instalments.
  std::string restos(const std::string& numero) {
    return scalar("select concat((select count(*) from nota where NOTA_ID = " + numero +
                  "), ' ', (select count(*) from movimento where NOTA_ID = " + numero +
                  "), ' ', (select count(*) from movimento_estoque where ORIGEM_ID = '" + numero +
                  "' and ORIGEM <> 'PRODUTO_NO'), ' ', (select count(*) from financeiro where NOTA_ID = " + numero +
                  "))");
  }

  std::unique_ptr<DmNota> dmNota;
  std::unique_ptr<ReciboGravado> recibo;
};
