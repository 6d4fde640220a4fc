/*
 * Fills and searches the band lists of a report definition. addBand files a band under the list of
 * its kind; band, decoration and element look one up by name and return a reference, so a caller
 * can change it in place. The lookups are linear and stop at the first match, so among equal names
 * only the first is reached this way.
 */
#include "platform/report/band_report.h"

#include <stdexcept>

namespace platform::report {

std::string_view bandKindName(BandKind kind) {
  switch (kind) {
    case BandKind::PageHeader: return "pageHeader";
    case BandKind::Title: return "title";
    case BandKind::ColumnHeader: return "columnHeader";
    case BandKind::Detail: return "detail";
    case BandKind::SubDetail: return "subDetail";
    case BandKind::GroupHeader: return "groupHeader";
    case BandKind::GroupFooter: return "groupFooter";
    case BandKind::Summary: return "summary";
    case BandKind::PageFooter: return "pageFooter";
  }
  // Reached only by a value outside the enumeration.
  return "band";
}

Element& Band::element(std::string_view elementName) {
  for (Element& e : elements)
    if (e.name == elementName) return e;
  throw std::out_of_range("band " + name + " has no element " + std::string(elementName));
}

// The reference returned holds only until another band of the same kind is added, since the vector
// may then move its bands.
Band& BandReport::addBand(BandKind kind, std::string name, double height) {
  Band b(std::move(name), kind, height);
  switch (kind) {
    case BandKind::PageHeader: return pageHeaders.emplace_back(std::move(b));
    case BandKind::Title: return titles.emplace_back(std::move(b));
    case BandKind::ColumnHeader: return columnHeaders.emplace_back(std::move(b));
    case BandKind::Detail: return details.emplace_back(std::move(b));
    case BandKind::Summary: return summaries.emplace_back(std::move(b));
    case BandKind::PageFooter: return pageFooters.emplace_back(std::move(b));
    default: break;
  }
  throw std::invalid_argument("group and sub-detail bands belong to their group or sub-detail");
}

Band& BandReport::band(std::string_view name) {
  // The page lists come first, then the groups, header before footer, then the sub-detail bands;
  // on a repeated name this order decides.
  for (auto* list : {&pageHeaders, &titles, &columnHeaders, &details, &summaries, &pageFooters})
    for (Band& b : *list)
      if (b.name == name) return b;
  for (Group& g : groups) {
    if (g.header && g.header->name == name) return *g.header;
    if (g.footer && g.footer->name == name) return *g.footer;
  }
  for (SubDetail& s : subDetails)
    for (Band& b : s.bands)
      if (b.name == name) return b;
  throw std::out_of_range("report has no band " + std::string(name));
}

PageDecoration& BandReport::decoration(std::string_view name) {
  for (PageDecoration& d : decorations)
    if (d.name == name) return d;
  throw std::out_of_range("report has no decoration " + std::string(name));
}

}  // namespace platform::report
