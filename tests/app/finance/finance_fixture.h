#pragma once
// The finance windows' controllers on the test database: the finance data module in the window
// context, `financeiro` emptied, two people, and an operator whose quick cash entries are typed
// into the real quick-entry controller and whose input boxes can keep their offered text.

#include <QDate>

#include <functional>
#include <memory>
#include <string>

#include "app/finance/dm_financeiro.h"
#include "app/finance/frm_cad_finan_rapid.h"
#include "app/janelas.h"
#include "tests/app/records/records_fixture.h"

// An input box answered with this keeps the text the box offered.
inline const std::string kPadrao = "\x01padrao";

class OperadorFinanceiro : public testsupport::ScriptedUi {
 public:
  // What the quick entry is typed with each time it opens: description and amount.
  std::deque<std::pair<std::string, std::string>> entradas;
  std::function<AppContext&()> contexto;
  std::vector<std::string> padroes;  // the text each input box offered

  std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& value) override {
    padroes.push_back(value);
    auto a = ScriptedUi::inputBox(caption, prompt, value);
    return a && *a == kPadrao ? std::optional<std::string>(value) : a;
  }

  WindowResult openWindow(const std::string& window, const WindowArgs& args) override {
    if (window != janela::FrmCadFinanRapid || entradas.empty()) return ScriptedUi::openWindow(window, args);
    shown.push_back({"window", window, Icon::Information});
    windows.push_back({window, args});
    auto& ctx = contexto();
    FrmCadFinanRapid c(ctx, *this, *ctx.dmFinanceiro);
    c.preencher(args);
    c.edtDescricao = entradas.front().first;
    c.edtValor = entradas.front().second;
    entradas.pop_front();
    c.BtnGravarClick();
    focos.push_back(c.foco);
    return {c.modalResult == ModalResult::Ok, {}};
  }
  std::vector<std::string> focos;  // where each quick entry left the focus
};

class FinanceFixture : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    dmFinanceiro = std::make_unique<DmFinanceiro>(*db);
    ctx->dmFinanceiro = dmFinanceiro.get();
    db->session().exec("delete from financeiro");
    db->session().exec(
        "insert into cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, DATACAD, ATIVO, TIPO_PESSOA, SOCPF) values "
        "(50, 'MARIA DA SILVA', '', 0, CURDATE(), 'S', 0, 'N'), (51, 'JOAO SOUZA', '', 0, CURDATE(), 'S', 0, 'N')");
    usuario.sUserID = "1";
    operador.contexto = [this]() -> AppContext& { return *ctx; };
  }

  // A finance row; dates "yyyy-mm-dd" or empty for none. Returns its id.
  struct Linha {
    long long cadastro = 50;
    int tipo = 1;
    std::string descricao = "Parcela";
    std::string lancamento = "2026-01-12", vencimento = "2026-02-12", pagamento;
    double valor = 100;
    long long tipopag = 5;
    int parcela = 1;
  };
  long long linha(const Linha& l) {
    auto d = [](const std::string& s) { return s.empty() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(QDate::fromString(QString::fromStdString(s), "yyyy-MM-dd")); };
    return db->inserirRegistro("financeiro",
                               {{"NOTA_ID", 0},
                                {"DE_ID", 0},
                                {"CADASTRO_ID", l.cadastro},
                                {"TIPO", l.tipo},
                                {"DESCRICAO", QString::fromStdString(l.descricao)},
                                {"ORIGEM", QString("NOTA_SAIDA")},
                                {"DATA_LANCAMENTO", d(l.lancamento)},
                                {"DATA_VENCIMENTO", d(l.vencimento)},
                                {"DATA_VENCIMENTO_ORI", d(l.vencimento)},
                                {"DATA_PAGAMENTO", d(l.pagamento)},
                                {"VALOR", l.valor},
                                {"VALORTOTAL", l.valor},
                                {"TIPOPAG_ID", l.tipopag},
                                {"PARCELA", l.parcela}},
                               "FINANCEIRO_ID");
  }

  std::unique_ptr<DmFinanceiro> dmFinanceiro;
  OperadorFinanceiro operador;
};
