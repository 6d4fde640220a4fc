-- Brings a database of version 19 to version 20: the server checks every login against the user's
-- own account, so the passwords kept in usuario open nothing any more. They are emptied: a hash
-- left there (one a station could have written with a weak strength) is of no use to anyone and
-- never becomes a password.

UPDATE usuario SET SENHA_USER = NULL;
