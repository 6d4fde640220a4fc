#!/usr/bin/env python3
"""Counts, against the tax authority's own answers, what a database holds of the NFC-e sales.

    conferir_autoridade.py LOG ROWS

LOG is the fake authority's log (fake_sefaz --log: one JSON object a line, the request and the
body answered). Each answer's protocols (infProt: chNFe and cStat) say what the authority did:
100 authorised the key (or, to a protocol query, says it holds it authorised), 539 refused a
number it holds under another key. ROWS is the database's NFC-e rows, tab-separated, one a line:
NFE_DADOS_ID, NFE_EMITENTE_ID, MODELO, SERIE, NUMERO, EMITIDA, CHAVENFE.

Prints one figure a line, "name value":
    autorizadas      keys the authority holds authorised
    ausentes         of them, keys no row of the database holds
    sem_s            of them, keys whose row is not recorded 'S'
    numeros_duas_vezes
                     numbers held by two rows of one issuer, model and series, plus authorised
                     numbers whose row in the database holds another key
    respostas_539    protocols answered 539
and, on standard error, each key or number behind a figure above zero.
Exit status 0 when read, 2 when a file cannot be read.
"""

import json
import re
import sys

INF_PROT = re.compile(r"<infProt\b[^>]*>(.*?)</infProt>", re.S)


def campo(texto, tag):
    m = re.search(r"<%s>([^<]*)</%s>" % (tag, tag), texto)
    return m.group(1) if m else ""


def numero_da_chave(chave):
    # cUF(2) AAMM(4) CNPJ(14) mod(2) serie(3) nNF(9) tpEmis(1) cNF(8) cDV(1)
    return (chave[20:22], int(chave[22:25]), int(chave[25:34]))


def so_digitos(texto):
    return "".join(c for c in texto if c.isdigit())


def main(argv):
    if len(argv) != 3:
        print("uso: conferir_autoridade.py LOG ROWS", file=sys.stderr)
        return 2
    autorizadas = {}  # key -> (mod, serie, number)
    respostas_539 = []
    try:
        with open(argv[1], encoding="utf-8", errors="replace") as log:
            for linha in log:
                linha = linha.strip()
                if not linha:
                    continue
                resposta = json.loads(linha).get("answer", "")
                for prot in INF_PROT.findall(resposta):
                    chave, cstat = so_digitos(campo(prot, "chNFe")), campo(prot, "cStat")
                    if len(chave) != 44:
                        continue
                    if cstat == "100":
                        autorizadas[chave] = numero_da_chave(chave)
                    elif cstat == "539":
                        respostas_539.append(chave)
        linhas = []
        with open(argv[2], encoding="utf-8", errors="replace") as rows:
            for linha in rows:
                partes = linha.rstrip("\n").split("\t")
                if len(partes) == 7:
                    linhas.append(partes)
    except (OSError, ValueError) as e:
        print("conferir_autoridade: %s" % e, file=sys.stderr)
        return 2

    por_chave = {}
    por_numero = {}
    for id_, emitente, modelo, serie, numero, emitida, chave in linhas:
        chave = so_digitos(chave)
        if chave:
            por_chave.setdefault(chave, []).append(emitida)
        if numero not in ("", "0", "NULL"):
            por_numero.setdefault((emitente, modelo, int(serie or 0), int(numero)), []).append((id_, chave))

    ausentes = sorted(k for k in autorizadas if k not in por_chave)
    sem_s = sorted(k for k in autorizadas if k in por_chave and "S" not in por_chave[k])
    repetidos = sorted("%s/%s/%s/%s: ids %s" % (e, m, s, n, ",".join(i for i, _ in r))
                       for (e, m, s, n), r in por_numero.items() if len(r) > 1)
    # The authority's numbers are of the one issuer the bench sells for: model, series and number.
    numeros_db = {}
    for (e, m, s, n), r in por_numero.items():
        for _, chave in r:
            if chave:
                numeros_db.setdefault((m, s, n), set()).add(chave)
    outra_chave = sorted("%s: no banco %s" % (k, ",".join(sorted(numeros_db[(m, s, n)] - {k})))
                         for k, (m, s, n) in autorizadas.items()
                         if (m, s, n) in numeros_db and numeros_db[(m, s, n)] - {k})

    for nome, itens in (("ausente", ausentes), ("sem 'S'", sem_s), ("número repetido", repetidos),
                        ("número autorizado com outra chave", outra_chave), ("539", respostas_539)):
        for item in itens:
            print("%s: %s" % (nome, item), file=sys.stderr)
    print("autorizadas %d" % len(autorizadas))
    print("ausentes %d" % len(ausentes))
    print("sem_s %d" % len(sem_s))
    print("numeros_duas_vezes %d" % (len(repetidos) + len(outra_chave)))
    print("respostas_539 %d" % len(respostas_539))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
