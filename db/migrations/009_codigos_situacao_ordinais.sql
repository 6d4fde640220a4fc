-- Brings a database of version 8 to version 9: every item row and note row keeps its situation
-- codes in one encoding, the one the product editor, the point of sale's F9 and the NF-e window
-- write, and every item row keeps the line's discount beside the line's gross value.
--
-- nfe_produto_nota.ICMS_CST holds the ordinal of the ICMS situation in its list (00 is 0, 10 is 1,
-- 20 is 2, 30 is 3, 40 is 4, 41 is 5, 45 is 6, 50 is 7, 51 is 8, 60 is 9, 70 is 10, 80 is 11, 81 is
-- 12, 90 is 13), and ICMS_CSOSN the ordinal of the Simples Nacional situation as text ('1' is 101,
-- '2' is 102, '3' is 103, '4' is 201, '5' is 202, '6' is 203, '7' is 300, '8' is 400, '9' is 500,
-- '10' is 900; '0' or empty none). nfe_dados.TIPOEMISSAO, TIPOAMB and FINNFE hold the ordinals too:
-- the layout's code less one.
--
-- The rows written otherwise, and how they are told apart:
-- - The recording of an issued NFC-e ("Resgatar xml", the duplicity repair) and the redirect of a
--   supplier's NF-e wrote the layout's codes: ICMS_CST 20 for CST 20, ICMS_CSOSN '102', and the
--   note's TIPOEMISSAO 1..9, TIPOAMB 1..2, FINNFE 1..4. Their item rows are the only ones written
--   without ICMS_SN and without PIS_CST; a note all of whose items are so written is such a note.
--   Its codes become ordinals, and each converted item gets ICMS_SN (the origin as text, as every
--   other writer keeps it), so a second run tells it from a row still to convert.
-- - The re-recording of an authorised NF-e wrote the CST as its ordinal but the CSOSN as its code,
--   and bench_records fill wrote CSOSN '102': a CSOSN of three digits is a code wherever it is.
-- - A CST above the list's last ordinal (13) can only be a code, wherever it is.
-- - The point of sale of earlier versions kept an item's discount per unit, with the line's net
--   value, quantity x (price - discount), as VALOR_TOTAL_COM. Such a row becomes the line's
--   discount, quantity x discount, beside the line's gross value, quantity x price, both in cents
--   as F9 writes them now. A short-lived version kept the discount per unit beside the gross
--   value; its sale is told by its note's discount total, which is the sum of quantity x discount
--   and not of the rows' discounts, and its rows take the line's discount likewise.
--
-- A row none of this can read (a code no list nor the layout has, a line total that is neither the
-- line's gross nor its net value, a rescued note whose header codes are out of the layout's range)
-- is left as it was and named in the migrations' log, schema_versao_log, under version 9, for the
-- administrator; the document built from it says what it cannot read.
--
-- Each statement can run again over a database it has already changed (or half changed): the log
-- is written once, before anything changes; a converted row no longer matches its statement.
-- Every statement works on whole sets of rows, so a shop's years of items take seconds.

-- 1. What is left as it was, named for the administrator.
INSERT INTO schema_versao_log (VERSAO, TEXTO)
SELECT 9, LEFT(r.TEXTO, 500)
  FROM (
    -- Items none of the rules can read.
    SELECT 1 AS ORDEM, i.NFE_PRODUTO_NOTA_ID AS CHAVE,
           CONCAT('Item ', i.NFE_PRODUTO_NOTA_ID, ' da nota ', COALESCE(i.NFE_DADOS_ID, '(nenhuma)'),
                  COALESCE(CONCAT(' (modelo ', d.MODELO, ', nº ', d.NUMERO, ')'), ''), ': ',
                  CONCAT_WS('; ',
                    IF(i.ICMS_CST IS NULL OR i.ICMS_CST IN (0, 10, 20, 30, 40, 41, 45, 50, 51, 60, 70, 80, 81, 90)
                         OR (i.ICMS_CST BETWEEN 0 AND 13 AND NOT (i.ICMS_SN IS NULL AND i.PIS_CST IS NULL)),
                       NULL,
                       CONCAT('ICMS_CST ', i.ICMS_CST, ' não é ordinal da lista de CST nem código do leiaute')),
                    IF(i.ICMS_CSOSN IS NULL
                         OR TRIM(i.ICMS_CSOSN) IN ('', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '00',
                                                   '01', '02', '03', '04', '05', '06', '07', '08', '09', '101',
                                                   '102', '103', '201', '202', '203', '300', '400', '500', '900'),
                       NULL,
                       CONCAT('ICMS_CSOSN ''', i.ICMS_CSOSN, ''' não é ordinal da lista de CSOSN nem código do leiaute')),
                    IF(COALESCE(i.VALOR_DESCONTO, 0) = 0
                         OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
                                - COALESCE(i.QUANT_COM, 0) * COALESCE(i.VALOR_UNIT_COM, 0)) < 0.005
                         OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
                                - COALESCE(i.QUANT_COM, 0) * (COALESCE(i.VALOR_UNIT_COM, 0) - ABS(i.VALOR_DESCONTO))) < 0.005,
                       NULL,
                       CONCAT('VALOR_TOTAL_COM ', COALESCE(i.VALOR_TOTAL_COM, 'vazio'),
                              ' não é o valor bruto nem o líquido da linha (quantidade ', COALESCE(i.QUANT_COM, 'vazia'),
                              ', preço ', COALESCE(i.VALOR_UNIT_COM, 'vazio'), ', desconto ', i.VALOR_DESCONTO, ')')),
                    IF(i.ICMS_SN IS NULL AND i.PIS_CST IS NULL
                         AND EXISTS (SELECT 1 FROM nfe_produto_nota o
                                      WHERE o.NFE_DADOS_ID = i.NFE_DADOS_ID
                                        AND (o.ICMS_SN IS NOT NULL OR o.PIS_CST IS NOT NULL)),
                       'sem ICMS_SN e PIS_CST numa nota cujas outras linhas os têm: não se sabe se os códigos são do leiaute',
                       NULL)),
                  '. A linha ficou como estava.') AS TEXTO
      FROM nfe_produto_nota i
      LEFT JOIN nfe_dados d ON d.NFE_DADOS_ID = i.NFE_DADOS_ID
     WHERE NOT (i.ICMS_CST IS NULL OR i.ICMS_CST IN (0, 10, 20, 30, 40, 41, 45, 50, 51, 60, 70, 80, 81, 90)
                OR (i.ICMS_CST BETWEEN 0 AND 13 AND NOT (i.ICMS_SN IS NULL AND i.PIS_CST IS NULL)))
        OR NOT (i.ICMS_CSOSN IS NULL
                OR TRIM(i.ICMS_CSOSN) IN ('', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '00', '01',
                                          '02', '03', '04', '05', '06', '07', '08', '09', '101', '102', '103', '201',
                                          '202', '203', '300', '400', '500', '900'))
        OR NOT (COALESCE(i.VALOR_DESCONTO, 0) = 0
                OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
                       - COALESCE(i.QUANT_COM, 0) * COALESCE(i.VALOR_UNIT_COM, 0)) < 0.005
                OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
                       - COALESCE(i.QUANT_COM, 0) * (COALESCE(i.VALOR_UNIT_COM, 0) - ABS(i.VALOR_DESCONTO))) < 0.005)
        OR (i.ICMS_SN IS NULL AND i.PIS_CST IS NULL
            AND EXISTS (SELECT 1 FROM nfe_produto_nota o
                         WHERE o.NFE_DADOS_ID = i.NFE_DADOS_ID AND (o.ICMS_SN IS NOT NULL OR o.PIS_CST IS NOT NULL)))
    UNION ALL
    -- Rescued notes whose header cannot be read, or none of whose items can.
    SELECT 2, d.NFE_DADOS_ID,
           CONCAT('Nota ', d.NFE_DADOS_ID, ' (modelo ', COALESCE(d.MODELO, 'vazio'), ', nº ', COALESCE(d.NUMERO, 'vazio'),
                  '), registrada de um XML: ',
                  IF((d.TIPOAMB IS NULL OR d.TIPOAMB IN (1, 2)) AND (d.TIPOEMISSAO IS NULL OR d.TIPOEMISSAO BETWEEN 1 AND 9)
                       AND (d.FINNFE IS NULL OR d.FINNFE BETWEEN 1 AND 4),
                     'nenhum item pôde ser lido; TIPOAMB, TIPOEMISSAO e FINNFE ficaram como estavam.',
                     CONCAT('TIPOAMB ', COALESCE(d.TIPOAMB, 'vazio'), ', TIPOEMISSAO ', COALESCE(d.TIPOEMISSAO, 'vazio'),
                            ', FINNFE ', COALESCE(d.FINNFE, 'vazio'),
                            ' fora dos códigos do leiaute. A nota e seus itens ficaram como estavam.'))) AS TEXTO
      FROM nfe_dados d
      JOIN (SELECT DISTINCT m.NFE_DADOS_ID
              FROM nfe_produto_nota m
             WHERE m.ICMS_SN IS NULL AND m.PIS_CST IS NULL
               AND NOT EXISTS (SELECT 1 FROM nfe_produto_nota o
                                WHERE o.NFE_DADOS_ID = m.NFE_DADOS_ID
                                  AND (o.ICMS_SN IS NOT NULL OR o.PIS_CST IS NOT NULL))) r
        ON r.NFE_DADOS_ID = d.NFE_DADOS_ID
     WHERE NOT ((d.TIPOAMB IS NULL OR d.TIPOAMB IN (1, 2)) AND (d.TIPOEMISSAO IS NULL OR d.TIPOEMISSAO BETWEEN 1 AND 9)
                AND (d.FINNFE IS NULL OR d.FINNFE BETWEEN 1 AND 4))
        OR NOT EXISTS (SELECT 1 FROM nfe_produto_nota i
                        WHERE i.NFE_DADOS_ID = d.NFE_DADOS_ID
                          AND (i.ICMS_CST IS NULL OR i.ICMS_CST IN (0, 10, 20, 30, 40, 41, 45, 50, 51, 60, 70, 80, 81, 90))
                          AND (i.ICMS_CSOSN IS NULL
                               OR TRIM(i.ICMS_CSOSN) IN ('', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10',
                                                         '00', '01', '02', '03', '04', '05', '06', '07', '08', '09',
                                                         '101', '102', '103', '201', '202', '203', '300', '400', '500',
                                                         '900'))
                          AND (COALESCE(i.VALOR_DESCONTO, 0) = 0
                               OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
                                      - COALESCE(i.QUANT_COM, 0) * COALESCE(i.VALOR_UNIT_COM, 0)) < 0.005
                               OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
                                      - COALESCE(i.QUANT_COM, 0)
                                        * (COALESCE(i.VALOR_UNIT_COM, 0) - ABS(i.VALOR_DESCONTO))) < 0.005))
  ) r
 WHERE NOT EXISTS (SELECT 1 FROM schema_versao_log l WHERE l.VERSAO = 9)
 ORDER BY r.ORDEM, r.CHAVE;

-- 2. The rescued notes: the header's codes and each readable item's codes in one statement, so no
-- note is ever left with one half converted. Which notes (and whether their header can be read)
-- is settled before anything changes; an item without a CST (a Simples Nacional item) keeps none.
UPDATE nfe_dados d
  JOIN (SELECT DISTINCT m.NFE_DADOS_ID
          FROM nfe_produto_nota m
          JOIN nfe_dados h ON h.NFE_DADOS_ID = m.NFE_DADOS_ID
         WHERE m.ICMS_SN IS NULL AND m.PIS_CST IS NULL
           AND (h.TIPOAMB IS NULL OR h.TIPOAMB IN (1, 2))
           AND (h.TIPOEMISSAO IS NULL OR h.TIPOEMISSAO BETWEEN 1 AND 9)
           AND (h.FINNFE IS NULL OR h.FINNFE BETWEEN 1 AND 4)
           AND NOT EXISTS (SELECT 1 FROM nfe_produto_nota o
                            WHERE o.NFE_DADOS_ID = m.NFE_DADOS_ID
                              AND (o.ICMS_SN IS NOT NULL OR o.PIS_CST IS NOT NULL))) r
    ON r.NFE_DADOS_ID = d.NFE_DADOS_ID
  JOIN nfe_produto_nota i ON i.NFE_DADOS_ID = d.NFE_DADOS_ID
   SET d.TIPOEMISSAO = d.TIPOEMISSAO - 1,
       d.TIPOAMB = d.TIPOAMB - 1,
       d.FINNFE = d.FINNFE - 1,
       i.ICMS_CST = CASE i.ICMS_CST WHEN 0 THEN 0 WHEN 10 THEN 1 WHEN 20 THEN 2 WHEN 30 THEN 3 WHEN 40 THEN 4
                                    WHEN 41 THEN 5 WHEN 45 THEN 6 WHEN 50 THEN 7 WHEN 51 THEN 8 WHEN 60 THEN 9
                                    WHEN 70 THEN 10 WHEN 80 THEN 11 WHEN 81 THEN 12 WHEN 90 THEN 13 END,
       i.ICMS_CSOSN = CASE TRIM(i.ICMS_CSOSN) WHEN '101' THEN '1' WHEN '102' THEN '2' WHEN '103' THEN '3'
                                              WHEN '201' THEN '4' WHEN '202' THEN '5' WHEN '203' THEN '6'
                                              WHEN '300' THEN '7' WHEN '400' THEN '8' WHEN '500' THEN '9'
                                              WHEN '900' THEN '10' ELSE i.ICMS_CSOSN END,
       i.ICMS_SN = COALESCE(CAST(i.ICMS_ORIGEM AS CHAR), '')
 WHERE (i.ICMS_CST IS NULL OR i.ICMS_CST IN (0, 10, 20, 30, 40, 41, 45, 50, 51, 60, 70, 80, 81, 90))
   AND (i.ICMS_CSOSN IS NULL
        OR TRIM(i.ICMS_CSOSN) IN ('', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '00', '01', '02', '03',
                                  '04', '05', '06', '07', '08', '09', '101', '102', '103', '201', '202', '203', '300',
                                  '400', '500', '900'))
   AND (COALESCE(i.VALOR_DESCONTO, 0) = 0
        OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0) - COALESCE(i.QUANT_COM, 0) * COALESCE(i.VALOR_UNIT_COM, 0)) < 0.005
        OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
               - COALESCE(i.QUANT_COM, 0) * (COALESCE(i.VALOR_UNIT_COM, 0) - ABS(i.VALOR_DESCONTO))) < 0.005);

-- 3. Codes the other writers left: a CST above the list's last ordinal, a CSOSN of three digits.
UPDATE nfe_produto_nota i
   SET i.ICMS_CST = CASE WHEN i.ICMS_CST > 13 THEN
                      CASE i.ICMS_CST WHEN 20 THEN 2 WHEN 30 THEN 3 WHEN 40 THEN 4 WHEN 41 THEN 5 WHEN 45 THEN 6
                                      WHEN 50 THEN 7 WHEN 51 THEN 8 WHEN 60 THEN 9 WHEN 70 THEN 10 WHEN 80 THEN 11
                                      WHEN 81 THEN 12 WHEN 90 THEN 13 END
                    ELSE i.ICMS_CST END,
       i.ICMS_CSOSN = CASE TRIM(i.ICMS_CSOSN) WHEN '101' THEN '1' WHEN '102' THEN '2' WHEN '103' THEN '3'
                                              WHEN '201' THEN '4' WHEN '202' THEN '5' WHEN '203' THEN '6'
                                              WHEN '300' THEN '7' WHEN '400' THEN '8' WHEN '500' THEN '9'
                                              WHEN '900' THEN '10' ELSE i.ICMS_CSOSN END
 WHERE (i.ICMS_SN IS NOT NULL OR i.PIS_CST IS NOT NULL)
   AND (i.ICMS_CST > 13
        OR TRIM(i.ICMS_CSOSN) IN ('101', '102', '103', '201', '202', '203', '300', '400', '500', '900'))
   AND (i.ICMS_CST IS NULL OR i.ICMS_CST BETWEEN 0 AND 13
        OR i.ICMS_CST IN (20, 30, 40, 41, 45, 50, 51, 60, 70, 80, 81, 90))
   AND (i.ICMS_CSOSN IS NULL
        OR TRIM(i.ICMS_CSOSN) IN ('', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '00', '01', '02', '03',
                                  '04', '05', '06', '07', '08', '09', '101', '102', '103', '201', '202', '203', '300',
                                  '400', '500', '900'))
   AND (COALESCE(i.VALOR_DESCONTO, 0) = 0
        OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0) - COALESCE(i.QUANT_COM, 0) * COALESCE(i.VALOR_UNIT_COM, 0)) < 0.005
        OR ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
               - COALESCE(i.QUANT_COM, 0) * (COALESCE(i.VALOR_UNIT_COM, 0) - ABS(i.VALOR_DESCONTO))) < 0.005);

-- 4. The point of sale's rows of a discount per unit beside the line's net value: the line's
-- discount beside its gross value, each taken to ten places and then to the cent, half away from
-- zero, as the item's value is. The codes of such a row are the till's own ordinals; a row whose
-- codes cannot be read is left whole.
UPDATE nfe_produto_nota i
   SET i.VALOR_DESCONTO = ROUND(CAST(i.QUANT_COM * ABS(i.VALOR_DESCONTO) AS DECIMAL(38, 10)), 2),
       i.VALOR_TOTAL_COM = ROUND(CAST(i.QUANT_COM * i.VALOR_UNIT_COM AS DECIMAL(38, 10)), 2)
 WHERE i.VALOR_DESCONTO <> 0
   AND ABS(COALESCE(i.VALOR_TOTAL_COM, 0)
           - COALESCE(i.QUANT_COM, 0) * (COALESCE(i.VALOR_UNIT_COM, 0) - ABS(i.VALOR_DESCONTO))) < 0.005
   AND ABS(COALESCE(i.VALOR_TOTAL_COM, 0) - COALESCE(i.QUANT_COM, 0) * COALESCE(i.VALOR_UNIT_COM, 0)) >= 0.005
   AND (i.ICMS_SN IS NOT NULL OR i.PIS_CST IS NOT NULL)
   AND (i.ICMS_CST IS NULL OR i.ICMS_CST BETWEEN 0 AND 13)
   AND (i.ICMS_CSOSN IS NULL
        OR TRIM(i.ICMS_CSOSN) IN ('', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '00', '01', '02', '03',
                                  '04', '05', '06', '07', '08', '09'));

-- 5. The point of sale's sales of a discount per unit beside the gross value: a consumer note
-- whose discount total is the sum of its rows' quantity x discount, and not the sum of their
-- discounts. Only notes all of whose rows are readable and gross.
UPDATE nfe_produto_nota i
  JOIN (SELECT x.NFE_DADOS_ID
          FROM nfe_produto_nota x
          JOIN nfe_dados n ON n.NFE_DADOS_ID = x.NFE_DADOS_ID
         WHERE n.MODELO = 65
           AND x.NFE_DADOS_ID IN (SELECT NFE_DADOS_ID FROM nfe_produto_nota WHERE VALOR_DESCONTO <> 0)
         GROUP BY x.NFE_DADOS_ID, n.VALOR_DESCONTO
        HAVING SUM(NOT ((x.ICMS_SN IS NOT NULL OR x.PIS_CST IS NOT NULL)
                        AND (x.ICMS_CST IS NULL OR x.ICMS_CST BETWEEN 0 AND 13)
                        AND (x.ICMS_CSOSN IS NULL
                             OR TRIM(x.ICMS_CSOSN) IN ('', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10',
                                                       '00', '01', '02', '03', '04', '05', '06', '07', '08', '09'))
                        AND ABS(COALESCE(x.VALOR_TOTAL_COM, 0)
                                - COALESCE(x.QUANT_COM, 0) * COALESCE(x.VALOR_UNIT_COM, 0)) < 0.005)) = 0
           AND ABS(SUM(ROUND(CAST(COALESCE(x.QUANT_COM, 0) * ABS(COALESCE(x.VALOR_DESCONTO, 0)) AS DECIMAL(38, 10)), 2))
                   - COALESCE(n.VALOR_DESCONTO, 0)) < 0.005
           AND ABS(SUM(ABS(COALESCE(x.VALOR_DESCONTO, 0))) - COALESCE(n.VALOR_DESCONTO, 0)) >= 0.005) t
    ON t.NFE_DADOS_ID = i.NFE_DADOS_ID
   SET i.VALOR_DESCONTO = ROUND(CAST(i.QUANT_COM * ABS(i.VALOR_DESCONTO) AS DECIMAL(38, 10)), 2)
 WHERE i.VALOR_DESCONTO <> 0;
