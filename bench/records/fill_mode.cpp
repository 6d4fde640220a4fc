// Fills a new database with a busy shop's two years, for measuring the windows on a full database.
//
//   bench_records fill --scale F
//     F from 0.001 to 3; at 1: 20,000 products, 5,000 people, 300,000 sale notes of 1 to 10 items
//     with their stock movements and instalments, 10,000 purchase notes of one item with three
//     payable instalments each (30,000 payables), 2,000 NF-e and 200,000 NFC-e of 1 to 10 items
//     with their stock movements (the NFC-e also with their payment and receivable), dated over
//     the two years ending today. Each count is scaled by F (at least 1).
//
// Each kind of row is first written once the way the program writes it (a template): a product
// through the product editor, a person through the person editor, a sale and a purchase through
// the note window's "Gravar"; the NFC-e and the NF-e as their windows record them. The rest are
// copies of the templates made by INSERT ... SELECT on the server, varying only the ids, dates,
// products, quantities, values, numbers and keys. Afterwards the notes' totals are recomputed from
// their items, the instalments from the totals, the issuer's numbering rows raised to the last
// number used, the finance totals brought up to date and the tables' statistics refreshed.
//
// Prints "fill: <table> <rows>" for each table filled and "fill: <s> s". A database that already
// holds business rows is refused ("fill: o banco já tem movimento; use um banco novo.", exit 1)
// with nothing written; a scale outside 0.001-3 is a usage error (exit 2).
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/origem_lancamento.h"
#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/notes/dm_nota.h"
#include "app/notes/frm_cad_nota_saida.h"
#include "app/notes/notes_windows.h"
#include "app/records/dm_cadastro.h"
#include "app/records/dm_produto.h"
#include "app/records/frm_cad_cadastro.h"
#include "app/records/frm_cad_produto.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"

namespace {

using platform::db::fromQ;

constexpr const char* kMsgTemMovimento = "fill: o banco já tem movimento; use um banco novo.";

int uso() {
  std::fprintf(stderr, "uso: bench_records fill --scale F   (F de 0.001 a 3)\n");
  return 2;
}

// The operator of the templates: every message is a refusal that stops the fill; questions are
// answered No, input boxes keep their proposal, the item dialog keeps what the note window
// proposes.
class UiDoFill : public UiSemOperador {
 public:
  void message(const std::string& text, Icon, const std::string&) override {
    if (mensagem.empty()) mensagem = text;
  }
  WindowResult openWindow(const std::string& janela, const WindowArgs& args) override {
    if (janela != janela::FrmCadVendaTemp) return {};
    return {true,
            {{"edtQtd", args.text("edtQtd")}, {"edtDesconto", "0"}, {"edtValorUnit", args.text("edtValorUnit")}}};
  }
  std::string mensagem;
};

struct Quantidades {
  long long produtos, pessoas, vendas, compras, nfe, nfce;
};

Quantidades quantidades(double f) {
  const auto n = [f](double base) { return std::max<long long>(1, std::llround(base * f)); };
  // Three payables per purchase: 30,000 at scale 1.
  return {std::max<long long>(10, n(20000)), n(5000), n(300000), n(10000), n(2000), n(200000)};
}

// The access key's check digit: modulus 11 over its 43 digits, weights 2 to 9 from the right.
std::string digitoChave(const std::string& c) {
  int soma = 0, peso = 2;
  for (auto i = c.rbegin(); i != c.rend(); ++i) {
    soma += (*i - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int dv = 11 - soma % 11;
  return std::to_string(dv >= 10 ? 0 : dv);
}

class Fill {
 public:
  Fill(AppContext& ctx, DmNota& dmNota) : ctx_(ctx), db_(ctx.dmDb), s_(ctx.dmDb.session()), dmNota_(dmNota) {}

  void exec(const std::string& sql) { s_.exec(sql); }
  long long numero(const std::string& sql) {
    const QVariant v = s_.scalar(sql);
    return v.isValid() && !v.isNull() ? v.toLongLong() : 0;
  }

  // True when any table holds rows of the shop's business (beyond the installation's reserved rows).
  bool temMovimento() {
    return numero("select (select count(*) from nota) + (select count(*) from movimento) + "
                  "(select count(*) from financeiro) + (select count(*) from movimento_estoque) + "
                  "(select count(*) from nfe_dados) + (select count(*) from nfe_produto_nota) + "
                  "(select count(*) from produto where produto_id > 5) + "
                  "(select count(*) from cadastro where CADASTRO_ID > 4)") > 0;
  }

  // 0 .. n-1 in table fill_seq, for the copies to join against.
  void sequencia(long long n) {
    exec("drop table if exists fill_seq");
    exec("create table fill_seq (n int not null primary key) engine=InnoDB");
    exec("insert into fill_seq (n) values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)");
    for (long long tem = 10; tem < n; tem *= 10)
      exec("insert into fill_seq (n) select s.n + " + std::to_string(tem) + " * d.n from fill_seq s cross join "
           "(select n from fill_seq where n between 1 and 9) d where s.n < " + std::to_string(tem));
    exec("delete from fill_seq where n >= " + std::to_string(std::max<long long>(n, 10)));
    // The access keys' check digit (modulus 11 over the 43 digits, weights 2 to 9 from the right).
    exec("drop function if exists fill_dv");
    exec("create function fill_dv(c varchar(43)) returns char(1) deterministic begin "
         "declare i int default 43; declare p int default 2; declare t int default 0; "
         "while i > 0 do set t = t + cast(substring(c, i, 1) as unsigned) * p; set p = if(p = 9, 2, p + 1); "
         "set i = i - 1; end while; set t = 11 - (t % 11); return if(t >= 10, '0', char(48 + t)); end");
  }
  void limpar() {
    exec("drop table if exists fill_seq");
    exec("drop function if exists fill_dv");
  }

  std::vector<std::string> colunas(const std::string& tabela) {
    QSqlQuery q = s_.execBound(
        "select column_name from information_schema.columns where table_schema = database() and table_name = ? "
        "and is_generated = 'NEVER' order by ordinal_position",
        {QString::fromStdString(tabela)});
    std::vector<std::string> out;
    while (q.next()) out.push_back(fromQ(q.value(0).toString()));
    if (out.empty()) throw std::runtime_error("fill: tabela " + tabela + " não encontrada");
    return out;
  }

  // Inserts into `tabela` one row per row of `de` (a FROM clause whose template rows are aliased
  // t and the sequence s), each column taking its expression from `troca` or else the template's
  // value; `omitir` names columns left to their default (the auto-increment id). Columns the server
  // computes are left out. Run in slices of
  // s.n from `inicio` to `fim` (exclusive), so no statement holds a huge transaction.
  void copiar(const std::string& tabela, const std::map<std::string, std::string>& troca, const std::string& de,
              long long inicio, long long fim, const std::vector<std::string>& omitir = {}) {
    std::string lista, valores;
    for (const std::string& c : colunas(tabela)) {
      if (std::find(omitir.begin(), omitir.end(), c) != omitir.end()) continue;
      lista += (lista.empty() ? "`" : ", `") + c + "`";
      auto it = troca.find(c);
      valores += (valores.empty() ? "" : ", ") + (it != troca.end() ? it->second : "t.`" + c + "`");
    }
    constexpr long long kFatia = 20000;
    for (long long a = inicio; a < fim; a += kFatia) {
      const long long b = std::min(fim, a + kFatia);
      exec("insert into " + tabela + " (" + lista + ") select " + valores + " from " + de + " and s.n >= " +
           std::to_string(a) + " and s.n < " + std::to_string(b) + " order by s.n");
    }
  }

  // A valid EAN-13 from the expression of its first 12 digits: the check digit computed on the
  // server (weights 1 and 3 from the left), so the tills' bar codes pass the document's GTIN rules.
  static std::string gtin13(const std::string& doze) {
    std::string soma;
    for (int i = 1; i <= 12; ++i)
      soma += std::string(i > 1 ? " + " : "") + (i % 2 ? "" : "3 * ") + "substr(" + doze + ", " + std::to_string(i) + ", 1)";
    return "concat(" + doze + ", (10 - (" + soma + ") % 10) % 10)";
  }

  // --- Templates written by the program's own writers ---------------------------------------

  long long produtoModelo() {
    UiDoFill ui;
    FrmCadProduto e(ctx_, ui);
    e.FormCreate();
    e.FormActivate();
    for (const auto& [c, v] : std::vector<std::pair<std::string, std::string>>{{"cProd", "1000"},
                                                                                {"DESCRICAO", "PARAFUSO INOX 1000"},
                                                                                {"NCM", "73181500"},
                                                                                {"cEAN", "7891000001004"},
                                                                                {"uCom", "UN"},
                                                                                {"uTrib", "UN"},
                                                                                {"PRECO", "10"},
                                                                                {"VALORCUSTO", "6"},
                                                                                {"PIS_pPIS", "1,65"},
                                                                                {"COFINS_pCOFINS", "7,6"}})
      e.digitar(c, v);  // a box the issuer's regime hides stays empty, as in the window
    for (const auto& [c, v] : std::vector<std::pair<std::string, std::string>>{
             {"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}, {"ICMS_CSON", "102"}})
      e.escolher(c, v);
    e.BtnGravarClick();
    if (e.fecharSePedido() != ModalResult::Ok || e.idproduto <= 0)
      throw std::runtime_error("fill: o cadastro de produtos recusou o modelo: " + ui.mensagem);
    return e.idproduto;
  }

  long long pessoaModelo() {
    UiDoFill ui;
    FrmCadCadastro e(ctx_, ui);
    e.tipoCadastro = 0;
    e.FormCreate();
    e.FormActivate();
    e.TIPO_PESSOAChange(0);
    e.qryEditCadastro.set("NOME", "CLIENTE 00001");
    e.qryEditCadastro.set("CPF_CNPJ", "529.982.247-25");
    e.qryEditCadastro.set("ENDERECO", "RUA DAS FLORES, 100");
    e.qryEditCadastro.set("BAIRRO", "CENTRO");
    e.qryEditCadastro.set("CEP", "01001-000");
    e.qryEditCadastro.set("TELEFONE", "(11) 3333-0001");
    e.CPF_CNPJExit();
    for (const auto& c : e.qryLookCidade)
      if (c.COD_IBGE_CIDADE == "3550308") e.CIDADE_IDChange(c.CIDADE_ID);
    e.BtnGravarClick();
    if (e.fecharSePedido() != ModalResult::Ok || e.idcadastro <= 0)
      throw std::runtime_error("fill: o cadastro de pessoas recusou o modelo: " + ui.mensagem);
    return e.idcadastro;
  }

  // A note saved by the note window's "Gravar": `itens` products from `primeiroProduto`,
  // `parcelas` instalments of payment type `tipopag`. Returns its NOTA_ID.
  long long notaModelo(bool compra, long long cliente, long long primeiroProduto, int itens, int tipopag,
                       int parcelas) {
    UiDoFill ui;
    FrmCadNotaSaida c(ctx_, ui);
    c.FormCreate();
    prepararNotaSaida(c, compra ? WindowArgs{{"novo", "1"}, {"gera", "0"}, {"tiponota", "1"},
                                             {"RxSpeedButton1.Visible", "False"}}
                                : WindowArgs{{"novo", "1"}, {"gera", "0"}, {"tiponota", "-1"}});
    c.FormShow();
    auto pessoa = dmNota_.clientePorId(cliente);
    if (!pessoa) throw std::runtime_error("fill: pessoa " + std::to_string(cliente) + " não encontrada");
    c.escolherCliente(*pessoa);
    for (int i = 0; i < itens; ++i) {
      auto p = dmNota_.produtoPorId(primeiroProduto + i);
      if (!p) throw std::runtime_error("fill: produto " + std::to_string(primeiroProduto + i) + " não encontrado");
      c.escolherProduto(*p);
      c.edtqtd = std::to_string(1 + i % 4);
      c.inserirProduto();
    }
    c.escolherTipoPagamento(tipopag);
    c.edtParcelasIndex = std::min<int>(parcelas, static_cast<int>(c.edtParcelas.size())) - 1;
    c.gravarEFechar();
    if (c.modalResult != ModalResult::Ok || !ui.mensagem.empty())
      throw std::runtime_error("fill: a nota modelo foi recusada: " + ui.mensagem);
    const long long id = c.qryEditNota.NOTA_ID;
    ModalResult r = ModalResult::Ok;
    c.FormClose(r);
    return id;
  }

  // An NFC-e (TIPOIMPRESSAO 4, model 65) or NF-e (1, model 55) of ten items, authorised, with the
  // rows the point of sale's F9 (or the NF-e window's recording) writes: the document, its items
  // with their taxes, a stock movement per item and, for the NFC-e, its payment and its receivable
  // received on the day. Returns NFE_DADOS_ID.
  long long documentoModelo(bool nfce, long long primeiroProduto) {
    const std::string tipo = nfce ? "4" : "1", modelo = nfce ? "65" : "55";
    exec("insert into nfe_dados (NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, NATOP, MODELO, SERIE, DATA_EMI, DATA_SAIDA, "
         "DATA_ENT, TIPONF, TIPOEMISSAO, TIPOAMB, TIPOIMPRESSAO, UF, CODIBGE, IND_PAG, FINNFE, ICMS_BC, VALOR_ICMS, "
         "ICMS_BCST, VALOR_ICMSST, VALOR_PRODUTOS, VALOR_FRETE, VALOR_SEGURO, VALOR_DESCONTO, VALOR_II, VALOR_IPI, "
         "VALOR_PIS, VALOR_COFINS, VALOR_OUTRO, VALOR_NF, MOD_FRETE, IA_INFCPL, EMITIDA, CHAVENFE, PROTOCOLO, "
         "CANCELADA, IND_FINAL) "
         "select i.NFE_EMITENTE_ID, 1, 1, i.NATOP, " + modelo + ", i.SERIE, curdate(), curdate(), curdate(), "
         "i.TIPONF, i.TIPOEMISSAO, i.TIPOAMB, " + tipo + ", 35, e.COD_CIDADE, " + (nfce ? "1" : "0") +
         ", i.FINNFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, " + (nfce ? "9" : "0") +
         ", e.INFO_COMP, 'S', '', '135000000000001', 'N', " + (nfce ? "1" : "0") +
         " from nfe_info i join emitente e on (e.NFE_EMITENTE_ID = i.NFE_EMITENTE_ID) where i.TIPOIMPRESSAO = " +
         tipo + " order by i.NFE_INFO_ID limit 1");
    const long long id = numero("select last_insert_id()");
    // Its access key: state, year and month, the issuer's CNPJ, model, series, number, emission
    // type, code and the check digit.
    std::string cnpj;
    for (char c : fromQ(s_.scalar("select e.CPF_CNPJ from nfe_dados d join emitente e on (e.NFE_EMITENTE_ID = "
                                  "d.NFE_EMITENTE_ID) where d.NFE_DADOS_ID = " + std::to_string(id)).toString()))
      if (c >= '0' && c <= '9') cnpj += c;
    cnpj = std::string(14 - std::min<size_t>(14, cnpj.size()), '0') + cnpj.substr(0, 14);
    const std::string serie = fromQ(s_.scalar("select lpad(SERIE, 3, '0') from nfe_dados where NFE_DADOS_ID = " +
                                              std::to_string(id)).toString());
    const std::string aamm = fromQ(s_.scalar("select date_format(curdate(), '%y%m')").toString());
    const std::string chave43 = "35" + aamm + cnpj + modelo + serie + "000000001" + "1" + "00007919";
    exec("update nfe_dados set CHAVENFE = '" + chave43 + digitoChave(chave43) + "' where NFE_DADOS_ID = " +
         std::to_string(id));
    for (int k = 0; k < 10; ++k) {
      const std::string produto = std::to_string(primeiroProduto + k), qtd = std::to_string(1 + k % 4);
      exec("insert into nfe_produto_nota (NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_TRIBUT, VALOR_UND_TRIBUT, VALOR_FRETE, "
           "VALOR_SEGURO, VALOR_DESCONTO, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, ICMS_CST, ICMS_ORIGEM, "
           "ICMS_MODBC, ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR, ICMS_PREDBC, ICMS_CSOSN, ICMS_SN, PIS_ALIQUOTA, "
           "PIS_CST, PIS_VALOR, PIS_VALOR_BC, COFINS_ALIQUOTA, COFINS_CST, COFINS_VALOR, COFINS_VALOR_BC, PROD_CFOP) "
           "select " + std::to_string(id) + ", p.produto_id, " + qtd + ", p.PRECO, 0, 0, 0, " + qtd +
           ", p.PRECO, round(" + qtd + " * p.PRECO, 2), 0, 0, 0, 0, 0, 0, 0, '2', '0', 0, '99', 0, 0, 0, '99', 0, "
           "0, 5102 from produto p where p.produto_id = " + produto);
      const long long item = numero("select last_insert_id()");
      exec("insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO, VALORVENDA) "
           "select p.produto_id, curdate(), -" + qtd + ", '" + std::string(textoDaOrigem(OrigemLancamento::ItemNota)) + "', '" + std::to_string(item) +
           "', p.PRECO, p.PRECO from produto p where p.produto_id = " + produto);
    }
    exec("update nfe_dados d join (select NFE_DADOS_ID, sum(VALOR_TOTAL_COM) v from nfe_produto_nota where "
         "NFE_DADOS_ID = " + std::to_string(id) + " group by NFE_DADOS_ID) i on (i.NFE_DADOS_ID = d.NFE_DADOS_ID) "
         "set d.VALOR_PRODUTOS = i.v, d.VALOR_NF = i.v");
    if (nfce) {
      exec("insert into nfe_pagamento (NFE_DADOS_ID, NFE_TIPOPAG_ID, VALOR) select NFE_DADOS_ID, 1, VALOR_NF from "
           "nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
      exec("insert into financeiro (NOTA_ID, CIAEMPRESA_ID, USUARIO_ID, TIPO, DESCRICAO, DE_ID, DE, ORIGEM, ORIGEM_ID, "
           "DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, DATA_PAGAMENTO, VALOR, VALORDADO, VALORTOTAL, "
           "VALORPAGO, VALORJUROS, VALORMULTA, VALORACRESCIMO, VALORDESCONTO, DETALHES, JUROS_ID, TIPOPAG_ID, "
           "CONTA_ID) select NFE_DADOS_ID, 1, 1, 1, concat('NFC-e ', NUMERO), CADASTRO_ID, 'CADASTRO', '" + std::string(textoDaOrigem(OrigemLancamento::VendaNfce)) + "', "
           "NFE_DADOS_ID, DATA_EMI, DATA_EMI, DATA_EMI, DATA_EMI, VALOR_NF, VALOR_NF, VALOR_NF, VALOR_NF, 0, 0, 0, 0, "
           "IA_INFCPL, 1, 1, 1 from nfe_dados where NFE_DADOS_ID = " + std::to_string(id));
    }
    return id;
  }

  // --- Copies --------------------------------------------------------------------------------

  // The products: copies of the template with ids following it, names, codes and prices of their
  // own, each with the editor's stock movement holding an opening stock.
  void copiarProdutos(long long modelo, long long n) {
    const std::string m = std::to_string(modelo), id = "(" + m + " + s.n)";
    // Names from a list of goods and kinds, so a description look-up by its first letters finds a
    // few dozen to a few hundred products, as in a hardware shop's catalogue.
    const std::string bem =
        "elt(1 + (s.n % 24), 'PARAFUSO','PORCA','ARRUELA','CABO','TOMADA','LAMPADA','CANO','JOELHO','TINTA',"
        "'PINCEL','LIXA','MARTELO','SERROTE','TRENA','FITA','COLA','PREGO','BROCA','CHAVE','ALICATE','DISJUNTOR',"
        "'INTERRUPTOR','MANGUEIRA','TORNEIRA')";
    const std::string tipo =
        "elt(1 + ((s.n div 24) % 10), 'INOX','ZINCADO','PVC','COBRE','ACO','LATAO','BRANCO','PRETO','GALV','CROMADO')";
    const std::string nome = "concat(" + bem + ", ' ', " + tipo + ", ' ', " + id + ")";
    copiar("produto",
           {{"produto_id", id},
            {"cProd", "cast(" + id + " as char)"},
            {"cEAN", gtin13("concat('789', lpad(" + id + ", 9, '0'))")},
            {"cEANTrib", gtin13("concat('789', lpad(" + id + ", 9, '0'))")},
            {"xProd", nome},
            {"DESCRICAO", "left(" + nome + ", 25)"},
            {"NCM", "cast(73181500 + (s.n % 97) as char)"},
            {"PRECO", "round(1 + (s.n * 37 % 49900) / 100, 2)"},
            {"VALORCUSTO", "round((1 + (s.n * 37 % 49900) / 100) * 0.6, 2)"}},
           "produto t join fill_seq s on (t.produto_id = " + m + ") where 1", 1, n);
    copiar("movimento_estoque",
           {{"PRODUTO_ID", id},
            {"DATA", "curdate() - interval 730 day"},
            {"QUANTIDADE", "10000"},
            {"VALORCUSTO", "p.VALORCUSTO"},
            {"VALORVENDA", "p.PRECO"}},
           "movimento_estoque t join fill_seq s join produto p on (p.produto_id = " + id + ") where t.PRODUTO_ID = " +
               m + " and t.MOVIMENTO_ESTOQUE_ID = (select min(MOVIMENTO_ESTOQUE_ID) from movimento_estoque where "
               "PRODUTO_ID = " + m + ")",
           1, n, {"MOVIMENTO_ESTOQUE_ID"});
    // The template's own movement holds the same opening stock.
    exec("update movimento_estoque set QUANTIDADE = 10000, DATA = curdate() - interval 730 day where PRODUTO_ID = " +
         m);
  }

  void copiarPessoas(long long modelo, long long n) {
    const std::string m = std::to_string(modelo), id = "(" + m + " + s.n)";
    const std::string nome =
        "concat(elt(1 + (s.n % 20), 'ANA','BRUNO','CARLA','DANIEL','EDUARDO','FERNANDA','GABRIEL','HELENA','IGOR',"
        "'JULIA','LUCAS','MARIA','NATALIA','OTAVIO','PAULO','RAFAELA','SERGIO','TATIANA','VITOR','ZILDA'), ' ', "
        "elt(1 + ((s.n div 20) % 16), 'SILVA','SANTOS','OLIVEIRA','SOUZA','LIMA','PEREIRA','FERREIRA','COSTA',"
        "'RODRIGUES','ALMEIDA','NASCIMENTO','CARVALHO','ARAUJO','RIBEIRO','GOMES','MARTINS'), ' ', " + id + ")";
    copiar("cadastro",
           {{"CADASTRO_ID", id},
            {"NOME", nome},
            {"CPF_CNPJ", "lpad(" + id + " * 1009, 11, '0')"},
            {"TELEFONE", "concat('(11) 3333-', lpad(s.n % 10000, 4, '0'))"},
            {"DATACAD", "curdate() - interval (730 - s.n * 730 div " + std::to_string(n) + ") day"}},
           "cadastro t join fill_seq s on (t.CADASTRO_ID = " + m + ") where 1", 1, n);
  }

  // Copies of a note made by the note window: note s.n (1 .. n-1) dated over the two years, for a
  // person of the filled ones, with `itens` items (at most the template's) of products spread over
  // the catalogue; its stock movements, and `parcelas` instalments of its total. A copy's instalments
  // that fell due more than 30 days ago were paid on their due date.
  void copiarNotas(long long modelo, long long n, const std::string& itens, const std::string& parcelas,
                   const std::string& tipopag, long long primeiraPessoa, long long pessoas, long long primeiroProduto,
                   long long produtos) {
    const std::string m = std::to_string(modelo), id = "(" + m + " + s.n)";
    const std::string data = "(curdate() - interval (729 - s.n * 730 div " + std::to_string(n) + ") day)";
    const std::string pessoa =
        "(" + std::to_string(primeiraPessoa) + " + (s.n * 7 % " + std::to_string(pessoas) + "))";
    const std::string produto = "(" + std::to_string(primeiroProduto) + " + ((s.n * 13 + t.k * 1597) % " +
                                std::to_string(produtos) + "))";
    copiar("nota",
           {{"NOTA_ID", id},
            {"NUM_NOTA", "cast(" + id + " as char)"},
            {"CADASTRO_ID", pessoa},
            {"DATA", data},
            {"DATA_SAIDA", data},
            {"TIPOPAG_ID", tipopag},
            {"VALOR", "0"}},
           "nota t join fill_seq s on (t.NOTA_ID = " + m + ") where 1", 1, n);
    // The items, numbered by their order in the template.
    const std::string itensModelo =
        "(select m.*, row_number() over (order by m.MOVIMENTO_ID) - 1 k from movimento m where m.NOTA_ID = " + m +
        ") t join fill_seq s join produto p on (p.produto_id = " + produto + ") where t.k < " + itens;
    const std::string qtd = "(1 + (s.n + t.k) % 4)";
    copiar("movimento",
           {{"NOTA_ID", id}, {"ORIGEM_ID", produto}, {"QUANTIDADE", qtd}, {"VALOR", "round(" + qtd + " * p.PRECO, 2)"}},
           itensModelo, 1, n, {"MOVIMENTO_ID"});
    const std::string estoqueModelo =
        "(select e.*, row_number() over (order by e.MOVIMENTO_ESTOQUE_ID) - 1 k from movimento_estoque e where "
        "e.ORIGEM in ('" + std::string(textoDaOrigem(OrigemLancamento::NotaSaida)) + "', '" + std::string(textoDaOrigem(OrigemLancamento::NotaEntrada)) + "') and e.ORIGEM_ID = '" + m +
        "') t join fill_seq s join produto p on (p.produto_id = " + produto + ") where t.k < " + itens;
    copiar("movimento_estoque",
           {{"PRODUTO_ID", produto},
            {"DATA", data},
            {"QUANTIDADE", "sign(t.QUANTIDADE) * " + qtd},
            {"ORIGEM_ID", "cast(" + id + " as char)"},
            {"VALORCUSTO", "if(t.VALORCUSTO <> 0, p.PRECO, 0)"},
            {"VALORVENDA", "if(t.VALORVENDA <> 0, p.PRECO, 0)"}},
           estoqueModelo, 1, n, {"MOVIMENTO_ESTOQUE_ID"});
    // The totals from the items.
    exec("update nota n join (select NOTA_ID, sum(VALOR) v from movimento where NOTA_ID > " + m + " and NOTA_ID < " +
         std::to_string(modelo + n) + " group by NOTA_ID) i on (i.NOTA_ID = n.NOTA_ID) set n.VALOR = round(i.v - "
         "coalesce(n.DESCONTO, 0), 2)");
    // The instalments: the total split as the note window splits it, the last taking the cents left.
    const std::string q = "(" + parcelas + ")";
    const std::string parte = "round(n.VALOR / " + q + ", 2)";
    const std::string valor = "if(t.PARCELA = " + q + ", n.VALOR - " + parte + " * (" + q + " - 1), " + parte + ")";
    const std::string vencimento = "(n.DATA + interval (t.PARCELA - 1) month)";
    copiar("financeiro",
           {{"NOTA_ID", id},
            {"ORIGEM_ID", id},
            {"DESCRICAO", "concat(substring_index(t.DESCRICAO, ' ', 3), ' ', " + id + ")"},
            {"DE_ID", "n.CADASTRO_ID"},
            {"CADASTRO_ID", "n.CADASTRO_ID"},
            {"TIPOPAG_ID", "n.TIPOPAG_ID"},
            {"DATA_LANCAMENTO", "n.DATA"},
            {"DATA_VENCIMENTO", vencimento},
            {"DATA_VENCIMENTO_ORI", vencimento},
            {"DATA_PAGAMENTO", "if(" + vencimento + " < curdate() - interval 30 day, " + vencimento + ", null)"},
            {"VALORPAGO", "if(" + vencimento + " < curdate() - interval 30 day, " + valor + ", null)"},
            {"VALOR", valor},
            {"VALORDADO", valor},
            {"VALORDESCONTO", "n.DESCONTO"}},
           "financeiro t join fill_seq s join nota n on (n.NOTA_ID = " + id + ") where t.NOTA_ID = " + m +
               " and t.ORIGEM = '" + std::string(textoDaOrigem(OrigemLancamento::NotaSaida)) + "' and t.PARCELA <= " + q,
           1, n, {"FINANCEIRO_ID"});
  }

  // Copies of an NFC-e or NF-e template: numbers following it, dated over the two years, items of
  // products spread over the catalogue, keys and protocols of their own.
  void copiarDocumentos(bool nfce, long long modelo, long long n, long long primeiroProduto, long long produtos,
                        long long primeiraPessoa, long long pessoas) {
    const std::string m = std::to_string(modelo), sn = std::to_string(n);
    const std::string id = "(" + m + " + s.n)";
    const std::string data = "(curdate() - interval (729 - s.n * 730 div " + sn + ") day)";
    // An NFC-e identifies its customer one time in ten; an NF-e always names one.
    const std::string pessoa = nfce ? "if(s.n % 10 = 0, " + std::to_string(primeiraPessoa) + " + (s.n div 10 % " +
                                          std::to_string(pessoas) + "), t.CADASTRO_ID)"
                                    : "(" + std::to_string(primeiraPessoa) + " + (s.n * 11 % " +
                                          std::to_string(pessoas) + "))";
    const std::string numeroDoc = "(t.NUMERO + s.n)";
    // cUF, AAMM, the issuer's CNPJ, model, series, number, emission type, code, check digit.
    const std::string chave43 = "concat('35', date_format(" + data + ", '%y%m'), lpad(e.CPF_CNPJ_DIGITOS, 14, '0'), " +
                                "lpad(t.MODELO, 2, '0'), lpad(t.SERIE, 3, '0'), lpad(" + numeroDoc + ", 9, '0'), '1', " +
                                "lpad((" + numeroDoc + " * 7919) % 100000000, 8, '0'))";
    copiar("nfe_dados",
           {{"NFE_DADOS_ID", id},
            {"CADASTRO_ID", pessoa},
            {"NUMERO", numeroDoc},
            {"DATA_EMI", data},
            {"DATA_SAIDA", data},
            {"DATA_ENT", data},
            {"CHAVENFE", "concat(" + chave43 + ", fill_dv(" + chave43 + "))"},
            {"PROTOCOLO", "cast(135000000000001 + s.n as char)"}},
           "nfe_dados t join fill_seq s join (select NFE_EMITENTE_ID, regexp_replace(CPF_CNPJ, '[^0-9]', '') "
           "CPF_CNPJ_DIGITOS from emitente) e on (e.NFE_EMITENTE_ID = t.NFE_EMITENTE_ID) where t.NFE_DADOS_ID = " + m,
           1, n);
    // Items: ids spaced ten per document, so each stock movement can name its item.
    const long long baseItem = numero("select max(NFE_PRODUTO_NOTA_ID) from nfe_produto_nota") + 1;
    const std::string itens = "(1 + (s.n * 7 + s.n div 3) % 10)";
    const std::string produto = "(" + std::to_string(primeiroProduto) + " + ((s.n * 17 + t.k * 1597) % " +
                                std::to_string(produtos) + "))";
    const std::string item = "(" + std::to_string(baseItem) + " + s.n * 10 + t.k)";
    const std::string qtd = "(1 + (s.n + t.k) % 4)";
    copiar("nfe_produto_nota",
           {{"NFE_PRODUTO_NOTA_ID", item},
            {"NFE_DADOS_ID", id},
            {"NFE_PRODUTO_ID", produto},
            {"QUANT_TRIBUT", qtd},
            {"QUANT_COM", qtd},
            {"VALOR_UND_TRIBUT", "p.PRECO"},
            {"VALOR_UNIT_COM", "p.PRECO"},
            {"VALOR_TOTAL_COM", "round(" + qtd + " * p.PRECO, 2)"}},
           "(select i.*, row_number() over (order by i.NFE_PRODUTO_NOTA_ID) - 1 k from nfe_produto_nota i where "
           "i.NFE_DADOS_ID = " + m + ") t join fill_seq s join produto p on (p.produto_id = " + produto +
               ") where t.k < " + itens,
           1, n);
    copiar("movimento_estoque",
           {{"PRODUTO_ID", "i.NFE_PRODUTO_ID"},
            {"DATA", "d.DATA_EMI"},
            {"QUANTIDADE", "-i.QUANT_COM"},
            {"ORIGEM_ID", "cast(i.NFE_PRODUTO_NOTA_ID as char)"},
            {"VALORCUSTO", "i.VALOR_UNIT_COM"},
            {"VALORVENDA", "i.VALOR_UNIT_COM"}},
           "(select e.* from movimento_estoque e where e.ORIGEM = '" + std::string(textoDaOrigem(OrigemLancamento::ItemNota)) + "' and e.ORIGEM_ID = (select "
           "cast(min(NFE_PRODUTO_NOTA_ID) as char) from nfe_produto_nota where NFE_DADOS_ID = " + m +
               ")) t join fill_seq s join nfe_dados d on (d.NFE_DADOS_ID = " + id +
               ") join nfe_produto_nota i on (i.NFE_DADOS_ID = d.NFE_DADOS_ID) where 1",
           1, n, {"MOVIMENTO_ESTOQUE_ID"});
    // The totals from the items.
    exec("update nfe_dados d join (select NFE_DADOS_ID, sum(VALOR_TOTAL_COM) v from nfe_produto_nota where "
         "NFE_DADOS_ID > " + m + " and NFE_DADOS_ID < " + std::to_string(modelo + n) +
         " group by NFE_DADOS_ID) i on (i.NFE_DADOS_ID = d.NFE_DADOS_ID) set d.VALOR_PRODUTOS = i.v, "
         "d.VALOR_NF = round(i.v - coalesce(d.VALOR_DESCONTO, 0), 2)");
    if (!nfce) return;
    // The payment of the whole and its receivable, received on the day.
    copiar("nfe_pagamento", {{"NFE_DADOS_ID", id}, {"VALOR", "d.VALOR_NF"}},
           "nfe_pagamento t join fill_seq s join nfe_dados d on (d.NFE_DADOS_ID = " + id + ") where t.NFE_DADOS_ID = " +
               m,
           1, n, {"NFE_PAGAMENTO_ID"});
    copiar("financeiro",
           {{"NOTA_ID", id},
            {"ORIGEM_ID", id},
            {"DESCRICAO", "concat('NFC-e ', d.NUMERO)"},
            {"DE_ID", "d.CADASTRO_ID"},
            {"DATA_LANCAMENTO", "d.DATA_EMI"},
            {"DATA_VENCIMENTO", "d.DATA_EMI"},
            {"DATA_VENCIMENTO_ORI", "d.DATA_EMI"},
            {"DATA_PAGAMENTO", "d.DATA_EMI"},
            {"VALOR", "d.VALOR_NF"},
            {"VALORDADO", "d.VALOR_NF"},
            {"VALORTOTAL", "d.VALOR_NF"},
            {"VALORPAGO", "d.VALOR_NF"}},
           "financeiro t join fill_seq s join nfe_dados d on (d.NFE_DADOS_ID = " + id +
               ") where t.ORIGEM = '" + std::string(textoDaOrigem(OrigemLancamento::VendaNfce)) + "' and t.ORIGEM_ID = " + m,
           1, n, {"FINANCEIRO_ID"});
  }

 private:
  AppContext& ctx_;
  DmDb& db_;
  platform::db::DbSession& s_;
  DmNota& dmNota_;
};

}  // namespace

int modoFill(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--scale") return uso();
  char* fim = nullptr;
  const double escala = std::strtod(args[1].c_str(), &fim);
  if (args[1].empty() || *fim != '\0' || !std::isfinite(escala) || escala < 0.001 - 1e-12 || escala > 3 + 1e-12)
    return uso();
  const auto inicio = std::chrono::steady_clock::now();

  SessaoBench sessao;
  // The fill records the notes as the window does, and prints no receipt for them.
  sessao.ctx.reciboNota = nullptr;
  Fill f(sessao.ctx, sessao.dmNota);

  // Two fills started together on one database: the second waits for the first and then refuses.
  f.exec("do get_lock(concat('bench_records fill:', database()), 86400)");
  if (f.temMovimento()) {
    std::fprintf(stderr, "%s\n", kMsgTemMovimento);
    return 1;
  }
  const Quantidades q = quantidades(escala);
  f.sequencia(std::max({q.produtos, q.pessoas, q.vendas, q.compras, q.nfe, q.nfce}));

  const long long produto = f.produtoModelo();
  f.copiarProdutos(produto, q.produtos);
  const long long pessoa = f.pessoaModelo();
  f.copiarPessoas(pessoa, q.pessoas);

  // Sales: 1 to 10 items; one instalment in cash, or two or three on the shop's credit.
  const long long venda = f.notaModelo(false, pessoa, produto, 10, 5, 3);
  f.copiarNotas(venda, q.vendas, "(1 + (s.n * 7 + s.n div 3) % 10)", "elt(1 + s.n % 7, 1, 1, 1, 2, 2, 2, 3)",
                "if(s.n % 7 < 3, 0, 5)", pessoa, q.pessoas, produto, q.produtos);
  // Purchases: one item each, three payables by trade bill.
  const long long compra = f.notaModelo(true, pessoa, produto, 1, 14, 3);
  f.copiarNotas(compra, q.compras, "1", "3", "14", pessoa, q.pessoas, produto, q.produtos);

  const long long nfe = f.documentoModelo(false, produto);
  f.copiarDocumentos(false, nfe, q.nfe, produto, q.produtos, pessoa, q.pessoas);
  const long long nfce = f.documentoModelo(true, produto);
  f.copiarDocumentos(true, nfce, q.nfce, produto, q.produtos, pessoa, q.pessoas);

  // The issuer's numbering follows the last number of each kind.
  f.exec("update nfe_info i set i.NUMERO = greatest(i.NUMERO, coalesce((select max(d.NUMERO) from nfe_dados d where "
         "d.NFE_EMITENTE_ID = i.NFE_EMITENTE_ID and d.TIPOIMPRESSAO = i.TIPOIMPRESSAO), 0))");
  f.exec("call ATUALIZA_VALORES()");
  f.limpar();
  static const char* const tabelas[] = {"produto", "estoque", "cadastro", "nota", "movimento", "nfe_dados",
                                        "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque"};
  for (const char* t : tabelas) f.exec(std::string("analyze table ") + t);
  for (const char* t : tabelas)
    std::printf("fill: %s %lld\n", t, f.numero(std::string("select count(*) from ") + t));
  std::printf("fill: %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
  f.exec("do release_lock(concat('bench_records fill:', database()))");
  return 0;
}
