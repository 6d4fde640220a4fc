#pragma once
// The person editor: a new person (idcadastro 0 or less) shows the id the table hands out next
// and is stored under the id the database gives it at "Salvar" (another station may have taken
// the one shown meanwhile); idcadastro then holds it. A new person's document gets a duplicate
// check; the postal-code look-up fills the address and the city.

#include <optional>
#include <string>
#include <vector>

#include "app/frm_cad_mod.h"
#include "app/window_args.h"
#include "app/records/dm_cadastro.h"
#include "app/records/registro.h"

class Ui;

class FrmCadCadastro : public FrmCadMod {
 public:
  FrmCadCadastro(AppContext& ctx, Ui& ui);

  Ui& ui;
  long long idcadastro = 0;  // 0 or less: a new person
  int tipoCadastro = 0;      // TIPO_PESSOA of a new person

  Registro qryEditCadastro;
  std::vector<DmCadastro::Cidade> qryLookCidade;
  int pagina = 0;  // "Dados", "Mais Informações", "Ficha Tecnica", "Foto"

  // The unbound boxes the postal-code look-up and the city button fill.
  std::string EdtCidade, EdtUf, edtCodCidade, edtPais, edtCodPais;

  // The labels that follow the document type.
  struct Rotulos {
    std::string documento, sexo, rg, nascimento, estCivil, titulo, atividade, fantasia;
    int figura = 0;  // which of the three pictures marks the type (the type itself)
  } rotulos;
  static constexpr const char* kTipos[] = {"CPF", "CNPJ", "Estrangeiro"};
  static constexpr const char* kLegendaIE = "Insc. Estadual";  // INSCEST's caption for a company
  static constexpr const char* kLegendaMunicipio = "Município";
  static constexpr const char* kMsgIESemMunicipio =
      "Escolha o município: a inscrição estadual é conferida para o estado dele.";
  static constexpr const char* kMsgEstrangeiroSemExterior = "Para um estrangeiro, escolha a cidade EXTERIOR do país.";
  // The city list's place abroad (one row per country): its code alone names no country.
  static constexpr const char* kCodigoExterior = "9999999";
  static constexpr const char* kLegendaPais = "País";

  bool checaDuplicado = false;  // the document box's exit runs the duplicate check (new people)

  void FormCreate() override;
  // The editor's first activation.
  void FormActivate();
  void TIPO_PESSOAChange(int tipo);
  void CPF_CNPJExit();
  void CEPExit();
  void btnCidadeClick();
  void ValidarCPFClick();
  // The "Município" list and the city button choose a city the same way: its CIDADE_ID into the
  // record and its name, state, IBGE code and country into the city boxes.
  void CIDADE_IDChange(long long cidadeId);
  void escolherCidade(const DmCadastro::Cidade& cidade);
  // "País", a foreign person's country: the countries are the city list's places abroad (the city
  // EXTERIOR of each), by name; choosing one makes it the person's city, so the NF-e declares that
  // country (cPais, xPais). The code 9999999 typed or looked up alone chooses none.
  std::vector<DmCadastro::Cidade> paises() const;
  void PaisChange(long long cidadeId);
  // The country whose name (any case) or code (COD_PAIS) is `texto`.
  std::optional<DmCadastro::Cidade> paisPorNome(const std::string& texto) const;
  // "Salvar": a company's "Insc. Estadual" must be valid for the state of its city (empty and
  // "ISENTO" pass); a foreign person ("Estrangeiro") lives at the city EXTERIOR of a country, the
  // only place an NF-e can send to abroad. A refusal names the box and writes nothing.
  void BtnGravarClick() override;
  void BtnCancelarClick() override;
  void FormClose(ModalResult& result) override;

  // What the opener reads back.
  WindowArgs resultado() const { return {{"idcadastro", std::to_string(idcadastro)}}; }

 private:
  DmCadastro& dm();
  void aplicarRotulos();
  void conferirInscricaoEstadual() const;
  void conferirCidadeDoEstrangeiro() const;
  void localizarCidade();
};
