-- The destination states' own ICMS rates, which the shop keeps: one row per state, its general
-- internal rate and its poverty fund (FCP), percent with two decimals. An interstate sale to a final
-- consumer who is not a contributor pays the destination state the difference between its internal
-- rate and the interstate one, and its FCP (the ICMSUFDest group of the NF-e). The interstate rates
-- themselves (4, 7, 12 %) are law and live in the program, not here.
--
-- The statements can run again: the table is made only when missing, and a row the shop already has
-- (changed in the window or not) is kept as it is.
--
-- Each state's general (modal) internal ICMS rate, as its ICMS law sets it with the amendments in
-- force in 2025, and its poverty fund (FCP) where the fund adds to every operation rather than to a
-- list of goods (a fund charged only on listed goods, such as beverages or cosmetics, is no general
-- rate and is seeded 0):
--   AC 19     Lei Complementar 55/1997 (AC)
--   AL 19     Lei 5.900/1996 (AL); its FECOEP (Lei 6.558/2004) not stated here: 0
--   AM 20     Lei Complementar 19/1997 (AM)
--   AP 18     Lei 400/1997 (AP)
--   BA 20,5   Lei 7.014/1996 (BA)
--   CE 20     Lei 12.670/1996 (CE)
--   DF 20     Lei 1.254/1996 (DF)
--   ES 17     Lei 7.000/2001 (ES)
--   GO 19     Lei 11.651/1991 (GO, Código Tributário Estadual)
--   MA 23     Lei 7.799/2002 (MA) (rate of 2025; to be checked, see the README)
--   MG 18     Lei 6.763/1975 (MG)
--   MS 17     Lei 1.810/1997 (MS)
--   MT 17     Lei 7.098/1998 (MT)
--   PA 19     Lei 5.530/1989 (PA)
--   PB 20     Lei 6.379/1996 (PB)
--   PE 20,5   Lei 15.730/2016 (PE); its FECEP share not stated apart: 0
--   PI 22,5   Lei 4.257/1989 (PI) (rate of 2025; to be checked, see the README)
--   PR 19,5   Lei 11.580/1996 (PR)
--   RJ 20 + FCP 2   Lei 2.657/1996 (RJ); FECP: Lei 4.056/2002 (RJ)
--   RN 20     Lei 6.968/1996 (RN) (rate of 2025; to be checked, see the README)
--   RO 19,5   Lei 688/1996 (RO)
--   RR 20     Lei 59/1993 (RR)
--   RS 17     Lei 8.820/1989 (RS)
--   SC 17     Lei 10.297/1996 (SC)
--   SE 19     Lei 3.796/1996 (SE); its FECP not stated here: 0
--   SP 18     Lei 6.374/1989 (SP)
--   TO 20     Lei 1.287/2001 (TO)
-- Rates change by law: the shop corrects a row in "Alíquotas por UF" (Informações da NF-e).

CREATE TABLE IF NOT EXISTS aliquota_uf (
  UF CHAR(2) NOT NULL,
  ALIQ_INTERNA DECIMAL(5,2) NOT NULL DEFAULT 0.00,
  ALIQ_FCP DECIMAL(5,2) NOT NULL DEFAULT 0.00,
  PRIMARY KEY (UF)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT IGNORE INTO aliquota_uf (UF, ALIQ_INTERNA, ALIQ_FCP) VALUES
  ('AC', 19.00, 0.00),
  ('AL', 19.00, 0.00),
  ('AM', 20.00, 0.00),
  ('AP', 18.00, 0.00),
  ('BA', 20.50, 0.00),
  ('CE', 20.00, 0.00),
  ('DF', 20.00, 0.00),
  ('ES', 17.00, 0.00),
  ('GO', 19.00, 0.00),
  ('MA', 23.00, 0.00),
  ('MG', 18.00, 0.00),
  ('MS', 17.00, 0.00),
  ('MT', 17.00, 0.00),
  ('PA', 19.00, 0.00),
  ('PB', 20.00, 0.00),
  ('PE', 20.50, 0.00),
  ('PI', 22.50, 0.00),
  ('PR', 19.50, 0.00),
  ('RJ', 20.00, 2.00),
  ('RN', 20.00, 0.00),
  ('RO', 19.50, 0.00),
  ('RR', 20.00, 0.00),
  ('RS', 17.00, 0.00),
  ('SC', 17.00, 0.00),
  ('SE', 19.00, 0.00),
  ('SP', 18.00, 0.00),
  ('TO', 20.00, 0.00);
