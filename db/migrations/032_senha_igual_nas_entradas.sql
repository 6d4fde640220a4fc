-- Brings a database of version 31 to version 32: a person's own password change reaches every host
-- entry of the account as the password the person set. A person's account has entries of its own
-- for the server's computer (localhost, the socket its program uses) apart from the stations' entry,
-- so that wrong passwords at a station block the login at the stations alone; a change made at one
-- entry (SET PASSWORD) is copied to the others by vondrel_igualar_senha, which took the entry
-- changed last: two changes within one second at two entries were a tie, and the older password
-- could win. The routine now takes the hash the caller set (and the routine that chose the entry
-- changed last goes).
--
-- The statement can run again over a database it has already changed.

DROP PROCEDURE IF EXISTS vondrel_igualar_senha_da_conta;

DELIMITER //

-- The caller's own account, after it changed its password (SET PASSWORD, which reaches only the host
-- entry the server matched at its login: the socket's, localhost, or the stations'): every host
-- entry takes p_hash, the password the caller just set, and loses the duty to change it. p_hash
-- must be the password of one of the caller's entries already, so no account gives itself a
-- password it did not set. Two changes within one second at two entries are told apart by the
-- hash, which the time of the change alone cannot do.
CREATE OR REPLACE PROCEDURE vondrel_igualar_senha(IN p_hash VARCHAR(41) CHARACTER SET ascii)
  MODIFIES SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_conta VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin DEFAULT SUBSTRING_INDEX(USER(), '@', 1);
  IF EXISTS (SELECT 1 FROM usuario WHERE CONTA = v_conta)
     AND EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = v_conta
                  AND CAST(JSON_VALUE(Priv, '$.authentication_string') AS BINARY) = CAST(p_hash AS BINARY)) THEN
    FOR h IN (SELECT Host FROM mysql.global_priv WHERE User = v_conta
                 AND NOT (CAST(JSON_VALUE(Priv, '$.authentication_string') AS BINARY) <=> CAST(p_hash AS BINARY)
                          AND CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) <> 0)) DO
      EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(v_conta), '@', QUOTE(h.Host), ' IDENTIFIED BY PASSWORD ', QUOTE(p_hash));
    END FOR;
  END IF;
END //

DELIMITER ;
