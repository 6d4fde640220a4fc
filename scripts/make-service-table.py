#!/usr/bin/env python3
"""Writes resources/FyxoNFeServicos.ini, the web-service address table, from the public facts in
tests/fixtures/sefaz (a copy of the authorities' lists: endpoints.json, authorizers.json, nfce-urlchave.json).

  scripts/make-service-table.py [DATA_DIR] [OUTPUT]

Sections "<NFe|NFCe>_<authority>_<P|H>" hold "<Service>_<version>" addresses; a state that another
authority serves only names it in "Usar"; every NFC-e state section carries its "URL-QRCode" and
"URL-ConsultaNFCe". Service names and SOAP actions live in shared "WSDL_*" and "SOAP_*" sections
that each authority section names in its "WSDL" and "SoapAction" keys. ASCII, CR LF.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAMESPACE = "http://www.portalfiscal.inf.br/nfe/wsdl/"
STATES = ["AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA", "PB",
          "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"]
SHARED = ["SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"]
MODELS = [("55", "NFe"), ("65", "NFCe")]
ENVIRONMENTS = [("1", "P"), ("2", "H")]
AUTHORITY = {"SVCAN": "SVC-AN", "SVCRS": "SVC-RS"}


def service_name(model, name):
    """The address table's name of a service of the data (the system's service names)."""
    if name == "CscNFCe":
        return "AdministrarCSCNFCe"
    if name == "NfeDistribuicaoDFe":
        return "NFeDistribuicaoDFe"
    if name == "RecepcaoEPEC" and model == "65":
        return "EventoEPEC"
    return name


def build(data_dir):
    with open(os.path.join(data_dir, "endpoints.json"), encoding="utf-8") as f:
        endpoints = json.load(f)["endpoints"]
    with open(os.path.join(data_dir, "authorizers.json"), encoding="utf-8") as f:
        authorizers = json.load(f)["authorizers"]
    with open(os.path.join(data_dir, "nfce-urlchave.json"), encoding="utf-8") as f:
        url_chave = json.load(f)["urlChave"]

    sections = []           # (name, [(key, value)])
    shared_sections = {}    # ("WSDL"|"SOAP", frozenset of items) -> section name

    def shared(kind, items):
        key = (kind, tuple(sorted(items.items(), key=lambda kv: kv[0].upper())))
        if key not in shared_sections:
            count = sum(1 for k in shared_sections if k[0] == kind)
            shared_sections[key] = f"{kind}_V4" + ("" if count == 0 else f"_{count + 1}")
        return shared_sections[key]

    for model, prefix in MODELS:
        by_model = endpoints.get(model, {})
        for env, letter in ENVIRONMENTS:
            names = []
            seen = set()
            for authority in STATES + SHARED:
                names.append(authority)
                seen.add(authority)
            own = {}
            for data_authority, envs in by_model.items():
                authority = AUTHORITY.get(data_authority, data_authority)
                own[authority] = envs.get(env, {})
                if authority not in seen:
                    names.append(authority)
                    seen.add(authority)
            for authority in names:
                entries = []
                wsdl, soap = {}, {}
                for name, facts in own.get(authority, {}).items():
                    if not facts.get("url"):
                        continue
                    if name == "NfeConsultaQR":
                        continue
                    key = f"{service_name(model, name)}_{facts['version']}"
                    entries.append((key, facts["url"]))
                    wsdl[key] = NAMESPACE + facts["wsdl_operation"]
                    soap[key] = NAMESPACE + facts["wsdl_operation"] + "/" + facts["method"]
                served_by = authorizers.get(model, {}).get(
                    authority, authorizers.get(model, {}).get(
                        {v: k for k, v in AUTHORITY.items()}.get(authority, authority)))
                if authority in STATES and served_by and served_by != authority:
                    entries.insert(0, ("Usar", f"{prefix}_{AUTHORITY.get(served_by, served_by)}_{letter}"))
                if wsdl:
                    entries.append(("WSDL", shared("WSDL", wsdl)))
                    entries.append(("SoapAction", shared("SOAP", soap)))
                if model == "65" and authority in STATES:
                    qr = by_model.get(authority, {}).get(env, {}).get("NfeConsultaQR", {}).get("url")
                    if qr:
                        entries.append(("URL-QRCode", qr))
                    chave = url_chave.get(env, {}).get(authority)
                    if chave:
                        entries.append(("URL-ConsultaNFCe", chave))
                sections.append((f"{prefix}_{authority}_{letter}", entries))

    for (kind, items), name in sorted(shared_sections.items(), key=lambda kv: kv[1]):
        sections.append((name, list(items)))
    return sections


def render(sections):
    lines = ["; Web-service addresses of the NF-e and NFC-e authorities, layout 4.00.",
             "; Generated by scripts/make-service-table.py from the authorities' public lists."]
    for name, entries in sections:
        lines.append("")
        lines.append(f"[{name}]")
        lines.extend(f"{k}={v}" for k, v in entries)
    text = "\r\n".join(lines) + "\r\n"
    text.encode("ascii")  # the table is 7-bit ASCII; a non-ASCII fact stops the script
    return text


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "fixtures", "sefaz")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "resources", "FyxoNFeServicos.ini")
    text = render(build(data_dir))
    with open(output, "wb") as f:
        f.write(text.encode("ascii"))


if __name__ == "__main__":
    main()
