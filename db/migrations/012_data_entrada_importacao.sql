-- Brings a database of version 11 to version 12: a received supplier note keeps the day the shop
-- took its goods in, so the month's Sintegra declares the purchase among the month's entries
-- (registers 50, 54 and 75, the document issued by a third party).
--
-- import_nfe_dados.DATA_ENTRADA is written by the import window's "Salvar" (the stock entries and
-- payables) and stays empty for a note that was read but never taken in: such a note is not in
-- the books. Its index serves the Sintegra's reading of a period's purchases.
--
-- The items gain the amounts of their line that make the line's share of the note's total
-- (discount, freight, insurance, the substitution's base and value), which the import writes from
-- now on; items imported before keep them empty (read as zero).
--
-- A note imported before this version takes its exit/entry date (dhSaiEnt), else its issue date
-- (dhEmi), as the day it came in: the import stored them as "DD/MM/YYYY" (older rows may hold
-- the layout's "YYYY-MM-DD..."). A text that is no real day leaves the column empty. Each
-- statement can run again over a database it has already changed.

ALTER TABLE import_nfe_dados
  ADD COLUMN IF NOT EXISTS DATA_ENTRADA DATE NULL AFTER dhSaiEnt,
  ADD INDEX IF NOT EXISTS idx_import_nfe_dados_entrada (DATA_ENTRADA);

ALTER TABLE import_nfe_det
  ADD COLUMN IF NOT EXISTS vDesc VARCHAR(22) NULL AFTER vProd,
  ADD COLUMN IF NOT EXISTS vFrete VARCHAR(22) NULL AFTER vDesc,
  ADD COLUMN IF NOT EXISTS vSeg VARCHAR(22) NULL AFTER vFrete,
  ADD COLUMN IF NOT EXISTS vBCST VARCHAR(22) NULL AFTER vSeg,
  ADD COLUMN IF NOT EXISTS vICMSST VARCHAR(22) NULL AFTER vBCST;

-- The day of each text as YYYYMMDD digits (NULL when it has neither form); a candidate day is made
-- from them without any conversion that could warn, and kept only when it gives the same digits
-- back (so 31/02 is no day).
UPDATE import_nfe_dados n
JOIN (
  SELECT infNFe_Id,
         COALESCE(
           CASE WHEN sy >= 1900 AND sm BETWEEN 1 AND 12 AND sd BETWEEN 1 AND 31
                 AND DATE_FORMAT(MAKEDATE(sy, 1) + INTERVAL (sm - 1) MONTH + INTERVAL (sd - 1) DAY, '%Y%m%d') = s
                THEN MAKEDATE(sy, 1) + INTERVAL (sm - 1) MONTH + INTERVAL (sd - 1) DAY END,
           CASE WHEN ey >= 1900 AND em BETWEEN 1 AND 12 AND ed BETWEEN 1 AND 31
                 AND DATE_FORMAT(MAKEDATE(ey, 1) + INTERVAL (em - 1) MONTH + INTERVAL (ed - 1) DAY, '%Y%m%d') = e
                THEN MAKEDATE(ey, 1) + INTERVAL (em - 1) MONTH + INTERVAL (ed - 1) DAY END) AS dia
    FROM (
      SELECT infNFe_Id, s, e,
             CAST(SUBSTR(s, 1, 4) AS UNSIGNED) AS sy, CAST(SUBSTR(s, 5, 2) AS UNSIGNED) AS sm,
             CAST(SUBSTR(s, 7, 2) AS UNSIGNED) AS sd,
             CAST(SUBSTR(e, 1, 4) AS UNSIGNED) AS ey, CAST(SUBSTR(e, 5, 2) AS UNSIGNED) AS em,
             CAST(SUBSTR(e, 7, 2) AS UNSIGNED) AS ed
        FROM (
          SELECT infNFe_Id,
                 CASE WHEN TRIM(dhSaiEnt) REGEXP '^[0-9]{2}/[0-9]{2}/[0-9]{4}'
                        THEN CONCAT(SUBSTR(TRIM(dhSaiEnt), 7, 4), SUBSTR(TRIM(dhSaiEnt), 4, 2), SUBSTR(TRIM(dhSaiEnt), 1, 2))
                      WHEN TRIM(dhSaiEnt) REGEXP '^[0-9]{4}-[0-9]{2}-[0-9]{2}'
                        THEN CONCAT(SUBSTR(TRIM(dhSaiEnt), 1, 4), SUBSTR(TRIM(dhSaiEnt), 6, 2), SUBSTR(TRIM(dhSaiEnt), 9, 2))
                 END AS s,
                 CASE WHEN TRIM(dhEmi) REGEXP '^[0-9]{2}/[0-9]{2}/[0-9]{4}'
                        THEN CONCAT(SUBSTR(TRIM(dhEmi), 7, 4), SUBSTR(TRIM(dhEmi), 4, 2), SUBSTR(TRIM(dhEmi), 1, 2))
                      WHEN TRIM(dhEmi) REGEXP '^[0-9]{4}-[0-9]{2}-[0-9]{2}'
                        THEN CONCAT(SUBSTR(TRIM(dhEmi), 1, 4), SUBSTR(TRIM(dhEmi), 6, 2), SUBSTR(TRIM(dhEmi), 9, 2))
                 END AS e
            FROM import_nfe_dados
           WHERE DATA_ENTRADA IS NULL
        ) t
    ) u
) d ON d.infNFe_Id = n.infNFe_Id
SET n.DATA_ENTRADA = d.dia
WHERE n.DATA_ENTRADA IS NULL AND d.dia IS NOT NULL;
