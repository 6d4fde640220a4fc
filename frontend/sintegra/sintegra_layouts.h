#pragma once
// The lines of the Sintegra registers, one function per register type, each from its layout table
// (sintegra_layouts_documentos.cpp for 10 to 61R, sintegra_layouts_complementares.cpp for 70 to 88).
// The lines are Windows-1252 bytes without the line end.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/sintegra/register_layout.h"
#include "frontend/sintegra/registros_complementares.h"
#include "frontend/sintegra/registros_documentos.h"

namespace sintegra {

// Lengths of the lines: 126 characters, but for four registers of the 88 family whose layouts have
// lengths of their own.
inline constexpr int kTamanhoRegistro = 126;
inline constexpr int kTamanho88SP02 = 157;
inline constexpr int kTamanho88SP03 = 144;
inline constexpr int kTamanho88STES = 79;
inline constexpr int kTamanho88STITNF = 237;

std::string FormatRegistro(const Registro10& r);
std::string FormatRegistro(const Registro11& r);
std::string FormatRegistro(const Registro50& r);
std::string FormatRegistro(const Registro51& r);
std::string FormatRegistro(const Registro53& r);
std::string FormatRegistro(const Registro54& r);
std::string FormatRegistro(const Registro55& r);
std::string FormatRegistro(const Registro56& r);
std::string FormatRegistro(const Registro60M& r);
std::string FormatRegistro(const Registro60A& r);
std::string FormatRegistro(const Registro60D& r);
std::string FormatRegistro(const Registro60I& r);
std::string FormatRegistro(const Registro60R& r);
std::string FormatRegistro(const Registro61& r);
std::string FormatRegistro(const Registro61R& r);

std::string FormatRegistro(const Registro70& r);
std::string FormatRegistro(const Registro71& r);
std::string FormatRegistro(const Registro74& r);
std::string FormatRegistro(const Registro75& r);
std::string FormatRegistro(const Registro76& r);
std::string FormatRegistro(const Registro77& r);
std::string FormatRegistro(const Registro85& r);
std::string FormatRegistro(const Registro86& r);
std::string FormatRegistro(const Registro88Ean& r);
std::string FormatRegistro(const Registro88EC& r);
std::string FormatRegistro(const Registro88SF& r);
std::string FormatRegistro(const Registro88C& r);
std::string FormatRegistro(const Registro88D& r);
std::string FormatRegistro(const Registro88E& r);
std::string FormatRegistro(const Registro88T& r);
std::string FormatRegistro(const Registro88SP02& r);
std::string FormatRegistro(const Registro88SP03& r);
std::string FormatRegistro(const Registro88STES& r);
std::string FormatRegistro(const Registro88STITNF& r);

// The first field of the record that cannot be written (sintegra_layouts.h's Layout::confere), so
// a record is checked when it is built rather than when the file is written.
std::optional<FalhaCampo> ConfereRegistro(const Registro50& r);
std::optional<FalhaCampo> ConfereRegistro(const Registro54& r);
std::optional<FalhaCampo> ConfereRegistro(const Registro61& r);
std::optional<FalhaCampo> ConfereRegistro(const Registro61R& r);
std::optional<FalhaCampo> ConfereRegistro(const Registro75& r);

// Registers without a record of their own, built from the header.
std::string FormatRegistro88SME(const Registro10& header);
std::string FormatRegistro88SMS(const Registro10& header);
// The first 30 characters of every register 90 line: "90", the taxpayer's CNPJ and registration.
std::string FormatInicioRegistro90(const Registro10& header);

// Bar-code version of a register 88EAN: "08", "12", "13" or "14".
std::string_view VersaoCodigoBarras(const Registro88Ean& r);

// The shape of every layout, so its positions and widths can be checked against the line length.
std::vector<LayoutShape> LayoutShapesDocumentos();
std::vector<LayoutShape> LayoutShapesComplementares();

}  // namespace sintegra
