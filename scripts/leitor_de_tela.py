#!/usr/bin/env python3
"""What the real program shows, read as a person and an assistive tool read it (used by
scripts/check-real-program.sh, under its virtual display):

  leitor_de_tela.py achar LARG ALT PAPEL NOME
      Through the accessibility bus: the objects of role PAPEL (as the bus names roles: "push
      button", "radio button", "page tab", "combo box", "label", ...) named NOME in the program's
      top-level window of LARG x ALT pixels. One line each, "x y w h states", x and y from the
      window's top-left corner (the window's own place is the X server's to say), states those of enabled, showing, visible, checked that hold.
  leitor_de_tela.py rotulado LARG ALT PAPEL ROTULO
      The same for the object of role PAPEL that the label ROTULO names (the label is for it, or
      it is the nearest such object right of the label on the label's line).
  leitor_de_tela.py arvore LARG ALT
      The same window's objects, one a line, indented (what a failure report shows).
  leitor_de_tela.py tinta X Y W H
      The screen's pixels in that rectangle (absolute): "columns rows" holding ink, pixels much
      darker or lighter than the rectangle's background (its most common colour).
  leitor_de_tela.py ler X Y W H
      The text in that rectangle of the screen, read by OCR (Portuguese), on one line.
"""
import collections
import ctypes
import os
import subprocess
import sys
import tempfile


def acessiveis():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


def janela(Atspi, larg, alt):
    mesa = Atspi.get_desktop(0)
    for i in range(mesa.get_child_count()):
        app = mesa.get_child_at_index(i)
        if app is None:
            continue
        for j in range(app.get_child_count()):
            topo = app.get_child_at_index(j)
            if topo is None:
                continue
            e = topo.get_extents(Atspi.CoordType.SCREEN)
            if abs(e.width - larg) <= 3 and abs(e.height - alt) <= 3:
                return topo
    return None


def estados(Atspi, o):
    s = o.get_state_set()
    nomes = [("enabled", Atspi.StateType.ENABLED), ("showing", Atspi.StateType.SHOWING),
             ("visible", Atspi.StateType.VISIBLE), ("checked", Atspi.StateType.CHECKED)]
    return ",".join(n for n, t in nomes if s.contains(t)) or "-"


def percorrer(Atspi, o, prof=0):
    yield o, prof
    # What is not showing (a page behind another) is not walked: the bus answers each question by a
    # round trip, and those objects are not on the screen.
    if prof > 0 and not o.get_state_set().contains(Atspi.StateType.SHOWING):
        return
    for i in range(o.get_child_count()):
        f = o.get_child_at_index(i)
        if f is not None:
            yield from percorrer(Atspi, f, prof + 1)


def achar(larg, alt, papel, nome):
    Atspi = acessiveis()
    topo = janela(Atspi, larg, alt)
    if topo is None:
        return 1
    achou = False
    t = topo.get_extents(Atspi.CoordType.SCREEN)
    for o, _ in percorrer(Atspi, topo):
        if o.get_role_name() == papel and (o.get_name() or "") == nome:
            # From the window's corner: where the toolkit believes the window is cancels out (a
            # window manager may have placed it elsewhere).
            e = o.get_extents(Atspi.CoordType.SCREEN)
            print(e.x - t.x, e.y - t.y, e.width, e.height, estados(Atspi, o))
            achou = True
    return 0 if achou else 1


def rotulado(larg, alt, papel, rotulo):
    """The object of role `papel` a label `rotulo` names: the one the label is for, or else the
    nearest one right of the label on its line (a label beside its box, as a form lays them)."""
    Atspi = acessiveis()
    topo = janela(Atspi, larg, alt)
    if topo is None:
        return 1
    t = topo.get_extents(Atspi.CoordType.SCREEN)
    rotulos, candidatos = [], []
    for o, _ in percorrer(Atspi, topo):
        papel_o = o.get_role_name()
        if papel_o == "label" and (o.get_name() or "").strip() == rotulo:
            rotulos.append(o)
        elif papel_o == papel and o.get_state_set().contains(Atspi.StateType.SHOWING):
            candidatos.append(o)
    for r in rotulos:
        for rel in r.get_relation_set() or []:
            if rel.get_relation_type() == Atspi.RelationType.LABEL_FOR:
                for i in range(rel.get_n_targets()):
                    alvo = rel.get_target(i)
                    if alvo.get_role_name() == papel:
                        e = alvo.get_extents(Atspi.CoordType.SCREEN)
                        print(e.x - t.x, e.y - t.y, e.width, e.height, estados(Atspi, alvo))
                        return 0
        er = r.get_extents(Atspi.CoordType.SCREEN)
        na_linha = []
        for c in candidatos:
            e = c.get_extents(Atspi.CoordType.SCREEN)
            meio = e.y + e.height // 2
            if er.y <= meio <= er.y + er.height and e.x >= er.x + er.width - 2:
                na_linha.append((e.x, c, e))
        if na_linha:
            _, c, e = min(na_linha, key=lambda v: v[0])
            print(e.x - t.x, e.y - t.y, e.width, e.height, estados(Atspi, c))
            return 0
    return 1


def arvore(larg, alt):
    Atspi = acessiveis()
    topo = janela(Atspi, larg, alt)
    if topo is None:
        print("no window of %dx%d on the accessibility bus" % (larg, alt))
        return 1
    t = topo.get_extents(Atspi.CoordType.SCREEN)
    for o, prof in percorrer(Atspi, topo):
        e = o.get_extents(Atspi.CoordType.SCREEN)
        print("%s%s \"%s\" %d,%d %dx%d %s" % ("  " * prof, o.get_role_name(), o.get_name() or "", e.x - t.x, e.y - t.y,
                                            e.width, e.height, estados(Atspi, o)))
    return 0


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def pixels(x, y, w, h):
    """The screen's rectangle as rows of grey levels (0 black .. 255 white)."""
    xl = ctypes.cdll.LoadLibrary("libX11.so.6")
    xl.XOpenDisplay.restype = ctypes.c_void_p
    xl.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xl.XDefaultRootWindow.restype = ctypes.c_ulong
    xl.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xl.XGetImage.restype = ctypes.POINTER(XImage)
    xl.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                             ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    d = xl.XOpenDisplay(None)
    img = xl.XGetImage(d, xl.XDefaultRootWindow(d), x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not img or img.contents.bits_per_pixel != 32:
        sys.exit("leitor_de_tela: the screen's pixels could not be read")
    im = img.contents
    dados = ctypes.string_at(im.data, im.bytes_per_line * h)
    linhas = []
    for yy in range(h):
        base = yy * im.bytes_per_line
        linhas.append([int(0.114 * dados[base + 4 * xx] + 0.587 * dados[base + 4 * xx + 1] +
                           0.299 * dados[base + 4 * xx + 2]) for xx in range(w)])
    return linhas


def tinta(x, y, w, h):
    if w <= 0 or h <= 0:
        print(0, 0)
        return 0
    img = pixels(x, y, w, h)
    fundo = collections.Counter(v for linha in img for v in linha).most_common(1)[0][0]
    colunas = sum(1 for xx in range(w) if any(abs(fundo - img[yy][xx]) >= 80 for yy in range(h)))
    linhas = sum(1 for linha in img if any(abs(fundo - v) >= 80 for v in linha))
    print(colunas, linhas)
    return 0


def ler(x, y, w, h):
    if w <= 0 or h <= 0:
        print("")
        return 0
    img = pixels(x, y, w, h)
    # Four times larger, with a white margin: screen text is small for the reader.
    k, m = 4, 16
    largura, altura = w * k + 2 * m, h * k + 2 * m
    corpo = bytearray([255]) * (largura * altura)
    for yy in range(h * k):
        linha = img[yy // k]
        inicio = (yy + m) * largura + m
        corpo[inicio:inicio + w * k] = bytes(v for v in linha for _ in range(k))
    with tempfile.TemporaryDirectory() as pasta:
        arquivo = os.path.join(pasta, "tela.pgm")
        with open(arquivo, "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (largura, altura))
            f.write(bytes(corpo))
        # One thread: the reader's own threads only wait for each other on a small picture.
        r = subprocess.run(["tesseract", arquivo, "-", "-l", "por", "--psm", "7"], capture_output=True, text=True,
                           env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    print(" ".join(r.stdout.split()))
    return 0 if r.returncode == 0 else 1


def main(a):
    if len(a) == 5 and a[0] == "achar":
        return achar(int(a[1]), int(a[2]), a[3], a[4])
    if len(a) == 5 and a[0] == "rotulado":
        return rotulado(int(a[1]), int(a[2]), a[3], a[4])
    if len(a) == 3 and a[0] == "arvore":
        return arvore(int(a[1]), int(a[2]))
    if len(a) == 5 and a[0] in ("tinta", "ler"):
        return (tinta if a[0] == "tinta" else ler)(*(int(v) for v in a[1:]))
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
