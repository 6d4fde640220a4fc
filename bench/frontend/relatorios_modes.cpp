// report-nfe (--nfe | --nfce) [--from dd/mm/yyyy --to dd/mm/yyyy] --out FILE.pdf
//   The browser's list (every row of the kind, or a search of the period) as the NF-e list report.
// report-nfce --tipo dia|mes|periodo [--from dd/mm/yyyy --to dd/mm/yyyy]
//   The NFC-e sales report window, printed on the receipt printer of the parameters.
// export
//   The accountant export as the NFC-e browser's "Contábil" runs it.
// zip [--from dd/mm/yyyy --to dd/mm/yyyy]
//   The ZIP window, "Salvar".
// sintegra [--from] [--to] [--responsavel] [--convenio] [--natureza] [--finalidade] [--versao]
//          [--gerar 61,61R,...] [--out FILE]
//   The Sintegra window, the values typed, "Gerar", the save dialog answered with FILE.
// sintegra-bench --items N [--year YYYY]
//   A year of authorised NF-e and NFC-e, their documents filed, whose items add up to N, then the
//   window's "Gerar" for the year.
#include <QDate>
#include <QSqlRecord>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/ui.h"
#include "fiscal/nfe/nfe.h"
#include "fiscal/nfe/nfe_w.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/relatorios/frm_cad_zip_file.h"
#include "frontend/relatorios/frm_rel_nfce.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "frontend/relatorios/frm_sintegra.h"
#include "frontend/relatorios/processo_contabil.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"
#include "platform/printers/printers.h"
#include "platform/report/font_table.h"
#include "platform/text.h"
#include "programa.h"

using namespace benchfe;

namespace {

using Relogio = std::chrono::steady_clock;

double ms(Relogio::time_point t0) { return std::chrono::duration<double, std::milli>(Relogio::now() - t0).count(); }
void tempo(const char* modo, Relogio::time_point t0) { std::fprintf(stderr, "%s: %.1f ms\n", modo, ms(t0)); }

// The mode's own options as name -> value; flags take no value.
std::map<std::string, std::string> opcoes(const std::vector<std::string>& args,
                                          const std::vector<std::string>& comValor,
                                          const std::vector<std::string>& flags) {
  // An option given twice keeps its last value, and a flag is stored with an empty one, so callers
  // test for presence with count().
  std::map<std::string, std::string> r;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      r[a] = "";
    } else if (std::find(comValor.begin(), comValor.end(), a) != comValor.end()) {
      if (i + 1 >= args.size()) throw Uso(a + " wants a value");
      // The next argument is taken whatever it looks like: "--out --nfe" makes --nfe the file name
      // and not a flag.
      r[a] = args[++i];
    } else {
      throw Uso("unknown option: " + a);
    }
  }
  return r;
}

// A missing option gives padrao back unchecked; a given one must parse and be a real date, or the
// command line is refused.
platform::Date data(const std::map<std::string, std::string>& o, const char* nome, platform::Date padrao) {
  auto it = o.find(nome);
  if (it == o.end()) return padrao;
  const auto d = platform::parseDateBr(it->second);
  if (!d || !d->isValid()) throw Uso(std::string(nome) + " wants a date dd/mm/yyyy");
  return *d;
}

QDate qdate(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// A number of SQL text, two places.
std::string sqlNum(double v) { return platform::formatFloat("0.00", v, '.', ','); }

}  // namespace

int modoReportNfe(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  const auto o = opcoes(args, {"--from", "--to", "--out"}, {"--nfe", "--nfce"});
  // Comparing the counts, each 0 or 1, catches both cases at once: --nfe and --nfce together or
  // neither, and one end of the period without the other.
  if (o.count("--nfe") == o.count("--nfce") || !o.count("--out") || o.count("--from") != o.count("--to"))
    throw Uso("report-nfe (--nfe | --nfce) [--from dd/mm/yyyy --to dd/mm/yyyy] --out FILE.pdf");
  const auto t0 = Relogio::now();
  // Declared before the report, whose query runs on this object's session, so that it is destroyed
  // after it.
  Programa p(comuns);
  // The browser's list: every row of its kind, or its search of a period.
  std::string sql = std::string(FrmRelNfe::kSelecao) +
                    (o.count("--nfce") ? " where nd.TIPOIMPRESSAO = 4" : " where coalesce(nd.TIPOIMPRESSAO, 0) <> 4");
  // Bound in the order of the two question marks; without a period the query has none and the list
  // stays empty.
  std::vector<QVariant> valores;
  if (o.count("--from")) {
    sql += " and nd.DATA_EMI between ? and ?";
    // The {} defaults are never used, since --from was found and the check above tied --to to it.
    valores = {qdate(data(o, "--from", {})), qdate(data(o, "--to", {}))};
  }
  sql += " order by nd.NUMERO desc";
  // The rows read as a stream and the pages through a page store, as the program prints a list.
  FrmRelNfe rel(FrmRelNfe::consulta(p.dmDb->session(), sql, valores));
  rel.lbltextRelatorio = "Relatório de NF-e";
  rel.lblPeriodo = "";
  platform::report::FontTable fontes;
  rel.exportarPdf(o.at("--out"), fontes, platform::SystemClock::instance());
  imprimir("pdf=" + o.at("--out") + " linhas=" + std::to_string(rel.linhasImpressas()));
  tempo("report-nfe", t0);
  return 0;
}

int modoReportNfce(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  const auto o = opcoes(args, {"--tipo", "--from", "--to"}, {});
  const std::map<std::string, int> tipos = {{"dia", 0}, {"mes", 1}, {"periodo", 2}};
  if (!o.count("--tipo") || !tipos.count(o.at("--tipo")) || o.count("--from") != o.count("--to"))
    throw Uso("report-nfce --tipo dia|mes|periodo [--from dd/mm/yyyy --to dd/mm/yyyy]");
  const auto t0 = Relogio::now();
  Programa p(comuns);
  platform::report::FontTable fontes;
  const auto impressoras = platform::printers::Printers::fromEnvironment();
  FrmRelNfce janela(*p.dmNFE, platform::SystemClock::instance(), impressoras, fontes);
  const int tipo = tipos.at(o.at("--tipo"));
  janela.escolherPeriodo(tipo);
  // Only the period type sets dates and calls imprimirRelatorio() here; for dia and mes the call
  // to escolherPeriodo() is all this mode does to the window.
  if (tipo == 2) {
    const platform::Date hoje = platform::SystemClock::instance().today();
    janela.edtIni = data(o, "--from", hoje);
    janela.edtFim = data(o, "--to", hoje);
    janela.imprimirRelatorio();
  }
  // The dates are read back from the window, so for dia and mes the line shows the ones it holds
  // after the choice.
  imprimir("impressora=" + janela.impressora() + " de=" + platform::formatDate(janela.edtIni) +
           " ate=" + platform::formatDate(janela.edtFim));
  tempo("report-nfce", t0);
  return 0;
}

int modoExport(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  if (!args.empty()) throw Uso("export takes no options of its own");
  const auto t0 = Relogio::now();
  Programa p(comuns);
  const auto r = frontend::processoContabil(*p.fctx, p.ui);
  imprimir("pdf=" + r.pdf.string() + " zip=" + r.zip.string());
  tempo("export", t0);
  return 0;
}

int modoZip(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  const auto o = opcoes(args, {"--from", "--to"}, {});
  const auto t0 = Relogio::now();
  Programa p(comuns);
  FrmCadZipFile janela(*p.ctx, *p.dmNFE, p.ui);
  janela.FormCreate();
  // FormCreate() has run by now, so the window's own dates serve as defaults. Either end can be
  // given alone, unlike in the report modes.
  janela.DateEdit1 = data(o, "--from", janela.DateEdit1);
  janela.DateEdit2 = data(o, "--to", janela.DateEdit2);
  janela.BtnGravarClick();
  janela.fecharSePedido();
  imprimir("zip=" + janela.arquivoZip.string() + " entradas=" + std::to_string(janela.entradas));
  tempo("zip", t0);
  return 0;
}

namespace {

// Types the options into the window as the operator would.
void preencherSintegra(FrmSintegra& j, const std::map<std::string, std::string>& o) {
  // Dates go in as raw text, without the check data() makes; reading them is left to the window.
  if (o.count("--from")) j.MaskEdit1 = o.at("--from");
  if (o.count("--to")) j.MaskEdit2 = o.at("--to");
  if (o.count("--responsavel")) j.Edit1 = o.at("--responsavel");
  // Turns an option's text into the position of a combo box entry: --finalidade 5 gives 2, the
  // third entry. The lists must therefore keep the order of the window's items. A missing option
  // leaves the field alone.
  auto indice = [&](const char* nome, const std::vector<std::string>& valores, int& campo) {
    if (!o.count(nome)) return;
    const auto it = std::find(valores.begin(), valores.end(), o.at(nome));
    if (it == valores.end()) throw Uso(std::string(nome) + ": not one of its values");
    campo = static_cast<int>(it - valores.begin());
  };
  indice("--convenio", {"1", "2", "3"}, j.ComboBox1);
  indice("--natureza", {"1", "2", "3"}, j.ComboBox2);
  indice("--finalidade", {"1", "2", "5"}, j.ComboBox3);
  indice("--versao", {"5.2.3", "5.2.4"}, j.ComboBox5);
  if (o.count("--gerar")) {
    // All marks are cleared first, so that only the records listed are marked; without --gerar the
    // window's own marks stay.
    for (auto& item : j.CheckListBox1) item.marcado = false;
    std::istringstream lista(o.at("--gerar"));
    // "61,61R" is split into 61 and 61R; empty pieces, as from a doubled comma, are skipped, and
    // an item marcar() does not accept ends the run.
    for (std::string r; std::getline(lista, r, ',');)
      if (!r.empty() && !j.marcar(r, true)) throw Uso("--gerar: no enabled item \"Gerar " + r + "\"");
  }
}

}  // namespace

int modoSintegra(std::vector<std::string> args) {
  // Not const, unlike in the modes above: the dialog's answer has to be in respostas before
  // Programa is built from it.
  OpcoesComuns comuns = lerOpcoesComuns(args);
  const auto o = opcoes(
      args,
      {"--from", "--to", "--responsavel", "--convenio", "--natureza", "--finalidade", "--versao", "--gerar", "--out"},
      {});
  // The save dialog's answer: the file, or a cancel.
  comuns.respostas.push_back(o.count("--out") ? o.at("--out") : "");
  const auto t0 = Relogio::now();
  Programa p(comuns);
  FrmSintegra janela(*p.dmNFE, p.ui, platform::SystemClock::instance());
  janela.FormCreate();
  preencherSintegra(janela, o);
  janela.gerarArquivo();
  imprimir(std::string("janela=") + (janela.modalResult == ModalResult::None ? "aberta" : "fechada"));
  tempo("sintegra", t0);
  // The exit status follows the window: one still open, with no modal result, gives 1.
  return janela.modalResult == ModalResult::None ? 1 : 0;
}

// Fills the database and the documents folder with a year of sales and purchases, commits, then
// times the window's generation alone. New ids and numbers start after the highest present, so a
// repeated run adds to the earlier data.
int modoSintegraBench(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  const auto o = opcoes(args, {"--items", "--year", "--out"}, {});
  const auto itens = o.count("--items") ? platform::parseInt(o.at("--items")) : std::nullopt;
  // Text that does not parse becomes year 0, which the lower bound of 2000 then refuses.
  const int ano = o.count("--year") ? static_cast<int>(platform::parseInt(o.at("--year")).value_or(0))
                                    : platform::SystemClock::instance().today().year;
  if (!itens || *itens < 1 || *itens > 10'000'000 || ano < 2000 || ano > platform::SystemClock::instance().today().year)
    throw Uso("sintegra-bench --items N [--year YYYY] (a year up to the current one)");
  // The save dialog is answered with this path, and the same file is read back at the end to count
  // its lines.
  const std::string saida =
      o.count("--out") ? o.at("--out") : (std::filesystem::temp_directory_path() / "sintegra-bench.txt").string();
  comuns.respostas.push_back(saida);
  Programa p(comuns);
  auto& s = p.dmDb->session();

  // A year of authorised notes, five items a note, over the year's days: every tenth an NF-e to a
  // company, the others NFC-e; 300 products of their own codes and NCM (fixed seed). Each note's
  // document is filed in the documents folder, as a send files it, and the Sintegra file is read
  // from those documents.
  const auto tInsercao = Relogio::now();
  {
    // All the inserts share this transaction, committed once after the last batch. The document
    // files written along the way are outside it.
    platform::db::Transaction t(s);
    // Runs a query for one number; 0 covers the case of no row. The queries add 1 themselves, so
    // an empty table starts at 1.
    auto maximo = [&](const char* sql) {
      QSqlQuery q = s.execBound(sql, {});
      return q.next() ? q.value(0).toLongLong() : 0;
    };
    const long long produto0 = maximo("select coalesce(max(produto_id), 0) + 1 from produto");
    const long long nota0 = maximo("select coalesce(max(NFE_DADOS_ID), 0) + 1 from nfe_dados");
    // Rows with no MODELO count as 65 here. NFC-e and NF-e have separate number sequences, so each
    // starts after its own maximum.
    const long long numeroNFCe0 =
        maximo("select coalesce(max(NUMERO), 0) + 1 from nfe_dados where coalesce(MODELO, 65) = 65");
    const long long numeroNFe0 = maximo("select coalesce(max(NUMERO), 0) + 1 from nfe_dados where MODELO = 55");
    std::string cnpj, ie;
    {
      QSqlQuery q = s.execBound("select CPF_CNPJ, INSC_EST from emitente where NFE_EMITENTE_ID = 1", {});
      if (q.next()) {
        cnpj = platform::onlyDigits(q.value(0).toString().toStdString());
        ie = platform::onlyDigits(q.value(1).toString().toStdString());
      }
    }
    constexpr int kProdutos = 300;
    // Eight digits and a different code for every product: 84710000 for 0, up to 84721063 for 299.
    auto ncm = [](int i) { return std::to_string(84710000 + i * 37); };
    std::string sql = "insert into produto (produto_id, cProd, DESCRICAO, NCM, uCom, ativo) values ";
    for (int i = 0; i < kProdutos; ++i)
      sql += (i ? "," : "") + std::string("(") + std::to_string(produto0 + i) + ", 'B" + std::to_string(i) +
             "', 'PRODUTO " + std::to_string(i) + "', '" + ncm(i) + "', 'UN', 'N')";
    s.exec(sql);
    const std::filesystem::path docs = frontend::pastas::Docs();
    std::filesystem::create_directories(docs);
    // std::mt19937 gives the same sequence for the same seed, so runs with equal arguments draw
    // equal values. Adding or moving a draw in the loops below changes all the data after it.
    std::mt19937 aleatorio(2026);
    // Both ends count, hence the + 1: 365 days, or 366 for a leap year such as 2024.
    const int dias = platform::Date(ano, 12, 31).serial() - platform::Date(ano, 1, 1).serial() + 1;
    // Rounds up: 12 items give (12 + 4) / 5 = 3 notes, holding 5, 5 and 2.
    const long long notas = (*itens + 4) / 5;
    long long restantes = *itens, nfes = 0;
    std::string sqlNotas, sqlItens, sqlCompras, sqlItensCompra;
    // With every NF-e, a supplier's note taken in that day (five items, a fifth of them under
    // substitution), as the import window stores it: the file reads the year's purchases too.
    const long long compra0 = maximo("select count(*) from import_nfe_dados") + 1;
    long long compras = 0;
    // Sends the collected rows as multi-row inserts and empties the strings. An empty string is
    // skipped, because "values" with no row after it is not valid SQL. Each note table is filled
    // before its item table.
    auto despejar = [&] {
      if (!sqlCompras.empty())
        s.exec(
            "insert into import_nfe_dados (infNFe_Id, chNFe, `mod`, serie, nNF, dhEmi, dhSaiEnt, DATA_ENTRADA, "
            "emit_CNPJ, emit_IE, enderEmit_UF) values " +
            sqlCompras);
      if (!sqlItensCompra.empty())
        s.exec(
            "insert into import_nfe_det (chNFe, nItem, cProd, xProd, NCM, uCom, qCom, vProd, vOutro, ICMS_ORIG, "
            "ICMS_CST, ICMS_VBC, ICMS_PICMS, ICMS_VICMS, selecionado) values " +
            sqlItensCompra);
      sqlCompras.clear();
      sqlItensCompra.clear();
      if (!sqlNotas.empty())
        s.exec(
            "insert into nfe_dados (NFE_DADOS_ID, NFE_EMITENTE_ID, CADASTRO_ID, NUMERO, MODELO, SERIE, TIPOIMPRESSAO, "
            "EMITIDA, DATA_EMI, VALOR_NF, VALOR_ICMS, ICMS_BC, CHAVENFE) values " +
            sqlNotas);
      if (!sqlItens.empty())
        s.exec(
            "insert into nfe_produto_nota (NFE_DADOS_ID, NFE_PRODUTO_ID, QUANT_COM, VALOR_UNIT_COM, VALOR_TOTAL_COM, "
            "ICMS_CST, ICMS_VALOR_BC, ICMS_ALIQUOTA, ICMS_VALOR, PROD_CFOP) values " +
            sqlItens);
      sqlNotas.clear();
      sqlItens.clear();
    };
    using platform::Currency;
    for (long long n = 0; n < notas; ++n) {
      const long long id = nota0 + n;
      const bool nfe = n % 10 == 9;
      // With n = 9 the NF-e takes numeroNFe0 and nfes becomes 1, so n = 10 takes numeroNFCe0 + 9,
      // right after the + 8 of n = 8. Neither sequence has gaps.
      const long long numero = nfe ? numeroNFe0 + nfes++ : numeroNFCe0 + (n - nfes);
      // n stays below notas, so the offset stays below dias and the date inside the year. With
      // 1000 notes in 365 days, n = 999 gives 364, which is 31 December.
      const platform::Date dia = platform::Date(ano, 1, 1).addDays(n * dias / notas);
      const int nItens = static_cast<int>(std::min<long long>(5, restantes));
      restantes -= nItens;
      fiscal::nfe::NFe nota;
      nota.infNFe.Versao = 4.0;
      auto& ide = nota.Ide;
      ide.cUF = 35;
      ide.cNF = static_cast<int32_t>(10000000 + id % 89999999);
      ide.natOp = "VENDA";
      ide.modelo = nfe ? 55 : 65;
      ide.serie = 1;
      ide.nNF = static_cast<int32_t>(numero);
      ide.dEmi = platform::DateTime(dia, {12, 0, 0});
      ide.tpNF = fiscal::tnSaida;
      ide.tpAmb = fiscal::taHomologacao;
      ide.cMunFG = 3550308;
      nota.Emit.CNPJCPF = cnpj;
      nota.Emit.IE = ie;
      nota.Emit.xNome = "EMITENTE DO BENCH";
      nota.Emit.CRT = fiscal::crtRegimeNormal;
      nota.Emit.EnderEmit.UF = "SP";
      if (nfe) {
        nota.Dest.CNPJCPF = "11444777000161";
        nota.Dest.xNome = "CLIENTE DO BENCH";
        nota.Dest.indIEDest = fiscal::inNaoContribuinte;
        nota.Dest.EnderDest.UF = "SP";
      }
      Currency total, base, icms, frete, seguro, outro;
      for (int i = 0; i < nItens; ++i) {
        const int cents = 100 + static_cast<int>(aleatorio() % 10000);
        // Currency's raw unit is a ten-thousandth, so cents are multiplied by 100: 1234 cents are
        // raw 123400, or 12.34.
        const Currency valor = Currency::fromRaw(cents * 100LL);
        // One item in four on average is taxed, at 18 %; the others get cst40 and add nothing to
        // base or icms.
        const bool tributado = aleatorio() % 4 == 0;
        const int produto = static_cast<int>(aleatorio() % kProdutos);
        auto& det = nota.Det.New();
        auto& prod = det.Prod;
        prod.nItem = i + 1;
        prod.cProd = "B" + std::to_string(produto);
        prod.cEAN = prod.cEANTrib = "SEM GTIN";
        prod.xProd = "PRODUTO " + std::to_string(produto);
        prod.NCM = ncm(produto);
        prod.CFOP = "5102";
        prod.uCom = prod.uTrib = "UN";
        prod.qCom = prod.qTrib = Currency::fromInt(1);
        prod.vUnCom = prod.vUnTrib = valor.toDouble();
        prod.vProd = valor;
        if (nfe) {
          // Each NF-e carries freight on every item, insurance on the first and other expenses on
          // the second: the file gives them their 54 lines (991, 992, 999).
          prod.vFrete = Currency::fromInt(1);
          // 0.50 here and 0.25 on the second item: an NF-e of five items adds 5.00 + 0.50 + 0.25 =
          // 5.75 to its total.
          if (i == 0) prod.vSeg = Currency::fromRaw(5000);
          if (i == 1) prod.vOutro = Currency::fromRaw(2500);
          frete += prod.vFrete;
          seguro += prod.vSeg;
          outro += prod.vOutro;
        }
        prod.IndTot = fiscal::itSomaTotalNFe;
        auto& imposto = det.Imposto.ICMS;
        imposto.CST = tributado ? fiscal::cst00 : fiscal::cst40;
        if (tributado) {
          imposto.modBC = fiscal::dbiValorOperacao;
          imposto.vBC = valor;
          imposto.pICMS = Currency::fromInt(18);
          // 18 % rounded half up to whole cents before scaling: 1234 cents give (22212 + 50) / 100
          // = 222, raw 22200, or 2.22.
          imposto.vICMS = Currency::fromRaw((cents * 18 + 50) / 100 * 100LL);
          base += imposto.vBC;
          icms += imposto.vICMS;
        }
        total += valor;
        // The row repeats the document's figures, so that table and XML agree; ICMS_CST takes 0
        // for cst00 and 4 for cst40.
        sqlItens += std::string(sqlItens.empty() ? "" : ",") + "(" + std::to_string(id) + "," +
                    std::to_string(produto0 + produto) + ",1," + sqlNum(valor.toDouble()) + "," +
                    sqlNum(valor.toDouble()) + "," + (tributado ? "0" : "4") + "," + sqlNum(imposto.vBC.toDouble()) +
                    "," + (tributado ? "18" : "0") + "," + sqlNum(imposto.vICMS.toDouble()) + ",5102)";
      }
      nota.Total.ICMSTot.vBC = base;
      nota.Total.ICMSTot.vICMS = icms;
      // Has to be set before the extras are added to total below: vProd is the goods alone, while
      // vNF has everything.
      nota.Total.ICMSTot.vProd = total;
      nota.Total.ICMSTot.vFrete = frete;
      nota.Total.ICMSTot.vSeg = seguro;
      nota.Total.ICMSTot.vOutro = outro;
      total += frete + seguro + outro;
      nota.Total.ICMSTot.vNF = total;
      fiscal::nfe::NFeW escritor(nota);
      escritor.GerarXml();
      // Read after GerarXml(). The key names the file and also goes into CHAVENFE, which ties the
      // row to its document.
      const std::string chave = escritor.ChaveNFe();
      std::ofstream(docs / (chave + "-nfe.xml"), std::ios::binary) << escritor.XML();
      // TIPOIMPRESSAO is 1 for an NF-e and 4 for an NFC-e, the value modoReportNfe() filters on.
      sqlNotas += std::string(sqlNotas.empty() ? "" : ",") + "(" + std::to_string(id) + ",1,1," +
                  std::to_string(numero) + "," + (nfe ? "55,1,1" : "65,1,4") + ",'S','" + platform::toIsoDate(dia) +
                  "'," + sqlNum(total.toDouble()) + "," + sqlNum(icms.toDouble()) + "," + sqlNum(base.toDouble()) +
                  ",'" + chave + "')";
      if (nfe) {
        const long long nCompra = compra0 + compras++;
        char numeroCompra[12];  // nine digits, room for a sign the modulo could give
        std::snprintf(numeroCompra, sizeof numeroCompra, "%09lld", nCompra % 1000000000);
        // Adding 100 and dropping the first digit keeps the leading zero: March 2025 gives "25"
        // and "03". The number's last eight digits are repeated after the "1", and the whole key
        // has 44 characters.
        const std::string chaveCompra = "35" + std::to_string(dia.year % 100 + 100).substr(1) +
                                        std::to_string(dia.month + 100).substr(1) +
                                        "61585865000151" + "55001" + numeroCompra + "1" +
                                        std::string(numeroCompra + 1) + "0";
        const std::string data = platform::formatDate(dia);
        sqlCompras += std::string(sqlCompras.empty() ? "" : ",") + "('" + chaveCompra + "','" + chaveCompra +
                      "','55','1','" + std::to_string(nCompra) + "','" + data + "','" + data + "','" +
                      platform::toIsoDate(dia) + "','61585865000151','110042490114','SP')";
        for (int i = 0; i < 5; ++i) {
          const int produto = static_cast<int>(aleatorio() % kProdutos);
          const int cents = 100 + static_cast<int>(aleatorio() % 10000);
          // The fifth item has CST 60 with zero base, rate and tax; the other four have CST 00 at
          // 18 %.
          const bool st = i == 4;
          // These columns get quoted text like the '1,00' and '0,75' beside them, so sqlNum() is
          // not used here.
          const std::string valor = platform::formatFloat("0.00", cents / 100.0);
          const int icmsCentavos = (cents * 18 + 50) / 100;  // 18 %, rounded to whole cents
          const std::string icmsCompra = platform::formatFloat("0.00", icmsCentavos / 100.0);
          sqlItensCompra += std::string(sqlItensCompra.empty() ? "" : ",") + "('" + chaveCompra + "','" +
                            std::to_string(i + 1) + "','F" + std::to_string(produto) + "','COMPRA " +
                            std::to_string(produto) + "','" + ncm(produto) + "','UN','1,00','" + valor + "','" +
                            (i == 0 ? "0,75" : "0,00") + "','0','" + (st ? "60" : "00") + "','" + (st ? "0" : valor) + "','" +
                            (st ? "0" : "18") + "','" + (st ? "0" : icmsCompra) + "','S')";
        }
      }
      // Checked between notes, so that a note and its items always leave in the same batch; the
      // limit keeps the insert statements from growing with N.
      if (sqlItens.size() > 500'000) despejar();
    }
    // Sends what stayed below the limit; it has to come before the commit.
    despejar();
    t.commit();
  }
  std::fprintf(stderr, "inserção: %.1f ms\n", ms(tInsercao));

  FrmSintegra janela(*p.dmNFE, p.ui, platform::SystemClock::instance());
  janela.FormCreate();
  janela.Edit1 = "RESPONSAVEL DO BENCH";
  janela.MaskEdit1 = "01/01/" + std::to_string(ano);
  janela.MaskEdit2 = "31/12/" + std::to_string(ano);
  // Started after FormCreate() and the typing, so that only gerarArquivo() is measured.
  const auto t0 = Relogio::now();
  janela.gerarArquivo();
  const double gerar = ms(t0);
  // Counted from the file itself; if it cannot be opened the count stays 0.
  long long linhas = 0;
  std::ifstream in(saida, std::ios::binary);
  for (std::string l; std::getline(in, l);) ++linhas;
  imprimir("sintegra itens=" + std::to_string(*itens) + " linhas=" + std::to_string(linhas) +
           " gerar=" + platform::formatFloat("0", gerar, '.', ',') + " ms");
  // Stricter than modoSintegra(): only ModalResult::Ok gives 0, not just any closed window.
  return janela.modalResult == ModalResult::Ok ? 0 : 1;
}
