#pragma once
// Products and people saved through their editors' controllers, as the lists' "Novo" opens them: the
// boxes typed, the lists chosen by their shown text, "Salvar". The issuer's CRT at that moment
// decides the product editor's boxes, as in the window; so the records hold exactly what the
// editors write.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/admin/frm_cad_emitente.h"
#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/dm_emitente.h"
#include "app/records/dm_cadastro.h"
#include "app/records/dm_produto.h"
#include "app/records/frm_cad_cadastro.h"
#include "app/codigos_fiscais.h"
#include "app/records/frm_cad_produto.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "tests/support/scripted_ui.h"

namespace testsupport {

using Caixas = std::vector<std::pair<std::string, std::string>>;

// The editors need the records' data modules, which the fiscal windows' context does not carry.
class ModulosCadastro {
 public:
  explicit ModulosCadastro(AppContext& ctx)
      : ctx_(ctx),
        produto_(ctx.dmDb, ctx.clock),
        cadastro_(ctx.dmDb),
        antesP_(ctx.dmProduto),
        antesC_(ctx.dmCadastro),
        antesIE_(ctx.validarIE),
        antesGTIN_(ctx.conferirGTIN) {
    if (!ctx.dmProduto) ctx.dmProduto = &produto_;
    if (!ctx.dmCadastro) ctx.dmCadastro = &cadastro_;
    // The program's check of a company's state registration, as main() gives it.
    if (!ctx.validarIE)
      ctx.validarIE = [](const std::string& ie, const std::string& uf) {
        return fiscal::FyxoValidador::ValidarIE(ie, uf);
      };
    if (!ctx.conferirGTIN) ctx.conferirGTIN = [](const std::string& gtin) { return fiscal::FalhaGTIN(gtin); };
  }
  ~ModulosCadastro() {
    ctx_.dmProduto = antesP_;
    ctx_.dmCadastro = antesC_;
    ctx_.validarIE = antesIE_;
    ctx_.conferirGTIN = antesGTIN_;
  }

 private:
  AppContext& ctx_;
  DmProduto produto_;
  DmCadastro cadastro_;
  DmProduto* antesP_;
  DmCadastro* antesC_;
  std::function<std::string(const std::string&, const std::string&)> antesIE_;
  std::function<std::string(const std::string&)> antesGTIN_;
};

// The CEST a substitution product made by the tests carries when the test types none (the editor
// asks one of CST 60 and CSOSN 500): 28.038.00, lubricating greases.
inline constexpr const char* kCestDeTeste = "2803800";

// A new product (or product `id` changed): `caixas` typed into their boxes, `listas` chosen by
// shown text ("ICMS_CST" → "60", "ICMS_CSON" → "500", "ICMS_orig" → "Importação Direta"). Returns
// its id.
//
// A new product whose test names no PIS or COFINS situation gets 01 on that page at the usual rate
// (1,65 and 7,6, unless the test types one), as the shop's clerk fills it (a normal-regime sale
// refuses a product without one); an empty shown text (`{"PIS_CST", ""}`) leaves the list as the
// editor opens it, empty. Likewise a new product whose test names none gets the NCM 9608.10.00, the
// origin "Nacional", CSOSN 103 under CRT 1 and CST 00 under CRT 2 and 3, and the ICMS rate the CST
// asks (18 % where it charges, 0 for 51 and 90) unless the test types one, and a sale price of
// 10,00 unless the test types one: what the editor asks of every record.
//
// The editor refuses CST 10, 30, 70 and CSOSN 101, 201–203 (the record holds no MVA, ST or credit
// rate); the shop's older records hold them. Such a code is stored as an older version of the
// editor stored it: the product saved under CST 00 (CSOSN 102), then its list's ordinal written to
// the row.
inline long long produtoPeloEditor(AppContext& ctx, Ui& ui, const Caixas& caixas, const Caixas& listas = {},
                                   long long id = 0) {
  ModulosCadastro modulos(ctx);
  FrmCadProduto e(ctx, ui);
  e.idproduto = id;
  e.FormCreate();
  e.FormActivate();
  bool cest = false, substituicao = false;
  std::vector<std::pair<std::string, std::string>> antigos;  // column, stored ordinal
  const auto tem = [](const Caixas& c, const char* coluna) {
    for (const auto& [k, v] : c)
      if (k == coluna) return true;
    return false;
  };
  if (id <= 0) {
    if (!tem(caixas, "PRECO")) {
      EXPECT_TRUE(e.digitar("PRECO", "10,00"));
    }
    if (!tem(caixas, "NCM")) {
      EXPECT_TRUE(e.digitar("NCM", "96081000"));
    }
    if (!tem(listas, "ICMS_orig")) {
      EXPECT_TRUE(e.escolher("ICMS_orig", "Nacional"));
    }
    if (e.edtCSONVisible && !tem(listas, "ICMS_CSON")) {
      EXPECT_TRUE(e.escolher("ICMS_CSON", "103"));
    }
    if (e.edtCSTVisible && !tem(listas, "ICMS_CST")) {
      EXPECT_TRUE(e.escolher("ICMS_CST", "00 - Tributada Integralmente"));
    }
    // The rate the CST asks: 18 % where it charges, 0 typed where it declares the rate typed.
    std::string cst = "00";
    for (const auto& [k, v] : listas)
      if (k == "ICMS_CST") cst = v.substr(0, 2);
    const bool cobra = cst == "00" || cst == "10" || cst == "20" || cst == "70";
    if (e.edtCSTVisible && !tem(caixas, "ICMS_pICMS") && (cobra || cst == "51" || cst == "90")) {
      EXPECT_TRUE(e.digitar("ICMS_pICMS", cobra ? "18" : "0"));
    }
    if (!tem(listas, "PIS_CST") && !tem(caixas, "PIS_pPIS")) {
      EXPECT_TRUE(e.digitar("PIS_pPIS", "1,65"));
    }
    if (!tem(listas, "COFINSNT_CST") && !tem(caixas, "COFINS_pCOFINS")) {
      EXPECT_TRUE(e.digitar("COFINS_pCOFINS", "7,6"));
    }
  }
  for (const auto& [coluna, texto] : caixas) {
    EXPECT_TRUE(e.digitar(coluna, texto)) << coluna << " = " << texto;
    cest = cest || coluna == "CEST";
  }
  bool pis = false, cofins = false;
  for (const auto& [coluna, texto] : listas) {
    pis = pis || coluna == "PIS_CST";
    cofins = cofins || coluna == "COFINSNT_CST";
    if (texto.empty()) continue;
    const bool cst = coluna == "ICMS_CST", csosn = coluna == "ICMS_CSON";
    const std::string codigo = texto.substr(0, texto.find(' '));
    if ((cst && (codigo == "10" || codigo == "30" || codigo == "70")) ||
        (csosn && (codigo == "101" || codigo == "201" || codigo == "202" || codigo == "203"))) {
      // By its caption or bare code, offered or not (CSOSN 101 no longer is).
      const codigos_fiscais::Codigo* antigo =
          cst ? codigos_fiscais::porLegendaOuCodigo(codigos_fiscais::kCST, texto)
              : codigos_fiscais::porLegendaOuCodigo(codigos_fiscais::kCSOSN, texto);
      if (antigo) antigos.emplace_back(coluna, std::to_string(antigo->ordinal));
      EXPECT_FALSE(antigos.empty()) << coluna << " = " << texto;
      // Saved first under a code the editor takes, then given the old one.
      EXPECT_TRUE(e.escolher(coluna, cst ? "00 - Tributada Integralmente" : "102"));
      if (cst && !tem(caixas, "ICMS_pICMS")) {
        EXPECT_TRUE(e.digitar("ICMS_pICMS", "18"));
      }
      continue;
    }
    substituicao = substituicao || (cst && codigo == "60") || (csosn && codigo == "500");
    EXPECT_TRUE(e.escolher(coluna, texto)) << coluna << " = " << texto;
  }
  if (substituicao && !cest) {
    EXPECT_TRUE(e.digitar("CEST", kCestDeTeste));
  }
  if (id <= 0 && !pis) {
    EXPECT_TRUE(e.escolher("PIS_CST", "01"));
  }
  if (id <= 0 && !cofins) {
    EXPECT_TRUE(e.escolher("COFINSNT_CST", "01"));
  }
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
  for (const auto& [coluna, ordinal] : antigos)
    ctx.dmDb.executarSql("update produto set " + coluna + " = ? where produto_id = ?",
                         {QString::fromStdString(ordinal), e.idproduto});
  return e.idproduto;
}

// A new person of document type `tipo` (0 CPF, 1 CNPJ, 2 Estrangeiro), its boxes typed and its city
// chosen by IBGE code. Returns its id.
// A document already on file is answered Yes ("Deseja Continuar?"), as an operator entering a
// second branch of the same company does.
// A new person of `tipo`, `caixas` typed, the city of IBGE code `ibge` chosen in "Município" (for
// the code 9999999 each country's place abroad in turn, the last one staying) and, when named, the
// country `pais` chosen in "País" (a foreign person's). Returns its id.
inline long long pessoaPeloEditor(AppContext& ctx, ScriptedUi& ui, int tipo, const Caixas& caixas,
                                  const std::string& ibge = "3550308", const std::string& pais = "") {
  ModulosCadastro modulos(ctx);
  for (const auto& [coluna, texto] : caixas)
    if (coluna == "CPF_CNPJ" && !texto.empty() && ctx.dmCadastro->ConsultaCPFCNPJcadastrado(texto))
      ui.confirms.push_back(true);
  FrmCadCadastro e(ctx, ui);
  e.tipoCadastro = tipo;
  e.FormCreate();
  e.FormActivate();
  e.TIPO_PESSOAChange(tipo);
  for (const auto& [coluna, texto] : caixas) e.qryEditCadastro.set(coluna, texto);
  e.CPF_CNPJExit();
  for (const auto& c : e.qryLookCidade)
    if (c.COD_IBGE_CIDADE == ibge) e.CIDADE_IDChange(c.CIDADE_ID);
  if (!pais.empty()) {
    const auto escolhido = e.paisPorNome(pais);
    EXPECT_TRUE(escolhido) << pais;
    if (escolhido) e.PaisChange(escolhido->CIDADE_ID);
  }
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
  return e.idcadastro;
}

// The issuer (row 1) changed through the issuer editor: `caixas` typed into their boxes ("TRIB_FED" →
// "13,45"), "Salvar". Expects the editor to close and store them.
inline void emitentePeloEditor(AppContext& ctx, Ui& ui, const Caixas& caixas) {
  DmEmitente modulo(ctx.dmDb);
  DmEmitente* antes = ctx.dmEmitente;
  if (!antes) ctx.dmEmitente = &modulo;
  FrmCadEmitente e(ctx, ui);
  e.FormCreate();
  for (const auto& [coluna, texto] : caixas) e.valores[coluna] = texto;
  e.BtnGravarClick();
  EXPECT_EQ(e.fecharSePedido(), ModalResult::Ok);
  e.FormDestroy();
  ctx.dmEmitente = antes;
}

}  // namespace testsupport
