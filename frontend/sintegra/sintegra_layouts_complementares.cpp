// Layouts of the transport, inventory, product, service, export and 88 registers of the Sintegra
// file, ICMS agreement 57/95. One row per field: position, width, kind, source.

#include "frontend/sintegra/sintegra_layouts.h"

namespace sintegra {

// Turns the records of registers 70 to 88 into fixed-width lines by means of constant tables. A
// record passed to FormatRegistro reaches the overload for its type, which hands it to the
// matching table, and the table's format builds the text; ConfereRegistro puts a register 75 to
// the same table. A row takes its value from a record member, a constant text or, for the bar-code
// version, a function. That function, VersaoCodigoBarras, prefers the version set in the record
// and otherwise goes by the length of the code. The tables are constants, so the calls need no set
// order.
std::string_view VersaoCodigoBarras(const Registro88Ean& r) {
  // A version set in the record wins over the length of the code: ean14 gives "14" even if
  // CodigoBarras holds 8 characters. The switch has no default, so a compiler that checks enum
  // switches can report an enumerator added later and not handled here.
  switch (r.VersaoEan) {
    case ean8: return "08";
    case ean12: return "12";
    case ean13: return "13";
    case ean14: return "14";
    // Leaves only this switch, so that an undefined version goes on to the choice by length below.
    case eanIndefinido: break;
  }
  // The size counts every byte of the string, blanks and punctuation included. A code of 12 digits
  // gives "12", but the same code with one trailing blank has size 13 and gives "13".
  switch (r.CodigoBarras.size()) {
    case 8: return "08";
    case 12: return "12";
    case 14: return "14";
    // Takes 13 itself and every length not listed, the empty code included, so the function has an
    // answer for any record. A code of 10 characters, for instance, gives "13".
    default: return "13";
  }
}

namespace {

using F = Fmt;

// Adapts the version to the FieldValue that a row of the table takes from a function. The view it
// passes on points to a string literal, which lives as long as the program, so nothing here
// depends on a temporary string.
FieldValue versao88Ean(const Registro88Ean& r) { return VersaoCodigoBarras(r); }

// The rows must follow one another without gap or overlap: position plus width is the position of
// the next row, and the last row ends at the declared length. Here Numero starts at 46 with 6
// columns, so Cfop starts at 52, and Situacao at 126 closes the line. Changing one width moves
// every row after it. ValorContabil has 13 columns while the other four amounts have 14, so the
// amount rows are not interchangeable.
const Layout<Registro70> kLayout70{"70", 126, {
    {1, 2, F::C, "70"},
    {3, 14, F::N, &Registro70::CPFCNPJ, "CPFCNPJ"},
    {17, 14, F::P, &Registro70::Inscricao, "Inscricao"},
    {31, 8, F::D, &Registro70::DataDocumento, "DataDocumento"},
    {39, 2, F::X, &Registro70::UF, "UF"},
    {41, 2, F::Z, &Registro70::Modelo, "Modelo"},
    {43, 1, F::X, &Registro70::Serie, "Serie"},
    {44, 2, F::X, &Registro70::SubSerie, "SubSerie"},
    {46, 6, F::R, &Registro70::Numero, "Numero"},
    {52, 4, F::P, &Registro70::Cfop, "Cfop"},
    {56, 13, F::A, &Registro70::ValorContabil, "ValorContabil"},
    {69, 14, F::A, &Registro70::BasedeCalculo, "BasedeCalculo"},
    {83, 14, F::A, &Registro70::Icms, "Icms"},
    {97, 14, F::A, &Registro70::Isentas, "Isentas"},
    {111, 14, F::A, &Registro70::Outras, "Outras"},
    {125, 1, F::Z, &Registro70::CifFobOutros, "CifFobOutros"},
    {126, 1, F::X, &Registro70::Situacao, "Situacao"},
}};

// The first nine rows stand where those of register 70 do, up to column 51; from 52 on come the
// fields whose names end in NF. The two groups differ in width: Serie has 1 column and SerieNF has
// 3, so a row copied from one group to the other needs its width adapted. The last row has no
// source and fills columns 115 to 126.
const Layout<Registro71> kLayout71{"71", 126, {
    {1, 2, F::C, "71"},
    {3, 14, F::N, &Registro71::CPFCNPJ, "CPFCNPJ"},
    {17, 14, F::P, &Registro71::Inscricao, "Inscricao"},
    {31, 8, F::D, &Registro71::DataDocumento, "DataDocumento"},
    {39, 2, F::X, &Registro71::UF, "UF"},
    {41, 2, F::Z, &Registro71::Modelo, "Modelo"},
    {43, 1, F::X, &Registro71::Serie, "Serie"},
    {44, 2, F::X, &Registro71::SubSerie, "SubSerie"},
    {46, 6, F::R, &Registro71::Numero, "Numero"},
    {52, 2, F::X, &Registro71::UFNF, "UFNF"},
    {54, 14, F::N, &Registro71::CPFCNPJNF, "CPFCNPJNF"},
    {68, 14, F::P, &Registro71::InscricaoNF, "InscricaoNF"},
    {82, 8, F::D, &Registro71::DataNF, "DataNF"},
    {90, 2, F::Z, &Registro71::ModeloNF, "ModeloNF"},
    {92, 3, F::X, &Registro71::SerieNF, "SerieNF"},
    {95, 6, F::Z, &Registro71::NumeroNF, "NumeroNF"},
    {101, 14, F::A, &Registro71::ValorNF, "ValorNF"},
    {115, 12, F::S},
}};

// CodigoPosse decides nothing in this table: the three Possuidor fields after it are taken from
// the record whatever its value, so the caller must fill them to agree with it. They cover columns
// 52 to 81, and the row without a source takes the remaining 45.
const Layout<Registro74> kLayout74{"74", 126, {
    {1, 2, F::C, "74"},
    {3, 8, F::D, &Registro74::Data, "Data"},
    {11, 14, F::X, &Registro74::Codigo, "Codigo"},
    {25, 13, F::Q, &Registro74::Quantidade, "Quantidade"},
    {38, 13, F::A, &Registro74::ValorProduto, "ValorProduto"},
    {51, 1, F::G, &Registro74::CodigoPosse, "CodigoPosse"},
    {52, 14, F::Z, &Registro74::CNPJPossuidor, "CNPJPossuidor"},
    {66, 14, F::X, &Registro74::InscricaoPossuidor, "InscricaoPossuidor"},
    {80, 2, F::X, &Registro74::UFPossuidor, "UFPossuidor"},
    {82, 45, F::S},
}};

// This table serves both FormatRegistro and ConfereRegistro, so a changed row affects the early
// check and the written line together. The rates differ in width: AliquotaIpi and Reducao have 5
// columns, AliquotaICMS between them has 4.
const Layout<Registro75> kLayout75{"75", 126, {
    {1, 2, F::C, "75"},
    {3, 8, F::D, &Registro75::DataInicial, "DataInicial"},
    {11, 8, F::D, &Registro75::DataFinal, "DataFinal"},
    {19, 14, F::X, &Registro75::Codigo, "Codigo"},
    {33, 8, F::X, &Registro75::NCM, "NCM"},
    {41, 53, F::T, &Registro75::Descricao, "Descricao"},
    {94, 6, F::X, &Registro75::Unidade, "Unidade"},
    {100, 5, F::A, &Registro75::AliquotaIpi, "AliquotaIpi"},
    {105, 4, F::A, &Registro75::AliquotaICMS, "AliquotaICMS"},
    {109, 5, F::A, &Registro75::Reducao, "Reducao"},
    {114, 13, F::A, &Registro75::BaseST, "BaseST"},
}};

// The amounts change width along the line: ValorTotal and BasedeCalculo have 13 columns, Icms,
// Isentas and Outras have 12. That gives 62 + 2 x 13 = 88 for Icms and 88 + 3 x 12 = 124 for
// Aliquota, whose 2 columns leave room for Situacao at 126.
const Layout<Registro76> kLayout76{"76", 126, {
    {1, 2, F::C, "76"},
    {3, 14, F::N, &Registro76::CPFCNPJ, "CPFCNPJ"},
    {17, 14, F::P, &Registro76::Inscricao, "Inscricao"},
    {31, 2, F::I, &Registro76::Modelo, "Modelo"},
    {33, 2, F::X, &Registro76::Serie, "Serie"},
    {35, 2, F::X, &Registro76::SubSerie, "SubSerie"},
    {37, 10, F::I, &Registro76::Numero, "Numero"},
    {47, 4, F::P, &Registro76::Cfop, "Cfop"},
    {51, 1, F::E, &Registro76::TipoReceita, "TipoReceita"},
    {52, 8, F::D, &Registro76::DataDocumento, "DataDocumento"},
    {60, 2, F::X, &Registro76::Uf, "Uf"},
    {62, 13, F::A, &Registro76::ValorTotal, "ValorTotal"},
    {75, 13, F::A, &Registro76::BasedeCalculo, "BasedeCalculo"},
    {88, 12, F::A, &Registro76::Icms, "Icms"},
    {100, 12, F::A, &Registro76::Isentas, "Isentas"},
    {112, 12, F::A, &Registro76::Outras, "Outras"},
    {124, 2, F::I, &Registro76::Aliquota, "Aliquota"},
    {126, 1, F::X, &Registro76::Situacao, "Situacao"},
}};

// Has no Inscricao, so the fields it shares with register 76 from Modelo to TipoReceita stand 14
// columns earlier: Numero is at 23 here and at 37 there. Codigo has 11 columns, not the 14 of
// registers 74 and 75, so a product code that fits those lines may be too long for this one.
const Layout<Registro77> kLayout77{"77", 126, {
    {1, 2, F::C, "77"},
    {3, 14, F::N, &Registro77::CPFCNPJ, "CPFCNPJ"},
    {17, 2, F::I, &Registro77::Modelo, "Modelo"},
    {19, 2, F::X, &Registro77::Serie, "Serie"},
    {21, 2, F::X, &Registro77::SubSerie, "SubSerie"},
    {23, 10, F::I, &Registro77::Numero, "Numero"},
    {33, 4, F::P, &Registro77::Cfop, "Cfop"},
    {37, 1, F::E, &Registro77::TipoReceita, "TipoReceita"},
    {38, 3, F::I, &Registro77::NumeroItem, "NumeroItem"},
    {41, 11, F::X, &Registro77::Codigo, "Codigo"},
    {52, 13, F::Q, &Registro77::Quantidade, "Quantidade"},
    {65, 12, F::A, &Registro77::ValorServico, "ValorServico"},
    {77, 12, F::A, &Registro77::ValorDesconto, "ValorDesconto"},
    {89, 12, F::A, &Registro77::BaseDeCalculo, "BaseDeCalculo"},
    {101, 2, F::I, &Registro77::Aliquota, "Aliquota"},
    {103, 14, F::N, &Registro77::CNPJMF, "CNPJMF"},
    {117, 10, F::I, &Registro77::NumeroTerminal, "NumeroTerminal"},
}};

// DataRegistro and DataConhecimento are of kind F::Y while the other dates are F::D, so the date
// rows must not be made alike. The eight zeros at column 73 are a constant with no member behind
// it; they have to stay, as they hold DataAverbacao at 81.
const Layout<Registro85> kLayout85{"85", 126, {
    {1, 2, F::C, "85"},
    {3, 11, F::N, &Registro85::Declaracao, "Declaracao"},
    {14, 8, F::D, &Registro85::DataDeclaracao, "DataDeclaracao"},
    {22, 1, F::X, &Registro85::NaturezaExportacao, "NaturezaExportacao"},
    {23, 12, F::X, &Registro85::RegistroExportacao, "RegistroExportacao"},
    {35, 8, F::Y, &Registro85::DataRegistro, "DataRegistro"},
    {43, 16, F::X, &Registro85::Conhecimento, "Conhecimento"},
    {59, 8, F::Y, &Registro85::DataConhecimento, "DataConhecimento"},
    {67, 2, F::N, &Registro85::TipoConhecimento, "TipoConhecimento"},
    {69, 4, F::N, &Registro85::Pais, "Pais"},
    {73, 8, F::C, "00000000"},
    {81, 8, F::D, &Registro85::DataAverbacao, "DataAverbacao"},
    {89, 6, F::Z, &Registro85::NumeroNotaFiscal, "NumeroNotaFiscal"},
    {95, 8, F::D, &Registro85::DataNotaFiscal, "DataNotaFiscal"},
    {103, 2, F::Z, &Registro85::Modelo, "Modelo"},
    {105, 3, F::X, &Registro85::Serie, "Serie"},
    {108, 19, F::S},
}};

// RegistroExportacao has the same 12 columns as in register 85 but starts at 3 instead of 23, and
// DataRegistro is F::D here and F::Y there. The two tables share member names, not positions or
// kinds, so a change to one does not carry over to the other.
const Layout<Registro86> kLayout86{"86", 126, {
    {1, 2, F::C, "86"},
    {3, 12, F::X, &Registro86::RegistroExportacao, "RegistroExportacao"},
    {15, 8, F::D, &Registro86::DataRegistro, "DataRegistro"},
    {23, 14, F::N, &Registro86::CPFCNPJ, "CPFCNPJ"},
    {37, 14, F::P, &Registro86::Inscricao, "Inscricao"},
    {51, 2, F::X, &Registro86::UF, "UF"},
    {53, 6, F::Z, &Registro86::NumeroNotaFiscal, "NumeroNotaFiscal"},
    {59, 8, F::D, &Registro86::DataDocumento, "DataDocumento"},
    {67, 2, F::Z, &Registro86::Modelo, "Modelo"},
    {69, 3, F::X, &Registro86::Serie, "Serie"},
    {72, 14, F::X, &Registro86::Codigo, "Codigo"},
    {86, 11, F::Q, &Registro86::Quantidade, "Quantidade"},
    {97, 12, F::A, &Registro86::ValorUnitario, "ValorUnitario"},
    {109, 12, F::A, &Registro86::ValorTotalProduto, "ValorTotalProduto"},
    {121, 1, F::X, &Registro86::Relacionamento, "Relacionamento"},
    {122, 5, F::S},
}};

// The version row takes its value from versao88Ean and not from the member VersaoEan, since that
// member may be undefined and is an enumerator, not the two digits of the line. A record with an
// undefined version and a bar code of 8 characters gets "08" in columns 6 and 7. The text
// "VersaoEan" is only the name given to the row.
const Layout<Registro88Ean> kLayout88Ean{"88EAN", 126, {
    {1, 5, F::C, "88EAN"},
    {6, 2, F::V, &versao88Ean, "VersaoEan"},
    {8, 14, F::J, &Registro88Ean::Codigo, "Codigo"},
    {22, 53, F::X, &Registro88Ean::Descricao, "Descricao"},
    {75, 6, F::X, &Registro88Ean::Unidade, "Unidade"},
    {81, 14, F::X, &Registro88Ean::CodigoBarras, "CodigoBarras"},
    {95, 32, F::S},
}};

// The names in quotes are plain text that the compiler does not compare with the member beside
// them, so renaming a member means changing its text by hand. The pointer to the member, in
// contrast, no longer compiles if the member is gone.
const Layout<Registro88EC> kLayout88EC{"88EC", 126, {
    {1, 4, F::C, "88EC"},
    {5, 39, F::X, &Registro88EC::NomeContabilista, "NomeContabilista"},
    {44, 11, F::P, &Registro88EC::CPFContabilista, "CPFContabilista"},
    {55, 10, F::X, &Registro88EC::CRCContabilista, "CRCContabilista"},
    {65, 11, F::X, &Registro88EC::TelefoneContabilista, "TelefoneContabilista"},
    {76, 50, F::X, &Registro88EC::EmailContabilista, "EmailContabilista"},
    {126, 1, F::H, &Registro88EC::AlteraContabilista, "AlteraContabilista"},
}};

// From column 65 on, the telephone, e-mail and change flag stand where those of 88EC do. Before
// that the split differs: 35 + 14 + 11 columns here against 39 + 11 + 10 there, both 60 in all.
const Layout<Registro88SF> kLayout88SF{"88SF", 126, {
    {1, 4, F::C, "88SF"},
    {5, 35, F::X, &Registro88SF::NomeEmpresa, "NomeEmpresa"},
    {40, 14, F::P, &Registro88SF::CNPJEmpresa, "CNPJEmpresa"},
    {54, 11, F::P, &Registro88SF::CPFTecnico, "CPFTecnico"},
    {65, 11, F::X, &Registro88SF::TelefoneEmpresa, "TelefoneEmpresa"},
    {76, 50, F::X, &Registro88SF::EmailEmpresa, "EmailEmpresa"},
    {126, 1, F::H, &Registro88SF::AlteraEmpresa, "AlteraEmpresa"},
}};

// Built from the header record, of which only the CNPJ is used. The sentence has 25 characters in
// a field of 34, so it is given the text kind F::X; the F::C constants in these tables fill their
// width exactly.
const Layout<Registro10> kLayout88SME{"88SME", 126, {
    {1, 5, F::C, "88SME"},
    {6, 14, F::N, &Registro10::CNPJ, "CNPJ"},
    {20, 34, F::X, "Sem Movimento de Entradas"},
    {54, 73, F::S},
}};

// Same shape as 88SME, with another mark and sentence. The sentence has 23 characters, and its
// accented letter is one byte in Windows-1252 but two in UTF-8, so its byte count depends on the
// encoding while its columns do not.
const Layout<Registro10> kLayout88SMS{"88SMS", 126, {
    {1, 5, F::C, "88SMS"},
    {6, 14, F::N, &Registro10::CNPJ, "CNPJ"},
    {20, 34, F::X, "Sem Movimento de Saídas"},
    {54, 73, F::S},
}};

// The five amounts after Quantidade have 12 columns each: 61 + 5 x 12 = 121, where the last row,
// without a source, starts. Quantidade has only 11, so adding an amount takes 12 columns from the
// 6 that are left, which the declared length does not allow.
const Layout<Registro88C> kLayout88C{"88C", 126, {
    {1, 3, F::C, "88C"},
    {4, 14, F::N, &Registro88C::CPFCNPJ, "CPFCNPJ"},
    {18, 2, F::Z, &Registro88C::Modelo, "Modelo"},
    {20, 3, F::X, &Registro88C::Serie, "Serie"},
    {23, 6, F::R, &Registro88C::Numero, "Numero"},
    {29, 4, F::P, &Registro88C::CFOP, "CFOP"},
    {33, 3, F::I, &Registro88C::NumeroItem, "NumeroItem"},
    {36, 14, F::X, &Registro88C::Codigo, "Codigo"},
    {50, 11, F::Q, &Registro88C::Quantidade, "Quantidade"},
    {61, 12, F::A, &Registro88C::BaseST, "BaseST"},
    {73, 12, F::A, &Registro88C::ValorIcmsSTRepassar, "ValorIcmsSTRepassar"},
    {85, 12, F::A, &Registro88C::ValorIcmsSTComplementar, "ValorIcmsSTComplementar"},
    {97, 12, F::A, &Registro88C::BasedeCalculoRetencao, "BasedeCalculoRetencao"},
    {109, 12, F::A, &Registro88C::ValorParcelaImpostoRetido, "ValorParcelaImpostoRetido"},
    {121, 6, F::S},
}};

// The place of departure and the place of delivery are two groups of the same shape, 14 + 2 + 14 =
// 30 columns: the first starts at 62, the second at 92, and 122 follows. Keep the two alike when a
// width changes, or the second group no longer starts 30 columns after the first.
const Layout<Registro88D> kLayout88D{"88D", 126, {
    {1, 3, F::C, "88D"},
    {4, 14, F::N, &Registro88D::CPFCNPJ, "CPFCNPJ"},
    {18, 14, F::P, &Registro88D::Inscricao, "Inscricao"},
    {32, 2, F::X, &Registro88D::UF, "UF"},
    {34, 2, F::Z, &Registro88D::Modelo, "Modelo"},
    {36, 3, F::X, &Registro88D::Serie, "Serie"},
    {39, 6, F::R, &Registro88D::Numero, "Numero"},
    {45, 1, F::X, &Registro88D::EmissorDocumento, "EmissorDocumento"},
    {46, 8, F::D, &Registro88D::DataDocumento, "DataDocumento"},
    {54, 8, F::D, &Registro88D::DataSaidaEntrada, "DataSaidaEntrada"},
    {62, 14, F::N, &Registro88D::CNPJLocalSaida, "CNPJLocalSaida"},
    {76, 2, F::X, &Registro88D::UFLocalSaida, "UFLocalSaida"},
    {78, 14, F::P, &Registro88D::IeLocalSaida, "IeLocalSaida"},
    {92, 14, F::N, &Registro88D::CNPJLocalEntrega, "CNPJLocalEntrega"},
    {106, 2, F::X, &Registro88D::UFLocalEntrega, "UFLocalEntrega"},
    {108, 14, F::P, &Registro88D::IeLocalEntrega, "IeLocalEntrega"},
    {122, 5, F::S},
}};

// Pairs two product codes of equal width, CodigoInformate at 32 and CodigoSefaz at 46. As kind and
// width are the same, swapping their members would still give a well-formed line, with the codes
// exchanged.
const Layout<Registro88E> kLayout88E{"88E", 126, {
    {1, 3, F::C, "88E"},
    {4, 14, F::N, &Registro88E::CPFCNPJ, "CPFCNPJ"},
    {18, 14, F::P, &Registro88E::Inscricao, "Inscricao"},
    {32, 14, F::X, &Registro88E::CodigoInformate, "CodigoInformate"},
    {46, 14, F::X, &Registro88E::CodigoSefaz, "CodigoSefaz"},
    {60, 67, F::S},
}};

// Each plate and its state take 7 + 2 = 9 columns, so the three pairs start at 72, 81 and 90 and
// end at 98. A record has three fixed pairs and no list, and the 28 columns after them would have
// to shrink if a pair were added.
const Layout<Registro88T> kLayout88T{"88T", 126, {
    {1, 3, F::C, "88T"},
    {4, 14, F::N, &Registro88T::CPFCNPJ, "CPFCNPJ"},
    {18, 8, F::D, &Registro88T::DataDocumento, "DataDocumento"},
    {26, 2, F::X, &Registro88T::UF, "UF"},
    {28, 2, F::Z, &Registro88T::Modelo, "Modelo"},
    {30, 3, F::X, &Registro88T::Serie, "Serie"},
    {33, 6, F::R, &Registro88T::Numero, "Numero"},
    {39, 1, F::X, &Registro88T::EmissorDocumento, "EmissorDocumento"},
    {40, 1, F::X, &Registro88T::CifFob, "CifFob"},
    {41, 14, F::N, &Registro88T::CPFCNPJFrete, "CPFCNPJFrete"},
    {55, 2, F::X, &Registro88T::UFFrete, "UFFrete"},
    {57, 14, F::P, &Registro88T::IeFrete, "IeFrete"},
    {71, 1, F::I, &Registro88T::Modal, "Modal"},
    {72, 7, F::X, &Registro88T::Placa1, "Placa1"},
    {79, 2, F::X, &Registro88T::UFPlaca1, "UFPlaca1"},
    {81, 7, F::X, &Registro88T::Placa2, "Placa2"},
    {88, 2, F::X, &Registro88T::UFPlaca2, "UFPlaca2"},
    {90, 7, F::X, &Registro88T::Placa3, "Placa3"},
    {97, 2, F::X, &Registro88T::UFPlaca3, "UFPlaca3"},
    {99, 28, F::S},
}};

// Takes its length from the header's constant, as it is not 126: the last field starts at 156 with
// 2 columns and ends at 157. There is no row to fill up the line, so any change of width also
// needs kTamanho88SP02 changed.
const Layout<Registro88SP02> kLayout88SP02{"88SP02", kTamanho88SP02, {
    {1, 6, F::C, "88SP02"},
    {7, 8, F::D, &Registro88SP02::DataEstoque, "DataEstoque"},
    {15, 14, F::X, &Registro88SP02::CodProduto, "CodProduto"},
    {29, 53, F::X, &Registro88SP02::Descricao, "Descricao"},
    {82, 6, F::X, &Registro88SP02::UnidadeMedida, "UnidadeMedida"},
    {88, 13, F::Q, &Registro88SP02::Quantidade, "Quantidade"},
    {101, 13, F::A, &Registro88SP02::ValorUnitario, "ValorUnitario"},
    {114, 13, F::A, &Registro88SP02::ValorTotal, "ValorTotal"},
    {127, 1, F::X, &Registro88SP02::CodigoPosse, "CodigoPosse"},
    {128, 14, F::N, &Registro88SP02::Cnpj, "Cnpj"},
    {142, 14, F::P, &Registro88SP02::Ie, "Ie"},
    {156, 2, F::X, &Registro88SP02::Uf, "Uf"},
}};

// Five amounts of 13 columns run from 61 to 125, then Aliquota and AliquotaInterna, 4 columns
// each, stand apart with two one-character fields between them. DataEmissao comes near the end, at
// 136, far from DataRecebimento at 35. MicroEmpresa at 144 is the last column, which must agree
// with kTamanho88SP03.
const Layout<Registro88SP03> kLayout88SP03{"88SP03", kTamanho88SP03, {
    {1, 6, F::C, "88SP03"},
    {7, 14, F::N, &Registro88SP03::Cnpj, "Cnpj"},
    {21, 14, F::P, &Registro88SP03::Ie, "Ie"},
    {35, 8, F::D, &Registro88SP03::DataRecebimento, "DataRecebimento"},
    {43, 2, F::X, &Registro88SP03::Uf, "Uf"},
    {45, 2, F::X, &Registro88SP03::Modelo, "Modelo"},
    {47, 3, F::X, &Registro88SP03::Serie, "Serie"},
    {50, 6, F::Z, &Registro88SP03::Numero, "Numero"},
    {56, 4, F::X, &Registro88SP03::Cfop, "Cfop"},
    {60, 1, F::X, &Registro88SP03::Emitente, "Emitente"},
    {61, 13, F::A, &Registro88SP03::ValorTotal, "ValorTotal"},
    {74, 13, F::A, &Registro88SP03::BaseCalculo, "BaseCalculo"},
    {87, 13, F::A, &Registro88SP03::ValorIcms, "ValorIcms"},
    {100, 13, F::A, &Registro88SP03::Isentas, "Isentas"},
    {113, 13, F::A, &Registro88SP03::Outras, "Outras"},
    {126, 4, F::A, &Registro88SP03::Aliquota, "Aliquota"},
    {130, 1, F::X, &Registro88SP03::Situacao, "Situacao"},
    {131, 1, F::X, &Registro88SP03::BeneficioFiscal, "BeneficioFiscal"},
    {132, 4, F::A, &Registro88SP03::AliquotaInterna, "AliquotaInterna"},
    {136, 8, F::D, &Registro88SP03::DataEmissao, "DataEmissao"},
    {144, 1, F::X, &Registro88SP03::MicroEmpresa, "MicroEmpresa"},
}};

// Quantities of the two 88ST registers carry two implied decimals, not three.
const Layout<Registro88STES> kLayout88STES{"88STES", kTamanho88STES, {
    {1, 6, F::C, "88STES"},
    {7, 14, F::N, &Registro88STES::CNPJ, "CNPJ"},
    {21, 8, F::D, &Registro88STES::DataInventario, "DataInventario"},
    {29, 14, F::Z, &Registro88STES::CodigoProduto, "CodigoProduto"},
    {43, 13, F::A, &Registro88STES::Quantidade, "Quantidade"},
    {56, 12, F::A, &Registro88STES::VlrICMSST, "VlrICMSST"},
    {68, 12, F::A, &Registro88STES::VlrICMSOP, "VlrICMSOP"},
}};

// Some fields are wider than their namesakes in the 126-column registers: Numero has 9 columns
// rather than 6, and CodigoProduto has 60 rather than 14. ChaveNFE starts at 194 with 44 columns,
// which ends the line at 237, the value of kTamanho88STITNF. Quantidade has the kind of the
// amounts, so its row cannot be replaced by the F::Q row of 88C without changing its decimals.
const Layout<Registro88STITNF> kLayout88STITNF{"88STITNF", kTamanho88STITNF, {
    {1, 8, F::C, "88STITNF"},
    {9, 14, F::N, &Registro88STITNF::CNPJ, "CNPJ"},
    {23, 2, F::X, &Registro88STITNF::Modelo, "Modelo"},
    {25, 3, F::X, &Registro88STITNF::Serie, "Serie"},
    {28, 9, F::Z, &Registro88STITNF::Numero, "Numero"},
    {37, 4, F::X, &Registro88STITNF::CFOP, "CFOP"},
    {41, 3, F::X, &Registro88STITNF::CST, "CST"},
    {44, 3, F::J, &Registro88STITNF::NumeroItem, "NumeroItem"},
    {47, 8, F::D, &Registro88STITNF::DataEntrada, "DataEntrada"},
    {55, 60, F::Z, &Registro88STITNF::CodigoProduto, "CodigoProduto"},
    {115, 11, F::A, &Registro88STITNF::Quantidade, "Quantidade"},
    {126, 12, F::A, &Registro88STITNF::VlrProduto, "VlrProduto"},
    {138, 12, F::A, &Registro88STITNF::ValorDesconto, "ValorDesconto"},
    {150, 12, F::A, &Registro88STITNF::BaseICMSOP, "BaseICMSOP"},
    {162, 12, F::A, &Registro88STITNF::BaseICMSST, "BaseICMSST"},
    {174, 4, F::A, &Registro88STITNF::AliquotaICMSOP, "AliquotaICMSOP"},
    {178, 4, F::A, &Registro88STITNF::AliquotaICMSST, "AliquotaICMSST"},
    {182, 12, F::A, &Registro88STITNF::VlrIPI, "VlrIPI"},
    {194, 44, F::N, &Registro88STITNF::ChaveNFE, "ChaveNFE"},
}};

}  // namespace

// The compiler picks the overload by the record's type, so a caller needs no register number. The
// line comes back without a line end, which whoever writes the file has to add.
std::string FormatRegistro(const Registro70& r) { return kLayout70.format(r); }
std::string FormatRegistro(const Registro71& r) { return kLayout71.format(r); }
std::string FormatRegistro(const Registro74& r) { return kLayout74.format(r); }
std::string FormatRegistro(const Registro75& r) { return kLayout75.format(r); }
// Uses the table that writes the line, so the check follows the same rows and widths. An empty
// result means that no failing field was found; otherwise it holds the first one only, and a
// record with two bad fields shows the second after the first is corrected.
std::optional<FalhaCampo> ConfereRegistro(const Registro75& r) { return kLayout75.confere(r); }
std::string FormatRegistro(const Registro76& r) { return kLayout76.format(r); }
std::string FormatRegistro(const Registro77& r) { return kLayout77.format(r); }
std::string FormatRegistro(const Registro85& r) { return kLayout85.format(r); }
std::string FormatRegistro(const Registro86& r) { return kLayout86.format(r); }
// The version is worked out again on each call through the table's function row; the record is
// const and keeps its VersaoEan as it was.
std::string FormatRegistro(const Registro88Ean& r) { return kLayout88Ean.format(r); }
std::string FormatRegistro(const Registro88EC& r) { return kLayout88EC.format(r); }
std::string FormatRegistro(const Registro88SF& r) { return kLayout88SF.format(r); }
std::string FormatRegistro(const Registro88C& r) { return kLayout88C.format(r); }
std::string FormatRegistro(const Registro88D& r) { return kLayout88D.format(r); }
std::string FormatRegistro(const Registro88E& r) { return kLayout88E.format(r); }
std::string FormatRegistro(const Registro88T& r) { return kLayout88T.format(r); }
// The lines of this and the next three functions are not 126 characters long: 157, 144, 79 and 237
// in this order. Code that handles the lines must not assume one common length.
std::string FormatRegistro(const Registro88SP02& r) { return kLayout88SP02.format(r); }
std::string FormatRegistro(const Registro88SP03& r) { return kLayout88SP03.format(r); }
std::string FormatRegistro(const Registro88STES& r) { return kLayout88STES.format(r); }
std::string FormatRegistro(const Registro88STITNF& r) { return kLayout88STITNF.format(r); }
// Has a name of its own because it takes a Registro10, and FormatRegistro for that type already
// gives the line of register 10. The same holds for 88SMS below.
std::string FormatRegistro88SME(const Registro10& header) { return kLayout88SME.format(header); }
std::string FormatRegistro88SMS(const Registro10& header) { return kLayout88SMS.format(header); }

// Lists by hand the shapes of all 21 tables above, the two built from the header included. A new
// table has to be added here as well, or a check that goes through this list will not see it.
std::vector<LayoutShape> LayoutShapesComplementares() {
  // The last four shapes belong to the tables with lengths of their own, so a check has to compare
  // each layout with its own declared length and not with 126.
  return {kLayout70.shape(),     kLayout71.shape(),      kLayout74.shape(),
          kLayout75.shape(),     kLayout76.shape(),      kLayout77.shape(),
          kLayout85.shape(),     kLayout86.shape(),      kLayout88Ean.shape(),
          kLayout88EC.shape(),   kLayout88SF.shape(),    kLayout88SME.shape(),
          kLayout88SMS.shape(),  kLayout88C.shape(),     kLayout88D.shape(),
          kLayout88E.shape(),    kLayout88T.shape(),     kLayout88SP02.shape(),
          kLayout88SP03.shape(), kLayout88STES.shape(),  kLayout88STITNF.shape()};
}

}  // namespace sintegra
