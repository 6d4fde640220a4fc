#pragma once
// The layout of one Sintegra register as data: its fields in order, each with its position, width,
// kind and the record property (or constant, or small computation) it is read from. A line is the
// fields formatted one after the other by appendField.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "frontend/sintegra/field_format.h"
#include "frontend/sintegra/sintegra_types.h"
#include "platform/codepage.h"
#include "platform/datetime.h"

namespace sintegra {

template <class R>
struct Field {
  using Computed = FieldValue (*)(const R&);
  // Where the value comes from: nothing (spaces), a constant text, a property of the record, or a
  // function of the record.
  using Source = std::variant<std::monostate, std::string_view, std::string R::*, double R::*, int R::*,
                              int64_t R::*, platform::DateTime R::*, TipoReceita R::*, VersaoEan R::*,
                              Computed>;

  Field(int posicao, int largura, Fmt formato, Source origem, std::string_view nome = {})
      : position(posicao), width(largura), format(formato), source(std::move(origem)), name(nome) {}
  // A field of spaces.
  Field(int posicao, int largura, Fmt formato) : Field(posicao, largura, formato, std::monostate{}) {}

  int position;  // first position, counting from 1
  int width;
  Fmt format;
  Source source;
  std::string_view name;  // the record property it is read from, for the messages

  FieldValue value(const R& r) const {
    return std::visit(
        [&r](const auto& s) -> FieldValue {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, std::monostate>) {
            return std::monostate{};
          } else if constexpr (std::is_same_v<S, std::string_view>) {
            return s;
          } else if constexpr (std::is_same_v<S, Computed>) {
            return s(r);
          } else {
            const auto& v = r.*s;
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>)
              return std::string_view(v);
            else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, platform::DateTime>)
              return v;
            else
              return static_cast<int64_t>(v);
          }
        },
        source);
  }
};

// The shape of a layout, to be checked: its positions and widths against its line length, and the
// names its messages give.
struct FieldShape {
  int position;
  int width;
  Fmt format;
  std::string_view name;
};

struct LayoutShape {
  std::string_view type;
  int length;
  std::vector<FieldShape> fields;
};

// A field of a record that cannot be written: the register, the field (its record property), its
// kind and width, the value read from the record (a copy: the record may be gone) and why.
struct FalhaCampo {
  using Valor = std::variant<std::monostate, std::string, double, int64_t, platform::DateTime>;
  std::string_view registro;
  std::string_view campo;
  Fmt formato = Fmt::S;
  int largura = 0;
  Valor valor;
  Encaixe motivo = Encaixe::Excede;
  std::string erro;  // the value's own fault (an amount that is no number, a date of no day), if any
};

template <class R>
struct Layout {
  std::string_view type;  // register type, as written at the start of the line
  int length;             // length of the line
  std::vector<Field<R>> fields;

  // The line of the record. A value the line cannot hold, or one whose text is wider than its
  // field, raises std::runtime_error naming the register, the field and the value (never the whole
  // line).
  std::string format(const R& r) const {
    std::string line;
    line.reserve(static_cast<size_t>(length) + 2);
    for (const Field<R>& f : fields) {
      const size_t inicio = line.size();
      try {
        appendField(line, f.format, f.width, f.value(r));
      } catch (const ValorInvalido& e) {
        throw std::runtime_error("Registro " + std::string(type) + " inválido!\rCampo " + std::string(f.name) + ": " +
                                 e.what() + ".");
      }
      // A field written unfilled and uncut has the width of its value.
      const size_t escrito = line.size() - inicio;
      if (f.format != Fmt::H && escrito != static_cast<size_t>(f.width))
        throw std::runtime_error("Registro " + std::string(type) + " inválido!\rCampo " + std::string(f.name) + ": '" +
                                 platform::cp1252ToUtf8(line.substr(inicio)) + "' ocupa " + std::to_string(escrito) +
                                 (escrito == 1 ? " posição" : " posições") + "; o campo tem " +
                                 std::to_string(f.width) + ".");
    }
    return line;
  }

  // The first field of the record that cannot be written as the layout means it (too wide, or not
  // of its kind), checked without building the line; nothing when the whole record can.
  std::optional<FalhaCampo> confere(const R& r) const {
    for (const Field<R>& f : fields) {
      const FieldValue v = f.value(r);
      Encaixe e = Encaixe::Excede;
      std::string erro;
      try {
        e = confereField(f.format, f.width, v);
        if (e == Encaixe::Cabe) continue;
      } catch (const ValorInvalido& invalido) {
        erro = invalido.what();
      }
      FalhaCampo falha{type, f.name, f.format, f.width, {}, e, std::move(erro)};
      std::visit(
          [&falha](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string_view>)
              falha.valor = std::string(x);
            else
              falha.valor = x;
          },
          v);
      return falha;
    }
    return std::nullopt;
  }

  LayoutShape shape() const {
    LayoutShape out{type, length, {}};
    out.fields.reserve(fields.size());
    for (const Field<R>& f : fields) out.fields.push_back({f.position, f.width, f.format, f.name});
    return out;
  }
};

}  // namespace sintegra
