// Two note windows on two stations (two connections to one database) entering and saving notes at
// the same time, step by step: each note keeps exactly its own items, neither window touches the
// other's working rows, and every id comes from the database at the insert.
#include <gtest/gtest.h>

#include "tests/app/notes/notes_fixture.h"

namespace {

// A second station: its own connection, data modules and window context.
struct Estacao {
  explicit Estacao(UsuarioLogado& usuario, platform::Clock& clock, WindowFactory& janelas, ServicoReciboNota* recibo)
      : db(std::make_unique<DmDb>()),
        dmNota(*db),
        ctx(AppContext{*db, usuario, clock, janelas}) {
    ctx.dmNota = &dmNota;
    ctx.reciboNota = recibo;
    db->insereQuantidade = false;
    db->LeitorCB = true;
  }
  std::unique_ptr<DmDb> db;
  DmNota dmNota;
  AppContext ctx;
};

class NotesStationsTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    parafuso = produto("PARAFUSO", "7890000000011", 10, 4);
    porca = produto("PORCA", "7890000000028", 2, 0.5);
    arruela = produto("ARRUELA", "7890000000035", 0.5, 0.1);
    outra = std::make_unique<Estacao>(usuario, clock, janelas, recibo.get());
  }
  std::unique_ptr<FrmCadNotaSaida> janelaDa(AppContext& c, int tiponota) {
    auto j = std::make_unique<FrmCadNotaSaida>(c, ui);
    j->FormCreate();
    j->novo = true;
    j->tiponota = tiponota;
    j->FormShow();
    return j;
  }
  // What the note saved: "<items> <total>" from its movements, and its own total.
  std::string salvo(const std::string& n) {
    return scalar("select concat((select count(*) from movimento where NOTA_ID = " + n +
                  "), ' ', (select round(sum(VALOR), 2) from movimento where NOTA_ID = " + n +
                  "), ' ', (select round(VALOR, 2) from nota where NOTA_ID = " + n + "))");
  }
  long long parafuso = 0, porca = 0, arruela = 0;
  std::unique_ptr<Estacao> outra;
};

TEST_F(NotesStationsTest, TwoStationsEnteringSalesAtOnceEachSaveExactlyTheirOwnItems) {
  auto a = janelaDa(*ctx, -1);
  auto b = janelaDa(outra->ctx, -1);
  EXPECT_NE(a->chaveItens(), b->chaveItens());
  item(*a, "7890000000011", "2");  // 20,00
  item(*b, "7890000000028", "3");  // 6,00
  // A window opening at a third station meanwhile clears nothing of the two being typed.
  Estacao terceira(usuario, clock, janelas, recibo.get());
  auto c = janelaDa(terceira.ctx, 0);
  item(*a, "7890000000035", "4");  // 2,00
  item(*b, "7890000000011");       // 10,00
  item(*b, "7890000000035");       // 0,50
  EXPECT_EQ(venda_temp(std::to_string(a->chaveItens())), "2");
  EXPECT_EQ(venda_temp(std::to_string(b->chaveItens())), "3");
  EXPECT_TRUE(c->itens().empty());

  ui.confirms.push_back(false);
  b->gravarEFechar();
  ui.confirms.push_back(false);
  a->gravarEFechar();
  ASSERT_EQ(a->modalResult, ModalResult::Ok);
  ASSERT_EQ(b->modalResult, ModalResult::Ok);
  const std::string na = a->qryEditNota.NUM_NOTA, nb = b->qryEditNota.NUM_NOTA;
  EXPECT_NE(na, nb);
  EXPECT_EQ(scalar("select NUM_NOTA from nota where NOTA_ID = " + na), na);
  EXPECT_EQ(salvo(na), "2 22.00 22.00");
  EXPECT_EQ(salvo(nb), "3 16.50 16.50");
  EXPECT_EQ(restos(na), "1 2 2 1");
  EXPECT_EQ(restos(nb), "1 3 3 1");
  EXPECT_EQ(scalar("select count(*) from venda_temp"), "0");
}

TEST_F(NotesStationsTest, AWindowClosedOrSavedNeverDeletesAnotherStationsWorkingRows) {
  const struct {
    const char* caso;
    int tipoA;
    bool salvaA;
  } casos[] = {{"venda salva", -1, true}, {"orçamento salvo", 0, true}, {"compra cancelada", 1, false},
               {"venda cancelada", -1, false}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.caso);
    auto b = janelaDa(outra->ctx, -1);
    item(*b, "7890000000028", "5");
    auto a = janelaDa(*ctx, k.tipoA);
    item(*a, "7890000000011");
    if (k.salvaA) {
      ui.confirms.push_back(false);
      a->gravarEFechar();
      ASSERT_EQ(a->modalResult, ModalResult::Ok);
    } else {
      a->cancelar();
    }
    ModalResult r = a->modalResult;
    a->FormClose(r);
    EXPECT_EQ(venda_temp(std::to_string(b->chaveItens())), "1");
    item(*b, "7890000000035");
    ui.confirms.push_back(false);
    b->gravarEFechar();
    ASSERT_EQ(b->modalResult, ModalResult::Ok);
    EXPECT_EQ(salvo(b->qryEditNota.NUM_NOTA), "2 10.50 10.50");
    if (k.salvaA && k.tipoA == 0) {
      // The quote keeps its item for good, under its own number.
      EXPECT_EQ(venda_temp(a->qryEditNota.NUM_NOTA), "1");
      db->session().exec("delete from venda_temp where NOTA_ID = " + a->qryEditNota.NUM_NOTA);
    }
    EXPECT_EQ(scalar("select count(*) from venda_temp"), "0");
  }
}

TEST_F(NotesStationsTest, TwoStationsShowingTheSameSavedSaleEachSeeItsItemsOnce) {
  auto v = janelaDa(*ctx, -1);
  item(*v, "7890000000011", "2");
  item(*v, "7890000000028");
  ui.confirms.push_back(false);
  v->gravarEFechar();
  const long long n = v->qryEditNota.NOTA_ID;
  const auto abrir = [&](AppContext& c) {
    auto j = std::make_unique<FrmCadNotaSaida>(c, ui);
    j->FormCreate();
    j->novo = false;
    j->tiponota = -1;
    j->idNota = n;
    j->FormShow();
    return j;
  };
  auto a = abrir(*ctx);
  auto b = abrir(outra->ctx);
  EXPECT_EQ(a->itens().size(), 2u);
  EXPECT_EQ(b->itens().size(), 2u);
  EXPECT_EQ(scalar("select count(*) from venda_temp"), "0");
}

}  // namespace
